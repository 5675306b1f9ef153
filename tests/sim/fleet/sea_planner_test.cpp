/*
 * Checks the planner that turns a ship's place, window and goal into a short list of step bytes
 * over a SeaMap. Hand-made cases fix the edges of the window, obstacles, dangers and step packing,
 * and golden ways fix the choice among ways of equal cost. Random maps are then planned twice, by
 * the planner and by a plain search written here: one such search compares costs only, the other
 * compares whole paths. Tests reuse one planner over many plans, so marks left behind by one plan
 * would show in the next.
 */
#include "sim/fleet/sea_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sim/fleet/sea_map.h"
#include "sim/world/tile_pos.h"
#include "tests/sim/sea_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// A sea map painted from rows as one island at the world origin ('~' a sea
// piece, anything else land), or of open sea only.
struct PaintedSea {
    assets::BuildingTable table = path_table();
    World world;
    SeaMap map;

    // rows must hold at least one string, and all should be as long as the first, which sets the
    // world's width. Every character but '~' becomes 'g', so no cell of the island is left empty.
    explicit PaintedSea(const std::vector<std::string>& rows)
        : world(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size())) {
        std::vector<std::string> land = rows;
        for (std::string& row : land)
            std::replace_if(
                row.begin(), row.end(), [](char c) { return c != '~'; }, 'g');
        EXPECT_TRUE(world.add_island(painted_island(1, 0, 0, table, land), &table).ok());
        map.rebuild(world, table);
    }
    // No island is added, so the whole rectangle is open sea.
    PaintedSea(std::uint32_t width, std::uint32_t height) : world(width, height) {
        map.rebuild(world, table);
    }
};

