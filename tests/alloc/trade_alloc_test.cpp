// Trading allocates nothing once warm: a route stop with its hold lists in
// the fleet's buffer, a trade-window transfer and a cart's decision with its
// land search.
#include <gtest/gtest.h>

#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/trade_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

TEST(TradeAllocations, ARouteStopATransferAndACartDecisionAllocateNothingOnceWarm) {
    TradeWorld w;
    const std::uint32_t ship = w.add(0, 4, 7);
    const std::uint32_t cart = w.add(0, 28, kRoadRow, Ship::kTradeCart);
    Fleet& fleet = w.start();
    RouteStop stop{city_stop(0), {}};
    stop.entries[0] = RouteEntry{kCloth, 1, 320};
    stop.entries[1] = RouteEntry{kCloth, 0, 320};
    stop.entries[2] = RouteEntry{kCloth, 0, 320};
    CargoTransfer order;
    order.player = 0;
    order.ship = ship;
    order.ware = kCloth;
    order.amount = 64;
    order.slot = kAllSlots;
    const auto round = [&] {
        fleet.route_city_stop(w.ship(ship), stop);  // unloads what it holds, loads 20 t
        order.to_ship = false;
        fleet.transfer(order);
        order.to_ship = true;
        fleet.transfer(order);
        Ship& c = w.ship(cart);
        c.target = city_stop(0);
        c.steps.clear();
        c.step_index = 0;
        fleet.plan_budget = 1;
        fleet.decide_cart(c);
        fleet.events.clear();  // the Simulation takes them each tick
    };
    round();
    round();
    ASSERT_FALSE(w.ship(cart).steps.empty());
    const auto stats = tavro_test::count_allocations([&] {
        for (int i = 0; i < 20; ++i) round();
    });
    EXPECT_EQ(stats.count, 0u) << stats.bytes << " bytes, the largest " << stats.largest;
}

}  // namespace
}  // namespace tavro::sim
