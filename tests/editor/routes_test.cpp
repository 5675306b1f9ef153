/*
 * Checks the editor's changes to the trade routes of ships and carts and to the patrols of
 * soldiers. An edit call answers with either an operation or a refusal; the fixtures turn an
 * accepted one into a new world and go on from there. Route tests keep one world that is replaced
 * after each edit, while patrol tests mostly look at refusals or compare the worlds before and
 * after. Units and ships are found by id, since the world that held them may have been replaced.
 */
#include "editor/routes.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/units.h"
#include "sim/fleet/fleet.h"
#include "sim/rules.h"
#include "tests/editor/units_fixture.h"

namespace tavro::editor {
namespace {

using fixture::edited;
using fixture::refusal_of;
using fixture::UnitWorld;
using halvkit::core::ErrorKind;
using sim::RouteEdit;
using sim::Ship;
using sim::Target;

// An edit that fills one stop. A default Target is accepted too and leaves the stop empty, while a
// target that is a ship is refused.
RouteEdit set_stop(std::uint8_t stop, Target target) {
    RouteEdit edit;
    edit.player = 3;  // replaced: the editor acts for any owner
    edit.op = RouteEdit::kSetStop;
    edit.stop = stop;
    edit.target = target;
    return edit;
}

// For edits that need at most a stop number. Starting and stopping leave it at 0, and a cargo edit
// has its slot, ware and amount filled in by the caller.
RouteEdit operation(std::uint8_t op, std::uint8_t stop = 0) {
    RouteEdit edit;
    edit.op = op;
    edit.stop = stop;
    return edit;
}

// A ship of player 0 in open sea, a second one far off, and player 0's cart
// by Porto's market.
struct RouteWorld : UnitWorld {
    std::uint32_t ship = 0;
    std::uint32_t other = 0;
    std::uint32_t cart = 0;

    // Each id is read from the back of ships straight after placing, so nothing may be placed
    // between the two lines. Carts live in the same list as ships.
    RouteWorld() {
        world = edited(world, place_ship(world, table, figures, 0, fixture::kSloop, 70, 40, 0));
        ship = world.ships.back().id;
        world = edited(world, place_ship(world, table, figures, 1, fixture::kSloop, 80, 100, 0));
        other = world.ships.back().id;
        world = edited(world, place_cart(world, table, figures, 0, 19, 13, 0));
        cart = world.ships.back().id;
    }

