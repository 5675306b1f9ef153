/*
 * Pins down the arithmetic of a city's economy with small hand-computed cases: satisfaction,
 * consumption, running costs, taxes, unlocked levels, messages and the player's gold. The simple
 * tests build a lone City against a two-class table; those that need buildings, players or a clock
 * use a World with one island. Consumption works one round behind: a call rates the wanted and
 * served amounts left by the round before, then writes the new demand, so several tests call it
 * twice. The last tests run the whole city step, where taxes less running costs reach the owner's
 * gold.
 */
#include "sim/towns/city_economy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/random.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::make_city;
using fixture::make_player;

constexpr std::uint8_t kFood = 14;
constexpr std::uint8_t kCloth = 8;
constexpr std::uint8_t kTools = 22;
constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinI32 = std::numeric_limits<std::int32_t>::min();

// Two classes: the first needs only food, the second cloth as well.
assets::BuildingTable economy_table() {
    assets::BuildingTable table = fixture::standard_table();
    table.food_ware = kFood;
    table.food_consumption = 64;
    assets::ResidentClass first;
    first.share = 128;
    first.max_per_house = 2;
    first.tax = 32;
    // Copying the first class keeps share 128 and two residents per house for both, so differences
    // between the classes in these tests come from tax, service class and needs.
    assets::ResidentClass second = first;
    second.number = 1;
    second.service_class = 1;
    second.tax = 64;
    second.needs = {{kCloth, 32}};
    table.classes = {first, second};
    return table;
}

City settled_city() {
    // With no residents and every rate at 128, the neutral value, a test sees just the effect of
    // the fields it changes itself.
    City city = make_city(0, 0, 0);
    city.residents = {0, 0};
    city.tax_rates = {128, 128};
    city.class_satisfaction = {128, 128};
    return city;
}

TEST(TaxCurve, TellingEntries) {
    // The curve starts at 76, not at 0, which matters because satisfaction divides by it. Index
    // 128 maps to 128, the neutral point, and from 254 on the value is held at 640 for indexes of
    // any size.
    const std::pair<std::uint32_t, std::int32_t> entries[] = {
        {0, 76},    {64, 86},   {76, 89},   {100, 101}, {102, 102}, {115, 108},    {127, 126},
        {128, 128}, {140, 147}, {150, 172}, {166, 213}, {179, 256}, {180, 263},    {192, 352},
        {200, 389}, {253, 635}, {254, 640}, {255, 640}, {300, 640}, {kMaxI32, 640}};
    for (const auto& [index, value] : entries) {
        SCOPED_TRACE(index);
        EXPECT_EQ(tax_curve(index), value);
    }
}

TEST(ConsumerGoods, FoodAndEveryNeedAscendingOnce) {
    assets::BuildingTable table = economy_table();
    // Cloth is now a need of both classes and must still appear once. Food is in no needs list and
    // comes from the table's food_ware, so the sorted result is 8, 14, 22.
    table.classes[0].needs = {{kTools, 1}, {kCloth, 1}};
    EXPECT_EQ(consumer_goods(table), (std::vector<std::uint8_t>{kCloth, kFood, kTools}));
}

