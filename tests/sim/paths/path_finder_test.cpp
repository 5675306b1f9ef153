/*
 * Checks a grid path search on small painted islands with costs worked out by hand, then against
 * an independent Dijkstra on random islands. In each test begin() prepares a window of cells
 * around a catchment, and set() or open_footprint() may then alter those cells. After that a
 * search runs, either through search() with a predicate that accepts or refuses goals, or by hand
 * through start_search(), pop() and expand(). Costs and paths are read back from the same finder,
 * which holds the result of its latest search. Many expected values depend on the order in which
 * neighbours are visited, because a path of equal cost does not replace the one found first.
 */
#include "sim/paths/path_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/world/island_map.h"
#include "sim/world/world.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/world_fixture.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

using Cell = PathFinder::Cell;
using Path = std::vector<TilePos>;

// An island painted from rows of the fixture's legend, with the path table.
struct Ground {
    // Kept beside the map because begin() takes both. A test may edit its own copy before
    // searching, as the speed class test does.
    assets::BuildingTable table = fixture::path_table();
    IslandMap map;

    // The width comes from the first row alone, so there must be at least one row.
    explicit Ground(const std::vector<std::string>& rows)
        : map(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size())) {
        fixture::paint(map, table, rows);
    }
};

std::vector<std::string> all_roads(int width, int height) {
    return std::vector<std::string>(static_cast<std::size_t>(height),
                                    std::string(static_cast<std::size_t>(width), 'r'));
}

// The window spans 2 * radius + 1 tiles plus the even flag on each axis: radius 3 with even_x 1
// and even_y 0 gives 8 x 7.
Catchment around(int x, int y, std::uint8_t radius, std::uint8_t even_x = 0, std::uint8_t even_y = 0) {
    return Catchment{TilePos{x, y}, radius, even_x, even_y};
}

// Runs a search to its end, with no goal accepted.
void exhaust(PathFinder& finder, TilePos start) {
    // Refusing each goal keeps the search going until nothing is left to pop, so the costs read
    // afterwards are final for everything reachable. The fatal assertion returns from this helper
    // only; the calling test carries on.
    ASSERT_FALSE(finder.search(start, [](TilePos) { return false; }).has_value());
}

// Turns the two results of path_to() into one comparable value. An empty path means the tile is
// the start itself, while the single tile (-99, -99) means there is no path, so the two cases
// can't be confused.
Path path(const PathFinder& finder, TilePos tile) {
    // Filled with a junk tile beforehand, so that a path_to() that left old content in the vector
    // would show up, on success as well as on failure.
    Path out{TilePos{99, 99}};
    if (!finder.path_to(tile, out)) {
        EXPECT_TRUE(out.empty());
        return Path{TilePos{-99, -99}};  // no path
    }
    return out;
}

TEST(PathFinder, WindowOfTheCatchment) {
    Ground ground(all_roads(4, 4));
    PathFinder finder;
    struct Case {
        Catchment catchment;
        std::uint32_t width;
        std::uint32_t height;
    };
    const std::vector<Case> cases = {
        {around(1, 1, 0), 1, 1},        // a 1 x 1 building of radius 0
        {around(1, 1, 0, 1, 1), 2, 2},  // a 2 x 2 building of radius 0
        {around(1, 1, 3, 1, 0), 8, 7},
        {around(0, 0, 255, 1, 1), 512, 512},
    };
    for (const Case& c : cases) {
        // One finder serves all the cases, so a begin() must replace the size and origin left by
        // the one before.
        finder.begin(ground.map, ground.table, c.catchment, WalkClass::road, 0, true);
        EXPECT_EQ(finder.width(), c.width);
        EXPECT_EQ(finder.height(), c.height);
        // The origin does not depend on the even flags: the extra column or row is added at the
        // far end. For centre (1, 1), radius 3 and even_x 1 the columns run from -2 to 5 and the
        // rows from -2 to 4.
        EXPECT_EQ(finder.origin(), (TilePos{c.catchment.centre.x - c.catchment.radius,
                                            c.catchment.centre.y - c.catchment.radius}));
    }
    // A window at the ends of the number range is moved inward, so that every
    // tile of it can be named.
    finder.begin(ground.map, ground.table, Catchment{TilePos{INT32_MAX, INT32_MIN}, 255, 1, 0},
                 WalkClass::water, 0, true);
    // The window is 512 wide, so its last column is INT32_MAX when the first is INT32_MAX - 511.
    // The height is 511 and starts at the lowest row that can be named.
    EXPECT_EQ(finder.origin(), (TilePos{INT32_MAX - 511, INT32_MIN}));
    // Far outside the 4 x 4 island, yet open, because water movers see sea beyond the grid. The
    // tile is column 256 and row 255 of the window, next to its middle, so the circle does not cut
    // it off.
    EXPECT_EQ(finder.cell(TilePos{INT32_MAX - 255, INT32_MIN + 255}), Cell::open);
    EXPECT_TRUE(finder.start_search(TilePos{INT32_MAX - 255, INT32_MIN + 255}));
}

