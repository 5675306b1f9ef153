// The decision log's lines of the computers' fleet: its size, purchases,
// orders at the yard, sales, scouts and guards.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/supply_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::SupplyGame;
using log_test::logged;

// The computer with its home on island 0 and gold to spend.
struct FleetLogGame {
    // The fixture comes first because the constructor body builds the city in it and marks that
    // city as the home.
    SupplyGame t;
    std::size_t home = 0;
    FleetLogGame() {
        home = t.city(0, 0, SupplyGame::kComputer, 3, 7);
        t.home(home);
        // The order test expects this sum in its line as "money 100000", so changing it here
        // breaks that expectation.
        t.w().players[SupplyGame::kComputer].gold = 100000;
    }
};

// The first call moves the target to 1, for one city and no ships. The second call finds the same
// state and must stay silent, which shows that the line marks a change and not a call.
TEST(FleetLog, TheTargetIsLoggedWhenItChanges) {
    FleetLogGame g;
    EXPECT_EQ(logged([&] { g.t.e().update_fleet_target(g.t.p()); }),
              (std::vector<std::string>{"[ai 1 100s] fleet target 1 (ships 0, cities 1, for supply 0)"}));
    EXPECT_TRUE(logged([&] { g.t.e().update_fleet_target(g.t.p()); }).empty());
}

TEST(FleetLog, APurchaseNamesTheShipAndItsPrice) {
    FleetLogGame g;
    const std::uint32_t id = g.t.ship(SupplyGame::kPartner, 40, 40);
    // A ship of another player has to be marked for sale before the computer can buy it. With a
    // sale factor of 64 the logged price is 500, while the ship in the second game keeps its
    // default factor and costs 1000.
    g.t.s(id).for_sale = true;
    g.t.s(id).sale_factor = 64;
    EXPECT_EQ(logged([&] { g.t.e().buy_ship(g.t.p()); }),
              (std::vector<std::string>{"[ai 1 100s] bought ship " + std::to_string(id) + " for 500"}));
    // A fresh game keeps the gold spent and the ship gained above out of the first-ship purchase.
    FleetLogGame first;
    const std::uint32_t other = first.t.ship(SupplyGame::kPartner, 40, 40);
    first.t.s(other).for_sale = true;
    EXPECT_EQ(
        logged([&] { first.t.e().buy_first_ship(first.t.p()); }),
        (std::vector<std::string>{"[ai 1 100s] bought first ship " + std::to_string(other) + " for 1000"}));
}

TEST(FleetLog, AnOrderAtTheYardAndAShipOfferedForSale) {
    FleetLogGame g;
    g.t.yard(g.home, 5, 0);
    const std::vector<std::string> ordered = logged([&] { g.t.e().order_ship(g.t.p()); });
    ASSERT_EQ(ordered.size(), 1u);
    // The type number is not fixed by the test: the text before it and the text after it are
    // checked apart. rfind with position 0 matches at the very start or not at all.
    EXPECT_EQ(ordered[0].rfind("[ai 1 100s] ordered a ship of type ", 0), 0u);
    EXPECT_NE(ordered[0].find(" at the yard on island 0 (money 100000)"), std::string::npos);
    FleetLogGame s;
    s.t.yard(s.home, 5, 0);
    // The computer's own ship at the yard turns the same call from ordering a ship into offering
    // this one for sale.
    const std::uint32_t id = s.t.ship(SupplyGame::kComputer, 10, 0);
    // The yard's reason comes first, once.
    EXPECT_EQ(logged([&] { s.t.e().order_ship(s.t.p()); }),
              (std::vector<std::string>{
                  "[ai 1 100s] yard: a ship waits at its yard (fleet target 0, surveyed 0 of 1)",
                  "[ai 1 100s] ship " + std::to_string(id) + " offered for sale"}));
}

TEST(FleetLog, AScoutAndAGuard) {
    FleetLogGame g;
    const std::uint32_t id = g.t.ship(SupplyGame::kComputer, 30, 30);
    EXPECT_EQ(logged([&] { g.t.e().guard_idle_ship(g.t.p(), false); }),
              (std::vector<std::string>{"[ai 1 100s] ship " + std::to_string(id) +
                                        " has no job: guards island 0"}));
    FleetLogGame s;
    // The supply world has islands 0 to 2, so the added one gets index 3, the number the scouting
    // line names. Its template and size class must be set before the move hands it to the world.
    WorldIsland sea = fixture::make_island(4, 40, 20, 6, 6, s.t.g.game.buildings.by_id(fixture::kSea));
    sea.template_number = 1;
    sea.size_class = 2;
    ASSERT_TRUE(s.t.w().add_island(std::move(sea), &s.t.g.game.buildings).ok());
    const std::uint32_t scout = s.t.ship(SupplyGame::kComputer, 30, 30);
    EXPECT_EQ(logged([&] { s.t.e().scout(s.t.p()); }),
              (std::vector<std::string>{"[ai 1 100s] scouting island 3 with ship " + std::to_string(scout)}));
}

}  // namespace
}  // namespace tavro::sim::ai
