/*
 * Checks how the computer player judges money: whether something can be paid for now, on delivery
 * and at the end of a horizon. The first tests fill a Budget by hand; the later ones build a small
 * game with BudgetGame, put in cities, soldiers and closed ledger minutes, and ask the engine for
 * the figures that go into a Budget. The engine keeps the money figures of a player within one
 * game time, so a test that changes a city has to clear them or let time pass before it asks
 * again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/goods_ledger.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::AiGame;
using fixture::Game;
using fixture::make_city;
using fixture::make_player;

constexpr std::uint8_t kBuyer = 1;         // the computer whose money is weighed
constexpr std::uint32_t kKontor1 = 22101;  // the first Kontor: its running cost is a colony's least
constexpr std::uint32_t kCostly = 20590;   // a 1 x 1 workshop of running costs 50 (10 idle)
// Serves as the floor of a young colony's gap and as the upkeep of a planned colony, so both tests
// depend on the same table entry.
constexpr std::int32_t kKontor1Cost = 15;
constexpr std::uint8_t kBread = 14;    // the food ware
constexpr std::uint8_t kLinen = 19;    // what the first class needs
constexpr std::uint8_t kSpirit = 18;   // what the second class needs
constexpr std::uint8_t kUnneeded = 5;  // a ware nobody needs

// The costs are chosen for easy sums: 6 gold from a resident of the first class, 50 for a running
// workshop, 15 for the Kontor. Ten residents with two workshops thus make 60 - 100 = -40 a minute.
// Leaving the Kontor out is how the tests reach the cases with a floor or an upkeep of 0.
assets::BuildingTable budget_table(bool with_kontor) {
    fixture::TableBuilder b(fixture::standard_table());
    assets::BuildingType costly =
        fixture::building_type(kCostly, 1, 1, fixture::kKindBuilding, fixture::kProdWorkshop);
    costly.ware = 6;
    // Running cost first, idle cost second. The workshops that city() adds are switched on, so the
    // tests count 50 for each.
    costly.running_costs = {50, 10};
    b.add(costly);
    if (with_kontor) {
        assets::BuildingType kontor =
            fixture::building_type(kKontor1, 3, 3, fixture::kKindBuilding, fixture::kProdKontor);
        kontor.running_costs = {kKontor1Cost, 0};
        b.add(kontor);
    }
    b.table.food_ware = kBread;
    b.table.food_consumption = 1;
    assets::ResidentClass first;
    first.tax = 32;  // 6 gold a minute per resident at the normal rate
    first.needs = {{kLinen, 10}};
    assets::ResidentClass second;
    // Twice the first class: 64 x 6 / 32 = 12 gold a resident.
    second.tax = 64;
    second.needs = {{kLinen, 10}, {kSpirit, 5}};
    b.table.classes = {first, second};
    // The table is a member of b, not a local of its own, so a plain return would copy it.
    return std::move(b.table);
}

// A person and the computer, with the army figures and the table above.
struct BudgetGame {
    AiGame g;

    // The setup lambda holds with_kontor by reference, which is good only while this constructor
    // runs; it must not be kept for a later call.
    explicit BudgetGame(Rules rules = {}, bool with_kontor = true)
        : g({make_player(PlayerKind::human), make_player(PlayerKind::computer)}, rules, 120000,
            [&](Game& game) {
                game.buildings = budget_table(with_kontor);
                game.figures = fixture::army_figures();
            }) {}

    Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    // Record 0 is that of the first computer, which is player 1 (kBuyer), not player 0.
    AiPlayer& p() { return g.record(0); }
    // A city of the computer with residents of the first class, its food in
    // store, and `costly` running workshops.
    City& city(std::uint16_t island, std::uint32_t residents, std::uint32_t costly = 0,
               std::uint32_t ledger_minutes = 100) {
        City c = make_city(island, static_cast<std::uint8_t>(0), kBuyer);
        c.residents = {residents};
        c.ensure_ware(kBread);
        // Keeps the city from being short of food, which would drop its taxes from the reliable
        // income. A test that wants the shortage sets this back to 0.
        c.stock[kBread] = 10000;
        w().add_city(c);
        // The local c is only a template. What is set below, and what the caller changes through
        // the returned reference, must reach the city the World holds.
        City& added = *w().city(island, 0);
        // The default of 100 is past the 30 minutes below which a city counts as a young colony,
        // so a test gets a young one only by passing less. Passing 0 also makes the minutes closed
        // by purchases() the city's whole past.
        added.ledger.minutes = ledger_minutes;
        for (std::uint32_t i = 0; i < costly; ++i) {
            const auto x = static_cast<std::uint16_t>(i);
            // EXPECT and not ASSERT, since a fatal gtest assertion needs a function that returns
            // void.
            EXPECT_TRUE(
                w().islands[island].map.build(*g.game.buildings.by_id(kCostly), x, 7, 0, 0, kBuyer, 0).ok());
            Production prod;
            prod.island = island;
            prod.x = x;
            prod.y = 7;
            prod.in_use = 1;
            prod.on = 1;
            w().set_production(prod);
        }
        return added;
    }
    // Amounts are in 32nds of a ton, so 64 is 2 t. The gold is for the whole amount, not for a
    // ton.
    struct Purchase {
        std::uint8_t ware;
        std::uint32_t bought;
        std::uint32_t paid;
    };
    // `minutes` closed ledger minutes of the city, each with these purchases.
    static void purchases(City& city, std::uint32_t minutes, std::initializer_list<Purchase> list) {
        for (std::uint32_t m = 0; m < minutes; ++m) {
            for (const Purchase& p : list) {
                city.ledger.add(p.ware, GoodsFlow::bought, p.bought);
                city.ledger.add(p.ware, GoodsFlow::paid, p.paid);
            }
            // Closed after the whole list, so that all purchases of a pass fall into the same
            // minute. An empty list still closes a minute, which lengthens the past without adding
            // gold.
            city.ledger.close_minute(city.stock);
        }
    }
};

// The cushion is (outflow - reliable) x minutes, here (100 - 40) x 5 = 300, and at least 0, so a
// surplus of taxes never turns into extra gold to spend. In the last case even the subtraction
// passes the 64 bits (the maximum plus 10), so each step has to stop at the limit.
TEST(Budget, TheCushionCoversTheOutflowTheReliableTaxesDoNot) {
    struct Case {
        std::int64_t outflow;
        std::int64_t reliable;
        std::uint32_t minutes;
        std::int64_t cushion;
    };
    for (const Case c :
         {Case{100, 40, 5, 300}, Case{100, 100, 5, 0}, Case{40, 100, 5, 0}, Case{100, 40, 0, 0},
          Case{std::numeric_limits<std::int64_t>::max(), -10, 1440,
               std::numeric_limits<std::int64_t>::max()}}) {
        SCOPED_TRACE(std::to_string(c.outflow) + " against " + std::to_string(c.reliable));
        Budget b;
        b.outflow = c.outflow;
        b.reliable = c.reliable;
        b.cushion_minutes = c.minutes;
        EXPECT_EQ(b.cushion(), c.cushion);
    }
}

// The moments are tried in the order now, delivery, horizon, and the refusal names the first that
// fails. Upkeep runs from the start, the value only from delivery on. With 700 gold, -30 a minute
// and a value of 10 from minute 10, delivery sees 700 - 300 = 400, but minute 30 sees 700 - 900 +
// 10 x 20 = 0, under the 100 reserved. A value of 30 leaves 400 there and passes.
TEST(Budget, TheThreeLimits) {
    struct Case {
        const char* name;
        std::int64_t cash;
        std::int64_t income;
        std::int64_t cushion_outflow;  // outflow over no reliable taxes, 5 cushion minutes
        // Written as cost, upkeep a minute, value a minute and the minute of delivery.
        Commitment c;
        BudgetLimit limit;
    };
    // Horizon 30 minutes; 100 reserved.
    const Case cases[] = {
        {"paid and nothing left", 1100, 0, 0, {1000, 0, 0, 0}, BudgetLimit::none},
        {"a gold piece short", 1099, 0, 0, {1000, 0, 0, 0}, BudgetLimit::now},
        {"the cushion counts now", 1599, 0, 100, {1000, 0, 0, 0}, BudgetLimit::now},
        {"paid, but the upkeep eats it before delivery", 250, 0, 0, {0, 20, 0, 10}, BudgetLimit::delivery},
        {"the value comes too late for the horizon", 700, -30, 0, {0, 0, 10, 10}, BudgetLimit::horizon},
        {"the value comes in time", 700, -30, 0, {0, 0, 30, 10}, BudgetLimit::none},
        {"a delivery at the horizon never counts its value",
         700,
         -30,
         0,
         {0, 0, 1000, 30},
         BudgetLimit::delivery},
        {"a delivery beyond it neither", 700, -30, 0, {0, 0, 1000, 45}, BudgetLimit::delivery},
        {"delivery 0 counts the value every minute", 100, -10, 0, {0, 0, 10, 0}, BudgetLimit::none},
        {"delivery 1 misses its first minute", 100, -10, 0, {0, 0, 10, 1}, BudgetLimit::delivery},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Budget b;
        b.cash = c.cash;
        b.reserved = 100;
        b.income = c.income;
        // Reaches the result only through the cushion, as the income is set on its own. 100 over 5
        // minutes asks for 500 on top of the 100 reserved, so 1599 - 1000 = 599 is one short.
        b.outflow = c.cushion_outflow;
        b.horizon = 30;
        b.cushion_minutes = 5;
        EXPECT_EQ(b.refusal(c.c), c.limit);
        EXPECT_EQ(b.allows(c.c), c.limit == BudgetLimit::none);
    }
    // At the horizon and beyond, delivery and horizon see the same figure.
    Budget b;
    b.cash = 700;
    b.income = -20;
    b.horizon = 30;
    const Commitment late{0, 0, 1000, 30};
    // 700 - 20 x 30 = 100: a value that starts at minute 30 has added nothing by minute 30.
    // Delivered at 0 it adds 30 x 1000.
    EXPECT_EQ(b.at(late, 30), 100);
    EXPECT_EQ(b.at(Commitment{0, 0, 1000, 0}, 30), 30100);
    // Sums beyond the 64 bits hold at their limits.
    b.income = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(b.at(late, 30), std::numeric_limits<std::int64_t>::max());
    b.income = 0;
    EXPECT_EQ(b.at(Commitment{std::numeric_limits<std::int64_t>::max(), 0, 0, 0}, 0),
              700 - std::numeric_limits<std::int64_t>::max());
    // With 700 in cash the subtraction above still fits into 64 bits. A negative cash pushes it
    // past the lower end, where wrapping would turn a huge debt into a huge credit.
    b.cash = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(b.at(Commitment{std::numeric_limits<std::int64_t>::max(), 0, 0, 0}, 0),
              std::numeric_limits<std::int64_t>::min());
}

TEST(Budget, TheOutflowAddsUpkeepRunningCostsAndPurchases) {
    BudgetGame m;
    // Starts without closed minutes, so the three added below are all there is to average over:
    // 300 gold in 3 minutes is 100 a minute.
    City& city = m.city(0, 100, 2, 0);
    m.w().add_soldier(fixture::soldier_at(kBuyer, fixture::kSwordsman, 2, 22, 2));
    // 3 minutes of linen at 100 gold and of a ware nobody needs.
    BudgetGame::purchases(city, 3, {{kLinen, 64, 100}, {kUnneeded, 64, 1000}});
    const AiPlayer& p = m.p();
    EXPECT_EQ(m.e().military_cost(p), 4);
    // 4 for the soldier, 100 for two running workshops and 100 for linen. The 1000 a minute paid
    // for kUnneeded is left out, because only purchases of needed wares count as a lasting
    // outflow.
    EXPECT_EQ(m.e().outflow(p), 4 + 2 * 50 + 100);
    // Bread, needed but not bought, adds nothing; a city without closed
    // minutes covers none and adds nothing either.
    m.city(1, 10, 0, 0);
    EXPECT_EQ(m.e().outflow(p), 4 + 2 * 50 + 100);
    // The purchases spread over a longer past count less a minute.
    BudgetGame::purchases(*m.w().city(0, 0), 2, {});
    // Two empty minutes make five in all, so the same 300 gold now weighs 60 a minute.
    EXPECT_EQ(m.e().outflow(p), 4 + 2 * 50 + 300 / 5);
    // Another player's city counts nothing.
    BudgetGame other;
    City& theirs = other.city(0, 100, 2, 0);
    // Handed over after its workshops were set running, so a result of 0 shows that neither their
    // running costs nor the linen count once the city belongs to someone else.
    theirs.owner = 0;
    BudgetGame::purchases(theirs, 3, {{kLinen, 64, 100}});
    EXPECT_EQ(other.e().outflow(other.p()), 0);
}

// Shortage drops the whole city and not a part of its taxes: the 1000 residents without bread
// would bring 6000, yet only the 600 of the first city remain.
TEST(Budget, ReliableTaxesComeFromInhabitedCitiesThatAreNotShortOfFood) {
    BudgetGame m;
    m.city(0, 100);                     // 600 a minute
    m.city(1, 1000).stock[kBread] = 0;  // short of food
    m.city(2, 0);
    EXPECT_EQ(m.e().reliable_income(m.p()), 600);
}

// A young colony's gap is the Kontor's 15 plus what the colony earns a minute, and at least 0.
// Taken off the income it cancels the earnings: a colony that brings 60 has a gap of 75, and 60 -
// 75 = -15, so the budget plans as if it cost its least upkeep. One that loses 40 already does
// worse than that, so its gap is 0 and its real loss stands.
TEST(Budget, TheYoungColoniesGapAndItsFloor) {
    struct Case {
        const char* name;
        bool classic;
        bool pirate;
        bool with_kontor;
        std::uint32_t residents;  // of the young colony: 6 gold each
        std::uint32_t costly;     // its workshops, 50 each
        std::int64_t gap;
    };
    // The home city is young too, and an old colony earns: neither counts.
    const Case cases[] = {
        {"a colony earning 60 counts 15 + 60", false, false, true, 10, 0, 75},
        {"one losing 40 counts 15 - 40, at least 0", false, false, true, 10, 2, 0},
        {"one losing 5 counts 10", false, false, true, 15, 2, 15 + 90 - 100},
        {"no first Kontor: the floor is the deficit alone", false, false, false, 10, 0, 60},
        {"the classic AI counts none", true, false, true, 10, 0, 0},
        {"the pirates count none", false, true, true, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        BudgetGame m(rules, c.with_kontor);
        // One city for each way to be left out or counted: the home city with 0 closed minutes, a
        // colony at 60, past the limit, and the measured one at 29, just below it.
        m.city(0, 500, 0, 0);
        m.city(1, 500, 0, 60);
        m.city(2, c.residents, c.costly, 29);
        AiPlayer& p = m.p();
        p.pirate = c.pirate;
        p.has_home = true;
        p.home_island = 0;
        p.home_number = 0;
        EXPECT_EQ(m.e().young_colonies_gap(p), c.gap);
        // The budget takes it off the income and adds it to the outflow.
        m.e().budgets.clear();
        const Budget b = m.e().gold_budget(p);
        EXPECT_EQ(b.income, m.e().earned_income(p) - c.gap);
        EXPECT_EQ(b.outflow, m.e().outflow(p) + c.gap);
        EXPECT_EQ(b.reliable, m.e().reliable_income(p));
    }
    BudgetGame m;
    // The age must lie below balance.general[80]: 29 is young, 30 is not, and raising the figure
    // to 31 makes the city of 30 minutes young again. The budget takes its horizon from the same
    // figure, so changing it moves both.
    EXPECT_TRUE(m.e().young_colony(m.city(0, 1, 0, 29)));
    EXPECT_FALSE(m.e().young_colony(m.city(1, 1, 0, 30)));
    m.w().balance.general[80] = 31;
    EXPECT_TRUE(m.e().young_colony(*m.w().city(1, 0)));
}

TEST(Budget, TheGoldBudgetIsMadeOncePerPlayerAndTick) {
    BudgetGame m;
    City& city = m.city(0, 100);
    m.w().players[kBuyer].gold = 4321;
    m.w().balance.general[80] = 45;
    m.w().balance.general[81] = 7;
    AiPlayer& p = m.p();
    const Budget first = m.e().gold_budget(p);
    EXPECT_EQ(first.cash, 4321);
    EXPECT_EQ(first.reserved, 0);
    EXPECT_EQ(first.horizon, 45u);
    EXPECT_EQ(first.cushion_minutes, 7u);
    EXPECT_EQ(first.income, 600);
    // Fatal, because the next line indexes the list with kBuyer.
    ASSERT_GT(m.e().budgets.size(), kBuyer);
    EXPECT_TRUE(m.e().budgets[kBuyer].valid);
    // Within the same game time the money figures are not made again; the
    // gold and the reserve are read every time.
    city.residents = {200};
    m.w().players[kBuyer].gold = 10;
    p.settlement.active = true;
    const Budget cached = m.e().gold_budget(p);
    EXPECT_EQ(cached.income, 600);
    EXPECT_EQ(cached.cash, 10);
    EXPECT_EQ(cached.reserved, 3000);
    // A later game time, or the next tick, makes them again.
    m.w().time_ms += 50;
    EXPECT_EQ(m.e().gold_budget(p).income, 1200);
    city.residents = {300};
    // The tick has to drop the kept figures by itself, as time_ms is not moved by hand this time.
    // 300 residents x 6 = 1800.
    m.g.sim->computers.tick(50);
    EXPECT_EQ(m.e().gold_budget(p).income, 1800);
    // A player beyond the World's list has no gold.
    AiPlayer stranger;
    // The kept budgets are indexed by player number, so asking for player 9 grows the list to at
    // least 10 entries. The World has two players, and the gold must come out as 0 instead of
    // being read past its list.
    stranger.player = 9;
    EXPECT_EQ(m.e().gold_budget(stranger).cash, 0);
    EXPECT_GE(m.e().budgets.size(), 10u);
}

// The reserve is the colony money while one of three signs of an attempt is set, and 0 otherwise.
// The classic AI and the pirates reserve nothing, though colony_money still names a sum for them.
// That sum is 3000, or 2000 in the rows with the goal gold or land; land money of 5000 does not
// lift it above 3000, and the classic AI stays at 3000 even with the goal land.
TEST(Budget, TheReserveAndTheColonyMoney) {
    struct Case {
        const char* name;
        bool classic;
        bool pirate;
        std::uint8_t under_way;  // 0 nothing, 1 active, 2 a ship, 3 a colony crop
        std::uint8_t goal;
        std::uint32_t land_money;
        std::int32_t colony_money;
        std::int64_t reserved;
    };
    const Case cases[] = {
        {"nothing under way", false, false, 0, Goal::economy, 2000, 3000, 0},
        {"an attempt under way", false, false, 1, Goal::economy, 2000, 3000, 3000},
        {"a settling ship", false, false, 2, Goal::economy, 2000, 3000, 3000},
        {"a colony crop", false, false, 3, Goal::economy, 2000, 3000, 3000},
        {"the goal gold", false, false, 1, Goal::gold, 2000, 2000, 2000},
        {"the goal land", false, false, 1, Goal::land, 2000, 2000, 2000},
        {"the goal land with more land money", false, false, 1, Goal::land, 5000, 3000, 3000},
        {"the goal military", false, false, 1, Goal::military, 2000, 3000, 3000},
        {"the classic AI", true, false, 1, Goal::land, 2000, 3000, 0},
        {"the pirates", false, true, 1, Goal::land, 2000, 2000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        BudgetGame m(rules);
        m.w().balance.general[75] = c.land_money;
        AiPlayer& p = m.p();
        p.pirate = c.pirate;
        p.goal = c.goal;
        p.settlement.active = c.under_way == 1;
        // In the rows for a ship or a crop, active stays false, so either sign alone must be
        // enough to hold the money back.
        p.settlement.ship = c.under_way == 2 ? 7 : 0;
        p.settlement.colony_crop = c.under_way == 3 ? 255 : 0;
        EXPECT_EQ(m.e().colony_money(p), c.colony_money);
        EXPECT_EQ(m.e().reserved(p), c.reserved);
    }
}

// Each class has its own rate setting, and a class without one pays the normal 128: an empty list
// leaves the 42 as it is, and a list with only the first class leaves the second at 60. Class 2 is
// not in the table and pays 0, as does a rate of 0.
TEST(Budget, ClassTaxesTruncateInTheirOrder) {
    struct Case {
        std::size_t resident_class;
        std::uint64_t residents;
        std::vector<std::uint8_t> settings;
        std::uint64_t taxes;
    };
    // 7 × 32 × 6 = 1344, / 32 = 42, × 100 = 4200, / 128 = 32 (in one step 32.8);
    // 5 × 64 × 6 / 32 = 60, × 150 / 128 = 70 (70.3).
    const Case cases[] = {
        {0, 7, {100}, 32}, {0, 7, {}, 42},       {1, 5, {128, 150}, 70}, {1, 5, {128}, 60},
        {2, 5, {}, 0},     {0, 1, {128}, 6 * 1}, {0, 5, {0}, 0},
    };
    BudgetGame m;
    City& city = m.city(0, 1);
    m.g.game.buildings.classes[0].tax = 32;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.resident_class) + ": " + std::to_string(c.residents));
        city.tax_rates = c.settings;
        EXPECT_EQ(m.e().class_taxes(city, c.resident_class, c.residents), c.taxes);
    }
    // 5 × 5 × 6 = 150, / 32 = 4, × 200 / 128 = 6, where one division would give 7.
    m.g.game.buildings.classes[0].tax = 5;
    city.tax_rates = {200};
    EXPECT_EQ(m.e().class_taxes(city, 0, 5), 6u);
}

// The price is amount x gold paid / amount bought over the ledger, here 32 x 300 / 192 = 50.
// Minutes play no part, so the city's default of 100 does not disturb the sums.
TEST(Budget, ThePricePaidAndTheBasePrice) {
    BudgetGame m;
    City& city = m.city(0, 100);
    // 3 minutes of 2 t of linen for 100 gold each: 50 gold a ton.
    BudgetGame::purchases(city, 3, {{kLinen, 64, 100}});
    const AiPlayer& p = m.p();
    EXPECT_EQ(m.e().price_paid(p, kLinen, 32), 50u);
    // 2100 / 192 truncates to 10. Dividing first would make it 300 / 192 = 1 and the result 7.
    EXPECT_EQ(m.e().price_paid(p, kLinen, 7), 7u * 300 / 192);
    // Nothing bought: the base price, 26 a ton of food, 45 of bricks.
    EXPECT_EQ(m.e().price_paid(p, kBread, 64), 52u);
    EXPECT_EQ(m.e().price_paid(p, 24, 32), 45u);
    // With neither a purchase nor a base price the answer is 0, and a ware number as high as 200
    // must end the same way.
    EXPECT_EQ(m.e().price_paid(p, 25, 32), 0u);
    EXPECT_EQ(m.e().price_paid(p, 200, 32), 0u);
    // A large amount at a ledger price holds at the top instead of wrapping.
    EXPECT_EQ(m.e().price_paid(p, kLinen, std::numeric_limits<std::uint64_t>::max()),
              std::numeric_limits<std::uint64_t>::max());
    // 2^62 x 45 does not fit into 64 bits, but the result, 2^57 x 45, does. The product must
    // therefore neither wrap nor be capped before the division by 32.
    EXPECT_EQ(m.e().price_paid(p, 24, std::uint64_t{1} << 62), (std::uint64_t{1} << 62) / 32 * 45);
}

TEST(Budget, TheColonyCommitment) {
    struct Gate {
        std::uint8_t crop;
        std::uint8_t ware;
    };
    // Two crops can share a ware, as 48 and 50 do with 18. A result of 0 means that no ware hangs
    // on the crop, which also covers numbers outside 46 to 52.
    for (const Gate g : {Gate{46, 15}, Gate{47, 16}, Gate{48, 18}, Gate{49, 0}, Gate{50, 18}, Gate{51, 17},
                         Gate{52, 0}, Gate{45, 0}, Gate{0, 0}}) {
        SCOPED_TRACE(g.crop);
        EXPECT_EQ(gated_ware(g.crop), g.ware);
    }
    BudgetGame m;
    AiPlayer& p = m.p();
    m.city(0, 100);
    p.has_home = true;
    p.home_island = 0;
    p.home_number = 0;
    for (const std::uint8_t crop : {std::uint8_t{46}, std::uint8_t{49}, std::uint8_t{52}}) {
        SCOPED_TRACE(crop);
        const Commitment c = m.e().colony_commitment(p, crop);
        // The same sum the reserve test expects, so what is held back for a colony and what it is
        // weighed at agree.
        EXPECT_EQ(c.cost, 3000);
        EXPECT_EQ(c.upkeep, kKontor1Cost);
        EXPECT_EQ(c.value, 0);
        EXPECT_EQ(c.delivery, 15u);
    }
    EXPECT_EQ(m.e().gate_value(p, 0), 0);
    p.goal = Goal::land;
    // Delivery stays at 15 with the horizon raised from 30 to 31; halving either gives 15 in whole
    // minutes.
    m.w().balance.general[80] = 31;
    const Commitment land = m.e().colony_commitment(p, 47);
    EXPECT_EQ(land.cost, 2000);
    EXPECT_EQ(land.delivery, 15u);
    // Without the first Kontor there is no running cost to look up, and the upkeep has to be 0
    // rather than a failed lookup.
    BudgetGame bare({}, false);
    EXPECT_EQ(bare.e().colony_commitment(bare.p(), 46).upkeep, 0);
}

// Without workshops the city nets 60 a minute and 100 gold just pays the chapel. Two workshops
// make that -40 and the chapel's upkeep -60, which is 1800 over 30 minutes: too much for 100 gold,
// while 3300 - 100 - 1800 leaves 1400. For the yards an attempt under way holds back 3000, so a
// price of 500 needs exactly 3500, whichever way has_yard sends the question.
TEST(Budget, AffordableAsksTheBudgetWithTheBuildingsCosts) {
    struct Case {
        const char* name;
        std::uint32_t id;
        std::int32_t gold;
        std::uint32_t costly;  // running workshops: an outflow the taxes do not cover
        bool has_yard;
        bool colony;
        bool affordable;
    };
    // A chapel costs 100 and 20 a minute; the city's taxes are 60.
    const Case cases[] = {
        {"a chapel", fixture::kChapel, 100, 0, false, false, true},
        {"its upkeep eats the gold before the horizon", fixture::kChapel, 100, 2, false, false, false},
        {"enough for the horizon and the cushion", fixture::kChapel, 1300 + 2000, 2, false, false, true},
        {"a first yard: the gold less the reserve", 22115, 3500, 0, false, true, true},
        {"a first yard without the gold", 22115, 3499, 0, false, true, false},
        {"another yard: the budget and its reserve", 22115, 3500, 0, true, true, true},
        {"another yard, a gold piece short", 22115, 3499, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BudgetGame m;
        City& city = m.city(0, 10, c.costly);
        // Plenty of each ware, so goods are no reason to refuse. It also replaces the 10000 of
        // bread, and 1000 still feeds ten residents.
        city.stock.assign(30, 1000);
        m.w().players[kBuyer].gold = c.gold;
        AiPlayer& p = m.p();
        p.has_yard = c.has_yard;
        p.settlement.active = c.colony;
        // A copy, so the costs set below do not change the type in the game's table.
        assets::BuildingType type = c.id == 22115
                                        ? fixture::building_type(22115, 3, 3, fixture::kKindBuilding, 14)
                                        : *m.g.game.buildings.by_id(c.id);
        type.cost_money = c.id == 22115 ? 500 : 100;
        type.running_costs = {c.id == 22115 ? 0 : 20, 0};
        type.cost_wood = type.cost_bricks = type.cost_tools = type.cost_cannons = 0;
        EXPECT_EQ(m.e().affordable(p, city, type), c.affordable);
    }
}

// With units in the field the estimate is their total upkeep over their number, but at least 1, so
// 5 over 10 units does not vanish in the division. Without units it is the mean of the table's
// upkeeps, with unpaid types left out: (5 + 6 + 9) / 3 = 6. A faction that pays nothing gets 0 in
// spite of its soldiers.
TEST(Money, TheUpkeepOfOneMoreUnit) {
    struct Case {
        const char* name;
        std::uint8_t faction;
        std::uint32_t swordsmen;   // upkeep 5 each
        std::uint32_t musketeers;  // no upkeep
        std::uint32_t estimate;
    };
    const Case cases[] = {
        {"no units: the mean of 5, 6 and 9", fixture::kSettlers, 0, 0, 6},
        {"5 over 10 units is 1", fixture::kSettlers, 1, 9, 1},
        {"20 over 2", fixture::kSettlers, 4, 0, 5},
        {"no upkeep at all is 1 a unit", fixture::kSettlers, 0, 3, 1},
        {"a player who pays none", fixture::kPirates, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiGame g({make_player(PlayerKind::human), make_player(PlayerKind::computer, c.faction)}, {}, 0,
                 [](Game& game) {
                     game.figures = fixture::army_figures();
                     game.figures.soldier_upkeep[0] = 5;
                 });
        for (std::uint32_t i = 0; i < c.swordsmen; ++i) {
            g.world().add_soldier(fixture::soldier_at(1, fixture::kSwordsman, 0, 2, 2));
        }
        for (std::uint32_t i = 0; i < c.musketeers; ++i) {
            g.world().add_soldier(fixture::soldier_at(1, fixture::kMusketeer, 0, 2, 2));
        }
        // Only the number is set: the estimate has to come from the World's units and the figures,
        // not from the rest of the record.
        AiPlayer p;
        p.player = 1;
        EXPECT_EQ(g.engine().unit_upkeep_estimate(p), c.estimate);
    }
    // Without any upkeep in the table, no units cost nothing.
    AiGame g({make_player(PlayerKind::human), make_player(PlayerKind::computer)}, {}, 0, [](Game& game) {
        game.figures = fixture::army_figures();
        // Leaves no paid type to take a mean of, so the empty average must give 0 and not divide
        // by zero. The least of 1 applies only when there are units.
        game.figures.soldier_upkeep.fill(0);
    });
    AiPlayer p;
    p.player = 1;
    EXPECT_EQ(g.engine().unit_upkeep_estimate(p), 0u);
}

}  // namespace
}  // namespace tavro::sim::ai