TEST(Satisfaction, FollowsSupplyTaxAndContentment) {
    const assets::BuildingTable table = economy_table();
    City city = settled_city();
    city.supplies.resize(kCloth + 1);
    // The newest cloth level is 100 of 128. With the class's share at 128 the divisor is just the
    // curve's value, so normal tax gives 12800 / 128 = 100.
    city.supplies[kCloth].rates[0] = 100;
    struct Case {
        const char* name;
        std::uint16_t bonus;
        std::uint8_t rate;
        std::uint8_t expected;
    };
    // S = 100 * 128; F >> 7 = share * curve((m * rate) >> 7) >> 7.
    const Case cases[] = {
        {"normal tax: the supply level", 0, 128, 100},
        {"high tax: 12800 / 352", 0, 192, 36},
        {"low tax: 12800 / 86, held at 128", 0, 64, 128},
        {"bonus 4127: m = 0, curve 76", 4127, 192, 128},
        {"bonus 4128: index 0 whatever the rate", 4128, 192, 128},
        {"bonus 2048: m = 64, curve(96) = 99", 2048, 192, 128},
    };
    // The cases fit m = 128 - bonus / 32 in whole numbers: 2048 gives 64 and index (64 * 192) >> 7
    // = 96, 4127 gives 0, and 4128 would give -1, which has to end at index 0 instead of wrapping
    // to a huge one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        city.pressure = c.bonus;
        EXPECT_EQ(satisfaction_of(city, table.classes[1], c.rate), c.expected);
    }
    // At supply 100 each bonus case ends at the cap of 128 and hides the divisor. With 40 the
    // result stays below the cap: 5120 / 76 = 67, which shows that the curve was read at index 0.
    city.supplies[kCloth].rates[0] = 40;
    city.pressure = 4128;
    EXPECT_EQ(satisfaction_of(city, table.classes[1], 192), 40 * 128 / 76);
    city.pressure = 0;
    for (const std::uint8_t rate : {64, 128, 192}) {
        EXPECT_EQ(satisfaction_of(city, table.classes[0], rate), 128) << "a class without needs";
    }
    // This city has no supplies entry for cloth at all, so the lookup must cope with a list
    // shorter than the ware's number.
    City bare = settled_city();
    EXPECT_EQ(satisfaction_of(bare, table.classes[1], 128), 128) << "no supply record counts as full";
}

TEST(Consume, TwoFallsInARowWarnOfShortageOrHunger) {
    const assets::BuildingTable table = economy_table();
    // The levels 128/120, 100, 90 stand; the fourth consumption brings 70 or 80.
    const struct {
        std::uint8_t oldest;
        std::uint8_t fourth;
        std::optional<CityEvent::Kind> expected;
    } cases[] = {
        {128, 70, CityEvent::Kind::shortage},
        {120, 70, CityEvent::Kind::hunger},
        {120, 80, std::nullopt},
    };
    // The cases differ by one value each: a last level of 70 is a shortage when the oldest was the
    // full 128 and hunger when it was 120, while 80 in place of 70 raises no event.
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.oldest} * 1000 + c.fourth);
        City city = settled_city();
        city.ensure_ware(kFood);
        city.supplies.resize(city.stock.size());
        City::Supply& food = city.supplies[kFood];
        // Levels are kept newest first. The consumption pushes the new one in front and drops the
        // last slot, here the 0, so the oldest level ends up in the fourth place.
        food.rates = {90, 100, c.oldest, 0};
        // The new level is served * 128 / wanted. With wanted at 128 * 256 and served at 70 * 256
        // it comes out as exactly 70, without rounding.
        food.wanted = 128 * 256;
        food.served = std::uint64_t{c.fourth} * 256;
        // The mark is set beforehand to see who passes it on: the shortage event reports warned as
        // 1, the hunger event carries 0.
        city.ledger.set_warned(kFood, true);
        std::vector<CityEvent> events;
        consume(city, table, &events);
        EXPECT_EQ(city.supplies[kFood].rates, (std::array<std::uint8_t, 4>{c.fourth, 90, 100, c.oldest}));
        EXPECT_EQ(city.main_supply, c.fourth);
        EXPECT_EQ(city.supply_summary, kFood) << "a ware that fell twice is the lowest";
        if (c.expected) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, *c.expected);
            EXPECT_EQ(events[0].ware, kFood);
            EXPECT_EQ(events[0].warned, *c.expected == CityEvent::Kind::shortage ? 1 : 0);
        } else {
            EXPECT_TRUE(events.empty());
        }
    }
}

