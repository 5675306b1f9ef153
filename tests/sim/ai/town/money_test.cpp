// The money of a computer town: whether it must save, the own AI's tax
// rates, and the classic AI's gifts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/towns/city_economy.h"
#include "tests/sim/ai/strategy_fixture.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;
using fixture::type_of;

// The tests set up a town's wealth, contentment and stock, call one money method of the engine and
// compare gold, tax rates or stock with sums worked out beforehand. Contentment is steered through
// the tax class's share and the supply levels, debt through a producer that only costs money. The
// subsidy tests start from a town that is due nothing and lower one value at a time. Most cases
// sit in pairs on either side of a limit. The saving rules need soldiers and run on a separate
// strategy game.
constexpr std::int32_t kMaxGold = std::numeric_limits<std::int32_t>::max();

Rules money_classic() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

// The fixture city, its first class of residents paying no tax, with a
// producer whose running costs can put the player in debt.
struct MoneyTown : DevelopCity {
    // The building table is changed while the base is being built, so the share must arrive as a
    // constructor argument. With the tax at 0 the residents bring in nothing, and a loss depends
    // on the producer alone.
    explicit MoneyTown(Rules rules = {}, std::uint32_t share = 0)
        : DevelopCity(std::move(rules), [share](assets::BuildingTable& table) {
              table.classes[0].share = share;
              table.classes[0].tax = 0;
              type_of(table, kWoodcutter).running_costs = {50, 10};
          }) {
        city().residents = {10, 0};
    }
    // A woodcutter that costs 50 a minute.
    void costly_producer() {
        // The building and its production record have to name the same tile, (10, 10). With the
        // record switched on, the producer costs 50, the first of its two running costs.
        put(kWoodcutter, 10, 10);
        Production record;
        record.island = kIsland;
        record.x = 10;
        record.y = 10;
        record.in_use = 1;
        record.on = 1;
        w().set_production(record);
    }
    // How well the city serves its first class's wares, 0 to 128.
    void served(std::uint8_t level) {
        // The list is lengthened to 64 entries first, so that the level reaches the wares the
        // class asks for and not just those already listed.
        city().supplies.resize(64);
        for (City::Supply& s : city().supplies) s.rates[0] = level;
    }
    // Works out contentment from the town's present supplies at a rate that need not be set, so a
    // test can check its premises before the engine changes anything.
    std::uint8_t content_at(std::uint8_t rate) {
        return satisfaction_of(city(), g.game.buildings.classes[0], rate);
    }
};

