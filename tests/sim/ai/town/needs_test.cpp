// The needs of the build lists: whether the fixture city plans a building
// of each kind, waits for it or lets the walk go on.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/sim/ai/town/needs_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::needs;
using fixture::type_of;

// The default rules with only the classic AI switched on. Tests that compare the two AIs side by
// side set the same flag on a Rules of their own instead.
Rules needs_classic() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

using Searched = std::pair<std::uint32_t, std::uint8_t>;

// --- the producer need ----------------------------------------------------------

TEST(ProducerNeed, PlansPushesSearchesAndReserves) {
    // Nothing is built in slot 1 and the gold is ample, so one call must do the whole job: push
    // the task, start the search and set the cost aside.
    NeedsTown t;
    EXPECT_TRUE(t.e().need(t.p(), 1, 1, false));
    EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{9});
    EXPECT_EQ(t.searched(), (Searched{kWoodcutter, 1}));
    EXPECT_EQ(t.p().reservation.gold, kCost);
    // The cost leaves the treasury as soon as the need is planned, not when the building is
    // placed. Gold and reservation together still make kDevelopGold.
    EXPECT_EQ(t.gold(), kDevelopGold - kCost);
}

// Each refusal is meant to have a single cause, so the field that caused the last one is put back
// before the next is set.
TEST(ProducerNeed, EnoughBuiltOrTriedWantsNothing) {
    NeedsTown t;
    t.slot(1).built = 1;
    EXPECT_FALSE(t.e().need(t.p(), 1, 1, false));
    // Back to none built, so that only the misses can refuse the next call.
    t.slot(1).built = 0;
    t.slot(1).fails = 2;  // the slot's two attempts
    EXPECT_FALSE(t.e().need(t.p(), 1, 1, false));
    EXPECT_FALSE(t.e().need(t.p(), 42, 1, false)) << "no such slot";
    EXPECT_FALSE(t.e().need(t.p(), 9, 1, false)) << "a special slot";
    EXPECT_TRUE(t.tasks().empty());
    t.p().has_city = false;
    // With the misses cleared, the absent city is the one reason left to refuse.
    t.slot(1).fails = 0;
    EXPECT_FALSE(t.e().need(t.p(), 1, 1, false)) << "no city";
}

// A true result from need() means that the walk stops here, not that something was planned. A
// locked type stops it at wait 2 only, missing gold at 1 and 2, a refused push at 0, 1 and 2. At
// wait 3 none of them does.
TEST(ProducerNeed, TheWaitByteDecidesWhatHoldsTheWalk) {
    enum Refusal { not_unlocked, unaffordable, not_planned };
    for (const std::uint8_t wait : {0, 1, 2, 3}) {
        for (const Refusal refusal : {not_unlocked, unaffordable, not_planned}) {
            SCOPED_TRACE(testing::Message() << "wait " << int{wait} << ", refusal " << refusal);
            NeedsTown t;
            ComputerProducer change;
            change.slot = 1;
            change.wait = wait;
            // The balance entry gives slot 1 its wait byte. It has to be in place before need()
            // runs, since the call under test is the one that reads it.
            t.w().balance.computer_producers = {change};
            if (refusal == not_unlocked) t.lock(kWoodcutter);
            // One coin below the woodcutter's price, with the type still unlocked.
            if (refusal == unaffordable) t.gold() = kCost - 1;
            // The woodcutter is unlocked and paid for here, so the empty push budget alone
            // prevents the task.
            if (refusal == not_planned) t.p().push_budget = 0;
            // Worked through for wait 1: a locked type gives false, missing gold gives true, and a
            // refused push gives true because 1 is not 3.
            const bool holds = refusal == not_unlocked   ? wait == 2
                               : refusal == unaffordable ? wait == 1 || wait == 2
                                                         : wait != 3;
            EXPECT_EQ(t.e().need(t.p(), 1, 1, false), holds);
            EXPECT_TRUE(t.tasks().empty());
            // Gold must not stay reserved for a building whose push was refused, or it would be
            // lost to later needs.
            EXPECT_EQ(t.p().reservation.gold, 0);
        }
    }
}