TEST(Consume, AFullyReservedStockIsNotTouchedAndTheLevelFalls) {
    const assets::BuildingTable table = economy_table();
    City city = settled_city();
    city.residents = {10, 0};
    city.ensure_ware(kFood);
    city.stock[kFood] = 100;
    // Only stock beyond the reservation may be eaten, and here that is 100 - 100 = 0.
    city.reserved[kFood] = 100;
    // The first call finds no earlier demand and rates it as full, 128. It then notes the demand
    // of ten residents, 10 * 64 * 15 / 16 = 600. A null event list is accepted.
    consume(city, table, nullptr);
    EXPECT_EQ(city.supplies[kFood].rates[0], 128) << "nothing was wanted yet";
    const std::uint64_t wanted = city.supplies[kFood].wanted;
    EXPECT_EQ(wanted, 10u * 64 * 15 / 16);
    // Now the 600 wanted meet nothing served, so the level drops straight to 0. The ledger still
    // books the demand, (600 >> 8) + 1 = 3, but nothing under what residents received.
    consume(city, table, nullptr);
    EXPECT_EQ(city.stock[kFood], 100u);
    EXPECT_EQ(city.supplies[kFood].rates[0], 0);
    EXPECT_EQ(city.ledger.wares[kFood].running[static_cast<std::size_t>(GoodsFlow::demanded)],
              (wanted >> 8) + 1);
    EXPECT_EQ(city.ledger.wares[kFood].running[static_cast<std::size_t>(GoodsFlow::residents)], 0u);

    // Lifting the reservation is the sole change, so the fall in stock proves that the reservation
    // had held the goods back.
    city.reserved[kFood] = 0;
    consume(city, table, nullptr);
    EXPECT_LT(city.stock[kFood], 100u);
}

TEST(Consume, UpgradeClaimsConsumeLikeTheClassTheyClaim) {
    assets::BuildingTable table = economy_table();
    table.classes[0].needs = {{kTools, 16}};
    City city = settled_city();
    city.residents = {10, 3};
    city.upgrade_slots.resize(2);
    // The four stay counted in residents[0] while they claim class 1, so consumption has to move
    // them over itself. Tools are then wanted for 6 people (90), cloth for 7 (210) and food for
    // all 13 (780).
    city.upgrade_slots[1].value = 4;  // a class-0 house claims class 1
    consume(city, table, nullptr);
    // Class 0: 10 residents less the 4 claiming class 1; class 1: 3 + 4.
    EXPECT_EQ(city.supplies[kTools].wanted, 6u * 16 * 15 / 16);
    EXPECT_EQ(city.supplies[kCloth].wanted, 7u * 32 * 15 / 16);
    EXPECT_EQ(city.supplies[kFood].wanted, (6u + 7u) * 64 * 15 / 16);
}

TEST(Consume, AnEmptyClassGetsTheNormalTaxBack) {
    const assets::BuildingTable table = economy_table();
    City city = settled_city();
    city.residents = {5, 0};
    // Both rates are off the neutral 128, so the result shows that the reset touches the empty
    // class and leaves the inhabited one at 180.
    city.tax_rates = {180, 70};
    consume(city, table, nullptr);
    EXPECT_EQ(city.tax_rates, (std::vector<std::uint8_t>{180, 128}));
}

TEST(Consume, NewCitiesGetTheirListsAndTheBonusDecays) {
    const assets::BuildingTable table = economy_table();
    // Unlike settled_city, this city has no residents, rates or stock lists yet. The consumption
    // must size them from the table before it indexes them.
    City city = make_city(0, 0, 0);
    city.pressure = 1000;
    consume(city, table, nullptr);
    EXPECT_EQ(city.residents.size(), 2u);
    EXPECT_EQ(city.tax_rates, (std::vector<std::uint8_t>{128, 128}));
    EXPECT_GT(city.stock.size(), kFood);
    EXPECT_EQ(city.supplies.size(), city.stock.size());
    // The bonus shrinks by one 256th per round, rounded down: 1000 becomes 996.
    EXPECT_EQ(city.pressure, 1000 * 255 / 256);
    // A fresh supply record starts with its newest level full, so a new city isn't taken for a
    // starving one.
    EXPECT_EQ(City::Supply{}.rates, (std::array<std::uint8_t, 4>{128, 0, 0, 0}));
}

