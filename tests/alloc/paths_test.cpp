// The path searches run in every tick: once their working memory has grown to
// a search's size, searching again allocates nothing.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "sim/paths/land_map.h"
#include "sim/paths/land_planner.h"
#include "sim/paths/path_finder.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

namespace fixture = tavro::sim::fixture;

// A town's worth of roads: a grid of roads every fourth row and column on bare ground.
std::vector<std::string> road_grid(int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        // Roads run along rows and columns 0, 4, 8 and so on, and enclose blocks of bare ground
        // three tiles square.
        for (int x = 0; x < width; ++x) row += (x % 4 == 0 || y % 4 == 0) ? 'r' : 'g';
        rows.push_back(row);
    }
    return rows;
}

TEST(PathAllocations, PathFinderSearchesAllocateNothingOnceWarm) {
    const auto table = fixture::path_table();
    IslandMap map(60, 60);
    fixture::paint(map, table, road_grid(60, 60));
    PathFinder finder;
    std::vector<TilePos> path;
    // Done outside the count, so that the caller's own vector does not show up in it: even a path
    // over each of the map's 3600 tiles would fit.
    path.reserve(4096);
    const auto search = [&](std::uint8_t radius, TilePos centre, WalkClass walk_class) {
        finder.begin(map, table, Catchment{centre, radius, 1, 0}, walk_class, 0, true);
        finder.set(TilePos{centre.x + radius / 2, centre.y}, PathFinder::Cell::goal, 32);
        finder.open_footprint(centre, 2, 2);
        // The first search accepts whatever tile it is offered, the second none, so both a search
        // that may stop early and one that cannot are measured.
        const auto found = finder.search(centre, [](TilePos) { return true; });
        if (found) (void)finder.path_to(*found, path);
        (void)finder.search(centre, [](TilePos) { return false; });
        (void)finder.path_to(TilePos{centre.x - radius / 2, centre.y + 1}, path);
    };
    search(20, TilePos{30, 30}, WalkClass::ground);  // warm-up, the circle table among it
    const auto stats = tavro_test::count_allocations([&] {
        for (int i = 0; i < 20; ++i) {
            // The radius runs from 8 to 20 (at i = 12) and starts again at 8, so it never exceeds
            // the warm-up's 20; the walk class alternates between the values 0 and 1.
            search(static_cast<std::uint8_t>(8 + i % 13), TilePos{20 + i, 25 + i % 7},
                   static_cast<WalkClass>(i % 2));
        }
        // The warm-up's search again, after smaller ones: it would allocate if those had made the
        // finder give up room.
        search(20, TilePos{30, 30}, WalkClass::ground);
    });
    EXPECT_EQ(stats.count, 0u);
}

TEST(PathAllocations, LandPlansAllocateNothingOnceWarm) {
    fixture::LandWorld land(60, 40, {road_grid(40, 30)});
    const LandMap map = land.view();
    std::vector<LandPlan> plans;
    for (int i = 0; i < 12; ++i) {
        LandPlan plan;
        plan.start = TilePos{6 + 3 * i, 8 + i};
        plan.range = 45;
        plan.max_run = static_cast<std::uint8_t>(i);
        // Every third plan aims at x = 500, far beyond its range of 45 from a start at x = 33 or
        // less, and gets no goal test.
        plan.aim = i % 3 == 0 ? TilePos{500, 8} : TilePos{70 - 2 * i, 50};
        plan.occupied = {TilePos{20, 20}, TilePos{21, 20}};
        // The goal test outlives this round inside the stored plan, so it captures a copy of the
        // aim and not a reference to the local plan.
        const TilePos aim = plan.aim;
        if (i % 3 != 0)
            plan.is_goal = [aim](std::int32_t x, std::int32_t y) { return x == aim.x && y == aim.y; };
        plans.push_back(plan);
    }
    LandPlanner planner;
    for (const LandPlan& plan : plans) (void)planner.plan(map, plan);  // warm-up
    int complete = 0;
    const auto stats = tavro_test::count_allocations([&] {
        for (const LandPlan& plan : plans) complete += planner.plan(map, plan).complete ? 1 : 0;
    });
    EXPECT_EQ(stats.count, 0u);
    // At least five of the twelve plans must complete, so the zero above cannot come from searches
    // that all gave up.
    EXPECT_GT(complete, 4);
}

TEST(PathAllocations, LandRoutesHoldTheirMovesInline) {
    static_assert(sizeof(LandMoves) <= 136);
    fixture::LandWorld land(100, 8, {{std::string(90, 'g')}});
    LandPlan plan;
    plan.start = TilePos{4, 4};
    // The goal lies 166 columns from the start: within this range, but further than 128 single
    // steps reach.
    plan.range = 200;
    plan.aim = TilePos{170, 4};
    plan.is_goal = [](std::int32_t x, std::int32_t y) { return x == 170 && y == 4; };
    LandPlanner planner;
    (void)planner.plan(land.view(), plan);
    LandRoute route;
    const auto stats = tavro_test::count_allocations([&] { route = planner.plan(land.view(), plan); });
    EXPECT_EQ(stats.count, 0u);
    EXPECT_EQ(route.moves.size(), 128u);  // one step a move: cut at the 128th
}

TEST(PathAllocations, NoRangeGrowsTheLandPlannerBeyondTheCappedWindow) {
    const auto land = fixture::LandWorld(30, 16, {std::vector<std::string>(8, std::string(12, 'g'))});
    constexpr std::size_t kSide = 2 * 1024 + 3;
    constexpr std::size_t kCells = kSide * kSide;
    // From the second start, adding the range goes past 32 bits, yet the window must come out at
    // the same size.
    for (const TilePos start : {TilePos{10, 10}, TilePos{INT32_MAX, INT32_MIN}}) {
        LandPlan plan;
        plan.start = start;
        plan.range = INT32_MAX;
        plan.aim = TilePos{INT32_MIN, INT32_MIN};
        // A new planner for each start, so that its whole growth is counted.
        LandPlanner planner;
        const auto stats = tavro_test::count_allocations([&] { (void)planner.plan(land.view(), plan); });
        // Four bytes for each of 2051 x 2051 cells, 16,826,404 bytes in one block.
        EXPECT_EQ(stats.largest, 4 * kCells);  // the costs
        // All else together stays under three bytes a cell.
        EXPECT_LT(stats.bytes, 7 * kCells);
    }
}

}  // namespace
}  // namespace tavro::sim