// A swap replaces both the building and the slot: the call asks for slot 12, yet the search may be
// recorded under slot 35. Later bookkeeping of misses therefore has to follow the searched slot,
// not the requested one.
TEST(ProducerNeed, TheSwapToTheFullyFertileCropsSlot) {
    struct Case {
        const char* what;
        std::uint32_t fertility;
        bool gate_unlocked;
        Searched searched;
    };
    // The weaving hut is built as the weaving mill where cotton surely grows
    // and the mill is unlocked.
    const Case cases[] = {
        {"cotton grows, the mill unlocked", 128, true, {kWeavingMill, 35}},
        {"cotton grows in places", 64, true, {kWeavingHut, 12}},
        {"no cotton", 0, true, {kWeavingHut, 12}},
        {"the mill locked", 128, false, {kWeavingHut, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NeedsTown t(needs_classic());
        // Both raw material producers stand in every case, so a missing supplier cannot be what
        // decides between hut and mill.
        t.slot(11).built = 1;  // the mill's cotton and the hut's sheep
        t.slot(28).built = 1;
        // Sets fertility bit 49 - 45 = 4 on the island, which the engine then reports as 128, the
        // full value.
        if (c.fertility == 128) t.fertile(kCotton);
        if (c.fertility == 64) t.w().islands[kIsland].header().climate ^= 1;  // the other climate
        // Only the mill's type is locked. Cotton still grows at 128, so this case shows that
        // fertility alone is not enough for the swap.
        if (!c.gate_unlocked) t.lock(kWeavingMill);
        // Pins the setup: were the island's fertility different, the cases below would pass or
        // fail for the wrong reason.
        ASSERT_EQ(t.e().fertility(kIsland, kCotton), c.fertility);
        EXPECT_TRUE(t.e().need(t.p(), 12, 1, false));
        EXPECT_EQ(t.searched(), c.searched);
    }
}

// A second smelter needs both conditions at once. The cases sit right on the limits: 30 x 32 = 960
// units of ore pass and 959 do not, three users pass and two do not.
TEST(ProducerNeed, TheSmelterIsASingleBuildingUntilOreAndUsersAbound) {
    struct Case {
        const char* what;
        std::uint32_t ore;
        std::uint16_t users;
        bool planned;
    };
    const Case cases[] = {
        {"30 t and three users", 30 * 32, 3, true},
        {"a unit less of ore", 30 * 32 - 1, 3, false},
        {"two users", 30 * 32, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NeedsTown t;
        // One smelter already stands and two are asked for below, so the rule for further smelters
        // applies rather than the one for the first.
        t.slot(23).built = 1;
        t.stock(kOre) = c.ore;
        // Slots of buildings that work iron, such as the toolsmith in 24 and the swordsmith in 43.
        const std::uint8_t users[] = {24, 43, 44};
        // Fills one slot per user, so the count is reached by different trades and not by several
        // buildings of one. With two users, slot 44 stays empty.
        for (std::uint16_t i = 0; i < c.users; ++i) t.slot(users[i]).built = 1;
        EXPECT_EQ(t.e().need(t.p(), 23, 2, false), c.planned);
        if (c.planned) {
            EXPECT_EQ(t.searched(), (Searched{kSmelter, 23}));
        }
    }
}

// Two limits on a processing building: how many may stand for each supplier, and which slot must
// be built before it.
TEST(ProducerNeed, ProcessMaxAndTheOrder) {
    {
        SCOPED_TRACE("two stonemasons a quarry");
        NeedsTown t(needs_classic());
        t.slot(6).built = 1;
        // No mason stands in either call, so it is the number asked for that is held against the
        // limit: one quarry allows 1 x 2, and 3 is above it. The refusal leaves the town unchanged
        // for the next call.
        EXPECT_FALSE(t.e().need(t.p(), 7, 3, false));
        EXPECT_TRUE(t.e().need(t.p(), 7, 2, false));
        EXPECT_EQ(t.searched(), (Searched{kStonemason, 7}));
    }
    struct Case {
        const char* what;
        bool classic;
        bool mill;
        bool changed_after;
        bool planned;
    };
    // The own AI wants the mill in slot 4 before the bakery in slot 5. The classic AI skips that
    // order, but only as long as the balance does not state one for the slot.
    const Case cases[] = {
        {"no mill", false, false, false, false},
        {"a mill", false, true, false, true},
        {"the classic bakery without a mill", true, false, false, true},
        {"the classic bakery whose order was changed", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        NeedsTown t(rules);
        if (c.mill) t.slot(4).built = 1;
        if (c.changed_after) {
            ComputerProducer change;
            change.slot = 5;
            // Names the mill's slot as the one that must come first. Once this entry exists, the
            // classic AI obeys it too, and with no mill built the bakery is refused.
            change.after = 4;
            t.w().balance.computer_producers = {change};
        }
        EXPECT_EQ(t.e().need(t.p(), 5, 1, false), c.planned);
        EXPECT_EQ(t.tasks(), c.planned ? std::vector<std::uint8_t>{11} : std::vector<std::uint8_t>{});
    }
}

// The store limit is inclusive: 2400 of a 3200 store stops the own AI, 2399 does not.
TEST(ProducerNeed, AFullStoreStopsTheOwnAiOnly) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        Rules rules;
        rules.bugs.classic_ai = classic;
        NeedsTown t(rules);
        // One woodcutter stands and two are wanted, so the need itself is open and only the wood
        // in store can close it.
        t.slot(1).built = 1;
        t.stock(town_ware::kWood) = 2400;  // three quarters of the store
        EXPECT_EQ(t.e().need(t.p(), 1, 2, false), classic);
        t.stock(town_ware::kWood) = 2399;
        // In the classic run the first call has already planned a woodcutter. The second must
        // still answer true, so an earlier plan does not close the need.
        EXPECT_TRUE(t.e().need(t.p(), 1, 2, false));
    }
}

// The farm is planned only when its price and the field money are covered with something left
// over. That makes 100 + 64 x 10 = 740, so 740 gold waits and 741 plans.
TEST(ProducerNeed, AFarmKeepsGoldForItsFields) {
    // The sheep farm's fields are paid out of 64 times their producer's 10.
    const auto priced_fields = [](assets::BuildingTable& table) {
        // The builder takes the table over by move, so the lambda has to move it back at the end
        // or the city would be made from an emptied one.
        fixture::TableBuilder b(std::move(table));
        assets::BuildingType grass =
            fixture::building_type(20670, 1, 1, town_kind::kBuilding, town_prod::kRaw);
        grass.ware = town_ware::kGrass;
        b.add(grass);
        // Every raw grass type gets the same price, including those the fixture already had, so
        // the sum does not depend on which of them the engine picks for the field.
        for (assets::BuildingType& type : b.table.types) {
            if (type.ware == town_ware::kGrass && type.raw == 0) type.cost_money = 10;
        }
        type_of(b.table, kWoolFarm).cost_money = kCost;
        table = std::move(b.table);
    };
    for (const std::int32_t gold : {kCost + 640, kCost + 641}) {
        SCOPED_TRACE(gold);
        // The adjustment runs after the fixture has added its own types, so the prices set in it
        // are the ones that stay.
        NeedsTown t({}, priced_fields);
        t.gold() = gold;
        // Strictly more than 740 is needed, which is why the planned case ends with exactly one
        // coin in the treasury.
        const bool planned = gold > kCost + 640;
        // The answer is true at both amounts: at 741 because the farm is planned, at 740 because
        // the walk waits. Only the task list tells the two apart.
        EXPECT_TRUE(t.e().need(t.p(), 28, 1, false)) << "the sheep farm waits for money";
        EXPECT_EQ(t.tasks(), planned ? std::vector<std::uint8_t>{37} : std::vector<std::uint8_t>{});
        EXPECT_EQ(t.p().reservation.gold, planned ? kCost + 640 : 0);
        EXPECT_EQ(t.gold(), planned ? 1 : gold);
    }
}

// --- markets and houses -------------------------------------------------------------

TEST(MarketNeed, PlansUntilTheSearchIsDoneAndWaitsForItsCosts) {
    {
        NeedsTown t;
        // An empty budget refuses the push of an ordinary producer, so a task here shows that the
        // market goes round it.
        t.p().push_budget = 0;  // the market's push is forced
        EXPECT_TRUE(t.e().need_market(t.p(), 1));
        EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{22});
        EXPECT_EQ(t.searched(), (Searched{kMarketplace, 8}));
        EXPECT_EQ(t.p().reservation.gold, kCost);
    }
    // The fields holds and planned are kept apart because a poor city may stop the walk without
    // pushing anything.
    struct Case {
        const char* what;
        bool classic;
        std::uint16_t built, fails;
        bool placed, poor, woodcutter;
        bool holds;
        bool planned;
    };
    const Case cases[] = {
        {"built, the search not done", false, 1, 0, false, false, false, true, true},
        {"built and the search done", false, 1, 0, true, false, false, false, false},
        {"two misses", false, 0, 2, false, false, false, false, false},
        {"poor, the classic AI waits", true, 0, 0, false, true, false, true, false},
        {"poor, the own AI without a woodcutter", false, 0, 0, false, true, false, false, false},
        {"poor, the own AI with a woodcutter", false, 0, 0, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        NeedsTown t(rules);
        t.slot(8).built = c.built;
        t.slot(8).fails = c.fails;
        // This flag, not the built count, ends the need: a market that stands while the flag is
        // unset is still planned again.
        if (c.placed) t.plan().flags |= CityPlan::kMarketPlaced;
        // One coin short of the marketplace. Whether the walk then waits depends on the AI, and
        // for the own AI on a woodcutter in slot 1.
        if (c.poor) t.gold() = kCost - 1;
        if (c.woodcutter) t.slot(1).built = 1;
        EXPECT_EQ(t.e().need_market(t.p(), 1), c.holds);
        EXPECT_EQ(t.tasks().size(), c.planned ? 1u : 0u);
    }
}

// All limits here are strict: 16 of food refuses and 17 plans, 250 gold refuses and 251 plans, and
// for the classic AI 1000 refuses and 1001 plans. A house costs 100, so at 250 it is the cushion
// that refuses and not the price.
TEST(HousesNeed, FoodCushionAndTheirOwnLimits) {
    struct Case {
        const char* what;
        bool classic;
        std::uint16_t built, fails;
        std::uint32_t food;
        std::int32_t gold;
        bool locked;
        bool planned;
    };
    const Case cases[] = {
        {"planned", false, 0, 0, 640, 50000, false, true},
        {"enough built", false, 1, 0, 640, 50000, false, false},
        {"two misses", false, 0, 2, 640, 50000, false, false},
        {"locked", false, 0, 0, 640, 50000, true, false},
        {"16 of food", false, 0, 0, 16, 50000, false, false},
        {"17 of food", false, 0, 0, 17, 50000, false, true},
        {"the own cushion: 10 x 25", false, 0, 0, 640, 250, false, false},
        {"above it", false, 0, 0, 640, 251, false, true},
        {"the classic cushion", true, 0, 0, 640, 1000, false, false},
        {"above it", true, 0, 0, 640, 1001, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        NeedsTown t(rules);
        t.slot(9).built = c.built;
        t.slot(9).fails = c.fails;
        t.stock(town_ware::kFood) = c.food;
        t.gold() = c.gold;
        if (c.locked) t.lock(fixture::town::kHouse);
        // Unlike the market, a refused house lets the walk go on, so the result and the planned
        // flag are the same in each case.
        EXPECT_EQ(t.e().need_houses(t.p(), 1), c.planned);
        EXPECT_EQ(t.tasks(), c.planned ? std::vector<std::uint8_t>{14} : std::vector<std::uint8_t>{});
        if (c.planned) {
            EXPECT_EQ(t.searched(), (Searched{fixture::town::kHouse, 9}));
        }
    }
}

TEST(HousesNeed, ACityShortOfFoodBuildsOnlyWhatItsStoreFeeds) {
    // 600 of food in store and none made: short. Residents eat 4 x 6 / 256 a
    // minute each; 15 minutes of the residents of the city, or of its houses
    // with the new one, must be in store.
    struct Case {
        const char* what;
        std::uint32_t residents;
        std::uint32_t houses;  // pioneer houses of 2 each
        bool planned;
    };
    // Worked through: 100 residents eat 9 a minute, 135 in 15 minutes, which 600 covers. 1000
    // residents eat 93, or 1395, which it does not. 700 houses hold 1400 people, who would eat
    // about 1965, so the 100 who live there now do not matter.
    const Case cases[] = {
        {"100 residents: 9 a minute", 100, 0, true},
        {"1000 residents: 93 a minute", 1000, 0, false},
        {"the houses count when they hold more", 100, 700, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NeedsTown t;
        t.city().residents = {c.residents, 0};
        t.stock(town_ware::kFood) = 600;
        // The houses go straight into the world and not into the slot's built count, because room
        // for residents is counted here, not the number of houses wanted.
        for (std::uint32_t i = 0; i < c.houses; ++i) {
            House h;
            h.island = kIsland;
            h.city = 0;
            t.w().houses.push_back(h);
        }
        // The store rule applies only to a city that is short of food. Without this check a
        // planned house could simply mean that the rule never ran.
        ASSERT_TRUE(t.e().food_short(t.city()));
        EXPECT_EQ(t.e().need_houses(t.p(), 1), c.planned);
    }
    {
        // The same 1000 residents and 600 of food that refuse the own AI above.
        SCOPED_TRACE("the classic AI does not count");
        NeedsTown t(needs_classic());
        t.city().residents = {1000, 0};
        t.stock(town_ware::kFood) = 600;
        EXPECT_TRUE(t.e().need_houses(t.p(), 1));
    }
}

// The wood is 31, one below the 32 a house costs. The first woodcutter is asked for at once and a
// second when four houses stand. Forty houses would call for more at that rate, but four
// woodcutters are already over the cap.
TEST(HousesNeed, WithoutWoodTheOwnAiAsksForAWoodcutter) {
    struct Case {
        const char* what;
        bool classic;
        std::uint16_t houses, woodcutters;
        std::uint32_t wood;
        bool holds;
    };
    const Case cases[] = {
        {"no woodcutter yet", false, 0, 0, 31, true},
        {"one more after four houses", false, 4, 1, 31, true},
        {"not yet after three", false, 3, 1, 31, false},
        {"at most three", false, 40, 4, 31, false},
        {"the classic AI", true, 0, 0, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        NeedsTown t(rules);
        t.slot(9).built = c.houses;
        t.slot(1).built = c.woodcutters;
        t.stock(town_ware::kWood) = c.wood;
        // A hundred houses are asked for so that the need stays open even with 40 built.
        EXPECT_EQ(t.e().need_houses(t.p(), 100), c.holds);
        // Task 9 is the woodcutter's own task, not the houses' 14: the need is answered with a
        // different building.
        EXPECT_EQ(t.tasks(), c.holds ? std::vector<std::uint8_t>{9} : std::vector<std::uint8_t>{});
        if (c.holds) {
            EXPECT_EQ(t.searched(), (Searched{kWoodcutter, 1}));
        }
    }
    NeedsTown t;
    t.stock(town_ware::kWood) = 31;
    // With gold short as well, more wood would not make the house affordable, so no woodcutter is
    // asked for and the walk goes on.
    t.gold() = kCost - 1;  // the gold is short too: nothing a woodcutter mends
    EXPECT_FALSE(t.e().need_houses(t.p(), 1));
}

// --- public buildings ------------------------------------------------------------

// Classes 2 and 3 want a school and a church: the school's slot gates class
// 2, the chapel's (which serves churches too) class 3.
void gated_classes(assets::BuildingTable& table) {
    // Taken as a copy, so the figures not set below stay those of class 1, and the push_back calls
    // later cannot invalidate it.
    assets::ResidentClass c2 = table.classes[1];
    c2.public_buildings = std::vector<std::uint64_t>{0x20};
    c2.needs = {{town_ware::kFood, 4}, {15, 256}};
    // Copied only after the needs of c2 are set, so that class 3 wants the same wares and differs
    // in its public building alone.
    assets::ResidentClass c3 = c2;
    c3.public_buildings = std::vector<std::uint64_t>{0x8};
    // The order of the two matters: a class's number is its position in the table, and the gate
    // tests expect 2 and 3.
    table.classes.push_back(c2);
    table.classes.push_back(c3);
}

// A school is asked for once and then remembered in the plan's flags. Slots such as the chapel's
// may be asked for again, so they must leave the flags alone.
TEST(PublicNeed, TheSchoolMarksItsFlagTheChapelNever) {
    NeedsTown t;
    EXPECT_TRUE(t.e().need_public(t.p(), 16, 1, false));
    EXPECT_EQ(t.plan().flags & 0x40, 0x40u);
    EXPECT_EQ(t.searched(), (Searched{kSchool, 16}));
    EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{24});
    t.slot(16).built = 1;
    t.tasks().clear();
    EXPECT_FALSE(t.e().need_public(t.p(), 16, 1, false)) << "a second school is never planned";
    // The flag is cleared to show that a call with the last argument true neither sets it again
    // nor is stopped by the school already built.
    t.plan().flags = 0;
    EXPECT_TRUE(t.e().need_public(t.p(), 16, 1, true)) << "covered: the flag is not marked";
    EXPECT_EQ(t.plan().flags, 0u);

    for (const std::uint8_t repeated : {10, 51, 53}) {
        SCOPED_TRACE(int{repeated});
        NeedsTown n;
        n.slot(repeated).built = 3;
        // The result is ignored on purpose: whatever the need decides, these slots must not mark a
        // flag.
        n.e().need_public(n.p(), repeated, 1, false);
        EXPECT_EQ(n.plan().flags, 0u);
    }
    NeedsTown chapel;
    chapel.slot(10).built = 1;
    EXPECT_TRUE(chapel.e().need_public(chapel.p(), 10, 1, false)) << "asked for again where houses lack it";
    EXPECT_EQ(chapel.searched(), (Searched{kChapelHouse, 10}));
    // Repeated asking has an end: two misses close the slot even for a building that may be wanted
    // again.
    chapel.slot(10).fails = 2;
    chapel.tasks().clear();
    EXPECT_FALSE(chapel.e().need_public(chapel.p(), 10, 1, false));
    // The counterpart of need() turning down a special slot: each of the two functions serves its
    // own kind of slot only.
    EXPECT_FALSE(chapel.e().need_public(chapel.p(), 1, 1, false)) << "a producer slot";
}

TEST(PublicNeed, TheGateClassOfASlot) {
    NeedsTown t({}, gated_classes);
    // Held in a local because the lambda looks slots up in it on each call.
    const auto slots = original_computer_slots();
    // The lookup is dereferenced without a check, so the numbers passed in must exist in the
    // table.
    const auto of = [&](std::uint8_t number) { return t.e().gate_class(*computer_slot(slots, number)); };
    // The result is a position in the class table, and 0 stands for no gate at all.
    EXPECT_EQ(of(16), 2u) << "the school";
    EXPECT_EQ(of(10), 3u) << "the chapel, which serves the church's need";
    EXPECT_EQ(of(14), 0u) << "the tavern no class needs";
    NeedsTown two;  // two classes: nothing from class 2 up
    EXPECT_EQ(two.e().gate_class(*computer_slot(slots, 16)), 0u);
}

// The figures follow from the class table: 256 x 6 / 256 = 6 a minute for each resident, and 50 of
// them use 300. Stock and source are both required, as 800 in store without a producer or a
// supplying city is refused.
TEST(PublicNeed, AGatedBuildingWaitsUntilTheCityIsReady) {
    // Half of 100 settlers moving up smoke 300 a minute: a quarter of the
    // store (800) is wanted, from a source since nobody makes it here.
    struct Case {
        const char* what;
        bool classic;
        std::uint32_t tobacco;
        bool source;
        bool planned;
    };
    const Case cases[] = {
        {"ready", false, 800, true, true},
        {"no source", false, 800, false, false},
        {"not ready, nobody makes tobacco", false, 0, true, false},
        {"the classic AI asks no class", true, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        NeedsTown t(rules, gated_classes);
        // Indexed by class: the 100 settlers are in class 1, right below the class that the school
        // gates.
        t.city().residents = {0, 100, 0, 0};
        t.city().class_satisfaction = {128, 128, 128, 128};
        t.stock(15) = c.tobacco;
        if (c.source) {
            City colony = fixture::make_city(0, 5, kComputer);
            // The stock has to be sized before ware 15 is written by index.
            colony.stock.assign(64, 0);
            colony.stock[15] = 3000;
            // A second city of the same player with plenty of tobacco is the source that the first
            // city does not have itself.
            t.w().add_city(colony);
        }
        EXPECT_EQ(t.e().need_public(t.p(), 16, 1, false), c.planned);
        EXPECT_EQ(t.tasks().size(), c.planned ? 1u : 0u);
    }
}

// The limit lies at a price of 1000: at 999 the own AI builds in spite of the missing cloth, at
// 1000 it waits. The classic AI builds at both prices.
TEST(PublicNeed, ACostlyBuildingWaitsWhileWaresLack) {
    for (const std::int32_t cost : {999, 1000}) {
        for (const bool classic : {false, true}) {
            SCOPED_TRACE(testing::Message() << cost << (classic ? " classic" : " own"));
            Rules rules;
            rules.bugs.classic_ai = classic;
            // The price is set in the adjustment, which runs after the fixture gave the school its
            // usual 100.
            NeedsTown t(rules,
                        [cost](assets::BuildingTable& table) { type_of(table, kSchool).cost_money = cost; });
            t.city().residents = {1000, 0};  // 46 of cloth a minute
            t.city().class_satisfaction = {90, 128};
            t.stock(kCloth) = 0;  // wanted, not made
            // Makes sure that cloth really is the missing ware, otherwise the refusal at 1000
            // would prove nothing.
            ASSERT_EQ(t.e().lacking_ware(t.city(), false), kCloth);
            EXPECT_EQ(t.e().need_public(t.p(), 16, 1, false), classic || cost < 1000);
        }
    }
}

// --- the Kontor, the castle, the monument -------------------------------------------

TEST(KontorNeed, TheNextLevelWhenItsGoodsAreThere) {
    {
        NeedsTown t;
        EXPECT_TRUE(t.e().need_kontor(t.p(), 2));
        EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{34});
        // Kontor types lie two ids apart per level, so level 2 is kKontor1 + 2. The building is
        // searched under slot 0.
        EXPECT_EQ(t.searched(), (Searched{kKontor1 + 2, 0}));
    }
    struct Case {
        const char* what;
        std::uint32_t wanted;
        bool kontor, poor;
        std::uint16_t fails;
        bool holds;
    };
    // Only missing goods hold the walk. The other refusals cannot be cured by waiting, so they let
    // it go on.
    const Case cases[] = {
        {"the level reached", 1, true, false, 0, false}, {"beyond level 4", 5, true, false, 0, false},
        {"no Kontor", 2, false, false, 0, false},        {"two misses", 2, true, false, 2, false},
        {"waits for its goods", 2, true, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NeedsTown t;
        if (!c.kontor) t.city().kontor_x.reset();
        if (c.poor) t.gold() = kCost - 1;
        t.slot(0).fails = c.fails;
        EXPECT_EQ(t.e().need_kontor(t.p(), c.wanted), c.holds);
        EXPECT_TRUE(t.tasks().empty());
    }
}

// The home city, 350 residents a castle with the own AI.
struct CastleTown : NeedsTown {
    // Residents and gold are set to the least that allows a castle: 350 people, and the price of
    // 100 plus a reserve of 2000. A test can then take one unit away and see the need refused.
    explicit CastleTown(Rules rules = {}) : NeedsTown(std::move(rules)) {
        at_home();
        city().residents = {350, 0};
        gold() = kCost + 2000;
    }
    // (2 x 4 + 2 x 4 + 4) x 4 bricks of square round the fortress, 128 its own.
    static constexpr std::uint32_t kBricksWanted = 80 + 128;
};

TEST(CastleNeed, TheFirstCastleForTheArmyWithItsSquare) {
    CastleTown t;
    // Exactly 208 bricks: 80 for the square and 128 for the fortress. The stock must come out at
    // zero, which shows that both parts were taken.
    t.stock(kBricks) = CastleTown::kBricksWanted;
    EXPECT_TRUE(t.e().need_castle(t.p()));
    EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{50});
    EXPECT_EQ(t.searched(), (Searched{kFortress, 46}));
    EXPECT_EQ(t.p().reservation.bricks, CastleTown::kBricksWanted) << "the square's bricks are held back too";
    EXPECT_EQ(t.stock(kBricks), 0u);
    // A refund gives back the whole reservation, the square's share included, so a failed search
    // costs the city nothing.
    t.e().refund(t.p());
    EXPECT_EQ(t.stock(kBricks), CastleTown::kBricksWanted);
}

// Every case spoils one condition of a town that would otherwise get its castle. A castle never
// holds the walk, not even when only a brick or a coin is missing.
TEST(CastleNeed, WhatKeepsTheCastleBack) {
    struct Case {
        const char* what;
        std::function<void(CastleTown&)> change;
    };
    const Case cases[] = {
        {"the military switch", [](CastleTown& t) { t.w().flags |= World::kNoMilitaryFlag; }},
        {"not the home city", [](CastleTown& t) { t.p().has_home = false; }},
        {"three castles", [](CastleTown& t) { t.p().castles.assign(3, CastleEntry{}); }},
        {"two misses", [](CastleTown& t) { t.slot(46).fails = 2; }},
        {"a brick short for the square",
         [](CastleTown& t) { t.stock(kBricks) = CastleTown::kBricksWanted - 1; }},
        {"the reserve short", [](CastleTown& t) { t.gold() = kCost + 1999; }},
        {"too few residents, not behind",
         [](CastleTown& t) {
             t.city().residents = {349, 0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CastleTown t;
        c.change(t);
        EXPECT_FALSE(t.e().need_castle(t.p()));
        EXPECT_TRUE(t.tasks().empty());
    }
}

// 350 residents are enough for the own AI but not for the classic one, which builds here only when
// it has fallen behind.
TEST(CastleNeed, TheClassicAiBuildsOneWhenBehindAPerson) {
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind);
        CastleTown t(needs_classic());
        // The other city on the island grows to 5000 residents against the computer's 350.
        if (behind) t.w().city(kIsland, 1)->residents = {5000};
        ASSERT_EQ(t.e().behind(t.p()), behind);
        EXPECT_EQ(t.e().need_castle(t.p()), behind);
    }
}

// With 3 x 350 = 1050 residents the head count allows a third castle, so the army's strength is
// left to decide.
TEST(CastleNeed, AThirdCastleOnlyForAnArmyBelowItsTarget) {
    for (const bool below : {true, false}) {
        SCOPED_TRACE(below);
        CastleTown t;
        // The army figures have to be loaded before the target is asked for, since the test needs
        // a target above zero.
        t.g.game.figures = fixture::army_figures();
        t.p().castles.assign(2, CastleEntry{});
        t.city().residents = {3 * 350, 0};
        const std::uint32_t target = t.e().army_target(t.p());
        // With a target of zero the loop below would add nobody, and the army would never count as
        // below it.
        ASSERT_GT(target, 0u);
        if (!below) {
            // Soldiers are added until their weighted sum reaches the target, so the test does not
            // depend on how much a single swordsman counts.
            while (t.e().weighted_army(kComputer) < target)
                t.w().add_soldier(fixture::soldier_at(kComputer, fixture::kSwordsman, kIsland, 30, 20));
        }
        EXPECT_EQ(t.e().need_castle(t.p()), below);
    }
}

// The player's limit is compared with the count already used: 0 of 1 plans, 1 of 1 refuses. Two
// misses in slot 54 refuse as well, even with the allowance untouched.
TEST(MonumentNeed, WhileTheAllowanceLasts) {
    NeedsTown t;
    t.w().players[kComputer].group14_limit = 1;
    EXPECT_TRUE(t.e().need_denkmal(t.p()));
    EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{60});
    EXPECT_EQ(t.searched(), (Searched{kNeedMonument, 54}));
    NeedsTown used;
    used.w().players[kComputer].group14_limit = 1;
    used.w().players[kComputer].group14_count = 1;
    EXPECT_FALSE(used.e().need_denkmal(used.p()));
    NeedsTown missed;
    missed.w().players[kComputer].group14_limit = 1;
    missed.slot(54).fails = 2;
    EXPECT_FALSE(missed.e().need_denkmal(missed.p()));
}

// --- towers, roads, tools, weapons ---------------------------------------------------

TEST(TowerNeed, AStoneTowerIsPaidForAPiratesIsNot) {
    {
        NeedsTown t;
        EXPECT_TRUE(t.e().need_tower(t.p(), 1, 1));
        EXPECT_EQ(t.tasks(), std::vector<std::uint8_t>{44});
        EXPECT_EQ(t.searched(), (Searched{kStoneTower, 40}));
        EXPECT_EQ(t.gold(), kDevelopGold - kCost);
        t.slot(40).built = 1;
        EXPECT_FALSE(t.e().need_tower(t.p(), 1, 1));
    }
    {
        NeedsTown t;
        t.gold() = kCost - 1;
        // A tower that cannot be paid for lets the walk go on instead of waiting for the money.
        EXPECT_FALSE(t.e().need_tower(t.p(), 0, 1));
    }
    NeedsTown t;
    t.p().pirate = true;
    t.gold() = 0;
    EXPECT_TRUE(t.e().need_tower(t.p(), 2, 1));
    EXPECT_EQ(t.searched(), (Searched{kPirateTower, 41}));
    EXPECT_EQ(t.gold(), 0);
    // The pirate's tower leaves the reservation empty, so a later refund has nothing to pay back.
    EXPECT_EQ(t.p().reservation, Reservation{});
}

// Even 100 gold pays for the tower itself, so the refusal at that amount comes from the upkeep:
// the army budget must cover the present military cost plus the tower's 5.
TEST(TowerNeed, TheOwnAiKeepsTheTowersUpkeepInItsArmyBudget) {
    for (const std::int32_t gold : {kCost, kDevelopGold}) {
        SCOPED_TRACE(gold);
        NeedsTown t;
        t.g.game.figures = fixture::army_figures();
        t.g.game.figures.tower_upkeep = 5;
        t.gold() = gold;
        // The budget rule concerns a player who pays upkeep, so this is checked first.
        ASSERT_TRUE(pays_upkeep(t.w(), t.w().players[kComputer]));
        const bool budget = t.e().army_budget(t.p()) >= t.e().military_cost(t.p()) + 5;
        // Ties the two amounts of gold to the two sides of the budget rule, so that both outcomes
        // are really tested.
        ASSERT_EQ(budget, gold == kDevelopGold);
        EXPECT_EQ(t.e().need_tower(t.p(), 1, 1), budget);
    }
}

// The two limits differ in kind: 2400 bricks are enough, but 2000 gold are not and 2001 are.
TEST(StoneRoads, BricksAndGoldToSpare) {
    struct Case {
        const char* what;
        std::uint32_t bricks;
        std::int32_t gold;
        bool locked;
        bool paved;
    };
    const Case cases[] = {
        {"three quarters of the store", 2400, 2001, false, true},
        {"a brick less", 2399, 2001, false, false},
        {"2000 gold", 2400, 2000, false, false},
        {"locked", 2400, 2001, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NeedsTown t;
        t.stock(kBricks) = c.bricks;
        t.gold() = c.gold;
        if (c.locked) t.lock(kPavedRoad);
        EXPECT_EQ(t.e().need_stone_roads(t.p()), c.paved);
        EXPECT_EQ(t.tasks(), c.paved ? std::vector<std::uint8_t>{35} : std::vector<std::uint8_t>{});
    }
    NeedsTown t;
    t.stock(kBricks) = 2400;
    // The same town paves as soon as slot 7 has its stonemason, so the missing mason is the only
    // thing in the way here.
    EXPECT_FALSE(t.e().roads_if_mason(t.p()));
    t.slot(7).built = 1;
    EXPECT_TRUE(t.e().roads_if_mason(t.p()));
}

// More than one ton of ore is needed: 32 units refuse and 33 plan. The building asked for depends
// on whether slot 23 already has a smelter.
TEST(IronTools, ASmelterThenAToolsmithWithOreInStore) {
    NeedsTown t;
    t.stock(kOre) = 32;
    EXPECT_FALSE(t.e().iron_tools(t.p()));
    t.stock(kOre) = 33;
    EXPECT_TRUE(t.e().iron_tools(t.p()));
    EXPECT_EQ(t.searched(), (Searched{kSmelter, 23}));
    NeedsTown s;
    s.stock(kOre) = 33;
    s.slot(23).built = 1;
    EXPECT_TRUE(s.e().iron_tools(s.p()));
    EXPECT_EQ(s.searched(), (Searched{kToolsmith, 24}));
}

// Each town has a smelter and differs only in its castle or its home, so those two decide between
// sword, cannon and nothing.
TEST(Weapons, SwordsWithACastleElseCannons) {
    {
        NeedsTown t;
        t.at_home();
        t.slot(23).built = 1;
        EXPECT_TRUE(t.e().weapons(t.p()));
        EXPECT_EQ(t.searched(), (Searched{kCannonFoundry, 45}));
    }
    {
        NeedsTown t;
        t.at_home();
        t.slot(23).built = 1;
        t.p().castles.assign(1, CastleEntry{});
        EXPECT_TRUE(t.e().weapons(t.p()));
        EXPECT_EQ(t.searched(), (Searched{kSwordsmith, 43}));
    }
    {
        NeedsTown t;
        t.slot(23).built = 1;
        EXPECT_FALSE(t.e().weapons(t.p())) << "not the home city";
    }
}

TEST(Weapons, TheMilitarySwitchForbidsCastlesAndWeapons) {
    CastleTown t;
    t.slot(23).built = 1;
    t.w().flags |= World::kNoMilitaryFlag;
    EXPECT_FALSE(t.e().need_castle(t.p()));
    EXPECT_FALSE(t.e().weapons(t.p()));
    EXPECT_TRUE(t.tasks().empty());
    // With the switch cleared the same town gets its weapons, so nothing but the switch refused
    // them before.
    t.w().flags &= ~World::kNoMilitaryFlag;
    EXPECT_TRUE(t.e().weapons(t.p()));
}

// --- the shipyard ----------------------------------------------------------------

TEST(ShipyardNeed, TheSmallYardOrTheLargeOneWhenItIsPaidFor) {
    struct Case {
        const char* what;
        std::int32_t gold;
        std::uint16_t fails;
        bool weaver;
        bool planned;
        std::uint32_t yard;
    };
    const Case cases[] = {
        {"the large yard", 2000, 0, true, true, kLargeYard},
        {"the small one when the large is dear", 999, 0, true, true, kSmallYard},
        {"the small one after two misses", 2000, 2, true, true, kSmallYard},
        {"no weaver", 2000, 0, false, false, 0},
        {"four misses", 2000, 4, true, false, 0},
        {"not even the small one", kCost - 1, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NeedsTown t;
        t.gold() = c.gold;
        // Both yards share the one miss counter of slot 25: the first two misses use up the large
        // yard, two more the small one.
        t.slot(25).fails = c.fails;
        if (c.weaver) t.slot(12).built = 1;
        EXPECT_EQ(t.e().need_shipyard(t.p()), c.planned);
        EXPECT_EQ(t.tasks(), c.planned ? std::vector<std::uint8_t>{33} : std::vector<std::uint8_t>{});
        if (c.planned) {
            EXPECT_EQ(t.searched(), (Searched{c.yard, 25}));
        }
    }
    NeedsTown elsewhere;
    elsewhere.slot(12).built = 1;
    // Set for the player and not in this city's plan, as if the yard stood in another of his
    // cities.
    elsewhere.p().built_slots[25] = true;
    EXPECT_FALSE(elsewhere.e().need_shipyard(elsewhere.p())) << "a yard in another city";
}

// Away from home a yard is still planned for a player without ships, as the cases above show.
// Owning one ship is what ties it to the home city.
TEST(ShipyardNeed, AShipOwnerBuildsItsYardAtHome) {
    for (const bool home : {false, true}) {
        SCOPED_TRACE(home);
        NeedsTown t;
        t.slot(12).built = 1;
        Ship ship;
        ship.id = 1;
        ship.owner = kComputer;
        t.w().add_ship(ship);
        if (home) t.at_home();
        EXPECT_EQ(t.e().need_shipyard(t.p()), home);
    }
}

// The upgrade is affordable when the gold plus the refund reaches 1000. A full refund of 100
// lowers the limit to 900, half of it to 950. The percentage counts only in refund mode 1: it is
// 50 throughout, yet modes 0 and 2 give nothing and everything.
TEST(ShipyardNeed, TheUpgradeCountsTheSmallYardsRefund) {
    struct Case {
        const char* what;
        std::uint8_t refund;
        std::uint8_t percent;
        std::int32_t gold;
        bool planned;
    };
    // The large yard costs 1000, the small one 100.
    const Case cases[] = {
        {"no refund", 0, 50, 999, false},    {"no refund, paid outright", 0, 50, 1000, true},
        {"a full refund", 2, 50, 900, true}, {"a full refund, a coin short", 2, 50, 899, false},
        {"half refunded", 1, 50, 950, true}, {"half refunded, a coin short", 1, 50, 949, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules;
        rules.refund = c.refund;
        rules.refund_percent = c.percent;
        NeedsTown t(rules);
        t.slot(12).built = 1;
        // One built in slot 25 stands for the small yard, so the need is now about the upgrade to
        // the large one.
        t.slot(25).built = 1;
        t.gold() = c.gold;
        EXPECT_EQ(t.e().need_shipyard(t.p()), c.planned);
        if (c.planned) {
            EXPECT_EQ(t.searched(), (Searched{kLargeYard, 25}));
        }
    }
    NeedsTown large;
    large.slot(12).built = 1;
    // A count of two means that the large yard is there, and the need is closed.
    large.slot(25).built = 2;
    EXPECT_FALSE(large.e().need_shipyard(large.p())) << "a city with a large yard";
}

}  // namespace
}  // namespace tavro::sim::ai
