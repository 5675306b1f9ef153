/*
 * Checks the orders a computer player gives its soldiers on an island in peace, in attack and in
 * defence. The fixture records the commands through the engine's watch; a test places soldiers,
 * makes one call and reads the commands back by type. The order in which soldiers are added
 * matters, because ties go to the first one and the expected unit lists follow it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/orders/command.h"
#include "tests/sim/ai/strategy_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::kStrategyPerson;
using fixture::kStrategyPlanner;
using fixture::make_city;
using fixture::soldier_at;
using fixture::StrategyGame;

struct Orders {
    StrategyGame s{1};
    AiPlayer* p = nullptr;
    std::vector<Command> orders;

    Orders() {
        // Fetched once and kept as a pointer, so a test must not do anything that moves or drops
        // the player records while it uses p.
        p = &s.planner();
        // Captures this, so the fixture must not be copied or moved once built.
        s.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
        // A full health of 128 makes 96 exactly three quarters, the limit used in the peacetime
        // test.
        s.g.game.figures.types[fixture::kSwordsman].health = 128;
    }
    Engine& e() { return s.e(); }
    World& w() { return s.w(); }
    std::uint32_t add(std::uint8_t owner, std::uint16_t island, std::int32_t x, std::int32_t y) {
        w().add_soldier(soldier_at(owner, fixture::kSwordsman, island, x, y));
        // The soldier just added is the last in the list; its id is handed back because orders
        // name units by id, not by position.
        return w().soldiers.back().id;
    }
    template <typename T>
    std::vector<T> given() const {
        return fixture::orders_of<T>(orders);
    }
};

TEST(PeacetimeOrders, TheHurtGoToTheDoctorTheOthersGatherAtTheKontor) {
    Orders o;
    o.e().plan_of(*o.p, 0, 0).doctor_tile = GuardPost{4, 4};
    std::vector<std::uint32_t> ids;
    // 95 is just below three quarters of 128 and goes to the doctor; 96 is not. A health of 0 is
    // not treated as hurt either: that soldier gathers with the others.
    for (const std::uint32_t health : {95u, 96u, 0u}) {
        ids.push_back(o.add(kStrategyPlanner, 0, 2, 3));
        o.w().soldiers.back().health = health;
    }
    o.e().peacetime_orders(*o.p, 0);
    const auto sent = o.given<SoldierOrder>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].units, (std::vector<std::uint32_t>{ids[0]}));
    EXPECT_EQ(sent[0].target.kind, Target::kBuilding);
    EXPECT_EQ(sent[0].target.x, 4u);
    EXPECT_EQ(sent[1].units, (std::vector<std::uint32_t>{ids[1], ids[2]}));
    EXPECT_EQ(sent[1].target.kind, Target::kHalfPoint);
    // Half points count two to a tile and the odd one is its middle, so tile 7 would be 15.
    EXPECT_EQ(sent[1].target.x, 2 * (o.w().islands[0].x + 2) + 1);
}

TEST(PeacetimeOrders, NoneWithoutAKontorAndStraysOfAnIslandWithoutACityDismissed) {
    Orders o;
    // Without the Kontor's position there is no place to gather, and the soldier gets no order at
    // all.
    o.w().city(0, 0)->kontor_x.reset();
    o.add(kStrategyPlanner, 0, 2, 3);
    o.e().peacetime_orders(*o.p, 0);
    EXPECT_TRUE(o.orders.empty());

    const std::uint32_t stray = o.add(kStrategyPlanner, 1, 13, 3);
    // A second stray on the same island: one call dismisses a single soldier, the first, and
    // leaves this one.
    o.add(kStrategyPlanner, 1, 13, 3);
    o.e().peacetime_orders(*o.p, 1);
    const auto dismissed = o.given<SoldierCommand>();
    ASSERT_EQ(dismissed.size(), 1u);
    EXPECT_EQ(dismissed[0].unit, stray);
    EXPECT_EQ(dismissed[0].kind, 1);
}

TEST(AttackOrders, WithoutAnEnemyTownAFifthMoreThanTheirSoldiersAttackTheNearest) {
    Orders o;
    // Eight soldiers against four enemies. A fifth more than 4 is 4.8, so 5 are sent and 3 stay
    // behind.
    for (int i = 0; i < 8; ++i) o.add(kStrategyPlanner, 1, 12, 2);
    o.add(kStrategyPerson, 1, 18, 8);
    // Not the first enemy added, so picking the head of the list instead of the nearest would
    // fail.
    const std::uint32_t nearest = o.add(kStrategyPerson, 1, 13, 3);
    o.add(kStrategyPerson, 1, 17, 8);
    o.add(kStrategyPerson, 1, 13, 3);  // as near: the first one wins
    o.e().attack_orders(*o.p, 1, {kStrategyPerson});
    const auto sent = o.given<SoldierOrder>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].units.size(), 5u);
    EXPECT_EQ(sent[0].target.kind, Target::kSoldier);
    EXPECT_EQ(sent[0].target.id, nearest);
    EXPECT_TRUE(sent[0].attack);
}

TEST(AttackOrders, ThreeSoldiersAgainstTwoMarketsAllGoToTheFirst) {
    Orders o;
    // An enemy city turns the attack towards buildings; without one, as in the test above,
    // soldiers are the target.
    o.w().add_city(make_city(1, 0, kStrategyPerson));
    IslandMap& map = o.w().islands[1].map;
    const assets::BuildingType& market = *o.s.g.game.buildings.by_id(fixture::kMarket);
    for (const std::uint16_t y : {std::uint16_t{0}, std::uint16_t{5}}) {
        EXPECT_TRUE(map.build(market, 0, y, 0, 0, kStrategyPerson, 0).ok());
        Production prod;
        prod.island = 1;
        // The record has to name the same tile as the building on the map, so that the two
        // describe one market.
        prod.x = 0;
        prod.y = y;
        prod.in_use = 1;
        prod.countdown = y;  // distinct records
        o.w().productions.push_back(prod);
    }
    const WorldIsland& island = o.w().islands[1];
    for (int i = 0; i < 3; ++i) {
        // From here the second market's corner at (0, 5) is nearer than the first's at (0, 0). The
        // order still goes to the first, so distance does not decide between them.
        o.add(kStrategyPlanner, 1, static_cast<std::int32_t>(island.x) + 3,
              static_cast<std::int32_t>(island.y) + 3);
    }
    EXPECT_TRUE(o.e().attack_orders(*o.p, 1, {kStrategyPerson}));
    const auto sent = o.given<SoldierOrder>();
    ASSERT_EQ(sent.size(), 1u);
    // The three stay together in a single order and are not split between the two markets.
    EXPECT_EQ(sent[0].units.size(), 3u);
    EXPECT_EQ(sent[0].target.kind, Target::kBuilding);
    EXPECT_EQ(sent[0].target.island, 1);
    EXPECT_EQ(sent[0].target.x, 0u);
    EXPECT_EQ(sent[0].target.y, 0u);
    EXPECT_TRUE(sent[0].attack);
    EXPECT_TRUE(sent[0].attack_move);  // the own AI's attack
}

TEST(Defend, FightersAndGuardsKeepTheirTargetsAndTheFirstOfEqualIntrudersIsMet) {
    Orders o;
    const WorldIsland& home = o.w().islands[0];
    const auto x = static_cast<std::int32_t>(home.x);
    const auto y = static_cast<std::int32_t>(home.y);
    // The home city's cells are those of city 0 once claimed.
    for (std::uint32_t cy = 0; cy < home.map.height; ++cy) {
        // The whole map is claimed, so the soldiers stand on the city's ground wherever they are
        // placed.
        for (std::uint32_t cx = 0; cx < home.map.width; ++cx) o.w().islands[0].map.cell(cx, cy).city = 0;
    }
    // The intruders stand at x + 1 and x + 5 with the defender at x + 3, two tiles from either, so
    // only the order in which they were added can decide.
    const std::uint32_t first = o.add(kStrategyPerson, 0, x + 1, y + 4);
    o.add(kStrategyPerson, 0, x + 5, y + 4);
    const std::uint32_t defender = o.add(kStrategyPlanner, 0, x + 3, y + 4);
    o.add(kStrategyPlanner, 0, x + 3, y + 4);  // already fighting
    // The kind of target alone marks this soldier as busy; it must not appear in the order below.
    o.w().soldiers.back().target.kind = Target::kSoldier;
    o.e().defend(*o.p, 0, {kStrategyPerson});
    const auto sent = o.given<SoldierOrder>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].units, (std::vector<std::uint32_t>{defender}));
    EXPECT_EQ(sent[0].target.id, first);
}

}  // namespace
}  // namespace tavro::sim::ai