TEST(PathFinder, RadiusOneIsASquareAndCirclesFromRadiusTwoLoseTheirCorners) {
    Ground ground(all_roads(9, 9));
    PathFinder finder;
    // The scan reaches past the 9 x 9 island on all sides, so a shape spilling over the grid would
    // raise the count.
    const auto count_inside = [&finder] {
        int n = 0;
        for (int y = -1; y <= 10; ++y) {
            for (int x = -1; x <= 10; ++x) {
                n += finder.inside(TilePos{x, y}) ? 1 : 0;
            }
        }
        return n;
    };
    for (const bool circle : {false, true}) {
        finder.begin(ground.map, ground.table, around(4, 4, 1), WalkClass::road, 0, circle);
        EXPECT_EQ(count_inside(), 9);
        EXPECT_TRUE(finder.inside(TilePos{3, 3}));
    }
    finder.begin(ground.map, ground.table, around(4, 4, 2), WalkClass::road, 0, true);
    // The 5 x 5 square has 25 tiles, and the circle drops its four corners.
    EXPECT_EQ(count_inside(), 21);
    for (const TilePos corner : {TilePos{2, 2}, TilePos{6, 2}, TilePos{2, 6}, TilePos{6, 6}}) {
        EXPECT_FALSE(finder.inside(corner));
        // The ground here is road, but a tile outside the shape reads as blocked whatever lies on
        // it.
        EXPECT_EQ(finder.cell(corner), Cell::blocked);
    }
    finder.begin(ground.map, ground.table, around(4, 4, 2), WalkClass::road, 0, false);
    EXPECT_EQ(count_inside(), 25);
    EXPECT_TRUE(finder.inside(TilePos{2, 2}));
}

TEST(PathFinder, EqualCostsKeepThePathFoundFirst) {
    Ground ground(all_roads(6, 6));
    PathFinder finder;
    finder.begin(ground.map, ground.table, around(2, 2, 3), WalkClass::road, 0, false);
    exhaust(finder, TilePos{0, 0});
    // The straight step (64) is popped before any diagonal (91).
    EXPECT_EQ(finder.cost(TilePos{2, 1}), 155u);
    // Two routes cost 64 + 91 = 155: over (1, 0) and then diagonally, or diagonally to (1, 1) and
    // then east. (1, 0) is popped at 64 and records 155 first; (1, 1), popped at 91, offers the
    // same cost and is turned down.
    EXPECT_EQ(path(finder, TilePos{2, 1}), (Path{{1, 0}, {2, 1}}));
    EXPECT_EQ(finder.cost(TilePos{2, 2}), 182u);
    EXPECT_EQ(path(finder, TilePos{2, 2}), (Path{{1, 1}, {2, 2}}));
    EXPECT_EQ(finder.cost(TilePos{0, 0}), 0u);
}

TEST(PathFinder, NoCornerIsCutPastABlockedOrGoalCell) {
    {
        Ground ground({"r r", "rrr"});
        PathFinder finder;
        finder.begin(ground.map, ground.table, around(1, 1, 2), WalkClass::road, 0, false);
        exhaust(finder, TilePos{0, 0});
        // The direct diagonal would cost 91, but it passes the empty cell (1, 0). Both cells
        // beside a diagonal must be open, which leaves two straight steps: 64 + 64 = 128.
        EXPECT_EQ(finder.cost(TilePos{1, 1}), 128u);
        EXPECT_EQ(path(finder, TilePos{1, 1}), (Path{{0, 1}, {1, 1}}));
    }
    {
        Ground ground({"rr", "rr"});
        PathFinder finder;
        finder.begin(ground.map, ground.table, around(1, 1, 2), WalkClass::road, 0, false);
        // A goal can be stepped on, but it does not count as open for the corner rule. The
        // diagonal is refused again, and since goals are not left, the way to (1, 1) leads over
        // (0, 1).
        finder.set(TilePos{1, 0}, Cell::goal, 32);
        exhaust(finder, TilePos{0, 0});
        EXPECT_EQ(finder.cost(TilePos{1, 0}), 64u);
        EXPECT_EQ(finder.cost(TilePos{1, 1}), 128u);
        EXPECT_EQ(path(finder, TilePos{1, 1}), (Path{{0, 1}, {1, 1}}));
    }
}

