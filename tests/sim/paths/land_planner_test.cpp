/*
 * Checks a planner that searches a window of cells around a start and packs its steps into
 * one-byte moves. The hand-written cases pin single rules with known numbers: window edges,
 * occupied cells, diagonal steps, move length, gates, island borders and extreme coordinates. A
 * second, plainer search then runs beside the planner on random land, and both must agree on
 * moves, end and completeness. Positions are in cells, two to a tile along each axis, so halving a
 * cell gives its tile. Several cases reuse one planner while changing the plan, so a result must
 * not depend on the run before.
 */
#include "sim/paths/land_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/paths/land_map.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using Moves = std::vector<std::uint8_t>;

// The direction fills the high four bits and the step count the low four, so move(2, 7) is 39.
// Steps must stay within 0 to 15, since 16 would already set a bit of the direction.
std::uint8_t move(std::uint8_t direction, std::uint8_t steps) {
    return static_cast<std::uint8_t>(direction << 4 | steps);
}

Moves moves_of(const LandRoute& route) {
    return Moves(route.moves.begin(), route.moves.end());
}

// The cells a route steps on, from its first step to its end.
std::vector<TilePos> cells_of(TilePos from, const Moves& moves) {
    std::vector<TilePos> cells;
    for (const std::uint8_t m : moves) {
        for (int s = 0; s < (m & 15); ++s) {
            from.x += kByDirection[m >> 4].dx;
            from.y += kByDirection[m >> 4].dy;
            cells.push_back(from);
        }
    }
    return cells;
}

// Without moves the end is the start itself; that case has to be split off because back() on an
// empty vector is undefined.
TilePos follow(TilePos from, const Moves& moves) {
    const auto cells = cells_of(from, moves);
    return cells.empty() ? from : cells.back();
}

// The goal test keeps its own copy of the goal, so a caller that later changes plan.aim moves only
// the aim and still searches for the original cell. The run limit of 15 is the longest that a move
// byte can hold.
LandPlan plan_to(TilePos start, TilePos goal, std::int32_t range = 20) {
    LandPlan plan;
    plan.start = start;
    plan.range = range;
    plan.max_run = 15;
    plan.aim = goal;
    plan.is_goal = [goal](std::int32_t x, std::int32_t y) { return x == goal.x && y == goal.y; };
    return plan;
}

// A failed search differs from a start that is already a goal: both have no moves, but the latter
// is complete and ends at the start.
bool empty_route(const LandRoute& route) {
    return route.moves.empty() && !route.complete && route.end == TilePos{0, 0};
}

// Open ground of 12 x 8 tiles: cells 4 to 27 across and 4 to 19 down.
fixture::LandWorld open_ground() {
    return fixture::LandWorld(30, 16, {std::vector<std::string>(8, std::string(12, 'g'))});
}

TEST(LandPlanner, NoRouteWithoutARangeOrWithTheStartOutsideItsWindow) {
    const auto land = open_ground();
    LandPlanner planner;
    LandPlan plan = plan_to(TilePos{10, 10}, TilePos{12, 10});
    // This run must succeed first, so that the empty routes below can only come from the field
    // changed after it.
    ASSERT_TRUE(planner.plan(land.view(), plan).complete);
    for (const std::int32_t range : {0, -5, INT32_MIN}) {
        plan.range = range;
        EXPECT_TRUE(empty_route(planner.plan(land.view(), plan))) << range;
    }
    plan.range = 3;
    plan.offset_x = 4;  // the window runs from cell 11
    EXPECT_TRUE(empty_route(planner.plan(land.view(), plan)));
    // The window now runs from cell 10 to 16 across, with the start on its first column: edge
    // cells belong to the window.
    plan.offset_x = 3;
    EXPECT_TRUE(planner.plan(land.view(), plan).complete);
    plan.offset_x = 0;
    // Start, range and offset would overflow if summed in 32 bits here: 10 - 3 + INT32_MIN lies
    // above INT32_MIN, but the terms taken in another order may not.
    plan.offset_y = INT32_MIN;
    EXPECT_TRUE(empty_route(planner.plan(land.view(), plan)));
}

