// Towns living in a running Simulation: the houses, the cities step, the
// upkeep and the statistics meet at their ticks, and the books and the class
// counts are audited after every tick.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/house_services.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/town_fixture.h"

namespace tavro::sim {
namespace {

using fixture::kFirstMost;
using fixture::LivingTown;

// A house stores its residents multiplied by kResidentUnit, while City::residents counts whole
// ones, so the two compare only after a division.
constexpr std::uint32_t kFirstClassFull = kFirstMost * kResidentUnit;

// Taxes of the town's classes per minute: 32 and 64 per resident, times 6 / 32.
std::int64_t town_taxes(const City& city) {
    // The list may be shorter than the classes asked for, and a missing class counts as 0. The
    // shift applies to the whole product: 10 residents of the first class give 32 × 10 × 6 >> 5 =
    // 60.
    const std::int64_t first = city.residents.size() > 0 ? city.residents[0] : 0;
    const std::int64_t second = city.residents.size() > 1 ? city.residents[1] : 0;
    return (32 * first * 6 >> 5) + (64 * second * 6 >> 5);
}

struct Life {
    LivingTown town;
    // Refers to what the member town hands out, so town must stay declared before it: members are
    // initialised in the order of declaration.
    Simulation& game;

    explicit Life(LivingTown&& t) : town(std::move(t)), game(town.game()) {}