TEST(Consume, NativesEatAboveThreeQuartersOfTheirStore) {
    City city = make_city(0, 0, 0);
    // Three quarters of 1000 is 750, and a quarter of that, rounded down, is 187. Ware 5 sits
    // exactly on the limit and is eaten; ware 6, one below it, is left alone.
    city.capacity = 1000;  // keep 750, eat 187
    city.stock.assign(26, 0);
    city.stock[5] = 750;
    city.stock[6] = 749;
    city.stock[19] = 3;
    city.reserved.assign(26, 0);
    city.reserved[19] = 3;
    // Ware 18 loses its single unit although it is far below the 750 limit, while ware 19 next to
    // it keeps 3 because they are reserved.
    city.stock[18] = 1;
    city.stock[25] = 5000;
    // Goodwill decays from 50 upwards: 49 stays, 50 falls to 49 and 1000 to 992.
    city.goodwill = {49, 50, 1000};
    consume_natives(city);
    EXPECT_EQ(city.stock[5], 750u - 187);
    EXPECT_EQ(city.stock[6], 749u);
    EXPECT_EQ(city.stock[19], 3u) << "all reserved";
    EXPECT_EQ(city.stock[18], 0u);
    EXPECT_EQ(city.stock[25], 5000u) << "beyond the trade wares";
    EXPECT_EQ(city.goodwill, (std::vector<std::uint32_t>{49, 49, 992}));

    City huge = make_city(0, 0, 0);
    // Three quarters of 4294967295 is 3221225471 and a quarter of that is 805306367. Multiplying
    // by 3 first needs more than 32 bits.
    huge.capacity = std::numeric_limits<std::uint32_t>::max();
    huge.stock.assign(3, 0);
    huge.stock[2] = std::numeric_limits<std::uint32_t>::max();
    consume_natives(huge);
    // A quarter of three quarters of the store, not a share of a wrapped product.
    EXPECT_EQ(huge.stock[2], std::numeric_limits<std::uint32_t>::max() - 805306367u);
}

TEST(Consume, PiratesDrawTwiceWhateverTheyFind) {
    for (const std::uint32_t stock : {0u, 320u, 100000u}) {
        SCOPED_TRACE(stock);
        City city = make_city(0, 0, 0);
        city.stock.assign(25, stock);
        halvkit::core::Random random;
        random.seed(77, 3);
        // The copy shares the seeded state, so the test can replay the same draws alongside the
        // code it checks.
        halvkit::core::Random expected = random;
        std::vector<std::uint32_t> after(25, stock);
        for (int round = 0; round < 2; ++round) {
            const std::uint32_t w = expected.below(25);
            // Wares 0 and 1 are never taken, nor is a stock below 320. From 320 the first hit
            // leaves 224, so a second draw of the same ware takes nothing, while 100000 can lose
            // 96 twice.
            if (w >= 2 && after[w] >= 320) after[w] -= 96;
        }
        consume_pirates(city, random);
        // Equal next numbers prove that exactly as many values were drawn, even when the stock was
        // empty. Were a draw skipped for a poor city, everything later in the random sequence
        // would shift.
        EXPECT_EQ(random.below(1000), expected.below(1000));
        EXPECT_EQ(city.stock, after);
    }
}

// One grass island with two cities: city 0 belongs to the human player 0 and has its lists, city 1
// belongs to the computer player 1 and starts without them. The table is declared before the world
// because the constructor takes the island's ground from it.
struct Ground {
    assets::BuildingTable table = economy_table();
    World world{32, 32};

    Ground() {
        EXPECT_TRUE(
            world.add_island(fixture::make_island(1, 2, 2, 16, 16, table.by_id(fixture::kGrass)), &table)
                .ok());
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::computer)};
        world.add_city(settled_city());
        world.add_city(make_city(0, 1, 1));
    }
    void stand(std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint8_t city) {
        // The owner is read from the city, so the city must already be in the World. A failed
        // assertion leaves just this helper; the calling test runs on.
        ASSERT_TRUE(world.islands[0]
                        .map
                        .build(*table.by_id(id), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                               0, 0, world.city(0, city)->owner, city)
                        .ok());
    }
    assets::BuildingType& edit(std::uint32_t id) {
        // Ids start at kFirst, so the index is taken relative to it. Changing the type also
        // affects buildings that already stand, since costs are looked up in the table when they
        // are summed.
        return table.types[static_cast<std::size_t>(table.id_index[id - assets::id::kFirst])];
    }
};