TEST(LandPlanner, TheStartCellIsAlwaysLeftAndOccupiedCellsNeverEntered) {
    // A corridor one tile (two cells) high between forests, a tower at its west end.
    auto land = fixture::LandWorld(30, 16, {{"FFFFFFFF", "Tggggggg", "FFFFFFFF"}});
    LandPlanner planner;
    // From a cell of the tower.
    LandRoute route = planner.plan(land.view(), plan_to(TilePos{5, 6}, TilePos{12, 6}));
    EXPECT_TRUE(route.complete);
    // The tower cell cannot be walked on, yet leaving it does not split the run: all seven steps
    // east fit in one move.
    EXPECT_EQ(moves_of(route), (Moves{move(2, 7)}));
    EXPECT_EQ(route.end, (TilePos{12, 6}));

    LandPlan plan = plan_to(TilePos{6, 6}, TilePos{16, 6});
    plan.occupied = {TilePos{6, 6}, TilePos{10, 6}};  // its own cell and one ahead
    route = planner.plan(land.view(), plan);
    EXPECT_TRUE(route.complete);
    EXPECT_EQ(route.end, (TilePos{16, 6}));
    // A diagonal from (9, 6) to (10, 7) would pass the occupied cell, so the route leaves row 6 a
    // column earlier and returns a column later than it otherwise could. Each step still gains a
    // column, which keeps the count at 10. At factor 32 that costs 8 * 64 + 2 * 91 = 694 instead
    // of 640.
    const std::vector<TilePos> cells = cells_of(TilePos{6, 6}, moves_of(route));
    EXPECT_EQ(std::count(cells.begin(), cells.end(), TilePos{10, 6}), 0);
    EXPECT_EQ(cells.size(), 10u);  // round it diagonally: as many steps, only dearer

    plan.occupied = {TilePos{10, 6}, TilePos{10, 7}};  // the corridor shut
    EXPECT_TRUE(empty_route(planner.plan(land.view(), plan)));
    plan.occupied = {TilePos{-10, 6}, TilePos{100, 7}};  // outside the window: no matter
    EXPECT_TRUE(planner.plan(land.view(), plan).complete);
}

TEST(LandPlanner, AStartThatIsAGoalNeedsNoMoves) {
    const auto land = open_ground();
    LandPlanner planner;
    const LandRoute route = planner.plan(land.view(), plan_to(TilePos{8, 9}, TilePos{8, 9}));
    EXPECT_TRUE(route.complete);
    EXPECT_TRUE(route.moves.empty());
    EXPECT_EQ(route.end, (TilePos{8, 9}));
}

TEST(LandPlanner, FirstGoalOrTheGoalNearestTheAim) {
    const auto land = open_ground();
    LandPlanner planner;
    LandPlan plan;
    plan.start = TilePos{10, 10};
    plan.range = 12;
    plan.max_run = 15;
    plan.aim = TilePos{20, 10};
    // From the aim, (8, 10) is 12 away, (16, 10) is 4 and the other two are 3. From the start, (8,
    // 10) is only two steps off, so the two settings of first_goal must pick different cells.
    const std::set<std::pair<int, int>> goals = {{8, 10}, {16, 10}, {21, 13}, {19, 7}};
    plan.is_goal = [&goals](std::int32_t x, std::int32_t y) { return goals.count({x, y}) != 0; };
    plan.first_goal = true;
    LandRoute route = planner.plan(land.view(), plan);
    EXPECT_TRUE(route.complete);
    EXPECT_EQ(route.end, (TilePos{8, 10}));  // the nearest to the start
    // The search now has to go on past the first goal it meets and keep the one nearest the aim.
    // At factor 32, (19, 7) costs 3 * 91 + 6 * 64 = 657 and (21, 13) costs 3 * 91 + 8 * 64 = 785,
    // which settles their tie.
    plan.first_goal = false;
    route = planner.plan(land.view(), plan);
    EXPECT_TRUE(route.complete);
    // (21, 13) and (19, 7) are both 3 + 1 / 4 = 3 from the aim; (19, 7) lies
    // nearer the start, so it is popped first.
    EXPECT_EQ(route.end, (TilePos{19, 7}));
    EXPECT_EQ(follow(plan.start, moves_of(route)), route.end);
}