TEST(PathFinder, GoalsAreHandedOutButNeverExpanded) {
    Ground ground({"rrrrr", "     ", "rrrrr"});
    PathFinder finder;
    finder.begin(ground.map, ground.table, around(2, 1, 2), WalkClass::road, 0, false);
    // The top row is a corridor one tile wide, so this goal cuts off everything east of it. The
    // goal at (3, 2) lies on the bottom row, which the empty middle row separates from the start.
    finder.set(TilePos{2, 0}, Cell::goal, 32);
    finder.set(TilePos{3, 2}, Cell::goal, 32);
    finder.set(TilePos{0, 2}, Cell::open);  // already open: stays open
    std::vector<TilePos> offered;
    const auto found = finder.search(TilePos{0, 0}, [&offered](TilePos tile) {
        offered.push_back(tile);
        return false;
    });
    EXPECT_FALSE(found.has_value());
    EXPECT_EQ(offered, (Path{{2, 0}}));
    EXPECT_TRUE(finder.reached(TilePos{2, 0}));
    EXPECT_FALSE(finder.reached(TilePos{3, 0}));  // only through the goal
    EXPECT_FALSE(finder.reached(TilePos{3, 2}));

    // The first accepted goal ends the search.
    Ground open(all_roads(5, 5));
    finder.begin(open.map, open.table, around(2, 2, 2), WalkClass::road, 0, false);
    finder.set(TilePos{1, 0}, Cell::goal, 32);
    finder.set(TilePos{4, 4}, Cell::goal, 32);
    finder.set(TilePos{0, 3}, Cell::goal, 32);
    offered.clear();
    const auto accepted = finder.search(TilePos{0, 0}, [&offered](TilePos tile) {
        offered.push_back(tile);
        // Refuses the goal in row 0, which shows that a refused goal lets the search go on to the
        // next one.
        return tile.y > 0;
    });
    // Goals are offered in order of cost: (1, 0) at 64 is refused, then (0, 3) at 3 * 64 = 192 is
    // accepted. The farther goal (4, 4) has not been popped by then, so it is not offered.
    EXPECT_EQ(offered, (Path{{1, 0}, {0, 3}}));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(*accepted, (TilePos{0, 3}));
    EXPECT_EQ(path(finder, *accepted), (Path{{0, 1}, {0, 2}, {0, 3}}));
}

TEST(PathFinder, PathsOfTheStartUnreachedAndForeignTiles) {
    Ground ground({"rr r", "rr r"});
    PathFinder finder;
    finder.begin(ground.map, ground.table, around(1, 1, 2), WalkClass::road, 0, false);
    // Even the later start has no path here, since begin() prepares cells without recording any
    // costs.
    EXPECT_EQ(path(finder, TilePos{0, 0}), (Path{{-99, -99}}));  // no search started yet
    exhaust(finder, TilePos{0, 0});
    // The start is not part of its own path, so the path is empty, yet path_to() reports success.
    EXPECT_EQ(path(finder, TilePos{0, 0}), Path{});
    // Column 2 is empty, so (3, 0) lies in the window but can't be reached. (40, 0) below lies
    // outside the window; both give the same answer from path_to() and cost().
    EXPECT_EQ(path(finder, TilePos{3, 0}), (Path{{-99, -99}}));
    EXPECT_FALSE(finder.cost(TilePos{3, 0}).has_value());
    EXPECT_EQ(path(finder, TilePos{40, 0}), (Path{{-99, -99}}));
    EXPECT_FALSE(finder.cost(TilePos{40, 0}).has_value());
    EXPECT_EQ(finder.cell(TilePos{40, 0}), Cell::blocked);
}

