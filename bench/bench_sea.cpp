// The ships' ground: building the sea map of the scaled sample game and of a
// 4096 x 4096 world of 400 islands (beside a plain flood fill of the same
// cells), keeping it current when one island cell changes, and planning ways:
// a whole radius-80 window of open water (beside a binary-heap Dijkstra over
// the same window), a coarse route across the scaled game and a short detour.
// Inputs are made before timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "bench/compare.h"
#include "bench/scaled_game.h"
#include "sim/fleet/sea_map.h"
#include "sim/fleet/sea_planner.h"
#include "sim/paths/search_heap.h"
#include "sim/world/load_world.h"
#include "sim/world/tile_pos.h"
#include "tests/sim/sea_fixture.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace fixture = tavro::sim::fixture;

using tavro_bench::ScaledGame;

const ScaledGame& scaled_game() {
    static const ScaledGame game;
    return game;
}

// 400 islands of 180 x 180 cells on a 4096 x 4096 world, each with a lake of
// sea pieces in its middle and a bay on its east side.
struct LargeWorld {
    static constexpr std::uint32_t kSide = 4096;
    static constexpr std::uint32_t kIsland = 180;
    static constexpr std::uint32_t kPitch = 204;

    ta::BuildingTable table = fixture::standard_table();
    ts::World world{kSide, kSide};

    LargeWorld() {
        const ta::BuildingType& sea = *table.by_id(fixture::kSea);
        for (std::uint32_t i = 0; i < 400; ++i) {
            ts::WorldIsland island =
                fixture::make_island(static_cast<std::uint16_t>(i + 1), 10 + (i % 20) * kPitch,
                                     10 + (i / 20) * kPitch, kIsland, kIsland, table.by_id(fixture::kGrass));
            for (std::int32_t y = 60; y < 120; ++y) {
                for (std::int32_t x = 60; x < 120; ++x)
                    (void)island.map.load(sea, x, y, 0, 0, 255, 255, true, 0);
                for (std::int32_t x = 150; x < 180; ++x)
                    (void)island.map.load(sea, x, y, 0, 0, 255, 255, true, 0);
            }
            (void)world.add_island(std::move(island), &table);
        }
    }
};

LargeWorld& large_world() {
    static LargeWorld world;
    return world;
}

void BM_RebuildScaledGame(benchmark::State& state) {
    const ScaledGame& game = scaled_game();
    if (!game.world) {
        state.SkipWithError("scaled game");
        return;
    }
    ts::SeaMap map;
    for (auto _ : state) {
        map.rebuild(*game.world, game.buildings);
        benchmark::DoNotOptimize(map.region_block.data());
    }
    state.counters["width"] = map.width;
    state.counters["height"] = map.height;
    state.counters["islands"] = static_cast<double>(game.world->islands.size());
    state.counters["regions"] = map.regions();
}
BENCHMARK(BM_RebuildScaledGame)->Unit(benchmark::kMillisecond);

void BM_Rebuild4096_kit(benchmark::State& state) {
    const LargeWorld& large = large_world();
    ts::SeaMap map;
    for (auto _ : state) {
        map.rebuild(large.world, large.table);
        benchmark::DoNotOptimize(map.region_block.data());
    }
    state.counters["regions"] = map.regions();
}
BENCHMARK(BM_Rebuild4096_kit)->Name("BM_Rebuild4096/kit")->Unit(benchmark::kMillisecond);