TEST(LandPlanner, AnAimOutsideTheWindowLeadsToTheNearestEdgeCell) {
    const auto land = open_ground();
    LandPlanner planner;
    LandPlan plan;
    plan.start = TilePos{10, 10};
    plan.range = 4;
    plan.max_run = 15;
    plan.aim = TilePos{12, 12};  // inside, and no goal test
    EXPECT_TRUE(empty_route(planner.plan(land.view(), plan)));
    // The window spans 6 to 14, and its east column is 26 cells short of the aim. Rows 8 to 14 are
    // at most 3 off row 11, and 3 / 4 rounds down to 0, so seven cells tie at 26. Four straight
    // steps make (14, 10) the cheapest.
    plan.aim = TilePos{40, 11};
    LandRoute route = planner.plan(land.view(), plan);
    EXPECT_FALSE(route.complete);
    // Of the edge cells nearest the aim, the first popped: the cheapest.
    EXPECT_EQ(route.end, (TilePos{14, 10}));
    EXPECT_EQ(follow(plan.start, moves_of(route)), route.end);
    // A goal nowhere to be found does not change that.
    plan.is_goal = [](std::int32_t, std::int32_t) { return false; };
    EXPECT_EQ(planner.plan(land.view(), plan), route);
    // With the start on the edge nearest the aim, no edge cell is nearer.
    plan.offset_x = -4;
    plan.aim = TilePos{40, 10};
    EXPECT_TRUE(empty_route(planner.plan(land.view(), plan)));
}

TEST(LandPlanner, NoDiagonalStepPastABlockedCell) {
    // Tile (0, 0) ground, (1, 0) ground, (0, 1) forest, (1, 1) ground.
    auto land = fixture::LandWorld(30, 16, {{"gg", "Fg"}});
    LandPlanner planner;
    // From cell (5, 5) to (6, 6): the cell (5, 6) beside the step is forest.
    LandRoute route = planner.plan(land.view(), plan_to(TilePos{5, 5}, TilePos{6, 6}));
    EXPECT_TRUE(route.complete);
    // The detour goes through (6, 5), the free cell beside the diagonal. One blocked side is
    // enough to forbid the direct step.
    EXPECT_EQ(moves_of(route), (Moves{move(2, 1), move(4, 1)}));
    // Both sides blocked: no way at all.
    auto closed = fixture::LandWorld(30, 16, {{"gF", "Fg"}});
    EXPECT_TRUE(empty_route(planner.plan(closed.view(), plan_to(TilePos{5, 5}, TilePos{6, 6}))));
}

TEST(LandPlanner, LongRoutesAreCutAfter128Moves) {
    auto land = fixture::LandWorld(100, 8, {{std::string(90, 'g')}});
    LandPlanner planner;
    // The goal is 150 steps due east, so the number of moves follows from the run limit alone, and
    // the range of 200 keeps it inside the window.
    LandPlan plan = plan_to(TilePos{4, 4}, TilePos{154, 4}, 200);
    plan.max_run = 0;  // one step a move
    LandRoute route = planner.plan(land.view(), plan);
    EXPECT_FALSE(route.complete);
    EXPECT_EQ(moves_of(route), Moves(128, move(2, 1)));
    EXPECT_EQ(route.end, (TilePos{132, 4}));
    // The limit is capped because the step count has four bits; 150 steps then make exactly 10
    // moves of 15.
    plan.max_run = 20;  // 15 at most
    route = planner.plan(land.view(), plan);
    EXPECT_TRUE(route.complete);
    EXPECT_EQ(moves_of(route), Moves(10, move(2, 15)));
    EXPECT_EQ(route.end, (TilePos{154, 4}));
    plan.max_run = 4;
    route = planner.plan(land.view(), plan);
    EXPECT_EQ(route.moves.size(), 38u);  // 37 moves of 4, one of 2
    EXPECT_EQ(route.moves[37], move(2, 2));
    EXPECT_TRUE(route.complete);
}