    // The route edit applied to the world, which it replaces.
    void route(std::uint32_t id, RouteEdit edit) {
        // ASSERT_TRUE leaves just this helper when it fails, so the calling test would go on with
        // the old world. The assignment at the end may also move the ships, so a reference taken
        // before a call to route must be fetched again afterwards.
        const RoutePatrolEdit result = edit_route(world, table, figures, id, edit);
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(result.value()->kind(), "ship_route");
        world = edited(world, result);
    }
};

TEST(RouteEditing, StopsAreCities) {
    RouteWorld w;
    Target ship_aim;
    ship_aim.kind = Target::kShip;
    ship_aim.id = w.other;
    // The edit for another ship as a stop is well formed, but the editor itself turns it down as
    // unsupported before any question of whether that ship exists.
    const RoutePatrolEdit to_ship = edit_route(w.world, w.table, w.figures, w.ship, set_stop(2, ship_aim));
    EXPECT_EQ(refusal_of(to_ship), "a route of the editor stops at cities");
    EXPECT_EQ(to_ship.error().kind, ErrorKind::unsupported);
    EXPECT_TRUE(edit_route(w.world, w.table, w.figures, w.ship, set_stop(2, Target{})).ok());
    EXPECT_EQ(refusal_of(edit_route(w.world, w.table, w.figures, 999, set_stop(2, Target{}))),
              "no such ship");
    // A city that is no more is refused by the route itself.
    EXPECT_EQ(
        refusal_of(edit_route(w.world, w.table, w.figures, w.ship, set_stop(2, sim::city_target(0, 9)))),
        "the route refuses the change");

    w.route(w.ship, set_stop(2, sim::city_target(3, 0)));
    EXPECT_EQ(w.world.ship(w.ship)->route.stops[2].target, sim::city_target(3, 0));
}

TEST(RouteEditing, CartStopsNeedARoad) {
    RouteWorld w;
    // The way is looked for when the stop is set, not when the route starts. The cart stands by
    // Porto, so city (0, 0) is within reach, while the second city of island 0 and the city of
    // island 3 are not.
    const RoutePatrolEdit lindholm =
        edit_route(w.world, w.table, w.figures, w.cart, set_stop(0, sim::city_target(0, 1)));
    EXPECT_EQ(refusal_of(lindholm), "the cart finds no way to that city");
    EXPECT_EQ(lindholm.error().kind, ErrorKind::invalid);
    EXPECT_EQ(
        refusal_of(edit_route(w.world, w.table, w.figures, w.cart, set_stop(0, sim::city_target(3, 0)))),
        "the cart finds no way to that city");
    w.route(w.cart, set_stop(0, sim::city_target(0, 0)));
    EXPECT_EQ(w.world.ship(w.cart)->route.stops[0].target, sim::city_target(0, 0));
    // Emptying a stop needs no road.
    w.route(w.cart, set_stop(0, Target{}));
}

TEST(RouteEditing, StartHeadsForTheFirstUsedStop) {
    RouteWorld w;
    // A route with no used stop cannot start, and the refusal comes from the route, not from the
    // editor's own checks.
    EXPECT_EQ(refusal_of(edit_route(w.world, w.table, w.figures, w.ship, operation(RouteEdit::kStartRoute))),
              "the route refuses the change");
    // Stops 0 to 4 stay empty, so the start has to skip them: route_stop must become 5 and the
    // target its city.
    w.route(w.ship, set_stop(5, sim::city_target(3, 0)));
    w.route(w.ship, operation(RouteEdit::kStartRoute));
    const Ship& ship = *w.world.ship(w.ship);
    EXPECT_TRUE(ship.route_active);
    EXPECT_EQ(ship.route_stop, 5);
    EXPECT_EQ(ship.target, sim::city_target(3, 0));
}

TEST(RouteEditing, RunningRouteFollowsItsStops) {
    RouteWorld w;
    w.route(w.ship, set_stop(1, sim::city_target(0, 0)));
    w.route(w.ship, set_stop(4, sim::city_target(3, 0)));
    w.route(w.ship, operation(RouteEdit::kStartRoute));
    ASSERT_EQ(w.world.ship(w.ship)->route_stop, 1);
    // The route has moved on to stop 4 and had trouble on the way.
    Ship& moved = *w.world.ship(w.ship);
    moved.route_stop = 4;
    moved.target = sim::city_target(3, 0);
    moved.route_failed = true;
    moved.route_fail_rounds = 2;

    // Changing cargo at stop 4 does not touch which stops are used, yet the running route starts
    // over: it aims at stop 1 again and forgets its failures.
    RouteEdit cargo = operation(RouteEdit::kSetEntry, 4);
    cargo.slot = 0;
    cargo.ware = fixture::kCloth;
    cargo.amount = 320;
    w.route(w.ship, cargo);
    const Ship& aimed = *w.world.ship(w.ship);
    EXPECT_TRUE(aimed.route_active);
    EXPECT_EQ(aimed.route_stop, 1);
    EXPECT_EQ(aimed.target, sim::city_target(0, 0));
    EXPECT_EQ(aimed.route.stops[4].entries[0].ware, fixture::kCloth);
    EXPECT_FALSE(aimed.route_failed);
    EXPECT_EQ(aimed.route_fail_rounds, 0);

    // With stop 1 gone the first used stop is 4. Clearing that one too leaves none, which ends the
    // route and empties the ship's target.
    w.route(w.ship, operation(RouteEdit::kClearStop, 1));
    EXPECT_EQ(w.world.ship(w.ship)->route_stop, 4);
    EXPECT_EQ(w.world.ship(w.ship)->target, sim::city_target(3, 0));
    w.route(w.ship, operation(RouteEdit::kClearStop, 4));
    EXPECT_FALSE(w.world.ship(w.ship)->route_active);
    EXPECT_EQ(w.world.ship(w.ship)->target, Target{});
}

TEST(RouteEditing, StopEmptiesTheTarget) {
    RouteWorld w;
    w.route(w.ship, set_stop(0, sim::city_target(3, 0)));
    w.route(w.ship, operation(RouteEdit::kStartRoute));
    // Set after the start, so that it is the stopping that has to clear it.
    w.world.ship(w.ship)->route_fail_rounds = 1;
    w.route(w.ship, operation(RouteEdit::kStopRoute));
    const Ship& ship = *w.world.ship(w.ship);
    EXPECT_FALSE(ship.route_active);
    EXPECT_EQ(ship.target, Target{});
    EXPECT_EQ(ship.route_fail_rounds, 0);
}

// A map whose records hold what a game's start gives them (holds for every
// ship, the island each ship lies by): the fleet the edit makes over the copy
// finds nothing to put right, and the edit changes only its own ship.
TEST(RouteEditing, ChangesNoOtherShip) {
    RouteWorld w;
    const sim::Rules rules;
    { const sim::Fleet settled(w.world, w.table, w.figures, rules); }
    // The copy must be taken after the fleet has settled the records. Taken earlier, it would
    // differ in whatever the fleet puts right, and that would look like the route edit's doing.
    const sim::World before = w.world;
    w.route(w.ship, set_stop(0, sim::city_target(3, 0)));
    w.route(w.ship, operation(RouteEdit::kStartRoute));
    ASSERT_EQ(w.world.ships.size(), before.ships.size());
    for (std::size_t i = 0; i < before.ships.size(); ++i) {
        // The edited ship is expected to differ and is left out of the comparison.
        if (before.ships[i].id == w.ship) continue;
        EXPECT_EQ(w.world.ships[i], before.ships[i]) << "ship " << before.ships[i].id;
    }
    EXPECT_EQ(w.world.islands, before.islands);
    EXPECT_EQ(w.world.cities, before.cities);
}

// Island 0 of the unit world with a unit of player 1 at (30, 20) and one of
// player 2 at (25, 20); a tiny island at (150, 20) whose grass tiles (0, 0)
// and (1, 1) meet only at a corner between two chapels; its unit stands on (0, 0).
struct PatrolWorld : UnitWorld {
    std::uint32_t unit = 0;
    std::uint32_t neighbour = 0;
    std::uint32_t cornered = 0;

