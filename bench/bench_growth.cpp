// The growth step over 100,000 growing tiles on 40 islands of 50 x 50: a tick
// in which their class's period ends (every entry is due and grows a stage),
// a tick in which half of them are due, and the common tick in which no period
// ends.
#include <cstdint>

#include "assets/building_table.h"
#include "bench/compare.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"

namespace {

constexpr std::uint32_t kIslands = 40;
constexpr std::uint32_t kIslandSide = 50;

// Ground, then a field that never ripens, so that every due tick is the same
// work.
tavro::assets::BuildingTable field_table() {
    tavro::assets::BuildingTable table;
    table.id_index.assign(tavro::assets::id::kLast - tavro::assets::id::kFirst + 1, -1);
    for (std::uint32_t i = 0; i < 2; ++i) {
        tavro::assets::BuildingType type;
        type.id = 20001 + i;
        type.record = i;
        type.gfx = i;
        type.kind = i == 0 ? 11 : 14;
        type.production_kind = i == 0 ? 0 : 10;
        type.anim_count = i == 0 ? 0 : 0xFFFFFFFF;
        table.id_index[type.id - tavro::assets::id::kFirst] = static_cast<std::int32_t>(i);
        table.sprite_owner.push_back(static_cast<std::int32_t>(i));
        table.record_index.push_back(static_cast<std::int32_t>(i));
        table.types.push_back(type);
    }
    return table;
}

struct Fixture {
    tavro::assets::BuildingTable table = field_table();
    tavro::sim::World world{kIslands * kIslandSide, kIslandSide};

    // Fields on every tile; the fields of odd rows grow in class 1 when
    // `two_classes` is set, all others in class 0.
    explicit Fixture(bool two_classes) {
        const tavro::assets::BuildingType& field = table.types[1];
        for (std::uint32_t i = 0; i < kIslands; ++i) {
            tavro::sim::WorldIsland island;
            island.number = static_cast<std::uint16_t>(i + 1);
            island.x = i * kIslandSide;
            island.map = tavro::sim::IslandMap(kIslandSide, kIslandSide);
            for (std::uint32_t y = 0; y < kIslandSide; ++y) {
                for (std::uint32_t x = 0; x < kIslandSide; ++x) {
                    (void)island.map.build(field, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                           0, 0, 0, 0);
                }
            }
            (void)world.add_island(std::move(island), nullptr);
        }
        tavro::sim::add_missing_growth(world, table);
        if (two_classes) {
            for (tavro::sim::GrowthEntry& entry : world.growth.entries) {
                entry.class_ = entry.y % 2;
            }
        }
    }
};

// Every call ends class 0's period: all 100,000 entries are due.
void advance_growth_full_pass(benchmark::State& state) {
    Fixture f(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavro::sim::advance_growth(f.world, f.table, 40000));
    }
    state.counters["entries"] = static_cast<double>(f.world.growth.entries.size());
}

// Class 0's period ends, class 1's does not: every other entry is due.
void advance_growth_half_due(benchmark::State& state) {
    Fixture f(true);
    for (auto _ : state) {
        f.world.growth.timers[1] = 0;
        benchmark::DoNotOptimize(tavro::sim::advance_growth(f.world, f.table, 40000));
    }
}

// A 50 ms tick in which no period ends.
void advance_growth_quiet_tick(benchmark::State& state) {
    Fixture f(false);
    for (auto _ : state) {
        f.world.growth.timers.fill(0);
        benchmark::DoNotOptimize(tavro::sim::advance_growth(f.world, f.table, 50));
    }
}

}  // namespace

BENCHMARK(advance_growth_full_pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(advance_growth_half_due)->Unit(benchmark::kMicrosecond);
BENCHMARK(advance_growth_quiet_tick);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