// Residents content at each rate pay 192. Those who never are pay 128, or 96 once the player has
// 4000 gold. With a share of 86 they are fully content up to 152 and the rate becomes 144; in debt
// it goes up to 160, the last step that keeps contentment at 112 or more.
TEST(TaxRates, TheRateFollowsContentmentMoneyAndDebt) {
    struct Case {
        const char* what;
        std::uint32_t share;
        std::uint8_t served;
        std::int32_t gold;
        bool debt;
        std::uint8_t rate;
    };
    const Case cases[] = {
        {"content at every rate", 0, 128, 10000, false, 192},
        {"never content, poor", 100, 0, 3999, false, 128},
        {"never content, rich", 100, 0, 4000, false, 96},
        {"content up to 152, not in debt", 86, 128, 10000, false, 144},
        {"the same in debt: raised while content at 112", 86, 128, -1, true, 160},
        {"negative gold but no loss", 86, 128, -1, false, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoneyTown t({}, c.share);
        t.served(c.served);
        t.city().tax_rates[0] = 64;  // every case changes it
        if (c.debt) t.costly_producer();
        t.gold() = c.gold;
        // These checks pin the two turning points that the last three rows rest on: full
        // contentment ends between 152 and 160, and 112 is lost between 160 and 168.
        if (c.share == 86) {
            ASSERT_EQ(t.content_at(152), 128);
            ASSERT_LT(t.content_at(160), 128);
            ASSERT_GE(t.content_at(160), 112);
            ASSERT_LT(t.content_at(168), 112);
        }
        // Debt takes both negative gold and a negative income. The last row has -1 gold but no
        // loss, and its rate stays at 144.
        ASSERT_EQ(t.e().civil_income(t.p()) < 0, c.debt);
        t.e().tax_rates(t.p(), t.city());
        EXPECT_EQ(t.city().tax_rates[0], c.rate);
        // The stored satisfaction must belong to the new rate, not to the 64 the city started
        // with.
        EXPECT_EQ(t.city().class_satisfaction[0], t.content_at(c.rate));
        EXPECT_EQ(t.city().tax_rates[1], 128) << "a class without residents is passed over";
    }
}

TEST(TaxRates, MatchingRatesTheClassicAiAndShortListsChangeNothing) {
    {
        SCOPED_TRACE("the rate already set");
        MoneyTown t;
        t.city().tax_rates[0] = 192;
        // 77 is a marker. It survives only if a rate that already fits skips the update of the
        // satisfaction as well.
        t.city().class_satisfaction[0] = 77;
        t.e().tax_rates(t.p(), t.city());
        EXPECT_EQ(t.city().tax_rates[0], 192);
        EXPECT_EQ(t.city().class_satisfaction[0], 77);
    }
    {
        SCOPED_TRACE("the classic AI");
        MoneyTown t(money_classic());
        t.e().tax_rates(t.p(), t.city());
        EXPECT_EQ(t.city().tax_rates[0], 128);
    }
    {
        SCOPED_TRACE("no satisfaction kept");
        MoneyTown t;
        // The two lists are treated differently: without a satisfaction list the rate is still
        // set, while without a rate list nothing happens. Neither list is created on the way.
        t.city().class_satisfaction.clear();
        t.e().tax_rates(t.p(), t.city());
        EXPECT_EQ(t.city().tax_rates[0], 192);
        EXPECT_TRUE(t.city().class_satisfaction.empty());
    }
    {
        SCOPED_TRACE("no tax rates kept");
        MoneyTown t;
        t.city().tax_rates.clear();
        t.e().tax_rates(t.p(), t.city());
        EXPECT_TRUE(t.city().tax_rates.empty());
    }
}

TEST(Gifts, TheCheatsAreTheBalancesNumbersInOrder) {
    MoneyTown t;
    // Each entry gets its own value, 70 for entry 7 up to 250 for entry 25, so two swapped fields
    // would show up.
    for (std::size_t i = 7; i <= 25; ++i) t.w().balance.general[i] = static_cast<std::uint32_t>(i * 10);
    const ComputerGifts g = t.e().cheats();
    const std::vector<std::int32_t> values = {
        g.steady_below,    g.steady_money,        g.founding_below,     g.founding_money,
        g.founding_bricks, g.subsidy_poor_below,  g.subsidy_poor_money, g.subsidy_below,
        g.subsidy_money,   g.subsidy_wood,        g.subsidy_tools,      g.colony_wood_below,
        g.colony_wood,     g.colony_tools_below,  g.colony_tools,       g.colony_food_below,
        g.colony_food,     g.colony_bricks_below, g.colony_bricks};
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], static_cast<std::int32_t>((i + 7) * 10));
}

// 3790 lies one below the limit of 3791, so 379 is added and makes 4169. That is past the limit,
// and the second call gives nothing.
TEST(Gifts, TheSteadyGiftComesBelowItsLimitAndSaturates) {
    MoneyTown t;
    t.gold() = 3790;
    t.e().steady_gift(t.p());
    EXPECT_EQ(t.gold(), 3790 + 379);
    t.e().steady_gift(t.p());
    EXPECT_EQ(t.gold(), 3790 + 379) << "at 4169 the limit of 3791 is passed";
    // Raising the limit to the largest value lets the gift through with only 10 gold of room.
    // Adding 379 would overflow, so the purse has to stop at the maximum.
    t.w().balance.general[7] = static_cast<std::uint32_t>(kMaxGold);
    t.gold() = kMaxGold - 10;
    t.e().steady_gift(t.p());
    EXPECT_EQ(t.gold(), kMaxGold);
}

TEST(Gifts, TutorialMoneyComesOnceMoreThanASecondPassed) {
    for (const std::uint64_t elapsed : {std::uint64_t{1000}, std::uint64_t{1001}}) {
        SCOPED_TRACE(elapsed);
        MoneyTown t;  // the own AI: the tutorial's money does not ask for gifts
        t.p().developed_at = 5000;
        t.w().time_ms = 5000 + elapsed;
        t.gold() = 100;
        t.e().tutorial_money(t.p());
        const bool given = elapsed > 1000;
        EXPECT_EQ(t.gold(), given ? 479 : 100);
        // The time mark moves up to the present only when money was given. After exactly 1000 ms
        // it stays at 5000, so the waiting time goes on counting.
        EXPECT_EQ(t.p().developed_at, given ? static_cast<std::int64_t>(5000 + elapsed) : 5000);
    }
}

