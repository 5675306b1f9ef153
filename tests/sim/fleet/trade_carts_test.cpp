/*
 * Checks carts that haul goods along an island's road between towns: when they have arrived, how
 * long a step takes, how a way is planned and when a new cart may be ordered. A test builds a
 * world with a cart at the road's east end, changes ships, figures, building types or rules in
 * place, and calls the functions directly, without running ticks. A decision plans a way, which
 * costs budget and leaves steps, trades at a route stop, or just waits, so the tests read target,
 * activity, duration_us and steps afterwards.
 */
#include "sim/fleet/trade_carts.h"

#include <gtest/gtest.h>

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

constexpr std::uint32_t kEast = 28;  // the cart's island cell on the road, east of every town

Target world_point(std::uint32_t x, std::uint32_t y) {
    return point_target(x + kIslandX, y + kIslandY);
}

// A cart of player 0 at the road's east end.
struct Carts : TradeWorld {
    // Members are initialised in the order they are declared, so the cart is in the world before
    // start() runs. Keep cart above fleet.
    std::uint32_t cart = add(0, kEast, kRoadRow, Ship::kTradeCart);
    Fleet& fleet = start();

    // Player 1's gate across the road at column 17.
    void gate(std::uint8_t owner, std::uint8_t closed) {
        // The gate can belong to anyone, but the closed flag set below is player 1's in each case.
        // With owner 1 it decides whether player 0's cart gets through; with owner 0 it sits on a
        // player who does not own the gate.
        put(kArchGate, 17, kRoadRow - 1, owner, 255, 1);
        world.players[1].gates_closed() = closed;
    }

    // The island cell the cart's steps lead to.
    TilePos end_of_way() {
        const Ship& c = ship(cart);
        TilePos at{c.x - static_cast<std::int32_t>(kIslandX), c.y - static_cast<std::int32_t>(kIslandY)};
        for (const std::uint8_t step : c.steps) {
            // A step byte holds 1 in its low four bits and the direction in the three bits above,
            // so 0x11 is direction 1. Adding one delta per step gives the end of the way only
            // while each step covers a single cell, hence the check.
            EXPECT_EQ(step & 15, 1);
            const DirectionStep& d = kByDirection[(step >> 4) & 7];
            at.x += d.dx;
            at.y += d.dy;
        }
        return at;
    }
};

TEST(TradeCarts, TownsNearACartComeInIndexOrder) {
    Carts w;
    std::vector<std::size_t> near;
    // From (3, 5) a reach of 1 finds town 0 alone and 40 finds all four. Town 3 comes last there
    // although it lies nearer than town 1, as the order is by index. A negative reach finds none.
    const struct {
        std::int64_t x, y, reach;
        std::vector<std::size_t> cities;
    } cases[] = {
        {13, 5, 1, {1}}, {3, 5, 1, {0}},          {7, 5, 2, {3}},  {3, 5, 40, {0, 1, 2, 3}},
        {13, 5, -1, {}}, {60 - 2, 60 - 2, 3, {}}, {10, 10, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " reach " << c.reach);
        // near is not emptied between cases, so the function has to replace its content; appending
        // would leave the earlier towns in it.
        cities_near_cart(w.world, w.table, c.x + kIslandX, c.y + kIslandY, c.reach, near);
        EXPECT_EQ(near, c.cities);
    }
}

TEST(TradeCarts, ArrivalAtTownsAndPoints) {
    Carts w;
    Ship& cart = w.ship(w.cart);
    // A point on the road has to be reached exactly: from (20, 5) the neighbour (21, 5) is still
    // ahead. A point beside the road cannot be driven on, so (20, 6) counts from the cell next to
    // it, while (20, 7) is two cells away. A ship as target never counts as reached here.
    const struct {
        std::int32_t x, y;
        Target target;
        bool arrived;
    } cases[] = {
        {3, 5, city_stop(0), true},         {13, 5, city_stop(0), false},
        {12, 5, city_stop(1), true},        {20, 5, world_point(20, 5), true},
        {20, 5, world_point(20, 6), true},  {20, 5, world_point(21, 5), false},
        {20, 5, world_point(20, 7), false}, {20, 5, ship_target(w.cart), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " to kind " << int{c.target.kind});
        cart.x = static_cast<std::uint16_t>(c.x + kIslandX);
        cart.y = static_cast<std::uint16_t>(c.y + kIslandY);
        EXPECT_EQ(w.fleet.cart_at(cart, c.target), c.arrived);
    }
}