TEST(RunningCosts, ByTheSwitchAndCastlesOnlyForPeople) {
    Ground g;
    // The first number applies while the building is switched on, the second while it is off.
    g.edit(fixture::kMarket).running_costs = {30, 10};
    g.edit(fixture::kCastle).running_costs = {100, 40};
    g.edit(fixture::kShipyard).running_costs = {70, 20};
    g.stand(fixture::kMarket, 0, 0, 0);
    g.stand(fixture::kMarket, 4, 0, 0);
    g.stand(fixture::kCastle, 0, 4, 0);
    g.stand(fixture::kCastle, 4, 4, 1);
    g.stand(fixture::kShipyard, 8, 4, 1);
    Production on;
    on.in_use = 1;
    on.on = 1;
    Production off = on;
    off.x = 4;
    off.on = 0;
    Production unused = on;
    unused.x = 8;
    unused.in_use = 0;
    g.world.set_production(on);
    g.world.set_production(off);
    g.world.set_production(unused);
    // The castle at (4, 4) costs nothing because its city belongs to the computer. The shipyard
    // has no production record switched on and costs its lower 20. Nothing stands at (12, 12), so
    // that entry must add nothing instead of failing.
    for (const auto& [x, y] : {std::pair{0, 4}, std::pair{4, 4}, std::pair{8, 4}, std::pair{12, 12}}) {
        CostBuilding b;
        b.kind = x == 8 ? CostBuilding::shipyard : CostBuilding::military;
        b.x = static_cast<std::uint16_t>(x);
        b.y = static_cast<std::uint16_t>(y);
        g.world.add_cost_building(b);
    }
    EXPECT_EQ(running_costs(g.world, g.table), (std::vector<std::int32_t>{30 + 10 + 100, 20}));
    EXPECT_EQ(running_cost(g.world, g.table, g.world.cities[1]), 20);
    EXPECT_EQ(running_cost(g.world, g.table, make_city(0, 9, 0)), 0) << "not in the World";

    // The market that is on and the human's castle now cost the 32-bit maximum each, so the sum
    // has to be held at the limit.
    g.edit(fixture::kMarket).running_costs = {kMaxI32, 0};
    g.edit(fixture::kCastle).running_costs = {kMaxI32, 0};
    EXPECT_EQ(running_costs(g.world, g.table)[0], kMaxI32) << "held, not wrapped";
}

TEST(Taxes, PerClassAtItsRateAndHeldAtTheLimit) {
    const assets::BuildingTable table = economy_table();
    City city = settled_city();
    city.residents = {100, 50};
    // The list is one entry short on purpose: class 1 has no rate and is taxed at the normal 128.
    // The sum is 900 + 600 = 1500.
    city.tax_rates = {192};
    // ((32 * 100 * 6) >> 5) * 192 >> 7 + ((64 * 50 * 6) >> 5) * 128 >> 7
    EXPECT_EQ(tax_income(city, table), 600 * 192 / 128 + 600);
    city.residents = {std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max()};
    EXPECT_EQ(tax_income(city, table), kMaxI32);
}

TEST(Levels, UnlockedOnceAndNeverLevelZero) {
    Ground g;
    const auto level = [](std::uint8_t resident_class, std::uint32_t least) {
        assets::InfraLevel l;
        l.resident_class = resident_class;
        l.min_residents = least;
        return l;
    };
    // The eight residents of class 0 alone miss the 10 of level 1; with the four of class 1 there
    // are 12, so higher classes count too. Level 2 needs 5 of class 1 and waits for the second
    // call.
    g.table.levels = {level(0, 0), level(0, 10), level(1, 5), level(0, 1000)};
    City& city = g.world.cities[0];
    city.residents = {8, 4};
    std::vector<CityEvent> events;
    unlock_levels(g.world, g.table, city, &events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CityEvent::Kind::level);
    EXPECT_EQ(events[0].level, 1);
    // Level n is bit n - 1 of the mask: level 1 gives 1, levels 1 and 2 together give 3. The mask
    // is also what keeps a level from being announced again.
    EXPECT_EQ(g.world.players[0].unlocked[0], 1u);
    city.residents = {8, 6};
    unlock_levels(g.world, g.table, city, &events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].level, 2);
    unlock_levels(g.world, g.table, city, &events);
    EXPECT_EQ(events.size(), 2u) << "a level is announced once";
    EXPECT_EQ(g.world.players[0].unlocked[0], 3u);

    // Only level 0 is left. It needs no residents, yet it has no bit and must not be announced.
    g.table.levels.resize(1);
    unlock_levels(g.world, g.table, city, &events);
    EXPECT_EQ(events.size(), 2u);
}

