/*
 * Checks the trade routes of ships and carts: how orders edit them, which holds goods go into or
 * come from, how a stop trades with a town or another ship, and where the ship heads next. Edits
 * go through edit_route, which applies an order or refuses it and changes no ship. The other tests
 * fill route, cargo and route_stop by hand and call single steps of the fleet. A refused trade
 * sets route_failed, and choosing the next stop counts and clears it, so a test of one half has to
 * supply the other. Events tell what was traded, refused or warned about.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"
#include "tests/sim/trade_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// The op picks the kind of edit: 0 sets a stop, 1 clears one, or all of them with stop 255, 2 sets
// an entry, 3 starts the route, 4 stops it, 5 sets the once flag and 6 copies the route of the
// ship given as target. Player 255 skips the owner check.
RouteEdit route_edit(std::uint32_t ship, std::uint8_t op, std::uint8_t stop = 0, Target target = {},
                     std::uint8_t player = 0) {
    RouteEdit order;
    order.player = player;
    order.ship = ship;
    order.op = op;
    order.stop = stop;
    order.target = target;
    return order;
}

RouteEdit entry_edit(std::uint32_t ship, std::uint8_t stop, std::uint8_t slot, std::uint8_t ware) {
    RouteEdit order = route_edit(ship, 2, stop);
    order.slot = slot;
    order.ware = ware;
    order.unload = true;
    order.amount = 320;
    return order;
}

// Ships 1 and 2 of player 0, ship 3 of player 1, cart 4 of player 0 on the road.
struct Routes : TradeWorld {
    // The ships have to be in the world before start() runs, so they are declared above fleet.
    std::uint32_t a = add(0, 4, 8);
    std::uint32_t b = add(0, 5, 8);
    std::uint32_t c = add(1, 6, 8);
    std::uint32_t cart = add(0, 10, kRoadRow, Ship::kTradeCart);
    Fleet& fleet = start();
};

TEST(EditRoute, EditsAndTheirRefusals) {
    struct Case {
        const char* name;
        std::function<RouteEdit(const Routes&)> order;
        bool applied;
        std::function<bool(const Ship&)> check;  // of the edited ship, when applied
    };
    // Ship a gets an old entry in stop 3 and a route_stop of 2 before the edit, so for it these
    // checks fail if the order only writes the new target.
    const auto stop_is = [](std::uint8_t stop, Target target) {
        return [=](const Ship& s) {
            return s.route.stops[stop].target == target && s.route.stops[stop].entries[1] == RouteEntry{} &&
                   s.route_stop == 0;
        };
    };
    Target bad_city = city_stop(9);
    // Ships have stops 0 to 7, carts only 0 to 3, and a stop has entries 0 to 7; the first index
    // past the end is refused in each group. A cart's stop must be a town, while a ship may also
    // call at another ship, which has to be its owner's unless the check is off.
    const Case cases[] = {
        {"set a stop: entries and the current stop reset",
         [](const Routes& r) { return route_edit(r.a, 0, 3, city_stop(1)); }, true, stop_is(3, city_stop(1))},
        {"set stop 8", [](const Routes& r) { return route_edit(r.a, 0, 8, city_stop(1)); }, false, nullptr},
        {"set a stop to a town that is not there",
         [=](const Routes& r) { return route_edit(r.a, 0, 1, bad_city); }, false, nullptr},
        {"set an own ship as a stop", [](const Routes& r) { return route_edit(r.a, 0, 1, ship_target(r.b)); },
         true, [](const Ship& s) { return s.route.stops[1].target.kind == Target::kShip; }},
        {"another player's ship as a stop",
         [](const Routes& r) { return route_edit(r.a, 0, 1, ship_target(r.c)); }, false, nullptr},
        {"another player's ship, no owner check",
         [](const Routes& r) { return route_edit(r.a, 0, 1, ship_target(r.c), 255); }, true,
         [](const Ship& s) { return s.route.stops[1].target.kind == Target::kShip; }},
        {"a cart's stop 3", [](const Routes& r) { return route_edit(r.cart, 0, 3, city_stop(2)); }, true,
         stop_is(3, city_stop(2))},
        {"a cart's stop 4", [](const Routes& r) { return route_edit(r.cart, 0, 4, city_stop(2)); }, false,
         nullptr},
        {"a ship as a cart's stop",
         [](const Routes& r) { return route_edit(r.cart, 0, 1, ship_target(r.a)); }, false, nullptr},
        {"a point as a cart's stop",
         [](const Routes& r) { return route_edit(r.cart, 0, 1, point_target(9, 7)); }, false, nullptr},
        {"clear every stop", [](const Routes& r) { return route_edit(r.a, 1, 255); }, true,
         [](const Ship& s) { return s.route == TradeRoute{}; }},
        {"clear one stop", [](const Routes& r) { return route_edit(r.a, 1, 0); }, true,
         [](const Ship& s) { return s.route.stops[0] == RouteStop{} && s.route.stops[2] != RouteStop{}; }},
        {"clear stop 8", [](const Routes& r) { return route_edit(r.a, 1, 8); }, false, nullptr},
        {"set an entry", [](const Routes& r) { return entry_edit(r.a, 0, 7, kCloth); }, true,
         [](const Ship& s) {
             return s.route.stops[0].entries[7] == RouteEntry{kCloth, 1, 320};
         }},
        {"set entry 8", [](const Routes& r) { return entry_edit(r.a, 0, 8, kCloth); }, false, nullptr},
        {"set an entry of stop 8", [](const Routes& r) { return entry_edit(r.a, 8, 0, kCloth); }, false,
         nullptr},
        {"an entry of a ware that is no trade good",
         [](const Routes& r) { return entry_edit(r.a, 0, 1, 30); }, false, nullptr},
        {"clear an entry with ware 0", [](const Routes& r) { return entry_edit(r.a, 0, 0, 0); }, true,
         [](const Ship& s) { return s.route.stops[0].entries[0].ware == 0; }},
        {"another player's order", [](const Routes& r) { return route_edit(r.a, 4, 0, {}, 1); }, false,
         nullptr},
        {"an unknown ship", [](const Routes&) { return route_edit(999, 4); }, false, nullptr},
        {"kind 7", [](const Routes& r) { return route_edit(r.a, 7); }, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Routes r;
        Ship& a = r.ship(r.a);
        a.route.stops[0] = RouteStop{city_stop(0), {}};
        a.route.stops[0].entries[0] = RouteEntry{kCloth, 0, 64};
        a.route.stops[2] = RouteStop{city_stop(1), {}};
        a.route.stops[3].entries[1] = RouteEntry{kCloth, 0, 64};
        a.route_stop = 2;
        const RouteEdit order = c.order(r);
        // A refused order must leave every ship as it was, not just the one it names, so the whole
        // list is compared.
        const std::vector<Ship> before = r.world.ships;
        EXPECT_EQ(r.fleet.edit_route(order), c.applied);
        if (!c.applied) {
            EXPECT_TRUE(r.world.ships == before);
            continue;
        }
        EXPECT_TRUE(c.check(r.ship(order.ship)));
    }
}

TEST(EditRoute, StartingTheRouteSetsTheShipUpAnewAndStoppingAndOnceSetTheFlags) {
    Routes r;
    EXPECT_FALSE(r.fleet.edit_route(route_edit(r.a, 3)));  // every stop empty
    Ship& a = r.ship(r.a);
    a.route.stops[2] = RouteStop{city_stop(1), {}};
    // 10 modulo 8 is 2, the only stop that is set, so the ship heads for town 1.
    a.route_stop = 10;  // from a saved game: taken modulo 8
    a.steps = {0x11, 0x21};
    a.step_index = 1;
    a.plan_failures = 2;
    a.white_flag = true;
    a.activity = 3;
    // The ship is in the middle of a wait, 5 of 900. Starting the route raises elapsed_us to the
    // full 900, so the wait is over and the ship need not sit out the rest.
    a.elapsed_us = 5;
    a.duration_us = 900;
    a.queue = {city_stop(0)};
    a.route_fail_rounds = 2;
    ASSERT_TRUE(r.fleet.edit_route(route_edit(r.a, 3)));
    EXPECT_TRUE(a.route_active);
    EXPECT_EQ(a.target, city_stop(1));
    EXPECT_EQ(a.previous_target, point_target(a.x, a.y));
    EXPECT_TRUE(a.steps.empty());
    EXPECT_EQ(a.step_index, 0);
    EXPECT_EQ(a.plan_failures, 0);
    EXPECT_FALSE(a.white_flag);
    EXPECT_EQ(a.elapsed_us, 900u);
    EXPECT_TRUE(a.queue.empty());
    EXPECT_EQ(a.route_fail_rounds, 0);

    RouteEdit once = route_edit(r.a, 5);
    once.once = true;
    ASSERT_TRUE(r.fleet.edit_route(once));
    EXPECT_TRUE(a.route_once);
    ASSERT_TRUE(r.fleet.edit_route(route_edit(r.a, 4)));
    EXPECT_FALSE(a.route_active);
}

TEST(EditRoute, CopyingKeepsTheSourcesValidTownStopsInTheirPlaces) {
    struct Case {
        const char* name;
        bool to_cart;
        std::function<void(Routes&, Ship& source)> prepare;
        bool applied;
    };
    // Only stops 1 and 4 are fit to copy: stop 2 is a ship, and town 9 does not exist.
    const auto mixed = [](Routes& r, Ship& s) {
        s.route.stops[1] = RouteStop{city_stop(0), {}};
        s.route.stops[1].entries[0] = RouteEntry{kCloth, 0, 96};
        s.route.stops[2] = RouteStop{ship_target(r.c), {}};
        s.route.stops[4] = RouteStop{city_stop(1), {}};
        s.route.stops[5] = RouteStop{city_stop(9), {}};
    };
    const Case cases[] = {
        {"ship to ship", false, mixed, true},
        {"only ship stops", false,
         [](Routes& r, Ship& s) {
             s.route.stops[0] = RouteStop{ship_target(r.c), {}};
         },
         false},
        {"another owner's source", false, [](Routes& r, Ship&) { r.ship(r.b).owner = 1; }, false},
        {"a ship's route to a cart", true, mixed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Routes r;
        Ship& receiver = r.ship(c.to_cart ? r.cart : r.a);
        // Stop 7 has to vanish, because copying replaces the receiver's route instead of merging
        // into it. The receiver, whose route is running, also turns to the first copied stop, 1,
        // and its failure mark is cleared.
        receiver.route.stops[7] = RouteStop{city_stop(2), {}};
        receiver.route_active = true;
        receiver.route_failed = true;
        c.prepare(r, r.ship(r.b));
        const std::vector<Ship> before = r.world.ships;
        EXPECT_EQ(r.fleet.edit_route(route_edit(receiver.id, 6, 0, ship_target(r.b))), c.applied);
        if (!c.applied) {
            EXPECT_TRUE(r.world.ships == before);
            continue;
        }
        TradeRoute expected;
        expected.stops[1] = r.ship(r.b).route.stops[1];
        expected.stops[4] = r.ship(r.b).route.stops[4];
        EXPECT_EQ(receiver.route, expected);
        EXPECT_EQ(receiver.route_stop, 1);
        EXPECT_FALSE(receiver.route_failed);
        EXPECT_EQ(receiver.target, city_stop(0));
    }
    // Carts copy carts' routes.
    Routes r;
    const std::uint32_t other = r.add(0, 20, kRoadRow, Ship::kTradeCart);
    r.ship(other).route.stops[3] = RouteStop{city_stop(2), {}};
    EXPECT_TRUE(r.fleet.edit_route(route_edit(r.cart, 6, 0, ship_target(other))));
    EXPECT_EQ(r.ship(r.cart).route.stops[3].target, city_stop(2));
}

// A ship of eight holds whose stop 0 loads cloth into holds 3 and 4 and tools
// into 6; stop 1 loads tools into 0 and cloth into 5 and unloads cloth from 2;
// the empty stop 2 would load cloth into 1.
struct HoldOrder : Routes {
    HoldOrder() {
        // The figure has to offer eight holds as well, since holds beyond its number are not used,
        // however long cargo is.
        figures.types[kSloop].holds = 8;
        Ship& s = ship(a);
        s.cargo.assign(8, CargoSlot{});
        s.cargo[1] = CargoSlot{kCloth, 100, 0, 0};
        s.cargo[4] = CargoSlot{kCloth, 200, 0, 0};
        s.cargo[6] = CargoSlot{};
        s.cargo[7] = CargoSlot{kCloth, 1600, 0, 0};
        RouteStop& here = s.route.stops[0];
        here.target = city_stop(0);
        here.entries[3] = RouteEntry{kCloth, 0, 320};
        here.entries[4] = RouteEntry{kCloth, 0, 320};
        here.entries[6] = RouteEntry{kToolsWare, 0, 320};
        RouteStop& next = s.route.stops[1];
        next.target = city_stop(1);
        next.entries[0] = RouteEntry{kToolsWare, 0, 320};
        next.entries[5] = RouteEntry{kCloth, 0, 320};
        next.entries[2] = RouteEntry{kCloth, 1, 320};
        // Stop 2 has no target, so this entry must not count as loading. Otherwise hold 1 would
        // pass for one that a stop loads with cloth, and the orders expected below would change.
        s.route.stops[2].entries[1] = RouteEntry{kCloth, 0, 320};
    }
};

TEST(RouteHolds, LoadingPrefersHoldsByTheirSixClasses) {
    HoldOrder h;
    std::vector<std::uint8_t> order;
    h.fleet.route_load_order(h.ship(h.a), h.ship(h.a).route.stops[0], kCloth, order);
    // 4 holds cloth and loads it here, 3 is empty and loads it here, 5 is
    // loaded with cloth elsewhere, 1 holds cloth nobody loads there, 2 is
    // free, 0 takes tools elsewhere; 6 takes tools here and 7 is full.
    EXPECT_EQ(order, (std::vector<std::uint8_t>{4, 3, 5, 1, 2, 0}));
    // At stop 1 the roles change. 4 still leads, holding cloth that stop 0 loads; 5 is now the
    // empty hold filled here, and 3 falls behind it as one filled elsewhere. 6 takes tools at stop
    // 0 and comes last, while 0 takes tools here and drops out like the full 7.
    h.fleet.route_load_order(h.ship(h.a), h.ship(h.a).route.stops[1], kCloth, order);
    EXPECT_EQ(order, (std::vector<std::uint8_t>{4, 5, 3, 1, 2, 6}));
}

TEST(RouteHolds, UnloadingEmptiesHoldsNoStopLoadsFirst) {
    HoldOrder h;
    std::vector<std::uint8_t> order;
    // Cloth lies in 1, 4 and 7. Stop 0 loads cloth into 4, so emptying it is put off to the end,
    // after 1 and 7.
    h.fleet.route_unload_order(h.ship(h.a), kCloth, order);
    EXPECT_EQ(order, (std::vector<std::uint8_t>{1, 7, 4}));
    // Stop 1 loads cloth into hold 5, which counts under a limit of 8 holds but not under one of
    // 5. With the last argument false the question is about other wares: hold 0 takes tools at
    // stop 1.
    EXPECT_TRUE(route_loads_into(h.ship(h.a).route, 5, 8, kCloth, true));
    EXPECT_FALSE(route_loads_into(h.ship(h.a).route, 5, 5, kCloth, true));
    EXPECT_TRUE(route_loads_into(h.ship(h.a).route, 0, 8, kCloth, false));
}

TEST(RouteCityStop, MergesAWaresEntriesAndSkipsWhatNeedsNoTrade) {
    struct Case {
        const char* name;
        std::uint8_t city;
        std::vector<std::pair<std::uint8_t, RouteEntry>> entries;
        std::uint32_t aboard;  // cloth in hold 2 before
        bool attempted;
        bool failed;
        std::vector<std::int64_t> traded;  // the events' amounts
    };
    // A loading entry names the amount to have aboard: 640 with 320 there already brings 320 more,
    // and two entries of 320 make one trade of 640. An unload of 31 is too little to try, while 64
    // goes through. Unloading shows as a negative amount and comes first even when a loading entry
    // has the lower slot, which frees space for what is loaded.
    const Case cases[] = {
        {"two loading entries add up",
         0,
         {{0, {kCloth, 0, 320}}, {1, {kCloth, 0, 320}}},
         0,
         true,
         false,
         {640}},
        {"a load target met moves nothing", 0, {{0, {kCloth, 0, 320}}}, 320, false, false, {}},
        {"a load target counts what is aboard", 0, {{0, {kCloth, 0, 640}}}, 320, true, false, {320}},
        {"an unload of 31 is not attempted", 0, {{0, {kCloth, 1, 31}}}, 320, false, false, {}},
        {"unloading before loading",
         0,
         {{0, {kToolsWare, 0, 64}}, {1, {kCloth, 1, 64}}},
         320,
         true,
         false,
         {-64, 64}},
        {"a foreign town that does not sell", 1, {{0, {kCloth, 0, 64}}}, 0, true, true, {}},
        {"a town of a player who may not trade", 2, {{0, {kCloth, 0, 64}}}, 0, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Routes r;
        r.city(0).ensure_ware(kToolsWare);
        r.city(0).stock[kToolsWare] = 320;
        r.city(c.city).give_up_count = 2;
        r.world.players[2].faction = 0;  // a settler, without a treaty
        r.world.diplomacy.relation(0, 2).trade = treaty_none;
        r.world.diplomacy.relation(2, 0).trade = treaty_none;
        // With the treaty player 0 may trade in town 1, so the failure there comes from the town
        // not selling cloth and not from a missing right.
        r.treaty(0, 1);
        Ship& a = r.ship(r.a);
        if (c.aboard != 0) a.cargo[2] = CargoSlot{kCloth, c.aboard, 0, 0};
        RouteStop stop{city_stop(c.city), {}};
        for (const auto& [slot, entry] : c.entries) stop.entries[slot] = entry;
        EXPECT_EQ(r.fleet.route_city_stop(a, stop), c.attempted);
        EXPECT_EQ(a.route_failed, c.failed);
        std::vector<std::int64_t> traded;
        for (const ShipEvent& e : r.fleet.events) {
            if (e.kind == ShipEvent::Kind::traded) traded.push_back(e.value);
        }
        EXPECT_EQ(traded, c.traded);
        const bool refused =
            std::any_of(r.fleet.events.begin(), r.fleet.events.end(),
                        [](const ShipEvent& e) { return e.kind == ShipEvent::Kind::trade_refused; });
        // A town that turns the trade down causes an event and a failure mark; a town where trade
        // is not allowed is passed by without either.
        EXPECT_EQ(refused, c.failed);
        // A visit to a town where the ship may trade sets the counter back to 0, even if nothing
        // is moved. In town 2 it keeps its 2.
        EXPECT_EQ(r.city(c.city).give_up_count, c.city == 2 ? 2 : 0);
    }
}

TEST(RouteNextStop, FailingRoundsWarnAtTheThirdFifthAndSeventh) {
    Routes r;
    Ship& a = r.ship(r.a);
    a.route.stops[0] = RouteStop{city_stop(0), {}};
    a.route_active = true;
    std::vector<int> warned;
    for (int round = 1; round <= 7; ++round) {
        // The only stop follows itself, so each call ends a round. The call also clears the mark
        // after counting it, so it has to be set again for the next round.
        a.route_failed = true;
        r.fleet.events.clear();
        r.fleet.route_next_stop(a);
        EXPECT_EQ(a.route_stop, 0);
        EXPECT_EQ(a.target, city_stop(0));
        EXPECT_FALSE(a.route_failed);
        for (const ShipEvent& e : r.fleet.events) {
            if (e.kind == ShipEvent::Kind::route_failing) warned.push_back(round);
        }
    }
    EXPECT_EQ(warned, (std::vector<int>{3, 5, 7}));
    // A round without a refusal starts the count anew.
    r.fleet.route_next_stop(a);
    EXPECT_EQ(a.route_fail_rounds, 0);
}

TEST(RouteNextStop, OnceEndsTheRouteAndEmptyRoutesLeaveNoTarget) {
    Routes r;
    Ship& a = r.ship(r.a);
    a.route.stops[0] = RouteStop{city_stop(0), {}};
    a.route.stops[5] = RouteStop{city_stop(1), {}};
    a.route_active = true;
    a.route_once = true;
    a.route_stop = 0;
    // The empty stops 1 to 4 are skipped. After 5 the search would wrap round to 0, which ends the
    // round; with once set the route stops there, and the ship keeps town 1 as its target.
    r.fleet.route_next_stop(a);
    EXPECT_EQ(a.route_stop, 5);
    EXPECT_EQ(a.target, city_stop(1));
    r.fleet.route_next_stop(a);
    EXPECT_FALSE(a.route_active);
    EXPECT_EQ(a.target, city_stop(1));

    Ship& b = r.ship(r.b);
    b.route_active = true;
    b.target = city_stop(0);
    b.steps = {0x11};
    // No stop is set, so there is nowhere to go. The old target and the steps toward it both have
    // to be dropped, or the ship would finish the old way.
    r.fleet.route_next_stop(b);
    EXPECT_EQ(b.target, Target{});
    EXPECT_TRUE(b.steps.empty());
}

TEST(ChooseNextTarget, RoutesMoveOnTradersSeekATownAndPiratesSetSail) {
    Routes r;
    Ship& a = r.ship(r.a);
    a.route.stops[1] = RouteStop{city_stop(1), {}};
    a.route_active = true;
    r.fleet.choose_next_target(a);
    EXPECT_EQ(a.target, city_stop(1));
    // Adding a ship can move the others in memory, so the reference above is not used after this,
    // and each new ship is added before its own reference is taken.
    Ship& trader = r.ship(r.add(3, 8, 9));
    trader.free_trader = 1;
    r.fleet.choose_next_target(trader);
    EXPECT_EQ(trader.target.kind, Target::kCity);
    Ship& pirate = r.ship(r.add(4, 9, 9));
    r.fleet.choose_next_target(pirate);
    EXPECT_NE(pirate.target.kind, Target::kNothing) << "a victim, open sea or home";
}

TEST(RouteShipStop, MovesGoodsBetweenOwnShipsAndOnlyFromUsableHolds) {
    struct Case {
        const char* name;
        std::uint8_t owner;  // of the ship at the stop
        bool moved;
        std::uint32_t cloth;   // aboard after
        std::uint32_t traded;  // the pirates' trade counter toward player 0
        std::uint32_t tools;   // left aboard the other ship
    };
    // Ship a would load up to 1600 cloth but gets only the 100 in a usable hold, and it unloads 64
    // tools. The pirates' counter rises by half of what moves in either direction: 50 for the
    // cloth and 32 for the tools, 82 in all.
    const Case cases[] = {
        {"own ships", 0, true, 100, 0, 64},
        {"another player's ship", 1, false, 0, 0, 0},
        {"the pirates take from anyone", 4, true, 100, 50 + 32, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Routes r;
        Ship& a = r.ship(r.a);
        a.owner = c.owner;
        a.cargo[1] = CargoSlot{kToolsWare, 64, 0, 0};
        Ship& b = r.ship(r.b);
        b.cargo.resize(4);
        b.cargo[0] = CargoSlot{kCloth, 100, 9, 0};
        b.cargo[3] = CargoSlot{kCloth, 500, 9, 0};  // beyond the three holds: stays
        RouteStop stop{ship_target(r.b), {}};
        stop.entries[0] = RouteEntry{kCloth, 0, 1600};
        stop.entries[2] = RouteEntry{kToolsWare, 1, 64};
        EXPECT_EQ(r.fleet.route_ship_stop(a, stop), c.moved);
        std::uint32_t cloth = 0;
        for (const CargoSlot& s : a.cargo) cloth += s.ware == kCloth ? s.amount : 0;
        EXPECT_EQ(cloth, c.cloth);
        std::uint32_t left = 0;
        for (const CargoSlot& s : b.cargo) left += s.ware == kCloth ? s.amount : 0;
        // Cloth may change ships but not its total: 100 and 500 make 600, whether the stop was
        // refused or not.
        EXPECT_EQ(cloth + left, 600u);
        std::uint32_t tools = 0;
        for (const CargoSlot& s : b.cargo) tools += s.ware == kToolsWare ? s.amount : 0;
        EXPECT_EQ(tools, c.tools);
        EXPECT_EQ(r.world.diplomacy.relation(4, 0).traded, c.traded);
    }
    Routes r;
    // A ship that calls at itself must not trade, as it would move goods between its own holds.
    RouteStop self{ship_target(r.a), {}};
    self.entries[0] = RouteEntry{kCloth, 0, 64};
    EXPECT_FALSE(r.fleet.route_ship_stop(r.ship(r.a), self));
}

}  // namespace
}  // namespace tavro::sim
