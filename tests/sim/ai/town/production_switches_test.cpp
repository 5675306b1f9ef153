// A computer city's producers switched on and off by the rule of their ware,
// producers and public buildings pulled down deep in debt, and the material
// lock, each through the orders a person gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/town/switches_fixture.h"

namespace tavro::sim::ai::switch_rules {
namespace {

// Named one by one: a batch of this folder's tests holds other fixtures' names too.
using fixture::type_of;
using fixture::switches::kBakery;
using fixture::switches::kCannonFoundry;
using fixture::switches::kChapelHouse;
using fixture::switches::kCloth;
using fixture::switches::kComputer;
using fixture::switches::kCost;
using fixture::switches::kGunsmith;
using fixture::switches::kIron;
using fixture::switches::kIsland;
using fixture::switches::kOre;
using fixture::switches::kProducerStock;
using fixture::switches::kRumStill;
using fixture::switches::kSchool;
using fixture::switches::kSmelter;
using fixture::switches::kSmokes;
using fixture::switches::kSpareMaker;
using fixture::switches::kSwordsmith;
using fixture::switches::kToolsmith;
using fixture::switches::kWoodcutter;
using fixture::switches::kWoolFarm;
using fixture::switches::SwitchTown;

constexpr std::int32_t kAtX = 8;  // where the producer under test stands
constexpr std::int32_t kAtY = 4;
constexpr std::uint8_t kFlourWare = 9;

// The states the refresh switched the producer at (kAtX, kAtY) to, in order.
std::vector<bool> switched_states(const SwitchTown& t) {
    // The result is empty when no order reached the tile, which is how the tests express that a
    // producer is left as it is. Orders for other tiles are still checked for player, island and
    // kind of switch, but are not returned.
    std::vector<bool> states;
    for (const ProductionSwitch& s : t.switched) {
        EXPECT_EQ(s.player, kComputer);
        EXPECT_EQ(s.island, kIsland);
        EXPECT_FALSE(s.second) << "the running mark, never the delivery switch";
        if (s.x == kAtX && s.y == kAtY) states.push_back(s.value);
    }
    return states;
}

// One producer in a fresh town: its state and output, two stocks and the residents before the
// refresh, then the full sequence of orders expected. An empty states list means that no order may
// go out, not that the building ends up off.
struct RuleCase {
    const char* name;
    std::uint32_t building;
    bool on;
    std::uint16_t output;
    std::uint8_t ware_a;
    std::uint32_t stock_a;
    std::uint8_t ware_b;
    std::uint32_t stock_b;
    std::uint32_t pioneers;  // residents of the first class, who wear cloth
    std::vector<bool> states;
};

// The cases sit on both sides of a limit, so a changed comparison shows up. Starting takes more
// input than the limit: 33 of ore starts the smelter and 32 does not; the weaver needs 129 of
// wool, or 33 while cloth is short. Stopping happens on reaching the limit: iron 1919 keeps the
// smelter running, 1920 stops it. The sheep farm starts below 872 and stops at 1000, and the gap
// of 128 keeps it from flipping back and forth around one number.
TEST(ProductionSwitches, EachWareFollowsItsRule) {
    const std::uint8_t cannons = 13;
    const std::uint8_t tools = 22;
    // The distillery falls under two rules in turn, so one refresh can give it two orders. Full
    // with no alcohol in store, it is stopped for its own output and then started for the store.
    // Idle with 129 of sugar and 1000 of alcohol, it is started for its input and then stopped for
    // the store. With 872 of alcohol the start stands, as the store rule stops it only at 1000.
    // The order of the two rules therefore decides the final state.
    const std::vector<RuleCase> cases = {
        {"a running smelter below the iron it keeps", kSmelter, true, 0, kIron, 1919, kOre, 0, 0, {}},
        {"a running smelter at the iron it keeps", kSmelter, true, 0, kIron, 1920, kOre, 0, 0, {false}},
        {"a full smelter", kSmelter, true, kProducerStock, kIron, 0, kOre, 0, 0, {false}},
        {"an idle smelter with ore", kSmelter, false, 0, kIron, 0, kOre, 33, 0, {true}},
        {"an idle smelter with too little ore", kSmelter, false, 0, kIron, 0, kOre, 32, 0, {}},
        {"an idle smelter with ore but the iron it keeps", kSmelter, false, 0, kIron, 1920, kOre, 500, 0, {}},
        {"tools kept", kToolsmith, true, 0, tools, 1279, kIron, 0, 0, {}},
        {"tools enough", kToolsmith, true, 0, tools, 1280, kIron, 0, 0, {false}},
        {"swords enough", kSwordsmith, true, 0, 11, 320, kIron, 0, 0, {false}},
        {"muskets kept", kGunsmith, true, 0, 12, 319, kIron, 0, 0, {}},
        {"cannons kept", kCannonFoundry, true, 0, cannons, 799, kIron, 0, 0, {}},
        {"cannons enough", kCannonFoundry, true, 0, cannons, 800, kIron, 0, 0, {false}},
        {"an idle weaver with 128 of wool",
         fixture::town::kWorkshop,
         false,
         0,
         town_ware::kWool,
         128,
         kCloth,
         0,
         0,
         {}},
        {"an idle weaver with 129 of wool",
         fixture::town::kWorkshop,
         false,
         0,
         town_ware::kWool,
         129,
         kCloth,
         0,
         0,
         {true}},
        {"an idle weaver of short cloth with 33 of wool",
         fixture::town::kWorkshop,
         false,
         0,
         town_ware::kWool,
         33,
         kCloth,
         0,
         100,
         {true}},
        {"an idle weaver of short cloth with 32 of wool",
         fixture::town::kWorkshop,
         false,
         0,
         town_ware::kWool,
         32,
         kCloth,
         0,
         100,
         {}},
        {"a running weaver with room",
         fixture::town::kWorkshop,
         true,
         kProducerStock - 1,
         town_ware::kWool,
         0,
         kCloth,
         2000,
         0,
         {}},
        {"a full weaver",
         fixture::town::kWorkshop,
         true,
         kProducerStock,
         town_ware::kWool,
         500,
         kCloth,
         0,
         0,
         {false}},
        {"an idle sheep farm at 871", kWoolFarm, false, 0, town_ware::kWool, 871, kCloth, 0, 0, {true}},
        {"an idle sheep farm at 872", kWoolFarm, false, 0, town_ware::kWool, 872, kCloth, 0, 0, {}},
        {"a running sheep farm below the room",
         kWoolFarm,
         true,
         kProducerStock,
         town_ware::kWool,
         999,
         kCloth,
         0,
         0,
         {}},
        {"a running sheep farm at the room",
         kWoolFarm,
         true,
         0,
         town_ware::kWool,
         1000,
         kCloth,
         0,
         0,
         {false}},
        {"a full distillery stops, then starts again to fill the store",
         kRumStill,
         true,
         kProducerStock,
         town_ware::kAlcohol,
         0,
         town_ware::kSugar,
         0,
         0,
         {false, true}},
        {"an idle distillery starts, then stops at a full store",
         kRumStill,
         false,
         0,
         town_ware::kAlcohol,
         1000,
         town_ware::kSugar,
         129,
         0,
         {true, false}},
        {"an idle distillery starts with room left",
         kRumStill,
         false,
         0,
         town_ware::kAlcohol,
         872,
         town_ware::kSugar,
         129,
         0,
         {true}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new town for each case keeps stocks, residents and recorded orders of one case out of
        // the next.
        SwitchTown t;
        t.producer(c.building, kAtX, kAtY, c.on, c.output);
        t.stock(c.ware_a) = c.stock_a;
        t.stock(c.ware_b) = c.stock_b;
        t.city().residents[0] = c.pioneers;
        t.watch();
        t.e().production_switches(t.p(), t.city());
        EXPECT_EQ(switched_states(t), c.states);
        // The orders went through: the building ends in the last state.
        if (!c.states.empty()) {
            // Cases that expect no order skip this check, because back() must not be called on an
            // empty vector.
            EXPECT_EQ(t.record_at(kAtX, kAtY).on != 0, c.states.back());
        }
    }
}

TEST(ProductionSwitches, TheOwnAIMakesTheFoodChainShortTheClassicNothing) {
    // The bakery makes food, so its flour is short under the own AI and 33
    // of it start the bakery; the classic AI waits for 129. Short cloth
    // counts only under the own AI, too.
    struct Case {
        bool classic;
        std::uint32_t building;
        std::uint8_t input;
        std::uint32_t amount;
        std::uint32_t pioneers;
        bool starts;
    };
    // The amount of 33 lies between the two starting limits, above 32 and not above 128, so the
    // outcome depends on whether the product counts as short. The classic bakery with 129 shows
    // that the classic AI does start it once the ordinary limit is passed. For the weaver, 100
    // pioneers with no cloth in store make the shortage.
    for (const Case& c :
         {Case{false, kBakery, kFlourWare, 33, 0, true}, Case{true, kBakery, kFlourWare, 33, 0, false},
          Case{true, kBakery, kFlourWare, 129, 0, true},
          Case{false, fixture::town::kWorkshop, town_ware::kWool, 33, 100, true},
          Case{true, fixture::town::kWorkshop, town_ware::kWool, 33, 100, false}}) {
        SCOPED_TRACE(std::to_string(c.building) + (c.classic ? " classic" : " own") + " with " +
                     std::to_string(c.amount));
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        SwitchTown t(rules);
        t.producer(c.building, kAtX, kAtY, false);
        t.stock(c.input) = c.amount;
        t.city().residents[0] = c.pioneers;
        t.watch();
        t.e().production_switches(t.p(), t.city());
        EXPECT_EQ(switched_states(t), c.starts ? std::vector<bool>{true} : std::vector<bool>{});
    }
}

TEST(ProductionSwitches, UnneededProducersGoOffOnlyWhileSavingCosts) {
    // in_debt() takes the balance itself, positive values included. The linen maker is the same in
    // both passes, so money alone decides whether it is switched off.
    for (const std::int32_t money : {1000, -1001}) {
        SCOPED_TRACE(money);
        SwitchTown t;
        t.producer(kSpareMaker, kAtX, kAtY, true);
        t.in_debt(money);
        t.watch();
        t.e().production_switches(t.p(), t.city());
        EXPECT_EQ(switched_states(t), money < 0 ? std::vector<bool>{false} : std::vector<bool>{})
            << "nobody needs linen";
    }
}

// Debt puts two limits on a producer whose ware is needed. A running woodcutter stops at 320 of
// wood, and an idle one starts only below 128, so between the two it stays as it is. At -1000
// neither limit applies: 320 does not stop it and 128 does not hold it back.
TEST(ProductionSwitches, InDebtFullProducersStopAndStockedOnesStayIdle) {
    struct Case {
        const char* name;
        std::int32_t money;
        bool on;
        std::uint32_t wood;
        std::vector<bool> states;
    };
    for (const Case& c : {Case{"320 of wood in debt", -6000, true, 320, {false}},
                          Case{"319 of wood in debt", -6000, true, 319, {}},
                          Case{"320 of wood at -1000", -1000, true, 320, {}},
                          Case{"an idle woodcutter with 128 in debt", -6000, false, 128, {}},
                          Case{"an idle woodcutter with 127 in debt", -6000, false, 127, {true}},
                          Case{"an idle woodcutter with 128 out of debt", -1000, false, 128, {true}}}) {
        SCOPED_TRACE(c.name);
        SwitchTown t;
        t.producer(kWoodcutter, kAtX, kAtY, c.on);
        t.stock(town_ware::kWood) = c.wood;
        t.in_debt(c.money);
        t.watch();
        t.e().production_switches(t.p(), t.city());
        EXPECT_EQ(switched_states(t), c.states);
    }
}

TEST(ProductionSwitches, TheOrdersGoOutInTheWorldsOrderOfProducers) {
    // The sheep farm stands at x 14 and is placed before the smelter at x 8, so an order sorted by
    // position would fail the test. The linen maker in third place gets no order, since no debt is
    // set here.
    SwitchTown t;
    t.producer(kWoolFarm, 14, 4, false);
    t.producer(kSmelter, kAtX, kAtY, true, kProducerStock);
    t.producer(kSpareMaker, 11, 7, true);
    t.watch();
    t.e().production_switches(t.p(), t.city());
    ASSERT_EQ(t.switched.size(), 2u);
    EXPECT_EQ((std::pair{t.switched[0].x, t.switched[0].value}), (std::pair{std::uint16_t{14}, true}));
    EXPECT_EQ((std::pair{t.switched[1].x, t.switched[1].value}), (std::pair{std::uint16_t{kAtX}, false}));
}

// --- shedding ---------------------------------------------------------------------------

TEST(ShedProducers, AtMostFourGoInOneRefresh) {
    SwitchTown t;
    // Four makers stand in the row at y 4 and two at y 7, three tiles apart. Six are needed so
    // that the limit of four leaves some over.
    for (std::int32_t i = 0; i < 6; ++i) t.producer(kSpareMaker, 8 + 3 * (i % 4), 4 + 3 * (i / 4), true);
    t.in_debt(-5001);
    t.watch();
    t.e().shed_producers(t.p(), t.city());
    EXPECT_EQ(t.demolitions.size(), 4u);
    EXPECT_EQ(t.removed, 4u);
    // The removed count runs on over both calls: 4 from the first and 2 from the second. The limit
    // holds for one call and is not a total for the city.
    t.e().shed_producers(t.p(), t.city());
    EXPECT_EQ(t.removed, 6u) << "the rest at the next refresh";
}

// Below -5,000 a producer goes when what its removal brings is at least what it is worth. The idle
// cost counts 240 times, so 6 gives 1,440 against 1,380 and 5 gives 1,200. A partial refund counts
// four times: a quarter of 1,380 is 345, and 4 x 345 = 1,380 is just enough, while a fifth gives 4
// x 276 = 1,104. Below -10,000 nothing is weighed any more.
TEST(ShedProducers, WhatKeepingSavesIsWeighedInSixtyFourBits) {
    constexpr std::uint32_t kMostTools = std::numeric_limits<std::uint32_t>::max();
    constexpr std::int32_t kMostMoney = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        std::int32_t money;
        std::uint8_t refund;  // 0 none, 1 partial, 2 full
        std::uint8_t percent;
        std::int32_t idle_cost;
        std::uint32_t tools;
        std::int32_t price;
        bool torn_down;
    };
    // The linen maker is worth 40 x 32 wood + 100 gold = 1,380.
    const std::vector<Case> cases = {
        {"idle cost 6, no refund: 1,440", -5001, 0, 0, 6, 0, kCost, true},
        {"idle cost 5, no refund: 1,200", -5001, 0, 0, 5, 0, kCost, false},
        {"a full refund", -5001, 2, 0, 0, 0, kCost, true},
        {"a quarter refunded: 1,380", -5001, 1, 25, 0, 0, kCost, true},
        {"a fifth refunded: 1,104", -5001, 1, 20, 0, 0, kCost, false},
        {"costs at the 32-bit limits", -5001, 0, 0, kMostMoney, kMostTools, kMostMoney, true},
        {"costs at the 32-bit limits, nothing saved", -5001, 0, 0, 0, kMostTools, kMostMoney, false},
        {"below -10,000 whatever it costs", -10001, 0, 0, 0, kMostTools, kMostMoney, true},
        {"at -5,000", -5000, 2, 0, 6, 0, kCost, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules rules;
        rules.refund = c.refund;
        rules.refund_percent = c.percent;
        // The costs are changed in the building table of this one town, so the cases do not affect
        // each other. Holding c by reference is fine, since the town does not outlive the loop
        // pass.
        SwitchTown t(rules, [&c](assets::BuildingTable& table) {
            assets::BuildingType& maker = type_of(table, kSpareMaker);
            maker.running_costs[1] = c.idle_cost;
            maker.cost_tools = c.tools;
            maker.cost_money = c.price;
        });
        t.producer(kSpareMaker, kAtX, kAtY, true);
        t.in_debt(c.money);
        t.watch();
        t.e().shed_producers(t.p(), t.city());
        EXPECT_EQ(t.removed, c.torn_down ? 1u : 0u);
    }
}

TEST(ShedProducers, NeededWaresAndTheClassicAIKeepTheirProducers) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        Rules rules;
        rules.bugs.classic_ai = classic;
        SwitchTown t(rules);
        t.producer(kWoodcutter, kAtX, kAtY, true);
        t.producer(kSpareMaker, 11, 4, true);
        // At this balance the worth of a building no longer protects it, so the woodcutter can
        // only stay because its ware is needed. Under the classic AI even the linen maker stays.
        t.in_debt(-10001);
        t.watch();
        t.e().shed_producers(t.p(), t.city());
        EXPECT_EQ(t.removed, classic ? 0u : 1u);
        EXPECT_NE(t.e().tile(kIsland, kAtX, kAtY).type, nullptr) << "wood is always needed";
        EXPECT_EQ(t.e().tile(kIsland, kAtX, kAtY).type->id, kWoodcutter);
    }
}

// A demolition that fails does not use up the single removal allowed in a refresh; the scan moves
// on to the next unused building. One that succeeds ends it.
TEST(ShedPublic, OneBuildingNobodyUsesGoesAndAFailedDemolitionLetsTheScanGoOn) {
    SwitchTown t;
    t.producer(kSpareMaker, 14, 10, true);  // running costs: the income is negative
    // The chapel serves only the merchants, of whom there are none; the
    // school serves the citizens, who live here.
    t.city().residents[2] = 10;
    // The first chapel belongs to the island's own ground, which stays.
    ASSERT_TRUE(t.map().load(t.type(kChapelHouse), 8, 4, 0, 0, kComputer, 0, true, 0).ok());
    t.put(kChapelHouse, 10, 4);
    t.put(kChapelHouse, 12, 4);
    t.put(kSchool, 8, 6);
    t.in_debt(-10001);
    t.watch();
    t.e().shed_public(t.p(), t.city());
    // The list holds attempts, not successes: two demolitions were ordered, at (8, 4) and (10, 4),
    // but only one building was removed.
    ASSERT_EQ(t.demolitions.size(), 2u);
    EXPECT_EQ(t.demolitions[0].from, (TilePos{8, 4}));
    EXPECT_EQ(t.demolitions[1].from, (TilePos{10, 4}));
    EXPECT_EQ(t.removed, 1u);
    EXPECT_EQ(t.e().tile(kIsland, 12, 4).type->id, kChapelHouse) << "one a refresh";
    EXPECT_EQ(t.e().tile(kIsland, 8, 6).type->id, kSchool);
    // The unused chapel at (12, 4) is still standing, so a further call at the old balance would
    // have something to pull down. With the attempts cleared, an empty list shows that -10,000
    // itself is not low enough.
    t.demolitions.clear();
    t.in_debt(-10000);
    t.e().shed_public(t.p(), t.city());
    EXPECT_TRUE(t.demolitions.empty()) << "only below -10,000";
}

// --- the material lock --------------------------------------------------------------

TEST(MaterialLock, LockedWhileMoneyIsShortAndGoodsAreMissingFreedAt3000) {
    struct Case {
        const char* name;
        bool classic;
        bool locked;
        std::int32_t money;
        std::uint32_t food;
        std::uint32_t citizens;
        std::uint32_t smokes;
        bool locked_after;
    };
    // Food at 0 counts as missing even without citizens. With 10 citizens their own goods are
    // looked at as well: 31 is too little and 32 is enough. The classic case has the same balance
    // and lack of food that lock a city under the own AI, yet it stays free.
    const std::vector<Case> cases = {
        {"locked, freed at 3000 whatever the stocks", false, true, 3000, 0, 10, 0, false},
        {"locked at 2999 without food", false, true, 2999, 0, 0, 0, true},
        {"locked at 2999 with nothing missing", false, true, 2999, 500, 0, 0, false},
        {"free at 0 without food", false, false, 0, 0, 0, 0, false},
        {"free at -1 without food", false, false, -1, 0, 0, 0, true},
        {"free at -1, the citizens' goods missing", false, false, -1, 500, 10, 31, true},
        {"free at -1, the citizens' goods in store", false, false, -1, 500, 10, 32, false},
        {"classic AI", true, false, -1, 0, 10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        SwitchTown t(rules);
        t.city().material_lock = c.locked;
        t.in_debt(c.money);
        t.stock(town_ware::kFood) = c.food;
        t.stock(kSmokes) = c.smokes;
        t.city().residents[2] = c.citizens;
        t.watch();
        t.e().material_lock(t.p(), t.city());
        EXPECT_EQ(t.city().material_lock, c.locked_after);
        // A lock that keeps its state must send no order at all, rather than one that repeats the
        // value. The list is then empty, so the checks below have nothing to read.
        if (c.locked_after == c.locked) {
            EXPECT_TRUE(t.city_orders.empty());
            continue;
        }
        // A failed ASSERT leaves the whole test, so the first element is not read from an empty
        // list, but the remaining cases do not run either.
        ASSERT_EQ(t.city_orders.size(), 1u);
        const CityOrder& order = t.city_orders[0];
        EXPECT_EQ(order.player, kComputer);
        EXPECT_EQ((std::pair{order.island, order.city}), (std::pair{kIsland, std::uint8_t{0}}));
        EXPECT_EQ(order.kind, CityOrder::kLock);
        // A lock order still carries the fields for residents and tax, and they are expected at
        // these fixed values whatever the case.
        EXPECT_EQ(order.resident_class, 0);
        EXPECT_EQ(order.tax, 128);
        EXPECT_EQ(order.lock, c.locked_after);
    }
}

}  // namespace
}  // namespace tavro::sim::ai::switch_rules