// Steps as "E2 SE1 ...", so that a changed tie-break shows.
std::string spelled(const SeaPath& path) {
    static const char* const kNames[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    std::string out;
    for (const std::uint8_t step : path.steps) {
        if (!out.empty()) out += ' ';
        // The high four bits hold the direction, counted clockwise from north, and the low four
        // the number of cells: 50 is 3 * 16 + 2 and reads SE2.
        out += kNames[(step >> 4) & 7];
        out += std::to_string(step & 15);
    }
    return out;
}

// The inverse of spelled(): step(3, 2) is 3 * 16 + 2 = 50. The count must stay below 16 or it
// would spill into the direction.
std::uint8_t step(std::uint8_t direction, std::uint8_t count) {
    return static_cast<std::uint8_t>(direction << 4 | count);
}

// run builds its own request and calls the planner it is given, so the same planner can serve the
// whole table.
struct PlannerCase {
    const char* name;
    std::function<SeaPath(SeaPlanner&)> run;
    SeaPath expected;
};

TEST(SeaPlanner, EdgeCases) {
    const PaintedSea open(600, 40);
    // Two closed cells touch diagonally across the ship's way north-east.
    const PaintedSea gap({
        "~~~~~",
        "~g~~~",
        "~~g~~",
        "~~~~~",
    });
    // The lambdas hold the two maps by reference, so the maps must outlive this table. In the gap
    // case both ways round the closed pair take six straight steps, 6 * 64 = 384, so the expected
    // way also depends on the tie-break.
    const PlannerCase cases[] = {
        {"a ship on its goal gets no steps and arrives",
         [&](SeaPlanner& p) { return p.plan(open.map, plan_to(10, 10, 5, 10, 10)); },
         SeaPath{{}, true, 10, 10}},
        {"a goal two straight cells away is one byte of count 2",
         [&](SeaPlanner& p) { return p.plan(open.map, plan_to(10, 10, 5, 12, 10)); },
         SeaPath{{step(2, 2)}, true, 12, 10}},
        {"two equal directions across a change of penalty are two bytes",
         [&](SeaPlanner& p) {
             SeaPlan r = plan_to(10, 10, 5, 12, 10);
             // Column 11 is dear and column 10 is not. A byte of count 2 needs the same penalty on
             // the cell it starts from and the one it passes, so the way is split into two bytes.
             r.dangers = {{11, 0, 11, 39}};  // no way round it
             return p.plan(open.map, r);
         },
         SeaPath{{step(2, 1), step(2, 1)}, true, 12, 10}},
        {"a way longer than 99 bytes stops after them",
         [&](SeaPlanner& p) { return p.plan(open.map, plan_to(5, 20, 250, 245, 20)); },
         SeaPath{std::vector<std::uint8_t>(99, step(2, 2)), false, 5 + 198, 20}},
        {"a diagonal step between two closed cells is refused",
         [&](SeaPlanner& p) { return p.plan(gap.map, plan_to(1, 2, 3, 2, 1)); },
         SeaPath{{step(4, 1), step(2, 2), step(0, 2), step(6, 1)}, true, 2, 1}},
        {"an obstacle on the ship's own cell is ignored",
         [&](SeaPlanner& p) {
             SeaPlan r = plan_to(10, 10, 5, 12, 10);
             // The obstacle is hard, yet it closes neither the ship's cell nor the cells round it,
             // and the straight way stays open.
             r.obstacles = {{10, 10, true}};
             return p.plan(open.map, r);
         },
         SeaPath{{step(2, 2)}, true, 12, 10}},
        {"another ship's 3 x 3 cells are closed",
         [&](SeaPlanner& p) {
             SeaPlan r = plan_to(10, 10, 5, 14, 10);
             // Columns 11 to 13 of rows 9 to 11 are closed. Cutting a corner of that square is
             // refused, so the way is two up, four across and two down, with no diagonal.
             r.obstacles = {{12, 10, false}};
             return p.plan(open.map, r);
         },
         SeaPath{{step(0, 2), step(2, 2), step(2, 2), step(4, 2)}, true, 14, 10}},
        {"a soft obstacle only makes its cells dear",
         [&](SeaPlanner& p) {
             SeaPlan r = plan_to(10, 10, 5, 12, 10);
             // The goal lies in the middle of the dear cells. A step is charged by the cell it
             // leaves, so the way costs 64 from open water plus 500 from cell 11.
             r.obstacles = {{12, 10, false}};
             r.soft_obstacles = true;
             return p.plan(open.map, r);
         },
         SeaPath{{step(2, 1), step(2, 1)}, true, 12, 10}},
        {"a hard obstacle stays closed to soft planning",
         [&](SeaPlanner& p) {
             SeaPlan r = plan_to(10, 10, 5, 12, 10);
             // The hard obstacle closes the goal cell itself. As the goal lies inside the window,
             // no border cell is taken instead and the path stays empty.
             r.obstacles = {{12, 10, true}};
             r.soft_obstacles = true;
             return p.plan(open.map, r);
         },
         SeaPath{}},
        {"the goal point inside the window and never reached gives nothing",
         [&](SeaPlanner& p) {
             SeaPlan r = plan_to(10, 10, 5, 13, 10);
             // The window reaches x = 15, so the goal point at 13 is inside it and rules out
             // heading for the border.
             r.goal = [](std::int32_t, std::int32_t) { return false; };
             return p.plan(open.map, r);
         },
         SeaPath{}},
        {"a radius of 0 gives nothing",
         [&](SeaPlanner& p) { return p.plan(open.map, plan_to(10, 10, 0, 12, 10)); }, SeaPath{}},
        {"a ship outside its window gives nothing",
         [&](SeaPlanner& p) {
             SeaPlan r = plan_to(10, 10, 3, 12, 10);
             // The shifted window runs from 10 + 4 - 3 = 11 to 17, which leaves the ship at x = 10
             // just outside.
             r.offset_x = 4;
             return p.plan(open.map, r);
         },
         SeaPath{}},
        {"with the goal beyond the window the border cell nearest it is headed for",
         [&](SeaPlanner& p) { return p.plan(open.map, plan_to(10, 10, 4, 30, 10)); },
         SeaPath{{step(2, 2), step(2, 2)}, false, 14, 10}},
        {"a coarse route of one region leaves the border candidate",
         [&](SeaPlanner& p) {
             // The ship and the goal point lie in the same block, columns and rows 16 to 31. Cells
             // of the route's first region are not headed for, so the border cell nearest the
             // goal, (24, 20), is left.
             SeaPlan r = plan_to(20, 20, 4, 30, 20);
             r.goal = [](std::int32_t, std::int32_t) { return false; };
             r.long_range = true;
             return p.plan(open.map, r);
         },
         SeaPath{{step(2, 2), step(2, 2)}, false, 24, 20}},
    };
    SeaPlanner planner;
    for (const PlannerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SeaPath path = c.run(planner);
        // The spelled form makes a failure readable; the comparison after it also covers the
        // reached flag and the end cell.
        EXPECT_EQ(spelled(path), spelled(c.expected));
        EXPECT_EQ(path, c.expected);
        // plan() has to take back the route marks it sets, or the next long-range plan would start
        // from old ones.
        EXPECT_TRUE(std::all_of(planner.route_index.begin(), planner.route_index.end(),
                                [](std::uint32_t i) { return i == 0; }));
    }
}

TEST(SeaPlanner, DangersAreMarkedBeforeObstacles) {
    const PaintedSea open(40, 40);
    SeaPlanner planner;
    SeaPlan r = plan_to(10, 10, 5, 14, 14);
    // The first danger runs past the window's edge at 15 and is clipped there; the second overlaps
    // no obstacle and keeps its full penalty.
    r.dangers = {{12, 12, 20, 20}, {7, 7, 8, 8}};
    r.obstacles = {{13, 13, false}};
    r.soft_obstacles = true;
    (void)planner.plan(open.map, r);
    const auto penalty_at = [&](std::int32_t x, std::int32_t y) {
        // Radius 5 round (10, 10) gives a window of 11 x 11 cells starting at (5, 5), stored row
        // by row: (12, 12) is entry 7 * 11 + 7 = 84.
        return planner.cells[(y - 5) * 11 + (x - 5)].penalty;
    };
    // The soft obstacle covers 12 to 14 on both axes and overwrites the danger's 2 with 1; the
    // penalties are neither added nor raised to the larger. In the other order these cells would
    // show 2.
    EXPECT_EQ(penalty_at(12, 12), 1);
    EXPECT_EQ(penalty_at(14, 14), 1);
    // Outside the obstacle's square but inside the danger, so the 2 stays.
    EXPECT_EQ(penalty_at(15, 15), 2);
    EXPECT_EQ(penalty_at(12, 11), 0);
    EXPECT_EQ(penalty_at(11, 12), 0);
    EXPECT_EQ(penalty_at(7, 8), 2);
}

TEST(SeaPlanner, EveryGoalRegionFailingItsTestStillDrawsTheCoarseSearch) {
    const PaintedSea open(200, 40);
    SeaPlanner planner;
    SeaPlan r = plan_to(10, 20, 8, 150, 20);
    // No cell passes this test, so no region near the goal point can prove itself a goal; the
    // route must still be drawn toward them.
    r.goal = [](std::int32_t, std::int32_t) { return false; };
    r.long_range = true;
    ASSERT_TRUE(planner.plan_route(open.map, r));
    EXPECT_EQ(planner.route.front(), *open.map.region_at(10, 20));
    // The route ends in one of the blocks round the goal point's block.
    const std::uint32_t last = open.map.region_block[planner.route.back()];
    // The goal's block column is 150 / 16 = 9, so the route may end in column 8 at the earliest.
    EXPECT_GE(last % open.map.blocks_x, 150u / 16 - 1);
    for (std::size_t i = 0; i < planner.route.size(); ++i)
        EXPECT_EQ(planner.route_index[planner.route[i]], i + 1);
    // Called directly, plan_route leaves its route and marks in place for the caller to read.
    // route_index holds a region's place counted from 1, with 0 for regions off the route, so
    // clearing must bring every entry back to 0.
    planner.clear_route();
    EXPECT_TRUE(planner.route.empty());
    EXPECT_TRUE(std::all_of(planner.route_index.begin(), planner.route_index.end(),
                            [](std::uint32_t i) { return i == 0; }));
    // Without a goal test every region there is a goal at once.
    r.goal = {};
    EXPECT_TRUE(planner.plan_route(open.map, r));
    // A ship off the map or on land has no region to start from.
    r.x = -1;
    EXPECT_FALSE(planner.plan_route(open.map, r));
}

// Golden ways over three painted maps. Any change of the tie-breaks (the
// neighbour order, the order within a cost's list) changes them.
TEST(SeaPlanner, GoldenWays) {
    // Each spelled way can be followed by hand. Round the island, E1 SE2 leads from (1, 4) to (4,
    // 6), seven cells east to (11, 6), and NE2 to (13, 4). That is 4 * 91 + 8 * 64 = 876, while
    // passing north of it needs six diagonals and costs 930.
    const struct {
        const char* name;
        TilePos ship;
        TilePos goal;
        const char* steps;
        std::vector<std::string> rows;
    } cases[] = {
        {"open water",
         {1, 6},
         {13, 2},
         "E2 E2 E2 E2 NE2 NE2",
         {
             "~~~~~~~~~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
         }},
        {"an island in the way",
         {1, 4},
         {13, 4},
         "E1 SE2 E2 E2 E2 E1 NE2",
         {
             "~~~~~~~~~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
             "~~~~~gggg~~~~~~~",
             "~~~~~gggg~~~~~~~",
             "~~~~~gggg~~~~~~~",
             "~~~~~gggg~~~~~~~",
             "~~~~~~~~~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
         }},
        {"a strait whose diagonal gap is refused",
         {3, 3},
         {12, 3},
         "S1 SE2 SE1 E2 NE2 NE2",
         {
             "~~~~~~~g~~~~~~~~",
             "~~~~~~~g~~~~~~~~",
             "~~~~~~~g~~~~~~~~",
             "~~~~~~~~g~~~~~~~",
             "~~~~~~~g~~~~~~~~",
             "~~~~~~~g~~~~~~~~",
             "~~~~~~~g~~~~~~~~",
             "~~~~~~~~~~~~~~~~",
         }},
    };
    SeaPlanner planner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintedSea sea(c.rows);
        // Radius 16 takes in the whole 16 x 8 map from any cell, so the window never limits these
        // ways.
        const SeaPath path = planner.plan(sea.map, plan_to(c.ship.x, c.ship.y, 16, c.goal.x, c.goal.y));
        EXPECT_EQ(spelled(path), c.steps);
        EXPECT_TRUE(path.reached);
        EXPECT_EQ(path.end_x, c.goal.x);
        EXPECT_EQ(path.end_y, c.goal.y);
    }
}