TEST(LandPlanner, AChangeOfWalkFactorStartsANewMove) {
    // Ground of factor 32, 16 and 48 in a row, one tile high.
    auto land = fixture::LandWorld(30, 16, {{"FFFFFFF", "gghhssg", "FFFFFFF"}});
    land.type(fixture::kPathBareGround).walk_speed = {32, 32, 32, 32};
    land.type(fixture::kPathFastGround).walk_speed = {16, 16, 16, 16};
    LandPlanner planner;
    const LandRoute route = planner.plan(land.view(), plan_to(TilePos{4, 6}, TilePos{17, 6}));
    EXPECT_TRUE(route.complete);
    // Cells 4 to 7 are ground, 8 to 11 fast, 12 to 15 slow: a move ends where
    // the cell it would step from has another factor.
    EXPECT_EQ(moves_of(route), (Moves{move(2, 4), move(2, 4), move(2, 4), move(2, 1)}));
}

TEST(LandPlanner, GatesOfOtherPlayersAreClosed) {
    auto land = fixture::LandWorld(30, 16, {{"FFFFFFF", "ggggggg", "FFFFFFF"}});
    ASSERT_TRUE(land.island(0).load(land.type(fixture::kPathGate), 2, 1, 0, 0, 1, 255, false, 0).ok());
    LandPlanner planner;
    LandPlan plan = plan_to(TilePos{4, 6}, TilePos{17, 6});
    // The gate stands in a corridor one tile high, so there is no way round it and the route is
    // complete only if this player may pass. Player 0 is stopped, while 1 and 255 go through.
    for (const auto& [player, open] :
         std::vector<std::pair<std::uint8_t, bool>>{{0, false}, {1, true}, {255, true}}) {
        plan.player = player;
        const LandRoute route = planner.plan(land.view(), plan);
        EXPECT_EQ(route.complete, open) << int{player};
        EXPECT_EQ(route.moves.empty(), !open) << int{player};
    }
    land.world.players[1].gates_closed() = 0;  // gates opened
    plan.player = 0;
    EXPECT_TRUE(planner.plan(land.view(), plan).complete);
}

TEST(LandPlanner, RoutesCrossIslandsOnlyWhereLandContinues) {
    // Two islands side by side: land continues in their second row only.
    auto land = fixture::LandWorld(30, 16, {{"gggg", "gggg", "gggg"}, {"~ggg", "gggg", "Fggg"}});
    LandPlanner planner;
    LandRoute route = planner.plan(land.view(), plan_to(TilePos{5, 4}, TilePos{15, 4}));
    EXPECT_TRUE(route.complete);
    // Down into the row where land continues, across, and up again.
    bool crossed_in_second_row = false;
    TilePos at{5, 4};
    for (const std::uint8_t m : route.moves) {
        for (int s = 0; s < (m & 15); ++s) {
            const TilePos next{at.x + kByDirection[m >> 4].dx, at.y + kByDirection[m >> 4].dy};
            // Tile rows 2 to 4 hold the islands, so row 3 is their second. The flag is set afresh
            // at each step from tile column 5 to 6 and so tells of the last such crossing.
            if (at.x / 2 == 5 && next.x / 2 == 6) crossed_in_second_row = next.y / 2 == 3;
            at = next;
        }
    }
    EXPECT_TRUE(crossed_in_second_row);
    // A strait of one tile of sea between two islands stops land units.
    auto apart = fixture::LandWorld(30, 16, {{"gggg"}, {"~"}, {"gggg"}});
    EXPECT_TRUE(empty_route(planner.plan(apart.view(), plan_to(TilePos{5, 4}, TilePos{13, 4}))));
    // Open sea between islands too.
    World gap = apart.world;
    EXPECT_EQ(LandMap(gap, apart.table).tile(6, 2, 0, nullptr, 255), LandMap::kBlocked);
}