// The reference: one plain flood fill labelling the connected water of the
// whole map, with nothing of islands, types or blocks.
void BM_Rebuild4096_reference(benchmark::State& state) {
    const LargeWorld& large = large_world();
    ts::SeaMap built;
    built.rebuild(large.world, large.table);
    const std::vector<std::uint8_t>& water = built.sailable;
    const std::size_t width = LargeWorld::kSide;
    std::vector<std::uint32_t> labels(water.size());
    std::vector<std::uint32_t> stack;
    std::uint32_t count = 0;
    for (auto _ : state) {
        std::fill(labels.begin(), labels.end(), 0);
        count = 0;
        for (std::size_t start = 0; start < water.size(); ++start) {
            if (water[start] == 0 || labels[start] != 0) continue;
            labels[start] = ++count;
            stack.push_back(static_cast<std::uint32_t>(start));
            while (!stack.empty()) {
                const std::size_t at = stack.back();
                stack.pop_back();
                const std::size_t x = at % width;
                const auto visit = [&](std::size_t next) {
                    if (water[next] != 0 && labels[next] == 0) {
                        labels[next] = count;
                        stack.push_back(static_cast<std::uint32_t>(next));
                    }
                };
                if (x > 0) visit(at - 1);
                if (x + 1 < width) visit(at + 1);
                if (at >= width) visit(at - width);
                if (at + width < water.size()) visit(at + width);
            }
        }
        benchmark::DoNotOptimize(labels.data());
    }
    state.counters["regions"] = count;
}
BENCHMARK(BM_Rebuild4096_reference)->Name("BM_Rebuild4096/reference")->Unit(benchmark::kMillisecond);

// One island cell turned from land to sea and back, each turn one update.
// Beside the lake the block's count stays; alone in the land it adds a region
// and renumbers all 65,536 blocks.
void BM_UpdateOneCell(benchmark::State& state) {
    LargeWorld& large = large_world();
    const bool renumbers = state.range(0) != 0;
    const std::int32_t x = renumbers ? 30 : 59;
    const std::int32_t y = renumbers ? 30 : 90;
    ts::IslandMap& grid = large.world.islands[0].map;
    const ta::BuildingType& sea = *large.table.by_id(fixture::kSea);
    const ta::BuildingType& grass = *large.table.by_id(fixture::kGrass);
    ts::SeaMap map;
    map.rebuild(large.world, large.table);
    bool water = false;
    for (auto _ : state) {
        water = !water;
        (void)grid.load(water ? sea : grass, x, y, 0, 0, 255, 255, true, 0);
        map.update_island(large.world, large.table, 0, x, y, x, y);
        benchmark::DoNotOptimize(map.region_block.data());
    }
    if (water) (void)grid.load(grass, x, y, 0, 0, 255, 255, true, 0);
    state.counters["regions"] = map.regions();
}
BENCHMARK(BM_UpdateOneCell)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

ts::SeaMap open_water(std::uint32_t width, std::uint32_t height) {
    const ts::World world(width, height);
    ts::SeaMap map;
    map.rebuild(world, fixture::standard_table());
    return map;
}

// Radius 80 in open water, the goal beyond the window: every cell is searched.
ts::SeaPlan whole_window() {
    return fixture::plan_to(200, 200, 80, 400, 230);
}

void BM_WindowSearch_kit(benchmark::State& state) {
    const ts::SeaMap map = open_water(500, 500);
    const ts::SeaPlan plan = whole_window();
    ts::SeaPlanner planner;
    ts::SeaPath path;
    for (auto _ : state) {
        planner.plan(map, plan, path);
        benchmark::DoNotOptimize(path.steps.data());
    }
    state.counters["steps"] = static_cast<double>(path.steps.size());
}
BENCHMARK(BM_WindowSearch_kit)->Name("BM_WindowSearch/kit")->Unit(benchmark::kMicrosecond);