// A wall of land from top to bottom 50 cells east of the ship, with a gap
// far north of the window or none; the goal lies 300 cells east.
TEST(SeaPlanner, AFarGoalIsHeadedForAlongTheCoarseRouteOrElseByTheNearestBorderCell) {
    // The wall is one cell thick at x = 70. Diagonal steps cannot slip through it, so row 20 is
    // the sole passage.
    const auto walled = [](bool with_gap) {
        std::vector<std::string> rows(300, std::string(400, '~'));
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y][70] = 'g';
        if (with_gap) rows[20][70] = '~';
        return rows;
    };
    SeaPlanner planner;
    // The window spans rows 70 to 230 and columns up to 100, so it holds the wall but neither the
    // gap at row 20 nor the goal.
    SeaPlan r = plan_to(20, 150, 80, 320, 200);
    r.long_range = true;

    const PaintedSea with_gap(walled(true));
    const SeaPath north = planner.plan(with_gap.map, r);
    EXPECT_FALSE(north.reached);
    // The border cell nearest the goal would be in the south, so ending in the north shows that
    // the coarse route was followed.
    EXPECT_LT(north.end_y, 80) << "heads north toward the gap";
    EXPECT_LT(north.end_x, 70);
    EXPECT_TRUE(std::all_of(planner.route_index.begin(), planner.route_index.end(),
                            [](std::uint32_t i) { return i == 0; }));
    EXPECT_TRUE(planner.route.empty());

    const PaintedSea closed(walled(false));
    const SeaPath south = planner.plan(closed.map, r);
    EXPECT_FALSE(south.reached);
    // With no route through the wall, the nearest reachable border cell wins. Distance is the
    // longer axis plus a quarter of the shorter: (69, 230) is 251 + 30 / 4 = 258 from the goal,
    // and (69, 70) is 251 + 130 / 4 = 283.
    EXPECT_EQ(south.end_x, 69);
    EXPECT_EQ(south.end_y, 230);
}