TEST(LandPlanner, HugeRangesAndFarCellsStayBounded) {
    const auto land = open_ground();
    LandPlanner planner;
    // Ranges above 1024 act as 1024, which bounds the window to 2049 cells a side. The run with
    // exactly 1024 must therefore give the same route.
    LandPlan plan = plan_to(TilePos{10, 10}, TilePos{20, 15}, INT32_MAX);
    const LandRoute near = planner.plan(land.view(), plan);
    EXPECT_TRUE(near.complete);
    plan.range = 1024;
    EXPECT_EQ(planner.plan(land.view(), plan), near);

    plan.range = INT32_MAX;
    for (const TilePos far :
         {TilePos{INT32_MIN, INT32_MIN}, TilePos{INT32_MAX, INT32_MAX}, TilePos{INT32_MIN, INT32_MAX}}) {
        // Only the start and the aim move; the goal test still asks for (20, 15). With the start
        // at the limits of the type, its neighbours and window edges fall outside 32 bits and must
        // not wrap round onto the map.
        plan.start = far;
        plan.aim = TilePos{10, 10};
        EXPECT_TRUE(empty_route(planner.plan(land.view(), plan)));
        plan.aim = far;
        EXPECT_TRUE(empty_route(planner.plan(land.view(), plan)));
    }
    plan.start = TilePos{10, 10};
    plan.aim = TilePos{INT32_MIN, INT32_MAX};  // far to the south-west
    plan.is_goal = nullptr;
    EXPECT_TRUE(empty_route(planner.plan(land.view(), plan)));  // the window's edges lie in the sea
    // The window is 5 to 15 both ways. From (5, 12) the aim is 2147483653 across and 2147483635
    // down, giving 2147483653 + 536870908, which is more than INT32_MAX. Row 11 gets 536870909 for
    // the second term and so loses by one.
    plan.range = 5;
    const LandRoute toward = planner.plan(land.view(), plan);
    EXPECT_FALSE(toward.complete);
    // The west edge is nearest; its cells 12 to 15 are equally near (a quarter
    // of the smaller distance is rounded down), and (5, 12) is the cheapest.
    EXPECT_EQ(toward.end, (TilePos{5, 12}));
    plan.range = INT32_MAX;
    plan.offset_x = INT32_MAX;
    plan.offset_y = INT32_MIN;
    EXPECT_TRUE(empty_route(planner.plan(land.view(), plan)));
}