TEST(TradeCarts, PlacesAndDrivableCells) {
    Carts w;
    w.gate(1, 1);
    ASSERT_TRUE(w.built);
    EXPECT_EQ(cart_places(w.world, w.table, 0, 0), 3u);
    EXPECT_EQ(cart_places(w.world, w.table, 1, 0), 1u);
    EXPECT_EQ(cart_places(w.world, w.table, 0, 5), 0u);
    // Of these four cells only the one on the road qualifies. A negative coordinate has to give
    // false too, and must not be taken for a large unsigned index.
    EXPECT_TRUE(cart_drivable(w.world, w.table, 10 + kIslandX, kRoadRow + kIslandY));
    EXPECT_FALSE(cart_drivable(w.world, w.table, 10 + kIslandX, 9 + kIslandY));
    EXPECT_FALSE(cart_drivable(w.world, w.table, 60, 60));
    EXPECT_FALSE(cart_drivable(w.world, w.table, -1, 3));
    EXPECT_EQ(trade_cart_of(w.world, 0, 0), &w.ship(w.cart));
    EXPECT_EQ(trade_cart_of(w.world, 1, 0), nullptr);
    EXPECT_EQ(trade_carts_of(w.world, 0, 0), std::vector<std::uint32_t>{w.cart});
    EXPECT_EQ(w.fleet.cart_of(0, 0), &w.ship(w.cart));
}