// The summed step costs of the planned way equal those of a plain Dijkstra
// over the same window.
TEST(SeaPlanner, WaysCostWhatAPlainDijkstraFinds) {
    std::mt19937 random(117);
    SeaPlanner planner;
    int reached = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const int side = 30 + static_cast<int>(random() % 70);
        std::vector<std::string> rows(static_cast<std::size_t>(side),
                                      std::string(static_cast<std::size_t>(side), '~'));
        const int density = 10 + static_cast<int>(random() % 30);
        for (auto& row : rows)
            for (char& c : row)
                if (static_cast<int>(random() % 100) < density) c = 'g';
        const PaintedSea sea(rows);
        const auto radius = static_cast<std::int32_t>(1 + random() % 40);
        const auto x = static_cast<std::int32_t>(random() % static_cast<unsigned>(side));
        const auto y = static_cast<std::int32_t>(random() % static_cast<unsigned>(side));
        // The goal is drawn from within the window, so a plan either reaches it or yields nothing;
        // no border cell comes into play. The goal may still be land or off the map.
        const auto gx = x + static_cast<std::int32_t>(random() % (2 * radius + 1)) - radius;
        const auto gy = y + static_cast<std::int32_t>(random() % (2 * radius + 1)) - radius;
        SeaPlan r = plan_to(x, y, radius, gx, gy);
        if (random() % 2 == 0) {
            const auto dx = static_cast<std::int32_t>(random() % 10);
            const auto dy = static_cast<std::int32_t>(random() % 10);
            r.dangers.push_back({x - dx, y + dy, x + dy, y + dy + dx});
        }
        const SeaPath path = planner.plan(sea.map, r);

        // The reference: Dijkstra over a binary heap.
        const std::int32_t s = 2 * radius + 1;
        const std::int32_t left = x - radius;
        const std::int32_t top = y - radius;
        const auto inside = [&](std::int32_t cx, std::int32_t cy) {
            return cx >= left && cy >= top && cx < left + s && cy < top + s;
        };
        const auto closed = [&](std::int32_t cx, std::int32_t cy) {
            // The ship's own cell counts as open even when the random map put land under it.
            if (cx == x && cy == y) return false;
            return !sea.map.inside(cx, cy) || sea.map.sailable[sea.map.index(cx, cy)] == 0;
        };
        const auto dear = [&](std::int32_t cx, std::int32_t cy) {
            for (const SeaPlan::Danger& d : r.dangers)
                if (cx >= d.x0 && cx <= d.x1 && cy >= d.y0 && cy <= d.y1) return true;
            return false;
        };
        const auto step_cost = [&](std::int32_t cx, std::int32_t cy, bool diagonal) -> std::uint64_t {
            // A step is priced by the cell it leaves, not the one it enters: 64 straight and 91
            // diagonal, about 64 times the root of 2, or 504 and 716 when leaving a danger.
            return dear(cx, cy) ? (diagonal ? 716 : 504) : (diagonal ? 91 : 64);
        };
        const auto idx = [&](std::int32_t cx, std::int32_t cy) {
            return static_cast<std::size_t>((cy - top) * s + cx - left);
        };
        std::vector<std::uint64_t> dist(static_cast<std::size_t>(s * s), UINT64_MAX);
        using Entry = std::pair<std::uint64_t, std::size_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        dist[idx(x, y)] = 0;
        open.push({0, idx(x, y)});
        std::uint64_t best = UINT64_MAX;
        while (!open.empty()) {
            const auto [d0, u] = open.top();
            open.pop();
            // A cell is pushed again each time it gets cheaper; an entry whose cost is no longer
            // the cell's best is stale and skipped.
            if (d0 != dist[u]) continue;
            const std::int32_t cx = left + static_cast<std::int32_t>(u % static_cast<std::size_t>(s));
            const std::int32_t cy = top + static_cast<std::int32_t>(u / static_cast<std::size_t>(s));
            // The cost is final once the cell is taken from the heap, so the search can stop here.
            if ((cx != x || cy != y) && cx == gx && cy == gy) {
                best = d0;
                break;
            }
            for (const DirectionStep& d : kByDirection) {
                const std::int32_t nx = cx + d.dx;
                const std::int32_t ny = cy + d.dy;
                if (!inside(nx, ny) || closed(nx, ny)) continue;
                const bool diagonal = d.dx != 0 && d.dy != 0;
                // A diagonal needs both cells beside it open, the same rule that refuses the gap
                // between two closed cells.
                if (diagonal && (closed(nx, cy) || closed(cx, ny))) continue;
                const std::uint64_t c = d0 + step_cost(cx, cy, diagonal);
                if (c < dist[idx(nx, ny)]) {
                    dist[idx(nx, ny)] = c;
                    open.push({c, idx(nx, ny)});
                }
            }
        }
        // A ship already on its goal gets no steps, and the search above does not count the
        // starting cell as a goal, so there is nothing to compare.
        if (gx == x && gy == y) continue;
        // A way cut off at 99 bytes would count as not reached although the reference found one.
        ASSERT_LT(path.steps.size(), 99u);
        EXPECT_EQ(path.reached, best != UINT64_MAX);
        if (!path.reached) continue;
        ++reached;
        std::uint64_t cost = 0;
        std::int32_t cx = x;
        std::int32_t cy = y;
        for (const std::uint8_t b : path.steps) {
            const DirectionStep& d = kByDirection[b >> 4];
            for (int k = 0; k < (b & 15); ++k) {
                // Replays the bytes cell by cell, pricing each step before moving, because the
                // cell being left sets the price.
                cost += step_cost(cx, cy, d.dx != 0 && d.dy != 0);
                cx += d.dx;
                cy += d.dy;
            }
        }
        EXPECT_EQ(cx, gx);
        EXPECT_EQ(cy, gy);
        EXPECT_EQ(cost, best);
    }
    // Keeps the test from passing on rounds where hardly any goal could be reached.
    EXPECT_GT(reached, 60);
}

