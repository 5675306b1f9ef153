// The lookups a tick uses most, on a world of 200 islands and 50,000
// buildings: houses and productions by cell, ships and land units by id. The
// id lookups run beside a hash map from id to position as the reference.
#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/compare.h"
#include "sim/world/world.h"

namespace {

using tavro::sim::World;

// The fixture sets the islands 20 to a row in a world 10 rows high, so 200 is the most that fit; a
// larger count needs a larger world.
constexpr std::uint32_t kLookupIslands = 200;
constexpr std::uint32_t kLookupIslandSide = 48;
// Each island receives 50,000 / 200 = 250 buildings. They go on even rows only, so a side of 48
// has room for 24 * 48 = 1,152 of them before y leaves the map.
constexpr std::uint32_t kBuildings = 50'000;
constexpr std::uint32_t kLookupShips = 2'000;
// Five times the ships, because the soldier benchmarks multiply a ship probe by 5; change the two
// counts and that factor together.
constexpr std::uint32_t kLookupSoldiers = 10'000;

struct Cell {
    std::uint16_t island;
    std::uint16_t x;
    std::uint16_t y;
};

struct LookupFixture {
    World world{20 * kLookupIslandSide, 10 * kLookupIslandSide};
    std::vector<Cell> houses;
    std::vector<Cell> productions;
    std::vector<std::uint32_t> ids;  // probe order for ships and soldiers

    LookupFixture() {
        for (std::uint32_t i = 0; i < kLookupIslands; ++i) {
            tavro::sim::WorldIsland island;
            island.number = static_cast<std::uint16_t>(i + 1);
            // Island 45 gets column 5 and row 2 of the grid, so x = 240 and y = 96.
            island.x = (i % 20) * kLookupIslandSide;
            island.y = (i / 20) * kLookupIslandSide;
            island.map = tavro::sim::IslandMap(kLookupIslandSide, kLookupIslandSide);
            (void)world.add_island(std::move(island), nullptr);
        }
        std::mt19937 random(5);
        for (std::uint32_t b = 0; b < kBuildings; ++b) {
            // b = 10,001 falls on island 1 as its building 50, which gives x = 2 and y = 2. No two
            // values of b share a cell.
            const Cell cell{static_cast<std::uint16_t>(b % kLookupIslands),
                            static_cast<std::uint16_t>((b / kLookupIslands) % kLookupIslandSide),
                            static_cast<std::uint16_t>((b / kLookupIslands) / kLookupIslandSide * 2)};
            // The island count is even, so b and its island index have the same parity: houses
            // stand only on even indexes, productions only on odd ones.
            if (b % 2 == 0) {
                tavro::sim::House house;
                house.island = cell.island;
                house.x = cell.x;
                house.y = cell.y;
                world.add_house(house);
                houses.push_back(cell);
            } else {
                tavro::sim::Production production;
                production.island = cell.island;
                production.x = cell.x;
                production.y = cell.y;
                world.set_production(production);
                productions.push_back(cell);
            }
        }
        for (std::uint32_t s = 0; s < kLookupShips; ++s) {
            world.add_ship(tavro::sim::Ship{});
        }
        for (std::uint32_t s = 0; s < kLookupSoldiers; ++s) {
            world.add_soldier(tavro::sim::Soldier{});
        }
        // Without the shuffle the probes would follow the order of insertion, which flatters
        // caches and prefetching. The fixed seed repeats the order from run to run with the same
        // standard library.
        std::shuffle(houses.begin(), houses.end(), random);
        std::shuffle(productions.begin(), productions.end(), random);
        for (std::uint32_t i = 0; i < 4096; ++i) {
            ids.push_back(1 + random() % kLookupShips);
        }
    }
};

const LookupFixture& lookup_fixture() {
    // Built on the first call and then shared. The benchmarks call this ahead of their timed loop,
    // so the construction is not measured.
    static const LookupFixture f;
    return f;
}

void house_by_cell(benchmark::State& state) {
    const LookupFixture& f = lookup_fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        // Each listed cell was given a house above, so the probes ask for occupied cells only; the
        // modulo starts the list again at its end.
        const Cell& c = f.houses[i++ % f.houses.size()];
        benchmark::DoNotOptimize(f.world.house(c.island, c.x, c.y));
    }
}

void production_by_cell(benchmark::State& state) {
    const LookupFixture& f = lookup_fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        const Cell& c = f.productions[i++ % f.productions.size()];
        benchmark::DoNotOptimize(f.world.production(c.island, c.x, c.y));
    }
}

void ship_by_id_kit(benchmark::State& state) {
    const LookupFixture& f = lookup_fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        // The modulo and the read of the probe are timed as well. The reference pays the same,
        // which pulls the ratio a little towards 1.
        benchmark::DoNotOptimize(f.world.ship(f.ids[i++ % f.ids.size()]));
    }
}

void ship_by_id_reference(benchmark::State& state) {
    const LookupFixture& f = lookup_fixture();
    std::unordered_map<std::uint32_t, std::uint32_t> map;
    // Filled before the timed loop, so only the finds are measured. The stored positions hold
    // because the fixture's ships do not change afterwards.
    for (std::uint32_t s = 0; s < f.world.ships.size(); ++s) {
        map.emplace(f.world.ships[s].id, s);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto it = map.find(f.ids[i++ % f.ids.size()]);
        benchmark::DoNotOptimize(it == map.end() ? nullptr : &f.world.ships[it->second]);
    }
}

void soldier_by_id_kit(benchmark::State& state) {
    const LookupFixture& f = lookup_fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        // Probes of 1 to 2,000 become soldier ids 5 to 10,000 in steps of 5, so one list spans
        // both ranges.
        benchmark::DoNotOptimize(f.world.soldier(f.ids[i++ % f.ids.size()] * 5));
    }
}

void soldier_by_id_reference(benchmark::State& state) {
    const LookupFixture& f = lookup_fixture();
    std::unordered_map<std::uint32_t, std::uint32_t> map;
    for (std::uint32_t s = 0; s < f.world.soldiers.size(); ++s) {
        map.emplace(f.world.soldiers[s].id, s);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto it = map.find(f.ids[i++ % f.ids.size()] * 5);
        benchmark::DoNotOptimize(it == map.end() ? nullptr : &f.world.soldiers[it->second]);
    }
}

// The first lookup after a copy of the world rebuilds the index.
void soldier_index_rebuild(benchmark::State& state) {
    const LookupFixture& f = lookup_fixture();
    for (auto _ : state) {
        // Marked again in each iteration; otherwise only the first lookup would pay for the
        // rebuild and the rest would time plain lookups.
        f.world.soldier_index.mark_stale();
        benchmark::DoNotOptimize(f.world.soldier(7));
    }
}

}  // namespace

BENCHMARK(house_by_cell);
BENCHMARK(production_by_cell);
// The ratio printer pairs names that differ only in "/kit" and "/reference". The benchmarks
// without such a suffix show their times but get no ratio.
BENCHMARK(ship_by_id_kit)->Name("ship_by_id/kit");
BENCHMARK(ship_by_id_reference)->Name("ship_by_id/reference");
BENCHMARK(soldier_by_id_kit)->Name("soldier_by_id/kit");
BENCHMARK(soldier_by_id_reference)->Name("soldier_by_id/reference");
BENCHMARK(soldier_index_rebuild);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