TEST(TradeCarts, StepTimesFollowTheRoadAndTheFigure) {
    struct Case {
        const char* name;
        std::function<void(Carts&)> prepare;
        bool diagonal;
        std::uint32_t us;
    };
    const auto nothing = [](Carts&) {};
    // At speed 300 the time is proportional to the ground factor: 32 gives 666,666, 48 gives
    // 1,000,000 and 16 gives 333,333, so 833,333 off the road corresponds to 40. A diagonal takes
    // the root of two times as long, applied before the fraction is dropped: 666,666.67 times
    // 1.41421 is 942,809, whereas starting from 666,666 would end one lower.
    const Case cases[] = {
        {"speed 300 on a road of factor 32", nothing, false, 666'666},
        {"a diagonal step", nothing, true, 942'809},
        {"off the road", [](Carts& w) { w.ship(w.cart).y = 9 + kIslandY; }, false, 833'333},
        {"speed 0 counts as 300", [](Carts& w) { w.figures.types[Ship::kTradeCart].speed = 0; }, false,
         666'666},
        {"a slow road",
         [](Carts& w) {
             type_of(w.table, kRoad).walk_speed = {48, 48, 48, 48};
         },
         false, 1'000'000},
        {"a road factor 0 counts as 32",
         [](Carts& w) {
             type_of(w.table, kRoad).walk_speed = {0, 0, 0, 0};
         },
         false, 666'666},
        {"a figure of speed class 3",
         [](Carts& w) {
             // Class 3 reads the fourth entry. The other three stay at 32, so a wrong index would
             // give 666,666 instead of half of it.
             w.figures.types[Ship::kTradeCart].speed_type = 3;
             type_of(w.table, kRoad).walk_speed = {32, 32, 32, 16};
         },
         false, 333'333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Carts w;
        c.prepare(w);
        EXPECT_EQ(w.fleet.cart_run_us(w.ship(w.cart), c.diagonal), c.us);
        EXPECT_EQ(w.fleet.run_us(w.ship(w.cart), c.diagonal ? 1 : 0, 1), c.us);
    }
}

TEST(TradeCarts, PlansEndBesideTheTownOrTheGate) {
    struct Case {
        const char* name;
        Target target;
        std::int32_t gate_owner;  // -1: no gate
        std::uint8_t closed;
        bool found;
        TilePos end;
    };
    // The cart comes from column 28, so a way ends at the first road cell that will do: (5, 5) for
    // town 0, and (9, 5) for the point (8, 6), which it touches diagonally. Town 3 is two cells
    // off the road, so the search widens and stops at (9, 5).
    const Case cases[] = {
        {"beside the market or Kontor", city_stop(0), -1, 0, true, {5, 5}},
        {"two cells off: the wider square", city_stop(3), -1, 0, true, {9, 5}},
        {"a point on the road", world_point(8, 5), -1, 0, true, {8, 5}},
        {"a point off the road: a road cell beside it", world_point(8, 6), -1, 0, true, {9, 5}},
        {"a foreign gate kept closed", city_stop(0), 1, 1, false, {}},
        {"a foreign gate left open", city_stop(0), 1, 0, true, {5, 5}},
        {"an own gate", city_stop(0), 0, 1, true, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Carts w;
        if (c.gate_owner >= 0) w.gate(static_cast<std::uint8_t>(c.gate_owner), c.closed);
        w.ship(w.cart).target = c.target;
        EXPECT_EQ(w.fleet.plan_cart(w.ship(w.cart)), c.found);
        if (!c.found) {
            // A failed plan must leave no steps, or the cart would drive off on part of a way.
            EXPECT_TRUE(w.ship(w.cart).steps.empty());
            continue;
        }
        EXPECT_EQ(w.end_of_way(), c.end);
        EXPECT_EQ(w.fleet.cart_way(0, kEast + kIslandX, kRoadRow + kIslandY, c.target), true);
    }
    Carts w;
    w.gate(1, 1);
    EXPECT_FALSE(w.fleet.cart_way(0, kEast + kIslandX, kRoadRow + kIslandY, city_stop(0)));
    EXPECT_TRUE(w.fleet.cart_way(0, 3 + kIslandX, kRoadRow + kIslandY, city_stop(0)));  // already there
    EXPECT_FALSE(w.fleet.cart_way(0, kEast + kIslandX, kRoadRow + kIslandY, point_target(60, 60)));
    EXPECT_FALSE(w.fleet.cart_way(0, 60, 60, city_stop(0)));
}

TEST(TradeCarts, DecisionsWaitForThePlanBudgetAndAfterFailures) {
    Carts w;
    Ship& cart = w.ship(w.cart);
    cart.target = city_stop(0);
    w.fleet.tick_ms = 50;
    // With no budget left the cart plans nothing and waits one tick: 50 ms are 50,000 in
    // duration_us.
    w.fleet.plan_budget = 0;
    w.fleet.decide_cart(cart);
    EXPECT_EQ(cart.activity, 3);
    EXPECT_EQ(cart.duration_us, 50'000u);
    EXPECT_TRUE(cart.steps.empty());

    w.fleet.plan_budget = 2;
    w.fleet.decide_cart(cart);
    EXPECT_EQ(w.fleet.plan_budget, 1);
    EXPECT_EQ(cart.activity, 1);  // running
    EXPECT_FALSE(cart.steps.empty());
}

TEST(TradeCarts, FailedPlansWaitAndReportFromTheThird) {
    for (const bool on_route : {false, true}) {
        SCOPED_TRACE(on_route ? "on a route" : "sent");
        Carts w;
        w.gate(1, 1);
        Ship& cart = w.ship(w.cart);
        cart.target = city_stop(0);
        if (on_route) {
            cart.route.stops[0] = RouteStop{city_stop(0), {}};
            cart.route.stops[1] = RouteStop{city_stop(2), {}};
            cart.route_active = true;
        }
        for (int attempt = 1; attempt <= 3; ++attempt) {
            // A full budget makes sure that the wait comes from the failed plan, which is two
            // seconds, and not from a missing budget, which would be one tick. Emptying the events
            // lets each attempt be judged by its own report.
            w.fleet.plan_budget = 8;
            w.fleet.events.clear();
            w.fleet.decide_cart(cart);
            EXPECT_EQ(cart.activity, 3);
            EXPECT_EQ(cart.duration_us, 2'000'000u);
            const bool reported =
                !w.fleet.events.empty() && w.fleet.events[0].kind == ShipEvent::Kind::no_way;
            EXPECT_EQ(reported, attempt == 3) << attempt;
        }
        // The third failure gives the target up. A cart on a route marks the failure and heads for
        // its next stop; a cart that was sent is left without a target, and the town it could not
        // reach becomes its previous one.
        if (on_route) {
            EXPECT_TRUE(cart.route_failed);
            EXPECT_EQ(cart.target, city_stop(2));
        } else {
            EXPECT_EQ(cart.target, Target{});
            EXPECT_EQ(cart.previous_target, city_stop(0));
        }
    }
}

TEST(TradeCarts, ACartAtItsRouteStopTradesAndWaits) {
    Carts w;
    Ship& cart = w.ship(w.cart);
    cart.x = 3 + kIslandX;
    cart.route.stops[0] = RouteStop{city_stop(0), {}};
    cart.route.stops[0].entries[0] = RouteEntry{kCloth, 0, 320};
    cart.route.stops[1] = RouteStop{city_stop(3), {}};
    cart.route_active = true;
    cart.target = city_stop(0);
    w.fleet.plan_budget = 8;
    w.fleet.decide_cart(cart);
    EXPECT_EQ(cart.cargo[0], (CargoSlot{kCloth, 320, 0, 0}));
    EXPECT_EQ(w.city(0).stock[kCloth], 320u);
    EXPECT_EQ(cart.activity, 3);
    EXPECT_EQ(cart.duration_us, 3'000'000u);
    EXPECT_EQ(cart.target, Target{});
    // The wait over, it takes its next stop.
    cart.activity = 0;
    w.fleet.decide_cart(cart);
    EXPECT_EQ(cart.target, city_stop(3));
    EXPECT_EQ(cart.activity, 1);
}

TEST(TradeCarts, RequestsAndTheirRefusals) {
    const CartRequest base{0, 0, 0, 10 + kIslandX, kRoadRow + kIslandY, 3 + kIslandX, 6 + kIslandY, false};
    struct Case {
        const char* name;
        std::function<void(Carts&, CartRequest&)> prepare;
        bool made;
    };
    const Case cases[] = {
        {"from the market", [](Carts&, CartRequest&) {}, true},
        {"an unknown town", [](Carts&, CartRequest& o) { o.city = 9; }, false},
        {"another player's town", [](Carts&, CartRequest& o) { o.player = 1; }, false},
        {"a defeated player",
         [](Carts& w, CartRequest&) { w.world.players[0].state = PlayerState::defeated; }, false},
        {"nobody's seat", [](Carts& w, CartRequest&) { w.world.players[0].kind = PlayerKind::nobody; },
         false},
        {"a town without a Kontor", [](Carts& w, CartRequest&) { w.city(0).kontor_x.reset(); }, false},
        {"to the Kontor's own cell",
         [](Carts&, CartRequest& o) {
             o.to_x = 2 + kIslandX;
             o.to_y = 3 + kIslandY;
         },
         false},
        {"to another island",
         [](Carts&, CartRequest& o) {
             o.to_x = 60;
             o.to_y = 60;
         },
         false},
        {"no cart figure", [](Carts& w, CartRequest&) { w.figures.types[Ship::kTradeCart].present = false; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Carts w;
        // The fixture's own cart would make the town refuse a first cart, so the world is emptied
        // of ships. The count below then tells exactly whether one was made.
        w.world.erase_ships([](const Ship&) { return true; });
        CartRequest order = base;
        c.prepare(w, order);
        const std::uint32_t id = w.fleet.request_cart(order);
        EXPECT_EQ(id != 0, c.made);
        EXPECT_EQ(w.world.ships.size(), c.made ? 1u : 0u);
        if (!c.made) continue;
        const Ship& cart = w.ship(id);
        EXPECT_EQ(cart.figure, Ship::kTradeCart);
        EXPECT_EQ(cart.owner, 0);
        EXPECT_EQ(cart.direction, 4);
        EXPECT_EQ(cart.hit_points, kCartHealth);
        EXPECT_EQ(cart.cargo.size(), 3u);
        EXPECT_EQ(cart.x, 3 + kIslandX);  // the market's centre
        EXPECT_EQ(cart.y, 7 + kIslandY);
        // The fine position is the middle of the cell in parts of 1/4096, so half a cell adds
        // 2048.
        EXPECT_EQ(cart.fine_x, cart.x * 4096 + 2048);
        EXPECT_EQ(cart.target, point_target(order.to_x, order.to_y));
        EXPECT_EQ(cart.order_target, cart.target);
        EXPECT_EQ(cart.previous_target, city_stop(0));
    }
    // From any other building the cart starts at the Kontor's centre.
    Carts w;
    w.world.erase_ships([](const Ship&) { return true; });
    CartRequest order = base;
    order.from_x = 12 + kIslandX;
    order.from_y = 3 + kIslandY;
    const std::uint32_t id = w.fleet.request_cart(order);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(w.ship(id).x, 3 + kIslandX);
    EXPECT_EQ(w.ship(id).y, 4 + kIslandY);
}

TEST(TradeCarts, FurtherCartsNeedTheRuleAndAPlace) {
    const CartRequest base{0, 0, 0, 10 + kIslandX, kRoadRow + kIslandY, 0, 0, true};
    {
        Carts w;
        w.rules.trade_carts = false;
        EXPECT_EQ(w.fleet.request_cart(base), 0u);
    }
    Carts w;
    CartRequest order = base;
    // The fixture's cart already belongs to town 0, so a request that does not ask for another one
    // is refused. That cart also takes one of the three places, which leaves room for two more.
    order.another = false;
    EXPECT_EQ(w.fleet.request_cart(order), 0u);
    EXPECT_NE(w.fleet.request_cart(base), 0u);
    EXPECT_NE(w.fleet.request_cart(base), 0u);
    EXPECT_EQ(w.fleet.request_cart(base), 0u);  // three places, three carts
    EXPECT_EQ(trade_carts_of(w.world, 0, 0).size(), 3u);
}

}  // namespace
}  // namespace tavro::sim