// The window search written as plainly as it goes: a first-in, first-out
// list per exact cost, the neighbours in the planner's order, the first
// cheaper filing keeping its direction, the coarse route read off a planner
// of its own. The planner's ways must be these to the byte.
SeaPath reference_plan(const SeaMap& map, const SeaPlan& r, SeaPlanner& coarse, int& routed) {
    SeaPath path;
    if (r.radius <= 0) return path;
    // Widened to 64 bits before adding, so radius, place and offset cannot overflow.
    const std::int64_t side = 2 * std::int64_t{r.radius} + 1;
    const std::int64_t left = std::int64_t{r.x} + r.offset_x - r.radius;
    const std::int64_t top = std::int64_t{r.y} + r.offset_y - r.radius;
    const auto inside = [&](std::int64_t cx, std::int64_t cy) {
        return cx >= left && cy >= top && cx < left + side && cy < top + side;
    };
    if (!inside(r.x, r.y)) return path;
    const auto at = [&](std::int64_t cx, std::int64_t cy) {
        return static_cast<std::size_t>((cy - top) * side + (cx - left));
    };
    const auto cells = static_cast<std::size_t>(side * side);
    std::vector<char> closed(cells, 0);
    std::vector<char> done(cells, 0);
    std::vector<int> penalty(cells, 0);
    std::vector<int> arrival(cells, -1);
    std::vector<std::uint64_t> cost(cells, UINT64_MAX);
    for (std::int64_t cy = top; cy < top + side; ++cy)
        for (std::int64_t cx = left; cx < left + side; ++cx)
            closed[at(cx, cy)] = !map.inside(cx, cy) || map.sailable[map.index(cx, cy)] == 0;
    for (const SeaPlan::Danger& d : r.dangers)
        for (std::int64_t cy = d.y0; cy <= d.y1; ++cy)
            for (std::int64_t cx = d.x0; cx <= d.x1; ++cx)
                if (inside(cx, cy)) penalty[at(cx, cy)] = 2;
    for (const SeaPlan::Obstacle& o : r.obstacles) {
        // An obstacle centred on the ship's cell is skipped whole, its neighbouring cells
        // included.
        if (o.x == r.x && o.y == r.y) continue;
        for (std::int64_t cy = o.y - 1; cy <= o.y + 1; ++cy) {
            for (std::int64_t cx = o.x - 1; cx <= o.x + 1; ++cx) {
                if (!inside(cx, cy)) continue;
                if (r.soft_obstacles && !o.hard) {
                    // Written after the dangers, so a soft ship lowers a danger's 2 to 1.
                    penalty[at(cx, cy)] = 1;
                } else {
                    closed[at(cx, cy)] = 1;
                }
            }
        }
    }
    const std::size_t ship = at(r.x, r.y);
    // Opened last, since land or another ship's square may have closed the cell the ship stands
    // on.
    closed[ship] = 0;
    // The ship's own cell is tested here without the goal box; the search below leaves it out.
    if (r.goal && r.goal(r.x, r.y)) return SeaPath{{}, true, r.x, r.y};

    const auto distance = [](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        const std::int64_t dx = std::llabs(x0 - x1);
        const std::int64_t dy = std::llabs(y0 - y1);
        // A cheap estimate of diagonal distance in whole numbers: 8 across and 4 down give 8 + 4 /
        // 4 = 9.
        return std::max(dx, dy) + std::min(dx, dy) / 4;
    };
    const bool goal_inside = inside(r.goal_x, r.goal_y);
    // Starting from the ship's own distance means a border cell counts only if it lies nearer the
    // goal than the ship does.
    std::int64_t best = distance(r.x, r.y, r.goal_x, r.goal_y);
    std::int64_t goal = -1;
    std::int64_t border = -1;
    // The map keeps costs sorted and each list keeps the order of filing. Together they settle
    // which of two equal ways wins.
    std::map<std::uint64_t, std::deque<std::size_t>> open;
    cost[ship] = 0;
    open[0].push_back(ship);
    while (!open.empty()) {
        const auto first = open.begin();
        const std::uint64_t c = first->first;
        const std::size_t cell = first->second.front();
        first->second.pop_front();
        // Cost and cell are copied before the list is erased. Each step costs at least 64, so no
        // later filing can land on the cost just emptied.
        if (first->second.empty()) open.erase(first);
        // A cell filed again at a lower cost leaves its dearer entry behind, which is dropped
        // here.
        if (done[cell] != 0) continue;
        done[cell] = 1;
        const std::int64_t col = static_cast<std::int64_t>(cell) % side;
        const std::int64_t row = static_cast<std::int64_t>(cell) / side;
        const std::int64_t cx = left + col;
        const std::int64_t cy = top + row;
        // The box is checked first, so the goal test runs only on cells within it.
        if (cell != ship && r.goal && cx >= r.goal_x0 && cx <= r.goal_x1 && cy >= r.goal_y0 &&
            cy <= r.goal_y1 && r.goal(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy))) {
            goal = static_cast<std::int64_t>(cell);
            break;
        }
        const bool edge = col == 0 || row == 0 || col == side - 1 || row == side - 1;
        // The strict comparison lets the border cell settled first win among equally near ones.
        // With the goal inside the window no border cell is recorded.
        if (edge && !goal_inside && distance(cx, cy, r.goal_x, r.goal_y) < best) {
            best = distance(cx, cy, r.goal_x, r.goal_y);
            border = static_cast<std::int64_t>(cell);
        }
        for (const std::uint8_t d : SeaPlanner::kOrder) {
            const std::int64_t nx = cx + kByDirection[d].dx;
            const std::int64_t ny = cy + kByDirection[d].dy;
            if (!inside(nx, ny) || closed[at(nx, ny)] != 0) continue;
            if (is_diagonal(d) && (closed[at(nx, cy)] != 0 || closed[at(cx, ny)] != 0)) continue;
            static constexpr std::uint64_t kSteps[3][2] = {{64, 91}, {500, 711}, {504, 716}};
            const std::uint64_t reached = c + kSteps[penalty[cell]][is_diagonal(d) ? 1 : 0];
            // An equal cost does not replace the earlier filing, so the first direction to reach a
            // cell at its best cost is the one kept.
            if (reached >= cost[at(nx, ny)]) continue;
            cost[at(nx, ny)] = reached;
            arrival[at(nx, ny)] = d;
            open[reached].push_back(at(nx, ny));
        }
    }

    std::int64_t target = goal;
    if (target < 0) {
        if (r.long_range && coarse.plan_route(map, r)) {
            // The ship's region has index 1, so starting at 1 leaves out its cells: heading for
            // them would bring the ship no further along the route.
            std::uint32_t best_index = 1;
            std::uint64_t best_cost = UINT64_MAX;
            for (std::int64_t cy = top; cy < top + side; ++cy) {
                for (std::int64_t cx = left; cx < left + side; ++cx) {
                    if (!map.inside(cx, cy) || done[at(cx, cy)] == 0) continue;
                    const std::optional<std::uint32_t> region = map.region_at(cx, cy);
                    if (!region) continue;
                    const std::uint32_t index = coarse.route_index[*region];
                    // A region further along the route beats any cheaper cell of an earlier one.
                    // Within a region the strict comparison keeps the first of equally cheap
                    // cells, row by row.
                    if (index > best_index ||
                        (index == best_index && index > 1 && cost[at(cx, cy)] < best_cost)) {
                        target = static_cast<std::int64_t>(at(cx, cy));
                        best_index = index;
                        best_cost = cost[at(cx, cy)];
                    }
                }
            }
            coarse.clear_route();
            routed += target >= 0 ? 1 : 0;
        }
        if (target < 0) target = border;
    }
    if (target < 0) return path;
    std::vector<std::uint8_t> directions;
    // Follows the arrival directions back to the ship, putting each in front so that the list ends
    // up in sailing order. In a window 11 wide, undoing a south-east step subtracts 11 + 1 = 12.
    for (std::int64_t cell = target; cell != static_cast<std::int64_t>(ship);) {
        if (arrival[static_cast<std::size_t>(cell)] < 0) return path;
        const auto d = static_cast<std::uint8_t>(arrival[static_cast<std::size_t>(cell)]);
        directions.insert(directions.begin(), d);
        cell -= kByDirection[d].dy * side + kByDirection[d].dx;
    }
    auto cell = static_cast<std::int64_t>(ship);
    std::size_t i = 0;
    const auto next_of = [&](std::int64_t from, std::uint8_t d) {
        return from + kByDirection[d].dy * side + kByDirection[d].dx;
    };
    // Five equal directions over one penalty pack as 2, 2, 1. The cap counts bytes, not cells, so
    // a way can stop short of its target.
    while (i < directions.size() && path.steps.size() < SeaPlanner::kMaxStepBytes) {
        const std::uint8_t d = directions[i];
        const std::int64_t one = next_of(cell, d);
        // The penalties compared are those of the starting and the middle cell, the two that price
        // the steps; the cell arrived at does not matter.
        const bool two = i + 1 < directions.size() && directions[i + 1] == d &&
                         penalty[static_cast<std::size_t>(one)] == penalty[static_cast<std::size_t>(cell)];
        path.steps.push_back(step(d, two ? 2 : 1));
        cell = two ? next_of(one, d) : one;
        i += two ? 2 : 1;
    }
    // A way cut off by the cap is not reached even if the search found the goal.
    path.reached = goal >= 0 && i == directions.size();
    if (path.steps.empty() && !path.reached) return path;
    path.end_x = static_cast<std::int32_t>(left + cell % side);
    path.end_y = static_cast<std::int32_t>(top + cell / side);
    return path;
}

