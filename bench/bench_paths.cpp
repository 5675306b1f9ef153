// The path searches of walkers, carts and land units: the worst search a
// building's catchment allows, a tick's worth of typical walker searches,
// land routes over open land, a maze and toward a goal that cannot be reached,
// and lines of sight across a world of islands. Inputs are made before timing.
#include <random>
#include <string>
#include <vector>

#include "bench/compare.h"
#include "sim/paths/land_map.h"
#include "sim/paths/land_planner.h"
#include "sim/paths/path_finder.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace fixture = tavro::sim::fixture;
using tavro::sim::Catchment;
using tavro::sim::LandMap;
using tavro::sim::LandPlan;
using tavro::sim::LandPlanner;
using tavro::sim::PathFinder;
using tavro::sim::TilePos;
using tavro::sim::WalkClass;

std::vector<std::string> filled(int width, int height, char piece) {
    return std::vector<std::string>(static_cast<std::size_t>(height),
                                    std::string(static_cast<std::size_t>(width), piece));
}

// Radius 255 over nothing but roads, searched until every cell is final.
void BM_PathFinderWorstCase(benchmark::State& state) {
    const auto table = fixture::path_table();
    tavro::sim::IslandMap map(520, 520);
    fixture::paint(map, table, filled(520, 520, 'r'));
    const Catchment catchment{TilePos{259, 259}, 255, 1, 1};
    PathFinder finder;
    std::uint64_t popped = 0;
    for (auto _ : state) {
        finder.begin(map, table, catchment, WalkClass::road, 0, true);
        finder.start_search(catchment.centre);
        std::uint32_t index = 0;
        while (finder.pop(index)) {
            finder.expand(index);
            ++popped;
        }
        benchmark::DoNotOptimize(finder.cost(TilePos{10, 259}));
    }
    state.counters["popped/s"] = benchmark::Counter(static_cast<double>(popped), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PathFinderWorstCase)->Unit(benchmark::kMillisecond);

// A town on 110 x 110 tiles: roads every sixth row and column, houses between.
struct PathTown {
    tavro::assets::BuildingTable table = fixture::path_table();
    tavro::sim::IslandMap map{110, 110};
    struct Search {
        Catchment catchment;
        std::vector<TilePos> goals;
    };
    std::vector<Search> searches;

    PathTown() {
        std::vector<std::string> rows;
        for (int y = 0; y < 110; ++y) {
            std::string row;
            for (int x = 0; x < 110; ++x) row += (x % 6 == 0 || y % 6 == 0) ? 'r' : (x % 6 == 3 ? 'g' : 'F');
            rows.push_back(row);
        }
        fixture::paint(map, table, rows);
        std::mt19937 random(8);
        for (int i = 0; i < 10'000; ++i) {
            Search s;
            const auto radius = static_cast<std::uint8_t>(8 + random() % 13);
            s.catchment = Catchment{TilePos{static_cast<std::int32_t>(6 * (1 + random() % 17)),
                                            static_cast<std::int32_t>(6 * (1 + random() % 17))},
                                    radius, 1, 1};
            for (int g = 0; g < 4; ++g) {
                s.goals.push_back(
                    TilePos{s.catchment.centre.x + static_cast<std::int32_t>(random() % 17) - 8,
                            s.catchment.centre.y + static_cast<std::int32_t>(random() % 17) - 8});
            }
            searches.push_back(s);
        }
    }
};

void BM_PathFinderTypical(benchmark::State& state) {
    const PathTown town;
    PathFinder finder;
    std::vector<TilePos> path;
    path.reserve(1024);
    std::size_t next = 0;
    for (auto _ : state) {
        const PathTown::Search& s = town.searches[next];
        next = (next + 1) % town.searches.size();
        finder.begin(town.map, town.table, s.catchment, WalkClass::ground, 0, true);
        for (const TilePos goal : s.goals) finder.set(goal, PathFinder::Cell::goal, 32);
        const auto found = finder.search(s.catchment.centre, [](TilePos) { return true; });
        if (found) benchmark::DoNotOptimize(finder.path_to(*found, path));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathFinderTypical)->Unit(benchmark::kMicrosecond);

// Land routes at range 45 (a window of 91 x 91 cells) on three kinds of land
// of 60 x 60 tiles: open ground, a maze, and a goal in a box of forest.
void BM_LandPlan(benchmark::State& state) {
    std::vector<std::string> rows = filled(60, 60, 'g');
    const int kind = static_cast<int>(state.range(0));
    if (kind == 1) {
        // Every third row a forest with a gap at alternating ends.
        for (std::size_t y = 2; y < 60; y += 3) {
            rows[y] = std::string(60, 'F');
            rows[y][(y / 3) % 2 == 0 ? 29 : 1] = 'g';
        }
    }
    if (kind == 2) {
        for (std::size_t i = 25; i <= 33; ++i) {
            rows[25][i] = 'F';
            rows[33][i] = 'F';
            rows[i][25] = 'F';
            rows[i][33] = 'F';
        }
    }
    // The island's first tile is world tile (2, 2), its first cell (4, 4).
    const fixture::LandWorld land(70, 70, {rows});
    const LandMap map = land.view();
    LandPlan plan;
    plan.start = TilePos{20, 22};
    plan.range = 45;
    plan.max_run = 15;
    plan.aim = TilePos{62, 58};
    const TilePos aim = plan.aim;
    plan.is_goal = [aim](std::int32_t x, std::int32_t y) { return x == aim.x && y == aim.y; };
    LandPlanner planner;
    for (auto _ : state) {
        benchmark::DoNotOptimize(planner.plan(map, plan));
    }
    const tavro::sim::LandRoute route = planner.plan(map, plan);
    state.SetLabel(std::string(route.complete ? "complete, " : "no route, ") +
                   std::to_string(route.moves.size()) + " moves");
}
BENCHMARK(BM_LandPlan)->ArgName("open0_maze1_unreachable2")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// 1 M lines of at most 64 cells across a world of 500 x 350 tiles with 40
// islands of 80 x 40 tiles of ground, roads, walls, towers and forests.
void BM_LineOfSight(benchmark::State& state) {
    fixture::LandWorld land(500, 350, {});
    std::mt19937 random(3);
    const std::string pieces = "ggggggggrrrrFFTAB";
    for (std::uint32_t i = 0; i < 40; ++i) {
        std::vector<std::string> rows(40);
        for (auto& row : rows) {
            for (int x = 0; x < 80; ++x) row += pieces[random() % pieces.size()];
        }
        (void)land.world.add_island(
            fixture::painted_island(static_cast<std::uint16_t>(i + 1), 10 + (i % 5) * 96, 10 + (i / 5) * 42,
                                    land.table, rows),
            &land.table);
    }
    const LandMap map = land.view();
    struct Pair {
        std::int32_t x0, y0, x1, y1;
    };
    std::vector<Pair> pairs;
    std::uint64_t cells = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const auto x0 = static_cast<std::int32_t>(random() % 1000);
        const auto y0 = static_cast<std::int32_t>(random() % 700);
        const auto x1 = x0 + static_cast<std::int32_t>(random() % 129) - 64;
        const auto y1 = y0 + static_cast<std::int32_t>(random() % 129) - 64;
        pairs.push_back(Pair{x0, y0, x1, y1});
        cells += static_cast<std::uint64_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
    }
    const tavro::sim::CellRect none{-1, -1, -1, -1};
    std::uint64_t stepped = 0;
    for (auto _ : state) {
        int clear = 0;
        for (const Pair& p : pairs)
            clear += tavro::sim::line_of_sight(map, p.x0, p.y0, p.x1, p.y1, none) ? 1 : 0;
        benchmark::DoNotOptimize(clear);
        stepped += cells;
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(stepped), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineOfSight)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