TEST(PathFinder, StartingOutsideTheShapeKeepsThePreviousSearch) {
    Ground ground(all_roads(7, 7));
    ground.map.cells[0] = MapCell{};  // (0, 0) empty: blocked
    PathFinder finder;
    finder.begin(ground.map, ground.table, around(3, 3, 3), WalkClass::road, 0, true);
    ASSERT_EQ(finder.cell(TilePos{0, 0}), Cell::blocked);
    ASSERT_TRUE(finder.inside(TilePos{1, 1}));

    // A blocked start inside the shape is opened.
    ground.map.cells[8] = MapCell{};  // (1, 1)
    finder.begin(ground.map, ground.table, around(3, 3, 3), WalkClass::road, 0, true);
    ASSERT_EQ(finder.cell(TilePos{1, 1}), Cell::blocked);
    ASSERT_TRUE(finder.start_search(TilePos{1, 1}));
    EXPECT_EQ(finder.cell(TilePos{1, 1}), Cell::open);
    exhaust(finder, TilePos{1, 1});
    // Remembered so that the refused starts below can be shown to leave the earlier results alone.
    const auto cost = finder.cost(TilePos{5, 4});
    const Path before = path(finder, TilePos{5, 4});

    // A start outside the shape is refused, unlike the blocked start above, which was inside it
    // and got opened.
    EXPECT_FALSE(finder.start_search(TilePos{0, 0}));  // a corner outside the circle
    EXPECT_FALSE(finder.start_search(TilePos{-5, 3}));
    EXPECT_EQ(finder.cost(TilePos{5, 4}), cost);
    EXPECT_EQ(path(finder, TilePos{5, 4}), before);
}

TEST(PathFinder, WaterMoversSeeOpenSeaAroundTheIsland) {
    Ground ground({"~~w~", "~ cm", "~~~E"});
    PathFinder finder;
    finder.begin(ground.map, ground.table, around(0, 0, 2), WalkClass::water, 0, false);
    EXPECT_EQ(finder.cell(TilePos{-2, -2}), Cell::open);
    EXPECT_EQ(finder.cell(TilePos{-1, 2}), Cell::open);
    // Being empty makes a tile sea outside the grid only; within the grid an empty cell blocks
    // water movers.
    EXPECT_EQ(finder.cell(TilePos{1, 1}), Cell::blocked);  // an empty cell of the grid
    EXPECT_EQ(finder.cell(TilePos{2, 0}), Cell::open);     // surf
    EXPECT_EQ(finder.cell(TilePos{2, 1}), Cell::open);     // surf corner
    finder.begin(ground.map, ground.table, around(3, 2, 1), WalkClass::water, 0, false);
    EXPECT_EQ(finder.cell(TilePos{3, 1}), Cell::open);     // river mouth
    EXPECT_EQ(finder.cell(TilePos{3, 2}), Cell::blocked);  // beach
    EXPECT_EQ(finder.cell(TilePos{4, 3}), Cell::open);
    exhaust(finder, TilePos{4, 3});
    // Round the beach, not diagonally past it; of the two ways round, north
    // is pushed before west.
    EXPECT_EQ(finder.cost(TilePos{2, 1}), 256u);
    EXPECT_EQ(path(finder, TilePos{2, 1}), (Path{{4, 2}, {4, 1}, {3, 1}, {2, 1}}));

    // Land movers keep off the grid's surroundings.
    finder.begin(ground.map, ground.table, around(0, 0, 2), WalkClass::ground, 0, false);
    // For land movers the shape itself ends at the grid, so a start out there is refused rather
    // than opened.
    EXPECT_FALSE(finder.inside(TilePos{-1, 0}));
    EXPECT_TRUE(finder.inside(TilePos{1, 1}));
    EXPECT_FALSE(finder.start_search(TilePos{-1, 0}));
}