// Random maps of scattered cells and blocks of land, windows of every size,
// some shifted and some off the map's edge, goals near and far with point,
// disc and never-true tests, hard and soft ships, dangers and coarse routes:
// the planner (one, reused) plans each way as the plain search does.
TEST(SeaPlanner, WaysAreThoseOfThePlainSearchOnRandomMaps) {
    std::mt19937 random(4545);
    // Gives 0 to n - 1; n must be above 0, as it is the divisor.
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    SeaPlanner planner;
    SeaPlanner coarse;
    int reached = 0;
    int headed = 0;
    int routed = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const int width = 20 + below(130);
        const int height = 20 + below(130);
        std::vector<std::string> rows(static_cast<std::size_t>(height),
                                      std::string(static_cast<std::size_t>(width), '~'));
        const int scattered = below(3) == 0 ? 0 : below(30);
        for (auto& row : rows)
            for (char& c : row)
                if (below(100) < scattered) c = 'g';
        for (int blocks = below(14); blocks > 0; --blocks) {
            const int bx = below(width);
            const int by = below(height);
            const int bw = 1 + below(25);
            const int bh = 1 + below(25);
            for (int y = by; y < std::min(height, by + bh); ++y)
                for (int x = bx; x < std::min(width, bx + bw); ++x)
                    rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'g';
        }
        const PaintedSea sea(rows);

        const auto x = static_cast<std::int32_t>(below(width));
        const auto y = static_cast<std::int32_t>(below(height));
        // The inner draw picks the range: a quarter of the windows may have a radius up to 80, the
        // others up to 30.
        const auto radius = static_cast<std::int32_t>(1 + below(below(4) == 0 ? 80 : 30));
        const bool far = below(2) == 0;
        // Far goals may lie up to 20 cells off the map on either side; near ones always fall
        // within the unshifted window.
        const auto gx =
            static_cast<std::int32_t>(far ? below(width + 40) - 20 : x + below(2 * radius + 1) - radius);
        const auto gy =
            static_cast<std::int32_t>(far ? below(height + 40) - 20 : y + below(2 * radius + 1) - radius);
        SeaPlan r = plan_to(x, y, radius, gx, gy);
        switch (below(4)) {
            case 0:  // a disc of radius 3 round the point
                r.goal = [gx, gy](std::int32_t cx, std::int32_t cy) {
                    return (cx - gx) * (cx - gx) + (cy - gy) * (cy - gy) <= 9;
                };
                break;
            case 1:
                r.goal = [](std::int32_t, std::int32_t) { return false; };
                break;
            case 2:
                if (below(4) == 0) r.goal = {};
                break;
            default:
                break;
        }
        if (below(4) != 0) {  // as the fleet asks: only near the point
            r.goal_x0 = gx - 6;
            r.goal_y0 = gy - 6;
            r.goal_x1 = gx + 6;
            r.goal_y1 = gy + 6;
        }
        if (below(3) == 0) {
            // Half the radius at most, so the shifted window still holds the ship.
            r.offset_x = below(2) == 0 ? radius / 2 : -(radius / 2);
            r.offset_y = below(2) == 0 ? radius / 2 : -(radius / 2);
        }
        for (int n = below(3) == 0 ? 0 : below(16); n > 0; --n) {
            // Centres lie within four cells of the ship, so some of the squares cover its cell or
            // touch it. The braces fix the order of the draws from left to right, which keeps the
            // rounds repeatable.
            r.obstacles.push_back({x + below(9) - 4, y + below(9) - 4, below(3) == 0});
        }
        r.soft_obstacles = below(2) == 0;
        for (int n = below(3) == 0 ? below(3) : 0; n > 0; --n) {
            const std::int32_t dx = x + below(2 * radius + 1) - radius;
            const std::int32_t dy = y + below(2 * radius + 1) - radius;
            r.dangers.push_back({dx - 7, dy - 7, dx + 8, dy + 8});
        }
        r.long_range = below(3) != 0;

        // The reference uses its own planner for the coarse route, so the one under test keeps
        // whatever state its earlier plans left.
        const SeaPath expected = reference_plan(sea.map, r, coarse, routed);
        const SeaPath path = planner.plan(sea.map, r);
        EXPECT_EQ(spelled(path), spelled(expected));
        EXPECT_EQ(path, expected);
        reached += expected.reached ? 1 : 0;
        headed += !expected.reached && !expected.steps.empty() ? 1 : 0;
        EXPECT_TRUE(std::all_of(planner.route_index.begin(), planner.route_index.end(),
                                [](std::uint32_t i) { return i == 0; }));
    }
    // These floors make sure that goals reached, ways stopping short and coarse routes all
    // occurred often enough to be tested.
    EXPECT_GT(reached, 50);
    EXPECT_GT(headed, 50);
    EXPECT_GT(routed, 40);
}

