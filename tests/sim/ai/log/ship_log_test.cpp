// The decision log's lines of the computers' ships, supply routes and carts,
// in the program CTest runs with TAVRO_AI_LOG set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/fleet/trade_carts.h"
#include "tests/sim/ai/cart_world.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/supply_fixture.h"

namespace tavro::sim::ai {
namespace {

using log_test::logged;

using fixture::SupplyGame;

TEST(ShipLog, AColonyLoadGivenUpAfterTenMinutes) {
    // The clock starts at 1,000,000 ms, which the log prints as 1000s. Loading began at 400,000
    // ms, so 600,000 ms or exactly ten minutes have passed, enough for the timeout to act.
    SupplyGame t({}, 1'000'000);
    t.p().settlement.ship = 5;
    t.p().settlement.load_started = 400'000;
    EXPECT_EQ(logged([&] { t.e().colony_load_timeout(t.p()); }),
              (std::vector<std::string>{"[ai 1 1000s] colony ship 5: no load after 10 min, back to work"}));
}

// The ship is under way on an active route to a city when its white flag is set. One logistics
// pass then writes two lines in a fixed order: the ship's first, then the yard's reason, which is
// the missing home city because has_home is cleared.
TEST(ShipLog, AShipStrikesTheWhiteFlag) {
    SupplyGame t;
    t.city(0, 0, SupplyGame::kComputer);
    const std::uint32_t id = t.ship(SupplyGame::kComputer, 30, 30);
    t.s(id).route.stops[0].target = Target{Target::kCity, 0, 0, 0, 0, 0, 0};
    t.s(id).route_active = true;
    t.s(id).white_flag = true;
    Engine::note(t.p(), id);
    t.p().has_home = false;
    EXPECT_EQ(logged([&] { t.e().logistics(t.p()); }),
              (std::vector<std::string>{"[ai 1 100s] ship 1: strikes the white flag and sails on",
                                        "[ai 1 100s] yard: no home city (fleet target 0, surveyed 0 of 0)"}));
}

TEST(ShipLog, ARepairStoppedForWantOfMaterial) {
    SupplyGame t;
    const std::size_t home = t.city(0, 0, SupplyGame::kComputer, 3, 7);
    t.home(home);
    CostBuilding& yard = t.yard(home, 5, 0);
    const std::uint32_t id = t.ship(SupplyGame::kComputer, 10, 0);
    // Ship and yard must refer to each other: the ship is flagged as in repair and the yard holds
    // its id. With 15 short cycles on the yard, one service call stops the repair.
    t.s(id).in_repair = 1;
    yard.ship = id;
    yard.short_cycles = 15;
    EXPECT_EQ(logged([&] { t.e().yard_service(t.p()); }),
              (std::vector<std::string>{"[ai 1 100s] ship 1: no material at the yard, repair stopped"}));
}

TEST(ShipLog, ASupplyShipNamesItsWareSourceAndDestination) {
    SupplyGame t;
    const std::size_t home = t.city(0, 0, SupplyGame::kComputer);
    const std::size_t partner = t.city(2, 0, SupplyGame::kPartner);
    t.home(home);
    t.stock(partner, SupplyGame::kCloth, 3200);
    t.sells(partner, SupplyGame::kCloth, 160, 40);
    const std::uint32_t id = t.ship(SupplyGame::kComputer, 40, 40);
    // The sailing time depends on the map, so the test asks the engine for it and builds the
    // expected text from the answer.
    const std::uint32_t seconds =
        t.e().sail_seconds(t.p(), t.e().city_point(t.at(home)), t.e().city_point(t.at(partner)));
    // The expected load follows the round trip, hence twice the sailing time, and is held between
    // 640 and 1600 before the division by 32 turns it into tons. A buffer of 500 gives 640 / 32 =
    // 20 t, and one of 2000 gives 1600 / 32 = 50 t. The partner's 3200 of cloth lies above the
    // upper bound.
    const std::uint32_t tons = std::min(std::max(640u, Engine::supply_buffer(320, 2 * seconds)), 1600u) / 32;
    EXPECT_EQ(logged([&] { t.e().home_supply_route(t.p(), t.s(id), t.at(home)); }),
              (std::vector<std::string>{"[ai 1 100s] supply ship 1: ware 19 (" + std::to_string(tons) +
                                        " t) from city 2/0 to 0/0, " + std::to_string(seconds) + " s away"}));
    // A second ware is mentioned, not named.
    t.stock(partner, SupplyGame::kTools, 3200);
    // Cloth stays on offer, so the partner now sells two wares. The tools, ware 22, become the
    // named ware and the line ends by mentioning a second one without its number.
    t.sells(partner, SupplyGame::kTools, 160, 40);
    const std::vector<std::string> lines =
        logged([&] { t.e().home_supply_route(t.p(), t.s(id), t.at(home)); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ware 22 ("), std::string::npos);
    EXPECT_NE(lines[0].find(" s away, and a second ware"), std::string::npos);
}

// One supply call both makes the cart and sends it, so two lines are expected in that order. The
// cart's id is known only after the run and is looked up in the world by owner and island.
TEST(ShipLog, ATradeCartIsMadeAndSent) {
    fixture::CartWorld carts;
    carts.sells(0, fixture::CartWorld::kTools, 5000, 30);
    const std::vector<std::string> lines = logged([&] { carts.engine().cart_supply(carts.computer()); });
    const Ship* cart = trade_cart_of(carts.world(), fixture::CartWorld::kComputer, 0);
    // Without a cart the lookup gives null, and the next line would dereference it.
    ASSERT_NE(cart, nullptr);
    const std::string id = std::to_string(cart->id);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[ai 1 0s] trade cart " + id + " on island 0",
                         "[ai 1 0s] trade cart " + id + " fetches ware 22 from city 0/0, gift 0"}));
}

}  // namespace
}  // namespace tavro::sim::ai