// The subsidy of the classic AI for the fixture city, at the stage level
// and with the woodcutter mark given.
struct Subsidised : MoneyTown {
    // Gold lies above both money limits, and wood and tools lie exactly at theirs, so nothing is
    // due at the start. A test lowers only the value it is about.
    explicit Subsidised(Rules rules = money_classic()) : MoneyTown(std::move(rules)) {
        plan();
        p().era = 2;
        p().built_slots[1] = true;
        gold() = 20000;
        city().stock[kWood] = 7 * 32;
        city().stock[kToolsWare] = 3 * 32;
    }
    static constexpr std::uint8_t kWood = town_ware::kWood;
};

// Below 4733 gold the player gets 797, civilised or not. From there up to 9375 a civilised one
// gets 1793. Three times gives 3 * 797 = 2391 although 4732 + 797 is already past the poor limit,
// so the limit is tested once and the gift multiplied.
TEST(Subsidy, MoneyByWealthAndCivilisation) {
    struct Case {
        const char* what;
        std::int32_t gold;
        bool civilised;
        std::int32_t times;
        std::int32_t gained;
    };
    const Case cases[] = {
        {"poor", 4732, false, 1, 797},
        {"poor, three times", 4732, false, 3, 3 * 797},
        {"at the poor limit, civilised", 4733, true, 1, 1793},
        {"at the poor limit, no civilisation", 4733, false, 1, 0},
        {"at the limit", 9376, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Subsidised t;
        t.gold() = c.gold;
        t.w().players[kComputer].unlocked = {};
        if (c.civilised) t.w().players[kComputer].unlocked[0] = ~0u;
        ASSERT_EQ(t.e().civ_level(t.p()) != 0, c.civilised);
        t.e().subsidy(t.p(), c.times);
        EXPECT_EQ(t.gold(), c.gold + c.gained);
    }
}

// One unit below the limit brings the full gift: wood goes from 223 to 447, tools from 95 to 191.
// Level 1 gives wood only, and without the woodcutter mark both are withheld.
TEST(Subsidy, WoodAndToolsByStageLevelAndStock) {
    struct Case {
        const char* what;
        std::uint8_t era;
        bool woodcutter;
        std::uint32_t wood, tools;
        std::uint32_t wood_after, tools_after;
    };
    const Case cases[] = {
        {"level 2 below both", 2, true, 7 * 32 - 1, 3 * 32 - 1, 14 * 32 - 1, 6 * 32 - 1},
        {"level 2 at both", 2, true, 7 * 32, 3 * 32, 7 * 32, 3 * 32},
        {"level 1: wood only", 1, true, 0, 0, 7 * 32, 0},
        {"level 0", 0, true, 0, 0, 0, 0},
        {"no woodcutter anywhere", 2, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Subsidised t;
        t.p().era = c.era;
        t.p().built_slots[1] = c.woodcutter;
        t.city().stock[Subsidised::kWood] = c.wood;
        t.city().stock[kToolsWare] = c.tools;
        t.e().subsidy(t.p(), 1);
        EXPECT_EQ(t.city().stock[Subsidised::kWood], c.wood_after);
        EXPECT_EQ(t.city().stock[kToolsWare], c.tools_after);
    }
}

TEST(Subsidy, ASlotsWareGoesToAGrownCityWithEnoughOfItsBuildings) {
    // The cotton slot sends a ton of wool to a city with more than two
    // cotton plantations and 50 residents of the third class or higher.
    constexpr std::uint8_t kWool = 4;
    constexpr std::uint8_t kCotton = 11;
    struct Case {
        const char* what;
        std::uint16_t built;
        std::uint32_t high_class;  // residents of class 2
        std::uint32_t top_class;   // residents of class 3
        std::uint32_t wool;
        bool short_list;
        std::uint32_t wool_after;
    };
    const Case cases[] = {
        {"three buildings", 3, 50, 10, 0, false, 32},
        {"two buildings", 2, 50, 10, 0, false, 0},
        {"49 residents of class 2 and up", 3, 39, 10, 0, false, 0},
        {"the class gate: 9 of class 3", 3, 50, 9, 0, false, 0},
        {"95 in store", 3, 50, 10, 95, false, 95 + 32},
        {"96 in store", 3, 50, 10, 96, false, 96},
        {"a ware beyond the stock list", 3, 50, 10, 0, true, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Subsidised t;
        // Only the cotton slot's conditions are changed in a copy of the list: more than two
        // buildings and at least 10 residents of class 3. The demand for 50 residents of class 2
        // and up applies on top of that.
        std::vector<ComputerSlot> slots = original_computer_slots();
        for (ComputerSlot& slot : slots) {
            if (slot.number != kCotton) continue;
            slot.subsidy_above = 2;
            slot.subsidy_class = 3;
            slot.subsidy_people = 10;
        }
        t.w().balance.computer_slots = slots;
        t.plan().slots[kCotton].built = c.built;
        // The two conditions on residents fail separately: 39 + 10 = 49 misses the 50 with the
        // class gate met, while 50 + 9 = 59 passes the 50 and fails the gate of 10.
        t.city().residents = {0, 0, c.high_class, c.top_class};
        if (c.short_list) {
            // Cut to four entries, the list ends just before ware 4, so the gift has to lengthen
            // it before it can add the 32.
            t.city().stock.resize(kWool);
        } else {
            t.city().stock[kWool] = c.wool;
        }
        t.e().subsidy(t.p(), 1);
        ASSERT_GT(t.city().stock.size(), kWool);
        EXPECT_EQ(t.city().stock[kWool], c.wool_after);
    }
}

TEST(Subsidy, OnlyUnderTheClassicAiAndWithACity) {
    {
        // With no gold and no wood the classic AI would give both, so the unchanged zeros come
        // from the rules alone.
        Subsidised t(Rules{});
        t.gold() = 0;
        t.city().stock[Subsidised::kWood] = 0;
        t.e().subsidy(t.p(), 1);
        EXPECT_EQ(t.gold(), 0);
        EXPECT_EQ(t.city().stock[Subsidised::kWood], 0u);
    }
    {
        Subsidised t;
        t.gold() = 0;
        t.p().has_city = false;
        t.e().subsidy(t.p(), 1);
        EXPECT_EQ(t.gold(), 0);
    }
}

// The untaxed residents pay nothing, so the city's income is -50, the cost of its producer. A
// floor of -50 is just met, and -49 is missed. With no residents the same loss is not looked at.
TEST(Incomes, AnEmptyCityPassesAndALosingOneFails) {
    MoneyTown t;
    t.city().residents = {0, 0};
    t.costly_producer();
    EXPECT_TRUE(t.e().incomes_ok(t.p(), 0)) << "an empty city is passed over";
    t.city().residents = {10, 0};
    EXPECT_FALSE(t.e().incomes_ok(t.p(), 0));
    EXPECT_TRUE(t.e().incomes_ok(t.p(), -50));
    EXPECT_FALSE(t.e().incomes_ok(t.p(), -49));
}

TEST(SavingCosts, EachRule) {
    using fixture::StrategyGame;
    // There are two ways to have to save: gold below -1000, which applies even under the economy
    // goal, or a military goal that the purse cannot carry. With 0 gold the goal alone makes the
    // difference. The classic AI, the pirate and a player without soldiers do not save.
    struct Case {
        const char* what;
        bool classic, pirate;
        std::uint32_t soldiers;
        std::int32_t gold;
        std::uint8_t goal;
        bool saving;
    };
    const Case cases[] = {
        {"deep in debt, taxes below upkeep", false, false, 4, -1001, Goal::economy, true},
        {"at -1000", false, false, 4, -1000, Goal::economy, false},
        {"the classic AI", true, false, 4, -1001, Goal::military, false},
        {"the pirate", false, true, 4, -1001, Goal::military, false},
        {"no upkeep", false, false, 0, 0, Goal::military, false},
        {"economy and no war", false, false, 4, 0, Goal::economy, false},
        {"military, no budget", false, false, 4, 0, Goal::military, true},
        {"military, rich", false, false, 4, 1000000, Goal::military, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        StrategyGame s(2, rules);
        AiPlayer& p = s.planner();
        p.pirate = c.pirate;
        p.goal = c.goal;
        s.swordsmen(fixture::kStrategyPlanner, c.soldiers);
        s.w().players[fixture::kStrategyPlanner].gold = c.gold;
        if (!c.classic) {
            // Confirms that the upkeep comes from the swordsmen, so the row with no soldiers
            // really tests a player without military costs.
            ASSERT_EQ(s.e().military_cost(p) > 0, c.soldiers > 0);
        }
        EXPECT_EQ(s.e().saving_costs(p), c.saving);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