    PatrolWorld() {
        // The island goes in as index 4 and is 2 by 2 tiles. Chapels on (1, 0) and (0, 1) leave
        // the two grass tiles touching at a corner, which are (150, 20) and (151, 21) on the map.
        add(5, 150, 20, 2, 2);
        put(4, sim::fixture::kChapel, 1, 0, 255, 255);
        put(4, sim::fixture::kChapel, 0, 1, 255, 255);
        world = edited(world, place_unit(world, table, figures, 1, 1, 30, 20, 0));
        unit = world.soldiers.back().id;
        world = edited(world, place_unit(world, table, figures, 2, 1, 25, 20, 0));
        neighbour = world.soldiers.back().id;
        world = edited(world, place_unit(world, table, figures, 1, 1, 150, 20, 0));
        cornered = world.soldiers.back().id;
    }
};

TEST(Patrols, Refusals) {
    PatrolWorld w;
    ASSERT_TRUE(w.built);
    struct Case {
        std::uint32_t unit;
        std::int64_t x, y;
        const char* expected;
    };
    // Each row breaks one rule, except the tile of the neighbouring unit, which is allowed;
    // "accepted" stands for an edit that was not refused. The last row shows that a unit cannot
    // slip diagonally between two blocked tiles.
    const Case cases[] = {
        {999, 31, 20, "no such unit"},
        {w.unit, 25, 20, "accepted"},  // the other unit's tile
        {w.unit, 30, 20, "where the unit stands"},
        {w.unit, 60, 50, "no ground a unit walks on"},
        {w.unit, 500, 50, "outside the map"},
        {w.unit, 12, 12, "no ground a unit walks on"},  // the Kontor
        {w.unit, 55, 15, "another island"},
        {w.cornered, 151, 21, "no way there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << " to " << c.x << ", " << c.y);
        EXPECT_EQ(refusal_of(set_patrol(w.world, w.table, c.unit, c.x, c.y)), c.expected);
    }
    // The kinds differ as well as the messages: a goal without a way is unsupported, a goal on
    // another island is damaged.
    EXPECT_EQ(set_patrol(w.world, w.table, w.cornered, 151, 21).error().kind, ErrorKind::unsupported);
    EXPECT_EQ(set_patrol(w.world, w.table, w.unit, 55, 15).error().kind, ErrorKind::damaged);
}

TEST(Patrols, WayAroundAWall) {
    PatrolWorld w;
    // Chapels across island 0 at column 21 but its last row.
    for (std::uint32_t y = 0; y + 1 < 14; ++y) w.put(0, sim::fixture::kChapel, 21, y, 255, 255);
    EXPECT_TRUE(set_patrol(w.world, w.table, w.unit, 33, 15).ok());
    w.put(0, sim::fixture::kChapel, 21, 13, 255, 255);
    EXPECT_EQ(refusal_of(set_patrol(w.world, w.table, w.unit, 33, 15)), "no way there");
}

TEST(Patrols, SetAndStop) {
    PatrolWorld w;
    // The fields are filled with leftovers of earlier orders, so that the checks can tell clearing
    // from never having been set. A queue and a path alone do not make a patrol, hence the refusal
    // to stop one.
    sim::Soldier& before = *w.world.soldier(w.unit);
    before.x += 3000;  // three quarters into the tile: the second half tile
    before.queue.push_back(sim::city_target(0, 0));
    before.path = {1, 2, 3};
    before.path_index = 2;
    before.aggressive = 1;
    EXPECT_EQ(refusal_of(stop_patrol(w.world, w.unit)), "no such unit on patrol");
    EXPECT_EQ(stop_patrol(w.world, w.unit).error().kind, ErrorKind::not_found);

    const RoutePatrolEdit patrol = set_patrol(w.world, w.table, w.unit, 33, 21);
    ASSERT_TRUE(patrol.ok()) << patrol.error().message;
    EXPECT_EQ(patrol.value()->kind(), "unit_patrol");
    sim::World on_patrol = edited(w.world, patrol);
    const sim::Soldier& walking = *on_patrol.soldier(w.unit);
    // Patrol points count half tiles. The unit is in the second half of tile 30 in x and the first
    // half of tile 20 in y, giving 61 and 40; the goal tile (33, 21) becomes 66 and 42.
    Target first;
    first.kind = Target::kHalfPoint;
    first.x = 61;
    first.y = 40;
    Target second;
    second.kind = Target::kHalfPoint;
    second.x = 66;
    second.y = 42;
    EXPECT_EQ(walking.patrolling, 1);
    EXPECT_EQ(walking.patrol_leg, 0);
    EXPECT_EQ(walking.patrol_once, 0);
    EXPECT_EQ(walking.patrol[0], first);
    EXPECT_EQ(walking.patrol[1], second);
    // The patrol begins at leg 0, and its first point is where the unit stands when the order is
    // given.
    EXPECT_EQ(walking.target, first);
    EXPECT_TRUE(walking.queue.empty());
    EXPECT_TRUE(walking.path.empty());
    EXPECT_EQ(walking.path_index, 0);
    EXPECT_EQ(walking.aggressive, 0);

    // Starting the patrol emptied these, so they are filled again to show which ones stopping
    // clears: the path goes, the queue and the aggressive mark stay.
    on_patrol.soldier(w.unit)->queue.push_back(sim::city_target(0, 0));
    on_patrol.soldier(w.unit)->aggressive = 1;
    on_patrol.soldier(w.unit)->path = {4};
    const RoutePatrolEdit off = stop_patrol(on_patrol, w.unit);
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(off.value()->kind(), "unit_patrol_off");
    const sim::World stopped = edited(on_patrol, off);
    const sim::Soldier& standing = *stopped.soldier(w.unit);
    EXPECT_EQ(standing.patrolling, 0);
    EXPECT_EQ(standing.patrol[0], Target{});
    EXPECT_EQ(standing.patrol[1], Target{});
    EXPECT_EQ(standing.target, Target{});
    EXPECT_TRUE(standing.path.empty());
    EXPECT_EQ(standing.queue.size(), 1u);  // kept
    EXPECT_EQ(standing.aggressive, 1);     // kept
}

}  // namespace
}  // namespace tavro::editor