TEST(PathFinder, WalkFactorsOfTheCellLeft) {
    struct Case {
        char piece;
        std::uint32_t straight;
        std::uint32_t diagonal;
    };
    // Factor 16 costs as much as 32: nothing is faster than normal speed.
    const std::vector<Case> cases = {{'f', 64, 91}, {'r', 64, 91}, {'s', 96, 136}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.piece));
        Ground ground({std::string(3, c.piece), std::string(3, c.piece)});
        PathFinder finder;
        finder.begin(ground.map, ground.table, around(1, 1, 1), WalkClass::road, 0, false);
        exhaust(finder, TilePos{0, 0});
        EXPECT_EQ(finder.cost(TilePos{1, 0}), c.straight);
        EXPECT_EQ(finder.cost(TilePos{1, 1}), c.diagonal);
        EXPECT_EQ(finder.cost(TilePos{2, 1}), c.straight + c.diagonal);
    }
    // The speed class picks the factor, and classes above 3 take the fourth.
    Ground ground({"rr"});
    // id_index turns an id, counted from kFirst, into a position in types. The reference points
    // into this ground's own table, so the new speeds reach the begin() calls below and no other
    // test.
    auto& road =
        ground.table
            .types[static_cast<std::size_t>(ground.table.id_index[fixture::kPathRoad - assets::id::kFirst])];
    // Four different factors, so the cost tells which one was picked: doubled they give 64, 80, 96
    // and 200. Speed 9 must give 200 like speed 3, instead of reading past the array.
    road.walk_speed = {32, 40, 48, 100};
    PathFinder finder;
    for (const auto& [speed, cost] :
         std::vector<std::pair<std::uint8_t, std::uint32_t>>{{0, 64}, {1, 80}, {2, 96}, {3, 200}, {9, 200}}) {
        finder.begin(ground.map, ground.table, around(0, 0, 1), WalkClass::road, speed, false);
        exhaust(finder, TilePos{0, 0});
        EXPECT_EQ(finder.cost(TilePos{1, 0}), cost) << int{speed};
    }
}

TEST(PathFinder, OpenedFootprintsCostFortyAndKeepTheirGroundOpenings) {
    Ground ground({"rrrr", "rFFr", "rFEr", "rrrr"});
    // A house on 2 x 2 tiles in the middle: not walkable until opened.
    ASSERT_TRUE(ground.map.place(*ground.table.by_id(fixture::kPathHouse), 1, 1, 0, 0, 255, 255).ok());
    PathFinder finder;
    finder.begin(ground.map, ground.table, around(1, 1, 3), WalkClass::road, 0, false);
    EXPECT_EQ(finder.cell(TilePos{1, 1}), Cell::blocked);
    finder.open_footprint(TilePos{1, 1}, 2, 2);
    // All four tiles open here, even (2, 2) with beach painted under the house. The field further
    // down behaves differently.
    for (const TilePos tile : {TilePos{1, 1}, TilePos{2, 1}, TilePos{1, 2}, TilePos{2, 2}}) {
        EXPECT_EQ(finder.cell(tile), Cell::open);
        EXPECT_EQ(finder.factor(tile), 40);
    }
    exhaust(finder, TilePos{1, 1});
    // Leaving an opened tile of factor 40 costs 2 * 40 = 80 straight and 91 * 40 / 32 = 113.75,
    // cut to 113, diagonally.
    EXPECT_EQ(finder.cost(TilePos{2, 1}), 80u);
    EXPECT_EQ(finder.cost(TilePos{2, 2}), 113u);

    // A building standing on ground pieces opens only over forest, bare ground and ruins.
    Ground field({"rrrr", "rFFr", "rgEr", "rrrr"});
    ASSERT_TRUE(field.map.place(*field.table.by_id(fixture::kPathField), 1, 1, 0, 0, 255, 255).ok());
    finder.begin(field.map, field.table, around(1, 1, 3), WalkClass::road, 0, false);
    finder.open_footprint(TilePos{1, 1}, 2, 2);
    EXPECT_EQ(finder.cell(TilePos{1, 1}), Cell::open);
    EXPECT_EQ(finder.cell(TilePos{2, 1}), Cell::open);
    EXPECT_EQ(finder.cell(TilePos{1, 2}), Cell::open);
    EXPECT_EQ(finder.cell(TilePos{2, 2}), Cell::blocked);  // beach below

    // A footprint as large as the number range opens only the window.
    finder.begin(field.map, field.table, around(1, 1, 1), WalkClass::road, 0, false);
    // The rectangle covers nearly the whole number range, so it has to be clipped to the window
    // before any tile is visited; walking it tile by tile would not end in useful time.
    finder.open_footprint(TilePos{INT32_MIN, INT32_MIN}, UINT32_MAX, UINT32_MAX);
    // The beach tile that stayed blocked when the footprint began at the field's own corner is
    // opened by this one.
    EXPECT_EQ(finder.cell(TilePos{2, 2}), Cell::open);
    finder.open_footprint(TilePos{0, 0}, 0, 5);  // nothing
}