TEST(Monument, NeedsGrowthThreeClassesTwoHundredUpperResidentsAndHalfAnHour) {
    Ground g;
    City& city = g.world.cities[0];
    city.residents = {0, 0, 200};
    city.monument_credit = 5;
    city.monument_time = 1000;
    // One millisecond short of the period; the next step lands exactly on it, which is enough.
    g.world.time_ms = 1000 + kMonumentPeriodMs - 1;
    std::vector<CityEvent> events;
    allow_monument(g.world, city, &events);
    EXPECT_TRUE(events.empty());
    g.world.time_ms += 1;
    allow_monument(g.world, city, &events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CityEvent::Kind::monument);
    EXPECT_EQ(city.monument_time, static_cast<std::int64_t>(g.world.time_ms));
    EXPECT_EQ(g.world.players[0].group14_limit, 1);
    EXPECT_EQ(g.world.players[0].unlocked[0] >> 13 & 1, 1u);
    // The permission restarted the city's monument time, so a second call at the same moment
    // grants nothing.
    allow_monument(g.world, city, &events);
    EXPECT_EQ(events.size(), 1u);

    g.world.time_ms += kMonumentPeriodMs;
    // The limit already stands at its 16-bit maximum, so one more permission must leave it there
    // instead of wrapping to 0.
    g.world.players[0].group14_limit = 65535;
    for (const auto& spoil : std::vector<std::function<void(City&)>>{[](City& c) { c.monument_credit = 0; },
                                                                     [](City& c) {
                                                                         c.residents = {500, 500};
                                                                     },
                                                                     [](City& c) {
                                                                         c.residents = {0, 0, 199};
                                                                     }}) {
        // Each condition is broken on a copy, so the city itself stays eligible. The final call on
        // it succeeds, which shows that the refusals came from the broken condition and not from
        // the clock.
        City copy = city;
        spoil(copy);
        allow_monument(g.world, copy, &events);
        EXPECT_EQ(events.size(), 1u);
    }
    allow_monument(g.world, city, &events);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(g.world.players[0].group14_limit, 65535);
}

TEST(Population, MessagesByMilestone) {
    // From 1000 people on, each full thousand adds one to 20, so 8999 gives 28 and 9000 gives 29,
    // where the message stays for any larger number.
    const std::pair<std::uint32_t, std::uint8_t> table[] = {
        {0, 0},     {99, 0},    {100, 17},   {299, 18},    {300, 19},
        {499, 19},  {500, 20},  {999, 20},   {1000, 21},   {1999, 21},
        {8999, 28}, {9000, 29}, {10000, 29}, {200000, 29}, {std::numeric_limits<std::uint32_t>::max(), 29}};
    for (const auto& [people, message] : table) {
        SCOPED_TRACE(people);
        EXPECT_EQ(population_message(people), message);
    }
    City city = settled_city();
    city.residents = {250, 40};
    std::vector<CityEvent> events;
    // The second argument is added to the residents: 250 + 40 + 20 = 310 passes 300 and gives
    // message 19, while 290 alone would still give 18.
    announce_population(city, 20, &events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, 19);
    city.residents = {250, 0};
    announce_population(city, 0, &events);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(city.population_mark, 19) << "never drops";
}