// Land plugs the near side of the block the coarse route leads into, so
// that its two cells nearest the ship, one each side of the plug, cost the
// same: the first of them row by row is headed for, whichever the search
// reaches first. The plug faces the ship from each of the four sides.
TEST(SeaPlanner, OfTheRouteRegionsCheapestCellsTheFirstRowByRowIsHeadedFor) {
    struct Case {
        const char* name;
        TilePos ship;
        TilePos goal;
        TilePos plug0;  // the plug, an inclusive box
        TilePos plug1;
        TilePos end;
    };
    // In the east case the plug fills rows 22 to 26 from x = 16, the first column of the next
    // block. Cells (16, 21) and (16, 27) are each 8 across and 3 up or down from the ship, 3 * 91
    // + 5 * 64 = 593, and row 21 comes first.
    const Case cases[] = {
        {"east", {8, 24}, {60, 24}, {16, 22}, {17, 26}, {16, 21}},
        {"west", {55, 24}, {3, 24}, {46, 22}, {47, 26}, {47, 21}},
        {"south", {24, 8}, {24, 60}, {22, 16}, {26, 17}, {21, 16}},
        {"north", {24, 55}, {24, 3}, {22, 46}, {26, 47}, {21, 47}},
    };
    SeaPlanner planner;
    SeaPlanner coarse;
    int routed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows(64, std::string(64, '~'));
        for (std::int32_t y = c.plug0.y; y <= c.plug1.y; ++y)
            for (std::int32_t x = c.plug0.x; x <= c.plug1.x; ++x)
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'g';
        const PaintedSea sea(rows);
        // Radius 12 reaches into the next block but not the one after it, so the route's second
        // region is the furthest the ship can head for.
        SeaPlan r = plan_to(c.ship.x, c.ship.y, 12, c.goal.x, c.goal.y);
        r.goal_x0 = c.goal.x - 6;
        r.goal_y0 = c.goal.y - 6;
        r.goal_x1 = c.goal.x + 6;
        r.goal_y1 = c.goal.y + 6;
        r.long_range = true;
        const SeaPath path = planner.plan(sea.map, r);
        EXPECT_EQ(path, reference_plan(sea.map, r, coarse, routed));
        EXPECT_FALSE(path.reached);
        EXPECT_EQ(path.end_x, c.end.x);
        EXPECT_EQ(path.end_y, c.end.y);
    }
    // Proves that the four targets came from the coarse route and not from the nearest border
    // cell.
    EXPECT_EQ(routed, 4);
}

}  // namespace
}  // namespace tavro::sim