TEST(PathFinder, SetChangesOnlyTilesOfTheShape) {
    Ground ground(all_roads(5, 5));
    PathFinder finder;
    finder.begin(ground.map, ground.table, around(2, 2, 2), WalkClass::road, 0, true);
    // Ignored without an error, so callers may mark goals without testing the shape first.
    finder.set(TilePos{0, 0}, Cell::goal, 50);  // a corner outside the circle
    EXPECT_EQ(finder.cell(TilePos{0, 0}), Cell::blocked);
    finder.set(TilePos{1, 1}, Cell::blocked);
    EXPECT_EQ(finder.cell(TilePos{1, 1}), Cell::blocked);
    finder.set(TilePos{1, 0}, Cell::goal, 50);
    EXPECT_EQ(finder.cell(TilePos{1, 0}), Cell::goal);
    EXPECT_EQ(finder.factor(TilePos{1, 0}), 50);
}

// A plain Dijkstra over the finder's prepared cells, kept in ordered maps: the
// neighbours in the search's visiting order, an equal cost never replacing a
// recorded one, goal cells reached but never left.
struct Reference {
    // Best cost known per tile. An entry may still drop while its tile is waiting in the queue;
    // once the constructor is done, a missing key means the tile can't be reached.
    std::map<std::pair<int, int>, std::uint32_t> cost;
    // The tile from which the recorded cost was reached. The start has no entry, which is where
    // path_to() stops.
    std::map<std::pair<int, int>, std::pair<int, int>> parent;

    // Runs the whole search. It reads the finder's cells and factors as they are now, so build it
    // after set(), open_footprint() and start_search(), the last of which may open a blocked
    // start.
    Reference(const PathFinder& finder, TilePos start) {
        using Key = std::pair<int, int>;
        // Settled tiles, whose cost and parent no longer change.
        std::set<Key> done;
        // std::greater puts the smallest tuple on top: lowest cost first, then lowest sequence.
        // Sequence numbers are not repeated, so the coordinates never decide the order.
        std::priority_queue<std::tuple<std::uint32_t, std::uint32_t, int, int>,
                            std::vector<std::tuple<std::uint32_t, std::uint32_t, int, int>>, std::greater<>>
            queue;
        std::uint32_t sequence = 0;
        const auto state = [&finder](int x, int y) { return finder.cell(TilePos{x, y}); };
        // Offers each neighbour the cost of this tile plus one step. The step is priced by the
        // factor of the tile being left, not of the one entered.
        const auto leave = [&](int x, int y) {
            const std::uint32_t f = finder.factor(TilePos{x, y});
            // The order of kSteps sets the sequence numbers and thereby which of several equal
            // paths wins, so it must agree with the order the finder uses.
            for (const DirectionStep& step : kSteps) {
                const int nx = x + step.dx;
                const int ny = y + step.dy;
                if (state(nx, ny) == Cell::blocked) continue;
                const bool diagonal = step.dx != 0 && step.dy != 0;
                // Compares with open rather than with blocked, because a goal beside the diagonal
                // forbids it as well.
                if (diagonal && (state(nx, y) != Cell::open || state(x, ny) != Cell::open)) continue;
                const std::uint32_t step_cost =
                    f < 32 ? (diagonal ? 91 : 64) : (diagonal ? 91 * f / 32 : 2 * f);
                const std::uint32_t c = cost.at({x, y}) + step_cost;
                if (done.count({nx, ny}) != 0) continue;
                const auto known = cost.find({nx, ny});
                // With <= an equal cost leaves the recorded parent in place. With < the later path
                // would win ties and the path comparison would fail.
                if (known != cost.end() && known->second <= c) continue;
                cost[{nx, ny}] = c;
                parent[{nx, ny}] = {x, y};
                queue.emplace(c, sequence++, nx, ny);
            }
        };
        cost[{start.x, start.y}] = 0;
        done.insert({start.x, start.y});
        // The start is settled and left directly, without going through the queue or being tested
        // for a goal.
        leave(start.x, start.y);
        while (!queue.empty()) {
            const auto [c, s, x, y] = queue.top();
            queue.pop();
            // A tile is queued again whenever its cost drops, and the older entries stay in the
            // queue. They are recognised here by a settled tile or an outdated cost and skipped.
            if (done.count({x, y}) != 0 || cost.at({x, y}) != c) continue;
            done.insert({x, y});
            if (state(x, y) != Cell::goal) leave(x, y);
        }
    }