TEST(MaterialLock, RemindedEveryEighteenMinutes) {
    World world(8, 8);
    City city = settled_city();
    std::vector<CityEvent> events;
    world.time_ms = 5000;
    remind_material_lock(world, city, &events);
    EXPECT_EQ(city.material_clock, 0u) << "off: nothing";
    city.material_lock = true;
    // The first call under the lock just starts the clock. Without that, a lock set late in the
    // game would be reminded at once, as the clock still stands at 0.
    remind_material_lock(world, city, &events);
    EXPECT_EQ(city.material_clock, 5000u);
    EXPECT_TRUE(events.empty());
    world.time_ms = 5000 + kMaterialLockReminderMs - 1;
    remind_material_lock(world, city, &events);
    EXPECT_TRUE(events.empty());
    world.time_ms += 1;
    remind_material_lock(world, city, &events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CityEvent::Kind::material_lock);
    EXPECT_EQ(city.material_clock, world.time_ms);
}

TEST(CitiesStep, GoldMovesBySixthOfTheBalanceAndStopsAtBothLimits) {
    struct Case {
        std::int32_t gold;
        std::uint32_t residents;
        std::int32_t cost;
        std::int32_t after;
    };
    // Taxes of class 0: (32 * residents * 6) >> 5 = 6 per resident.
    const Case cases[] = {
        {1000, 100, 0, 1100},
        {1000, 100, 600, 1000},
        {1000, 0, 61, 990},  // -61 / 6 truncates toward zero
        {kMaxI32 - 10, 100, 0, kMaxI32},
        {kMinI32 + 10, 0, 600, kMinI32},
        {0, std::numeric_limits<std::uint32_t>::max(), kMinI32 + 1, 715827882},  // 2 x (2^31 - 1) / 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        Ground g;
        g.edit(fixture::kMarket).running_costs = {c.cost, 0};
        g.stand(fixture::kMarket, 0, 0, 0);
        Production p;
        p.in_use = 1;
        p.on = 1;
        g.world.set_production(p);
        g.world.players[0].gold = c.gold;
        // At the normal rate 600 residents' worth of balance moves 100 gold, a sixth. In the last
        // case taxes are held at the maximum and the cost is negative, so the balance is
        // 4294967294.
        g.world.cities[0].residents = {c.residents, 0};
        g.world.cities[0].ensure_ware(kFood);
        advance_cities(g.world, g.table, nullptr);
        // Two 32-bit values are subtracted here, so the sum is formed in 64 bits. The fixed result
        // in each case backs up this formula, which relies on tax_income itself.
        const std::int64_t balance = std::int64_t{tax_income(g.world.cities[0], g.table)} - c.cost;
        EXPECT_EQ(g.world.players[0].gold,
                  std::clamp<std::int64_t>(std::int64_t{c.gold} + balance / 6, kMinI32, kMaxI32));
        EXPECT_EQ(g.world.players[0].gold, c.after);
    }
}

TEST(CitiesStep, TradeSumsDecayAndTheStepCounterTurns) {
    Ground g;
    City& city = g.world.cities[0];
    city.sales = 900;
    city.purchases = -900;
    // The counter runs from 0 to 7, so the step after 7 brings it back to 0.
    city.house_round = 7;
    advance_cities(g.world, g.table, nullptr);
    EXPECT_EQ(city.sales, 890);
    EXPECT_EQ(city.purchases, -890);
    EXPECT_EQ(city.house_round, 0);
    // Each step keeps 89 of 90 parts. Multiplying the largest 64-bit value by 89 first overflows
    // 64 bits, hence the wider type in the expected value.
    city.sales = std::numeric_limits<std::int64_t>::max();
    advance_cities(g.world, g.table, nullptr);
    EXPECT_EQ(city.sales, static_cast<std::int64_t>(
                              static_cast<__int128>(std::numeric_limits<std::int64_t>::max()) * 89 / 90));

    World empty(8, 8);
    empty.add_city(settled_city());
    advance_cities(empty, g.table, nullptr);
    EXPECT_EQ(empty.cities[0].house_round, 0) << "no players: every city is skipped";
}

}  // namespace
}  // namespace tavro::sim