    // One tick, then the audit; false when it failed.
    bool tick() {
        game.tick();
        const std::string when = "tick " + std::to_string(game.clock_ms / Simulation::kTickMs);
        return fixture::expect_sound_towns(game.logistics, town.world, when);
    }
    bool run_to(std::uint64_t tick) {
        // Stops at the first tick that fails, and does nothing when the clock is already there.
        // Afterwards the world is as that tick left it.
        while (game.clock_ms / Simulation::kTickMs < tick) {
            if (!tick_ok()) return false;
        }
        return true;
    }
    // HasFailure covers the whole test, so an earlier failed EXPECT also ends the run here, before
    // later ticks bury it under further messages.
    bool tick_ok() { return tick() && !::testing::Test::HasFailure(); }
    std::uint64_t now() const { return game.clock_ms / Simulation::kTickMs; }
};

LivingTown rising_town() {
    LivingTown t;
    t.service(fixture::kMarket, 6, 6);
    t.service(fixture::kChapel, 5, 5);
    t.road(1, 3);
    t.home(2, 2, 0, kFirstClassFull);
    update_services(t.world, t.table);
    return t;
}

// House turns come every 300 ticks. At 300 the full house enters its position (2, 2) in the slot
// of class 1; at 600 it rises, pays in money and materials, and the slot is empty again.
TEST(TownLife, AFullHouseClaimsAtItsTurnAndRisesAtTheNext) {
    Life life(rising_town());
    City& city = *life.town.world.city(0, 0);
    ASSERT_TRUE(life.run_to(299));
    EXPECT_EQ(city.upgrade_slots[1], City::UpgradeSlot{});
    ASSERT_TRUE(life.run_to(300));
    EXPECT_EQ(city.upgrade_slots[1].a, 2);
    EXPECT_EQ(city.upgrade_slots[1].b, 2);
    const std::uint64_t events_before = life.game.house_events.entries.size();
    ASSERT_TRUE(life.run_to(599));
    EXPECT_EQ(life.town.house_at(2, 2).resident_class, 0);

    // Gold, taxes and residents are read at tick 599 because tick 600 is both a house turn and a
    // balance step: it adds a sixth of the taxes and takes the price of the upgrade.
    const std::int32_t gold = life.town.world.players[0].gold;
    const std::int64_t taxes = town_taxes(city);
    const std::uint32_t first = city.residents[0];
    ASSERT_TRUE(life.run_to(600));
    const House& h = life.town.house_at(2, 2);
    EXPECT_EQ(h.resident_class, 1);
    EXPECT_EQ(life.town.type_at(2, 2)->id, fixture::kHouse2);
    EXPECT_EQ(life.town.cell(2, 2).rotation, 2) << "facing the road on its left";
    EXPECT_EQ(city.residents[0], 0u);
    EXPECT_EQ(city.residents[1], h.residents / kResidentUnit);
    EXPECT_EQ(first, kFirstMost);
    EXPECT_EQ(life.town.world.players[0].gold, gold + taxes / 6 - fixture::kUpgradeMoney);
    for (const std::uint8_t ware :
         {life.town.table.tools_ware, life.town.table.wood_ware, life.town.table.bricks_ware}) {
        EXPECT_EQ(city.ledger.wares[ware].running[static_cast<std::size_t>(GoodsFlow::construction)],
                  fixture::kUpgradeMaterial);
    }
    ASSERT_EQ(life.game.house_events.entries.size(), events_before + 1);
    EXPECT_EQ(life.game.house_events.entries.back(), (HouseEvent{HouseEvent::Kind::upgraded, 0, 2, 2, 1}));
    EXPECT_EQ(city.upgrade_slots[1], City::UpgradeSlot{});
}

TEST(TownLife, AStarvingHouseEndsInRuinsAtTheTurnTheTablesGive) {
    LivingTown t;
    t.service(fixture::kMarket, 6, 6);
    t.home(2, 2, 0, 100);
    update_services(t.world, t.table);
    City& town = t.town();
    town.stock[fixture::kFoodWare] = 0;
    town.ensure_ware(fixture::kFoodWare);
    town.supplies.resize(town.stock.size());
    town.supplies[fixture::kFoodWare].wanted = 1000 * 256;
    ASSERT_EQ(t.house_at(2, 2).market_distance, 2);
    // Food level 0, content 128, distance class 2: rate -(192 x 119 >> 7).
    const std::uint32_t rate = 192 * 119 >> 7;
    // Replays the decline in integers to find the turn of the ruin. The rate is 178, so a house
    // with one whole resident left loses 178 × 4 >> 7 = 5 a turn. The loop ends below one whole
    // resident, and turn then names the following turn, at which the house is given up.
    std::uint32_t residents = 100;
    std::uint64_t turn = 300;
    while (residents >= kResidentUnit) {
        residents -= (rate * (residents / kResidentUnit) * 4) >> 7;
        turn += 300;
    }
    // The town moves into life here, so the reference taken from t above must not be used any
    // more.
    Life life(std::move(t));
    ASSERT_TRUE(life.run_to(turn - 1));
    ASSERT_NE(life.town.world.house(0, 2, 2), nullptr);
    EXPECT_EQ(life.town.house_at(2, 2).residents, residents);
    ASSERT_TRUE(life.run_to(turn));
    EXPECT_EQ(life.town.world.house(0, 2, 2), nullptr);
    EXPECT_EQ(life.town.type_at(2, 2)->id, fixture::kRuin);
    EXPECT_EQ(life.game.house_events.entries.back(), (HouseEvent{HouseEvent::Kind::abandoned, 0, 2, 2, 0}));
}

// Taxes less running costs are divided as one sum every 200 ticks: taxes of 60 would give (60 -
// 31) / 6 = 4, not 10 - 5. The soldier costs 25 / 12 = 2 every 100 ticks. Checking each tick also
// proves that gold rests in between.
TEST(TownLife, GoldMovesBySixthOfTheBalanceAndUpkeepByTwelfths) {
    LivingTown t;
    t.edit(fixture::kMarket).running_costs = {31, 0};
    t.service(fixture::kMarket, 6, 6);
    t.home(2, 2, 0, kFirstClassFull);
    t.home(2, 9, 0, kFirstClassFull);
    update_services(t.world, t.table);
    t.figures.types.resize(2);
    t.figures.types[1].present = true;
    t.figures.soldier_upkeep[0] = 25;
    Soldier soldier;
    soldier.id = 1;
    soldier.owner = 0;
    soldier.figure = 1;
    t.world.add_soldier(soldier);
    Life life(std::move(t));
    std::int32_t gold = life.town.world.players[0].gold;
    while (life.now() < 1000) {
        const std::int64_t taxes = town_taxes(life.town.town());
        ASSERT_TRUE(life.tick_ok());
        std::int64_t expected = gold;
        if (life.now() % 200 == 0) expected += (taxes - 31) / 6;
        if (life.now() % 100 == 0) expected -= 25 / 12;
        SCOPED_TRACE(life.now());
        ASSERT_EQ(life.town.world.players[0].gold, expected);
        gold = life.town.world.players[0].gold;
    }
}

// A balance step of a sixth every 200 ticks makes a minute 1200 ticks, so 2400 ends the second
// minute. Food is still in stock just before, so the silence until then is not due to an empty
// store, and the shortage is not announced again by 4800.
TEST(TownLife, RunningLowComesFromTheSecondMinuteAndOnce) {
    LivingTown t;
    t.table.food_consumption = 256 * 8;
    t.service(fixture::kMarket, 6, 6);
    t.home(2, 2, 0, kFirstClassFull);
    t.home(2, 9, 0, kFirstClassFull);
    update_services(t.world, t.table);
    t.town().stock[fixture::kFoodWare] = 850;  // about 3 minutes left at the second minute
    Life life(std::move(t));
    const auto warnings = [&life] {
        std::size_t count = 0;
        for (const CityEvent& e : life.game.city_events.entries)
            count += e.kind == CityEvent::Kind::running_low;
        return count;
    };
    ASSERT_TRUE(life.run_to(2399));
    EXPECT_EQ(warnings(), 0u);
    EXPECT_GT(life.town.town().stock[fixture::kFoodWare], 0u);
    ASSERT_TRUE(life.run_to(2400));
    EXPECT_EQ(warnings(), 1u);
    ASSERT_TRUE(life.run_to(4800));
    EXPECT_EQ(warnings(), 1u);
}

}  // namespace
}  // namespace tavro::sim