// The search written plainly from its rules: every cell's state read up front,
// ordered maps, and the same packing of steps into moves.
LandRoute reference_plan(const LandMap& map, const LandPlan& plan, bool closed_sides_block = false) {
    LandRoute route;
    if (plan.range <= 0) return route;
    // Capping the range and widening to 64 bits before the sums below keeps the window edges exact
    // for extreme starts and offsets.
    const std::int64_t range = std::min(plan.range, 1024);
    const std::int64_t min_x = std::int64_t{plan.start.x} - range + plan.offset_x;
    const std::int64_t min_y = std::int64_t{plan.start.y} - range + plan.offset_y;
    const std::int64_t max_x = min_x + 2 * range;
    const std::int64_t max_y = min_y + 2 * range;
    const auto in_window = [&](std::int64_t x, std::int64_t y) {
        return x >= min_x && x <= max_x && y >= min_y && y <= max_y;
    };
    if (!in_window(plan.start.x, plan.start.y)) return route;
    using Key = std::pair<std::int64_t, std::int64_t>;
    const Key start{plan.start.x, plan.start.y};
    std::set<Key> occupied;
    for (const TilePos& cell : plan.occupied) occupied.insert({cell.x, cell.y});
    // Walkable with its factor, or not.
    const auto ground = [&](std::int64_t x, std::int64_t y) -> std::pair<bool, std::uint8_t> {
        std::uint8_t factor = 32;
        // Negative cells must be refused before halving: -1 / 2 is 0 in C++, so cell -1 would
        // otherwise read tile 0. The upper bounds keep the casts to 32 bits from changing the
        // value.
        if (x < 0 || y < 0 || x / 2 > INT32_MAX || y / 2 > INT32_MAX) return {false, 32};
        if (map.tile(static_cast<std::int32_t>(x / 2), static_cast<std::int32_t>(y / 2), plan.speed_class,
                     &factor, plan.player) != LandMap::kWalkable) {
            // A cell that cannot be walked on counts as factor 32. That matters for a start on a
            // building, whose factor prices the first step and opens the first run.
            return {false, 32};
        }
        return {true, factor};
    };
    const auto blocked = [&](std::int64_t x, std::int64_t y) {
        if (!in_window(x, y)) return true;
        // The start is exempt from both the occupied list and the ground test, also when it lies
        // beside a diagonal step.
        if (Key{x, y} == start) return false;
        return occupied.count({x, y}) != 0 || !ground(x, y).first;
    };
    const auto factor = [&](std::int64_t x, std::int64_t y) { return ground(x, y).second; };
    if (plan.is_goal && plan.is_goal(plan.start.x, plan.start.y)) {
        route.complete = true;
        route.end = plan.start;
        return route;
    }
    const auto aim = [&](std::int64_t x, std::int64_t y) {
        return land_distance(std::abs(plan.aim.x - x), std::abs(plan.aim.y - y));
    };
    const bool aim_outside = !in_window(plan.aim.x, plan.aim.y);
    std::map<Key, std::uint64_t> cost;
    std::map<Key, std::uint8_t> came_by;
    std::set<Key> closed;
    using Entry = std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t>;
    // Entries order by cost, then by insertion number. The number is unique, so x and y never
    // decide, and among equal costs the cell queued first is popped first. Changing this order
    // would change which of several equally cheap routes is found.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    std::uint64_t sequence = 0;
    cost[start] = 0;
    queue.emplace(0, sequence++, start.first, start.second);
    std::int64_t best_goal = INT32_MAX;
    // Starting from the distance of the start itself means an edge cell is taken only if it brings
    // the route nearer to the aim.
    std::int64_t best_edge = aim(start.first, start.second);
    std::optional<Key> goal;
    std::optional<Key> edge;
    while (!queue.empty()) {
        const auto [c, s, x, y] = queue.top();
        queue.pop();
        // A cell is queued again whenever a cheaper way to it is found, so older, dearer entries
        // remain in the queue and are dropped here.
        if (closed.count({x, y}) != 0) continue;
        closed.insert({x, y});
        // Goals are judged when popped, not when queued, because only then is their cost final.
        // The start was tested before the search.
        if (Key{x, y} != start && plan.is_goal &&
            plan.is_goal(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
            if (plan.first_goal) {
                goal = Key{x, y};
                break;
            }
            // Strictly less: of goals equally near the aim, the one popped first, and so the
            // cheapest, stays. The edge test below works the same way.
            if (aim(x, y) < best_goal) {
                best_goal = aim(x, y);
                goal = Key{x, y};
            }
        }
        if (aim_outside && (x == min_x || x == max_x || y == min_y || y == max_y) && aim(x, y) < best_edge) {
            best_edge = aim(x, y);
            edge = Key{x, y};
        }
        // The cell being left sets the price of a step, not the cell entered.
        const std::uint64_t f = factor(x, y);
        for (const DirectionStep& step : kSteps) {
            const std::int64_t nx = x + step.dx;
            const std::int64_t ny = y + step.dy;
            if (blocked(nx, ny) || closed.count({nx, ny}) != 0) continue;
            const bool diagonal = step.dx != 0 && step.dy != 0;
            // Both cells beside a diagonal must be free, but they may already be closed. The
            // variant below also refuses closed ones, which lets a test count the routes where
            // that difference shows.
            if (diagonal && (blocked(nx, y) || blocked(x, ny))) continue;
            if (diagonal && closed_sides_block && (closed.count({nx, y}) != 0 || closed.count({x, ny}) != 0))
                continue;
            // Factors below 32 cost the same as 32: 64 straight and 91 diagonal. Above that the
            // cost grows with the factor and rounds down, so factor 48 costs 96 straight and 91 *
            // 48 / 32 = 136 diagonal.
            const std::uint64_t next = c + (f < 32 ? (diagonal ? 91 : 64) : (diagonal ? 91 * f / 32 : 2 * f));
            const auto known = cost.find({nx, ny});
            // An equally cheap way does not replace the known one, so the first found decides the
            // route.
            if (known != cost.end() && known->second <= next) continue;
            cost[{nx, ny}] = next;
            came_by[{nx, ny}] = step.direction;
            queue.emplace(next, sequence++, nx, ny);
        }
    }
    // Any goal found outranks the nearest edge cell, even one that lies farther from the aim.
    const std::optional<Key> target = goal ? goal : edge;
    if (!target) return route;
    std::vector<std::uint8_t> steps;
    // Each cell remembers the direction it was entered by, so subtracting that step leads back to
    // the start. The steps come out last first and are reversed afterwards.
    for (Key at = *target; at != start;) {
        const std::uint8_t d = came_by.at(at);
        steps.push_back(d);
        at = Key{at.first - kByDirection[d].dx, at.second - kByDirection[d].dy};
    }
    std::reverse(steps.begin(), steps.end());
    const std::size_t longest = plan.max_run == 0 ? 1 : std::min<std::size_t>(plan.max_run, 15);
    Key at = start;
    std::size_t i = 0;
    while (i < steps.size() && route.moves.size() < 128) {
        const std::uint8_t d = steps[i];
        const std::uint8_t f = factor(at.first, at.second);
        std::size_t n = 0;
        // The first step of a move is taken whatever the factor, so a move holds at least one step
        // and the outer loop always advances. Later steps need the same direction and the same
        // factor in the cell they leave.
        while (n < longest && i < steps.size() && steps[i] == d &&
               (n == 0 || factor(at.first, at.second) == f)) {
            at = Key{at.first + kByDirection[d].dx, at.second + kByDirection[d].dy};
            ++n;
            ++i;
        }
        route.moves.push_back(static_cast<std::uint8_t>(d << 4 | n));
    }
    // A route to an edge cell is never complete, nor is one cut off at 128 moves. The end is where
    // the packed moves stop, which after a cut is short of the target.
    route.complete = goal.has_value() && i == steps.size();
    route.end = TilePos{static_cast<std::int32_t>(at.first), static_cast<std::int32_t>(at.second)};
    return route;
}

TEST(LandPlanner, RoutesMatchAPlainSearchOnRandomLand) {
    std::mt19937 random(4242);
    // Repeated letters weight the draw: 'g' fills 6 of the 26 places, '~' only one.
    const std::string pieces = "ggggggrrrrsshhqbuT  FFABE~";
    int routes = 0;
    int past_closed_sides = 0;  // routes that step diagonally past a closed cell
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const auto rows = [&](int w, int h) {
            std::vector<std::string> out(static_cast<std::size_t>(h));
            for (auto& row : out) {
                for (int x = 0; x < w; ++x) row += pieces[random() % pieces.size()];
            }
            return out;
        };
        auto land = fixture::LandWorld(24, 14, {rows(8, 10), rows(6, 10), rows(5, 8)});
        // The values lie on both sides of 32, so both branches of the step cost are used.
        land.type(fixture::kPathBareGround).walk_speed = {32, 40, 126, 8};
        land.type(fixture::kPathRoad).walk_speed = {32, 32, 60, 70};
        if (random() % 2 == 0) {
            (void)land.island(0).load(land.type(fixture::kPathGate), static_cast<std::int32_t>(random() % 6),
                                      static_cast<std::int32_t>(random() % 10), 0, 0,
                                      static_cast<std::uint8_t>(random() % 2), 255, false, 0);
        }
        const auto cell = [&random] {
            return TilePos{static_cast<std::int32_t>(random() % 50),
                           static_cast<std::int32_t>(random() % 30)};
        };
        for (int p = 0; p < 8; ++p) {
            LandPlan plan;
            plan.start = cell();
            // The cast comes before the subtraction because the generator yields unsigned values,
            // which would wrap below zero. Ranges run from -2 to 27, so some plans have no window
            // at all.
            plan.range = static_cast<std::int32_t>(random() % 30) - 2;
            plan.offset_x = static_cast<std::int32_t>(random() % 9) - 4;
            plan.offset_y = static_cast<std::int32_t>(random() % 9) - 4;
            plan.speed_class = static_cast<std::uint8_t>(random() % 6);
            // Values from 0 to 17 include both ends of the cap: 0 acts as 1, while 16 and 17 act
            // as 15.
            plan.max_run = static_cast<std::uint8_t>(random() % 18);
            plan.player = static_cast<std::uint8_t>(random() % 3 == 2 ? 255 : random() % 2);
            for (int o = static_cast<int>(random() % 6); o > 0; --o) plan.occupied.push_back(cell());
            // Kinds 0 and 3 leave the goal test unset, so about half of the plans can only head
            // for an edge.
            const int goal_kind = static_cast<int>(random() % 4);
            const TilePos g1 = cell();
            const TilePos g2 = cell();
            if (goal_kind == 1) {
                plan.is_goal = [g1, g2](std::int32_t x, std::int32_t y) {
                    return (x == g1.x && y == g1.y) || (x == g2.x && y == g2.y);
                };
            } else if (goal_kind == 2) {
                const std::int32_t column = g1.x;
                plan.is_goal = [column](std::int32_t x, std::int32_t) { return x == column; };
            }
            plan.first_goal = random() % 2 == 0;
            // Row -40 is outside each window drawn here: the lowest first row is 0 - 27 - 4 = -31.
            // A third of the plans thus surely exercise the edge rule.
            plan.aim =
                random() % 3 == 0 ? TilePos{static_cast<std::int32_t>(random() % 200) - 100, -40} : cell();
            LandPlanner planner;
            const LandRoute route = planner.plan(land.view(), plan);
            const LandRoute expected = reference_plan(land.view(), plan);
            ASSERT_EQ(moves_of(route), moves_of(expected));
            ASSERT_EQ(route.complete, expected.complete);
            ASSERT_EQ(route.end, expected.end);
            routes += route.moves.empty() ? 0 : 1;
            // Counts the plans whose route changes once closed cells also block diagonals, which
            // shows that the random land does reach that rule.
            past_closed_sides += reference_plan(land.view(), plan, true) == route ? 0 : 1;
        }
    }
    // Without these floors the comparison could pass on empty routes alone.
    EXPECT_GT(routes, 150);
    EXPECT_GT(past_closed_sides, 0);
}

