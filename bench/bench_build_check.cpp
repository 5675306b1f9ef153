// The build check as previews and computer players call it: a house of one
// item, and a road of 4,096 pieces, on an island of 1,024 x 1,024 tiles that
// one city covers, with 300 land units standing on it.
#include <cstdint>
#include <vector>

#include "bench/compare.h"
#include "sim/construction/build_check.h"
#include "sim/orders/command.h"
#include "tests/sim/world_fixture.h"

namespace {

using namespace tavro::sim;

// Side of the square island in tiles.
constexpr std::uint32_t kCheckSide = 1024;
constexpr std::uint32_t kUnits = 300;

struct Island {
    tavro::assets::BuildingTable table = fixture::build_table();
    // The island starts at tile 8, 8, so 16 more tiles a side leave a margin of 8 all round: 8 +
    // 1,024 + 8 = 1,040.
    World world{kCheckSide + 16, kCheckSide + 16};
    BuildPlan plan;

    Island() {
        WorldIsland island =
            fixture::make_island(1, 8, 8, kCheckSide, kCheckSide, table.by_id(fixture::kGrass));
        // Every tile goes to city 0 and player 0, the player whose orders are checked below.
        for (MapCell& cell : island.map.cells) {
            cell.city = 0;
            cell.owner = 0;
        }
        (void)world.add_island(island, &table);
        world.players = {fixture::make_player(PlayerKind::human)};
        world.players[0].gold = 1'000'000;
        City city = fixture::make_city(0, 0, 0);
        city.stock.assign(30, 1'000'000);
        world.add_city(city);
        // Units scattered over the island, none on the tiles built on below.
        std::uint64_t k = 12345;
        for (std::uint32_t i = 0; i < kUnits; ++i) {
            // A fixed start value gives the same positions in every run.
            k = k * 6364136223846793005ull + 1442695040888963407ull;
            Soldier unit;
            unit.owner = 0;
            unit.island = 0;
            // The remainder is 0 to 799, so units stand on island tiles 200 to 999, clear of the
            // house at 100 and the road at 10 to 73. The 8 turns island tiles into world tiles,
            // and 4096 is the length of a tile in unit coordinates. Two units may share a tile.
            unit.x = static_cast<std::int32_t>((8 + 200 + (k >> 33) % 800) * 4096);
            unit.y = static_cast<std::int32_t>((8 + 200 + (k >> 45) % 800) * 4096);
            world.add_soldier(unit);
        }
    }
};

BuildOrder order(std::vector<BuildItem> items) {
    BuildOrder o;
    o.player = 0;
    o.island = 0;
    o.items = std::move(items);
    o.face_road = true;
    return o;
}

void plan_build_house(benchmark::State& state) {
    Island f;
    const BuildOrder house = order({{fixture::kHouseB, 100, 100, 0, 0}});
    for (auto _ : state) {
        // The same plan is handed in every round, so its memory can be used again.
        plan_build(f.world, f.table, house, f.plan);
        benchmark::DoNotOptimize(f.plan.accepted);
    }
    // Shows the answer of the last check, which tells whether the time belongs to an accepted
    // order or a refused one.
    state.counters["accepted"] = static_cast<double>(f.plan.accepted);
}

void plan_build_road_4096(benchmark::State& state) {
    Island f;
    std::vector<BuildItem> road;
    // A solid block of 64 by 64 pieces, x and y from 10 to 73, rather than a single line.
    for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) road.push_back({fixture::kRoad, 10 + x, 10 + y, 0, 0});
    }
    const BuildOrder line = order(road);
    for (auto _ : state) {
        plan_build(f.world, f.table, line, f.plan);
        benchmark::DoNotOptimize(f.plan.accepted);
    }
    state.counters["accepted"] = static_cast<double>(f.plan.accepted);
}

}  // namespace

BENCHMARK(plan_build_house)->Unit(benchmark::kMicrosecond);
BENCHMARK(plan_build_road_4096)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