// The reference: Dijkstra with a binary heap over the same window and the
// same rules, to the same border cell.
void BM_WindowSearch_reference(benchmark::State& state) {
    const ts::SeaMap map = open_water(500, 500);
    const ts::SeaPlan plan = whole_window();
    const std::int64_t side = 2 * plan.radius + 1;
    const std::int64_t left = plan.x - plan.radius;
    const std::int64_t top = plan.y - plan.radius;
    std::vector<std::uint32_t> cost;
    std::vector<std::uint8_t> state_of;
    ts::SearchHeap open;
    std::int64_t best_cell = -1;
    for (auto _ : state) {
        cost.assign(static_cast<std::size_t>(side * side), 0xFFFFFFFF);
        state_of.assign(cost.size(), 0);
        for (std::int64_t row = 0; row < side; ++row)
            for (std::int64_t col = 0; col < side; ++col)
                if (!map.inside(left + col, top + row) || map.sailable[map.index(left + col, top + row)] == 0)
                    state_of[static_cast<std::size_t>(row * side + col)] = 1;
        open.clear();
        const auto ship = static_cast<std::uint32_t>((plan.y - top) * side + (plan.x - left));
        cost[ship] = 0;
        std::uint32_t sequence = 0;
        open.push({0, sequence++, ship});
        std::int64_t best = 1 << 30;
        best_cell = -1;
        while (!open.empty()) {
            const ts::SearchHeap::Entry e = open.pop();
            if ((state_of[e.index] & 4) != 0) continue;
            state_of[e.index] |= 4;
            const std::int64_t col = e.index % side;
            const std::int64_t row = e.index / side;
            if (col == 0 || row == 0 || col == side - 1 || row == side - 1) {
                const std::int64_t dx = std::abs(left + col - plan.goal_x);
                const std::int64_t dy = std::abs(top + row - plan.goal_y);
                const std::int64_t d = std::max(dx, dy) + std::min(dx, dy) / 4;
                if (d < best) {
                    best = d;
                    best_cell = e.index;
                }
            }
            for (const std::uint8_t d : ts::SeaPlanner::kOrder) {
                const ts::DirectionStep& s = ts::kByDirection[d];
                const std::int64_t nc = col + s.dx;
                const std::int64_t nr = row + s.dy;
                if (nc < 0 || nr < 0 || nc >= side || nr >= side) continue;
                const auto next = static_cast<std::size_t>(nr * side + nc);
                if (state_of[next] != 0) continue;
                const bool diagonal = s.dx != 0 && s.dy != 0;
                if (diagonal && ((state_of[static_cast<std::size_t>(row * side + nc)] & 1) != 0 ||
                                 (state_of[static_cast<std::size_t>(nr * side + col)] & 1) != 0))
                    continue;
                const std::uint32_t c = e.cost + (diagonal ? 91u : 64u);
                if (c >= cost[next]) continue;
                cost[next] = c;
                open.push({c, sequence++, static_cast<std::uint32_t>(next)});
            }
        }
        benchmark::DoNotOptimize(best_cell);
    }
    state.counters["cost"] = best_cell < 0 ? 0 : cost[static_cast<std::size_t>(best_cell)];
}
BENCHMARK(BM_WindowSearch_reference)->Name("BM_WindowSearch/reference")->Unit(benchmark::kMicrosecond);

// Radius 80 from one corner of the scaled game toward its far corner: the
// window ends long before, and the coarse route over the regions says where
// to head.
void BM_PlanCoarseRoute(benchmark::State& state) {
    const ScaledGame& game = scaled_game();
    if (!game.world) {
        state.SkipWithError("scaled game");
        return;
    }
    ts::SeaMap map;
    map.rebuild(*game.world, game.buildings);
    ts::SeaPlan plan = fixture::plan_to(2, 2, 80, static_cast<std::int32_t>(map.width) - 3,
                                        static_cast<std::int32_t>(map.height) - 3);
    plan.long_range = true;
    ts::SeaPlanner planner;
    ts::SeaPath path;
    for (auto _ : state) {
        planner.plan(map, plan, path);
        benchmark::DoNotOptimize(path.steps.data());
    }
    state.counters["end_x"] = path.end_x;
    state.counters["end_y"] = path.end_y;
}
BENCHMARK(BM_PlanCoarseRoute)->Unit(benchmark::kMicrosecond);

// Radius 9 round another ship lying in the way.
void BM_PlanDetour(benchmark::State& state) {
    const ts::SeaMap map = open_water(100, 100);
    ts::SeaPlan plan = fixture::plan_to(50, 50, 9, 56, 50);
    plan.obstacles = {{53, 50, true}};
    ts::SeaPlanner planner;
    ts::SeaPath path;
    for (auto _ : state) {
        planner.plan(map, plan, path);
        benchmark::DoNotOptimize(path.steps.data());
    }
    state.counters["steps"] = static_cast<double>(path.steps.size());
}
BENCHMARK(BM_PlanDetour)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