TEST(LandPlanner, ACopiedWorldGivesTheSameRoutes) {
    std::mt19937 random(31);
    std::vector<std::string> rows(12);
    for (auto& row : rows) {
        // The string has 13 letters, so the modulus covers them all and leaves out the terminating
        // null.
        for (int x = 0; x < 20; ++x) row += "ggggrrshqFT ~"[random() % 13];
    }
    const auto land = fixture::LandWorld(30, 16, {rows});
    // The copy is compared through its own map but with the same table, so any difference would
    // come from the copied world.
    const World copy = land.world;
    std::vector<LandPlan> plans;
    for (int p = 0; p < 40; ++p) {
        // The draws cover cells 4 to 43 across and 4 to 27 down, just the 20 by 12 tiles of the
        // island.
        LandPlan plan = plan_to(TilePos{static_cast<std::int32_t>(4 + random() % 40),
                                        static_cast<std::int32_t>(4 + random() % 24)},
                                TilePos{static_cast<std::int32_t>(4 + random() % 40),
                                        static_cast<std::int32_t>(4 + random() % 24)},
                                30);
        plan.max_run = static_cast<std::uint8_t>(random() % 16);
        plans.push_back(plan);
    }
    LandPlanner planner;
    LandPlanner other;
    int complete = 0;
    for (const LandPlan& plan : plans) {
        const LandRoute route = planner.plan(land.view(), plan);
        EXPECT_EQ(route, other.plan(LandMap(copy, land.table), plan));
        complete += route.complete ? 1 : 0;
    }
    // At least 11 of the 40 plans must reach their goal, so that equal results are not merely
    // equal failures.
    EXPECT_GT(complete, 10);
}

}  // namespace
}  // namespace tavro::sim
