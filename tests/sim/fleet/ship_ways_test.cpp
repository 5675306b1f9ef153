/*
 * Checks how ships find their way: which tiles count as arrival, what a plan returns and asks of
 * the planner, how a detour is spliced into a way, and when another ship is ahead. The tests build
 * a small sea with FleetWorld, add ships, call start() for the Fleet and then edit ships and world
 * in place, so later plans see those edits. Results are read from the ship's steps and from
 * last_request(), which describes the latest planning call and must be read before the next one.
 * Neighbour searches are run with and without build_squares() and must agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fleet/fleet.h"
#include "tests/sim/fleet_fixture.h"

namespace tavro::sim {
namespace {

using fixture::FleetWorld;
using fixture::point_target;
using fixture::ship_target;

std::vector<std::string> square_rows(int side, char c) {
    return std::vector<std::string>(static_cast<std::size_t>(side),
                                    std::string(static_cast<std::size_t>(side), c));
}

TEST(ShipGoals, ATileTargetOnLandIsReachedAtTheNearestRingOfSea) {
    // Land from 10 to 17; the target (12, 12) has sea 3 tiles west (x 9).
    FleetWorld sea(40, 40, {{10, 0, square_rows(8, 'g')}, {0, 20, square_rows(20, 'g')}});
    Fleet& fleet = sea.start();
    const PositionGoal ring = PositionGoal::of(fleet.sea_map(), 12, 2);
    EXPECT_FALSE(ring.exact);
    // The radius is kept squared, (12 - 9) * (12 - 9) = 9, so the goal can compare whole numbers
    // without a root.
    EXPECT_EQ(ring.radius_sq, 9);
    EXPECT_TRUE(ring(9, 2));
    EXPECT_TRUE(ring(10, 2));   // inside the ring; the planner only visits sea
    EXPECT_FALSE(ring(8, 2));   // beyond it
    EXPECT_FALSE(ring(9, 1));   // 3 and 1 away: 10 > 9
    EXPECT_FALSE(ring(12, 8));  // sea, but 6 away

    // The second island covers x 0 to 19 and y 20 to 39, so the closest sea lies 10 tiles east at
    // x 20. No ring is found that far inland, which the radius -1 marks, and the goal falls back
    // to 5 tiles: x 15 passes and x 16 does not.
    const PositionGoal inland = PositionGoal::of(fleet.sea_map(), 10, 30);
    EXPECT_FALSE(inland.exact);
    EXPECT_EQ(inland.radius_sq, -1);
    EXPECT_TRUE(inland(15, 30));
    EXPECT_FALSE(inland(16, 30));
    EXPECT_TRUE(inland(10, 25));

    const PositionGoal open = PositionGoal::of(fleet.sea_map(), 30, 5);
    EXPECT_TRUE(open.exact);
    EXPECT_TRUE(open(30, 5));
    EXPECT_FALSE(open(30, 6));
}

// Arrival is tested in two places, at_target for a ship under way and goal_of for the planner.
// They must agree, or a ship could finish its way and still not count as arrived.
TEST(ShipGoals, AShipCountsAsReachedAtAShortDistanceOfSixNotSeven) {
    struct Case {
        std::int32_t dx;
        std::int32_t dy;
        bool near;
    };
    // The cases fit the longer offset plus a quarter of the shorter, rounded down: 6,3 gives 6 + 0
    // = 6 and 6,4 gives 6 + 1 = 7. A straight-line distance would not fit, since 5,5 is in (25 +
    // 25 = 50) while 7,0 is out (49).
    const Case cases[] = {{6, 0, true},  {7, 0, false}, {5, 4, true},    {6, 4, false}, {0, -6, true},
                          {-5, 5, true}, {-6, 3, true}, {-6, -4, false}, {4, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        FleetWorld sea(64, 64);
        const std::uint32_t leader = sea.add(1, 30, 30);
        const std::uint32_t follower = sea.add(0, 30 + c.dx, 30 + c.dy);
        Fleet& fleet = sea.start();
        EXPECT_EQ(fleet.at_target(sea.ship(follower), ship_target(leader)), c.near);
        const ShipGoal goal = goal_of(sea.world, sea.table, fleet.sea_map(), ship_target(leader));
        EXPECT_EQ(goal(30 + c.dx, 30 + c.dy), c.near);
    }
}

// A post two tiles wide has its middle between two tiles, so the reach is lopsided around the
// centre tile: 6 to the right but only 5 to the left.
TEST(ShipGoals, ATradingPostOfEvenWidthReachesOneTileFurtherRight) {
    FleetWorld sea(64, 64, {{30, 30, {"  ", "  "}}});
    ASSERT_TRUE(
        sea.world.islands[0].map.load(*sea.table.by_id(fixture::kPathHouse), 0, 0, 0, 0, 0, 1, true, 0).ok());
    City city = fixture::make_city(0, 1, 0);
    city.kontor_x = 0;
    city.kontor_y = 0;
    sea.world.add_city(city);
    Fleet& fleet = sea.start();
    const ShipGoal goal = goal_of(sea.world, sea.table, fleet.sea_map(), fixture::city_target(0, 1));
    // The centre is (30, 30); right reaches 36, left 25.
    EXPECT_TRUE(goal(36, 30));
    EXPECT_FALSE(goal(37, 30));
    EXPECT_TRUE(goal(25, 30));
    EXPECT_FALSE(goal(24, 30));
    const std::uint32_t id = sea.add(0, 36, 30);
    EXPECT_TRUE(fleet.at_target(sea.ship(id), fixture::city_target(0, 1)));
    // The ship stands on an accepted tile, but a target naming a city that was not added is not
    // reached from anywhere.
    EXPECT_FALSE(fleet.at_target(sea.ship(id), fixture::city_target(0, 2)));
}

// A plan returns 0 for a way, 1 when the target has no place or no way leads there, and 2 when
// only ships block it. An empty step list alone tells nothing, since a ship already at its target
// also gets 0 with no steps.
TEST(ShipPlans, ResultsForAWayNoWayAndShipsInTheWay) {
    // A wall of land from y 0 to 38 at x 20, with a gap of one tile at y 39.
    std::vector<std::string> wall(40, "g");
    wall[39] = "~";
    FleetWorld sea(40, 40, {{20, 0, wall}});
    const std::uint32_t id = sea.add(0, 15, 36);
    Fleet& fleet = sea.start();
    Ship& ship = sea.ship(id);

    ship.target = fixture::city_target(0, 1);  // no such city: no place
    EXPECT_EQ(fleet.plan(ship, 80), 1);
    EXPECT_TRUE(ship.steps.empty());

    ship.target = point_target(25, 36);
    EXPECT_EQ(fleet.plan(ship, 80), 0);
    EXPECT_FALSE(ship.steps.empty());

    ship.target = point_target(15, 36);  // already there
    EXPECT_EQ(fleet.plan(ship, 80), 0);
    EXPECT_TRUE(ship.steps.empty());

    // A ship in the gap blocks the only way.
    const std::uint32_t blocker = sea.add(1, 20, 39);
    // The ship is looked up again because adding the blocker may have moved the list that the
    // earlier reference points into. It is then placed at (18, 38), two tiles from the gap, so
    // that the blocker is close enough to count as an obstacle.
    Ship& moved = sea.ship(id);
    moved.x = 18;
    moved.y = 38;
    moved.target = point_target(25, 36);
    EXPECT_EQ(fleet.plan(moved, 80), 2);
    EXPECT_TRUE(moved.steps.empty());
    sea.ship(blocker).x = 30;  // out of the way: a way again
    EXPECT_EQ(fleet.plan(moved, 80), 0);
}

TEST(ShipPlans, AnEnclosedTargetHasNoWay) {
    std::vector<std::string> ring = square_rows(7, 'g');
    // The pond covers world tiles 22 to 24 both ways, so the target (23, 23) is itself sea. The
    // plan therefore fails for want of a way and not for want of a goal tile.
    for (int y = 2; y <= 4; ++y) ring[static_cast<std::size_t>(y)].replace(2, 3, "~~~");
    FleetWorld sea(40, 40, {{20, 20, ring}});
    const std::uint32_t id = sea.add(0, 5, 5);
    Fleet& fleet = sea.start();
    sea.ship(id).target = point_target(23, 23);
    EXPECT_EQ(fleet.plan(sea.ship(id), 80), 1);
}

TEST(ShipPlans, AfterAFailureOneDrawShiftsTheWindowAndShipsOnlyMakeCellsDear) {
    for (const std::uint8_t failures : {0, 1, 2}) {
        SCOPED_TRACE(int{failures});
        FleetWorld sea(64, 64);
        const std::uint32_t id = sea.add(0, 30, 30);
        Fleet& fleet = sea.start();
        Ship& ship = sea.ship(id);
        ship.target = point_target(50, 30);
        ship.plan_failures = failures;
        // The copy must be taken before planning. Advanced by hand only after a failure, it then
        // has to equal the world's stream, which proves that a plan draws once after a failure and
        // not at all otherwise.
        halvkit::core::Random stream = sea.world.random[6];
        const std::uint32_t r = failures == 0 ? 0 : stream.next();
        fleet.plan(ship, 80);
        EXPECT_EQ(sea.world.random[6], stream);
        const SeaPlan& asked = fleet.last_request();
        EXPECT_EQ(asked.soft_obstacles, failures != 0);
        EXPECT_TRUE(asked.long_range);
        EXPECT_EQ(asked.goal_x, 50);
        if (failures != 0) {
            // Bit 0 of the draw picks the side in x and bit 1 the side in y. A draw ending in
            // binary 01 shifts the window by +40 in x and -40 in y, half the radius of 80 each.
            EXPECT_EQ(asked.offset_x, (r & 1) != 0 ? 40 : -40);
            EXPECT_EQ(asked.offset_y, (r & 2) != 0 ? 40 : -40);
        } else {
            EXPECT_EQ(asked.offset_x, 0);
            EXPECT_EQ(asked.offset_y, 0);
        }
    }
}

TEST(ShipPlans, ObstaclesComeFromTheGridInListOrderWithoutTheFollowedShip) {
    FleetWorld sea(64, 64);
    const std::uint32_t id = sea.add(0, 30, 30);
    const std::uint32_t far = sea.add(1, 35, 30);      // 5 away: no obstacle
    const std::uint32_t running = sea.add(1, 26, 26);  // in another grid square
    const std::uint32_t followed = sea.add(1, 34, 34);
    const std::uint32_t cart = sea.add(1, 31, 31, Ship::kTradeCart);
    const std::uint32_t still = sea.add(1, 32, 29);
    Fleet& fleet = sea.start();
    // Activity 1 makes this ship a hard obstacle, while the one left still is filed as a soft one.
    // The trade cart at (31, 31) is nearer than either and yet is left out.
    sea.ship(running).activity = 1;
    (void)far;
    (void)cart;
    (void)still;
    for (const bool with_grid : {false, true}) {
        SCOPED_TRACE(with_grid);
        if (with_grid) fleet.build_squares();
        // A ship added after the squares were built must still be found, so the grid cannot be the
        // only source of neighbours. It comes last because it is last in the list.
        const std::uint32_t added = with_grid ? sea.add(1, 29, 29) : 0;  // after the grid was filed
        Ship& ship = sea.ship(id);
        ship.target = ship_target(followed);
        fleet.plan(ship, 40);
        std::vector<std::tuple<std::int32_t, std::int32_t, bool>> seen;
        for (const SeaPlan::Obstacle& o : fleet.last_request().obstacles) seen.emplace_back(o.x, o.y, o.hard);
        std::vector<std::tuple<std::int32_t, std::int32_t, bool>> expected = {{26, 26, true},
                                                                              {32, 29, false}};
        if (added != 0) expected.emplace_back(29, 29, false);
        EXPECT_EQ(seen, expected);

        // A detour steers round the followed ship too.
        ship.steps = {0x2F, 0x2F};
        ship.step_index = 0;
        ship.direction = 2;
        // The steps hold 15 tiles east twice, 30 in all, so the way is long enough for a detour to
        // be tried.
        fleet.local_detour(ship);
        bool has_followed = false;
        for (const SeaPlan::Obstacle& o : fleet.last_request().obstacles)
            has_followed |= o.x == 34 && o.y == 34;
        EXPECT_TRUE(has_followed);
    }
}

TEST(ShipPlans, HostileTowersAreDangersAndNoneAtPeace) {
    FleetWorld sea(128, 64, {{40, 20, {"ggg", "ggg"}}});
    Tower near;
    near.island = 0;
    near.x = 1;
    near.y = 1;
    near.owner = 1;
    sea.world.towers.push_back(near);
    Tower far = near;
    far.x = 2;
    sea.world.towers.push_back(far);
    // Island 5 does not exist in this world, so this tower has no position and must be skipped.
    Tower gone = near;
    gone.island = 5;
    sea.world.towers.push_back(gone);
    const std::uint32_t id = sea.add(0, 10, 21);
    Fleet& fleet = sea.start();
    Ship& ship = sea.ship(id);
    ship.target = point_target(100, 21);
    // War comes first so that the pass at peace also proves that dangers from the earlier plan are
    // not carried over.
    for (const bool war : {true, false}) {
        SCOPED_TRACE(war);
        sea.world.diplomacy.relation(0, 1).peace = war ? treaty_none : treaty_in_force;
        sea.world.diplomacy.relation(1, 0).peace = war ? treaty_none : treaty_in_force;
        ASSERT_EQ(sea.world.diplomacy.hostile(1, 0), war);
        // Radius 22 reaches 31 tiles: the tower at x 41 lies 31 away, the one at 42 does not.
        fleet.plan(ship, 22);
        const std::vector<SeaPlan::Danger>& dangers = fleet.last_request().dangers;
        if (!war) {
            EXPECT_TRUE(dangers.empty());
            continue;
        }
        ASSERT_EQ(dangers.size(), 1u);
        // The box runs from 7 tiles before the tower at (41, 21) to 8 past it: 41 - 7 = 34 and 41
        // + 8 = 49 in x, 14 and 29 in y.
        EXPECT_EQ(dangers[0].x0, 34);
        EXPECT_EQ(dangers[0].y0, 14);
        EXPECT_EQ(dangers[0].x1, 49);
        EXPECT_EQ(dangers[0].y1, 29);
    }
}

TEST(ShipDetours, NearTheEndNothingChangesAndASpliceKeepsAtMost99Bytes) {
    FleetWorld sea(128, 64);
    const std::uint32_t id = sea.add(0, 30, 30);
    sea.add(1, 32, 30);  // straight ahead
    Fleet& fleet = sea.start();
    Ship& ship = sea.ship(id);
    ship.direction = 2;

    ship.steps = {0x21, 0x21};  // ends 2 tiles away
    EXPECT_FALSE(fleet.local_detour(ship));
    EXPECT_EQ(ship.steps, (std::vector<std::uint8_t>{0x21, 0x21}));

    ship.steps.assign(120, 0x21);  // 120 tiles east, rejoined after 9
    // After the 9 tiles that the detour replaces, 120 - 9 = 111 old steps are left, more than 99
    // even without the detour's own bytes. The end of the way is cut off, not the detour.
    ASSERT_TRUE(fleet.local_detour(ship));
    EXPECT_EQ(ship.step_index, 0);
    EXPECT_EQ(ship.steps.size(), 99u);
    // The detour leads to (39, 30) round the ship, then the old way goes on.
    std::int32_t x = 30;
    std::int32_t y = 30;
    bool through_blocker = false;
    std::size_t i = 0;
    // A step byte holds the direction in its high half and the number of tiles in its low half.
    // Walking tile by tile matters, as a run of several tiles could cross the blocker without
    // ending on it.
    for (; i < ship.steps.size() && !(x == 39 && y == 30); ++i) {
        const DirectionStep& d = kByDirection[(ship.steps[i] >> 4) & 7];
        for (int k = 0; k < (ship.steps[i] & 15); ++k) {
            x += d.dx;
            y += d.dy;
            through_blocker |= x == 32 && y == 30;
        }
    }
    EXPECT_EQ(x, 39);
    EXPECT_EQ(y, 30);
    EXPECT_FALSE(through_blocker);
    for (; i < ship.steps.size(); ++i) EXPECT_EQ(ship.steps[i], 0x21);
}

// A straight heading looks at its own axis only, so a ship exactly abeam is not ahead. For
// direction 1, up and to the right, being ahead on either axis is enough: (-2, -2) counts by its y
// alone. An offset of 5 is still in range and 6 is not.
TEST(ShipsAhead, ByDirection) {
    struct Case {
        std::uint8_t direction;
        std::int32_t ox;
        std::int32_t oy;
        bool ahead;
    };
    const Case cases[] = {
        {2, 3, 0, true},  {2, 3, 4, true},  {2, 0, 3, false},  {2, -3, 0, false}, {2, 6, 0, false},
        {1, 3, 0, true},  {1, 0, -3, true}, {1, -2, 2, false}, {1, -2, -2, true}, {0, 3, -1, true},
        {0, 3, 1, false}, {4, 0, 2, true},  {6, -1, 5, true},  {6, 1, 5, false},  {3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + ": " + std::to_string(c.ox) + "," + std::to_string(c.oy));
        for (const bool with_grid : {false, true}) {
            FleetWorld sea(64, 64);
            const std::uint32_t id = sea.add(0, 30, 30);
            const std::uint32_t other = sea.add(1, 30 + c.ox, 30 + c.oy);
            sea.ship(other).sunk = true;  // sunk ships count
            Fleet& fleet = sea.start();
            sea.ship(id).direction = c.direction;
            if (with_grid) fleet.build_squares();
            EXPECT_EQ(fleet.ship_ahead(sea.ship(id)), c.ahead) << with_grid;
        }
    }
}

}  // namespace
}  // namespace tavro::sim