    // Follows the parents back from the tile and reverses the result, leaving out the start. The
    // tile must have been reached: parent.at() throws for one without an entry.
    Path path_to(TilePos tile, TilePos start) const {
        Path out;
        std::pair<int, int> at{tile.x, tile.y};
        while (at != std::pair<int, int>{start.x, start.y}) {
            out.push_back(TilePos{at.first, at.second});
            at = parent.at(at);
        }
        return Path(out.rbegin(), out.rend());
    }
};

TEST(PathFinder, CostsAndPathsMatchAPlainDijkstraOnRandomIslands) {
    // A fixed seed, so a failing round comes back when the test is run again.
    std::mt19937 random(1234);
    // Repeated letters weight the draw: 'r' fills 6 of the 28 places and the empty cell 3, which
    // gives connected roads with gaps in them.
    const std::string pieces = "rrrrrrssffqbpgguv   ~wmFFETA";
    const auto table = fixture::path_table();
    int searched = 0;
    for (int round = 0; round < 250; ++round) {
        SCOPED_TRACE(round);
        // Sides run from 4 to 27 tiles.
        const int w = 4 + static_cast<int>(random() % 24);
        const int h = 4 + static_cast<int>(random() % 24);
        std::vector<std::string> rows(static_cast<std::size_t>(h));
        for (auto& row : rows) {
            for (int x = 0; x < w; ++x) row += pieces[random() % pieces.size()];
        }
        IslandMap map(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        fixture::paint(map, table, rows);
        // The column is drawn below w - 2, which leaves at least two more columns to the right.
        // The result of load() is dropped because both searches read the same map, whether or not
        // the gate was placed.
        if (w >= 3 && random() % 2 == 0) {
            (void)map.load(*table.by_id(fixture::kPathGate), static_cast<std::int32_t>(random() % (w - 2)),
                           static_cast<std::int32_t>(random() % h), 0, 0, 255, 255, false, 0);
        }
        // The centre is on the island, but a radius of up to 13 lets the window hang over the
        // edges.
        const Catchment catchment{TilePos{static_cast<int>(random() % w), static_cast<int>(random() % h)},
                                  static_cast<std::uint8_t>(random() % 14),
                                  static_cast<std::uint8_t>(random() % 2),
                                  static_cast<std::uint8_t>(random() % 2)};
        const auto walk_class = static_cast<WalkClass>(random() % 3);
        // Speeds 0 to 4 include one above 3, which falls back to the fourth factor.
        PathFinder finder;
        finder.begin(map, table, catchment, walk_class, static_cast<std::uint8_t>(random() % 5),
                     random() % 2 == 0);
        const TilePos corner = finder.origin();
        // Draws from the full rectangle of the window, so it can also hit tiles outside the shape.
        const auto any_tile = [&] {
            return TilePos{corner.x + static_cast<int>(random() % finder.width()),
                           corner.y + static_cast<int>(random() % finder.height())};
        };
        for (int g = static_cast<int>(random() % 6); g > 0; --g) {
            finder.set(any_tile(), Cell::goal, static_cast<std::uint8_t>(random() % 64));
        }
        if (random() % 3 == 0) {
            finder.open_footprint(any_tile(), 1 + random() % 3, 1 + random() % 3);
        }
        const TilePos start = any_tile();
        // The only permitted reason to refuse a start is that it lies outside the shape; such a
        // round is checked for that and not counted.
        if (!finder.start_search(start)) {
            EXPECT_FALSE(finder.inside(start));
            continue;
        }
        ++searched;
        std::uint32_t index = 0;
        // Drives the search by hand: a popped goal is not expanded, the same rule the reference
        // follows.
        while (finder.pop(index)) {
            if (finder.cell(finder.tile_of(index)) != Cell::goal) finder.expand(index);
        }
        // Built after start_search(), so that it sees a blocked start already opened.
        const Reference reference(finder, start);
        for (std::uint32_t i = 0; i < finder.width() * finder.height(); ++i) {
            const TilePos tile = finder.tile_of(i);
            const auto expected = reference.cost.find({tile.x, tile.y});
            SCOPED_TRACE(std::to_string(tile.x) + "," + std::to_string(tile.y));
            if (expected == reference.cost.end()) {
                EXPECT_FALSE(finder.reached(tile));
                continue;
            }
            ASSERT_EQ(finder.cost(tile), expected->second);
            // Stricter than equal costs: the paths agree tile by tile only if both searches break
            // ties alike.
            ASSERT_EQ(path(finder, tile), reference.path_to(tile, start));
        }
    }
    // Keeps the test from passing on refused starts alone: more than 150 of the 250 rounds must
    // have run a search.
    EXPECT_GT(searched, 150);
}

TEST(PathFinder, ACopiedWorldGivesTheSamePaths) {
    const auto table = fixture::path_table();
    World world(40, 40);
    std::vector<std::string> rows;
    std::mt19937 random(77);
    for (int y = 0; y < 30; ++y) {
        std::string row;
        for (int x = 0; x < 30; ++x) row += "rrrrsfqg  F"[random() % 11];
        rows.push_back(row);
    }
    ASSERT_TRUE(world.add_island(fixture::painted_island(1, 5, 5, table, rows), &table).ok());
    // Taken before any search, so both runs begin from equal worlds.
    const World copy = world;
    const auto run = [&table](const World& w) {
        PathFinder finder;
        // The centre is given in tiles of the island, not of the world, where the island sits at
        // (5, 5).
        finder.begin(w.islands[0].map, table, Catchment{TilePos{15, 15}, 12, 1, 0}, WalkClass::ground, 1,
                     true);
        finder.set(TilePos{20, 22}, Cell::goal, 32);
        std::vector<std::pair<std::optional<std::uint32_t>, Path>> result;
        // The first slot is reserved for the path to the goal and stays empty if the goal isn't
        // found, so that outcome is compared too.
        result.emplace_back(std::nullopt, Path{});
        const auto found = finder.search(TilePos{15, 15}, [](TilePos) { return true; });
        if (found) result.front().second = path(finder, *found);
        // A second search from another start on the same prepared cells; the goal set above is
        // still a goal and is not walked through.
        exhaust(finder, TilePos{10, 12});
        // Row and column 3 are where the window starts: centre 15 minus radius 12.
        for (int y = 3; y < 28; ++y) {
            for (int x = 3; x < 28; ++x) {
                result.emplace_back(finder.cost(TilePos{x, y}), path(finder, TilePos{x, y}));
            }
        }
        return result;
    };
    const auto first = run(world);
    EXPECT_EQ(first, run(copy));
    // Two runs that reached nothing would also be equal, so a fair number of tiles must have a
    // cost.
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](const auto& r) { return r.first.has_value(); }),
              50);
}

TEST(PathFinder, TheSampleTownsRoadsJoinItsWarehouseHousesAndField) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_TRUE(loaded.warnings.empty());
    const World& world = loaded.value();
    const assets::BuildingTable& table = sample::Installation::get().buildings;
    const IslandMap& map = world.islands[0].map;
    const assets::BuildingType& warehouse = *table.by_id(20000 + halvwrite::kSampleWarehouse);
    const Catchment catchment = catchment_of(warehouse, 0, TilePos{4, 4});
    PathFinder finder;
    finder.begin(map, table, catchment, WalkClass::road, 0, true);
    // Opens the warehouse's own tiles, so that the carrier can cross them from (4, 4) to the road
    // outside.
    finder.open_footprint(TilePos{4, 4}, warehouse.size_x, warehouse.size_y);
    // The carrier leaves the warehouse for the road beside the field, then the
    // road below the last house.
    for (const TilePos goal : {TilePos{2, 7}, TilePos{8, 7}}) {
        // In the second pass (2, 7) is still a goal, so the predicate compares the tile instead of
        // accepting whatever is offered.
        finder.set(goal, PathFinder::Cell::goal, 32);
        const auto found = finder.search(TilePos{4, 4}, [goal](TilePos tile) { return tile == goal; });
        ASSERT_TRUE(found.has_value());
        const Path way = path(finder, goal);
        ASSERT_FALSE(way.empty());
        for (const TilePos tile : way) {
            const assets::BuildingType* type = type_of_cell(
                table, map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y)));
            ASSERT_NE(type, nullptr);
            // The opened warehouse covers columns and rows 4 to 5. Any other tile on the way must
            // hold a type of kind 1, so a shortcut over different ground fails here.
            const bool footprint = tile.x >= 4 && tile.x <= 5 && tile.y >= 4 && tile.y <= 5;
            EXPECT_TRUE(footprint || type->kind == 1) << tile.x << "," << tile.y;
        }
    }
}

}  // namespace
}  // namespace tavro::sim
