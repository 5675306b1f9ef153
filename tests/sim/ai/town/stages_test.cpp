/*
 * Checks how a computer city's plan moves between town stages, and the measures of land, houses,
 * stock and gold behind those moves, for the classic AI and the own one. A test builds a game from
 * the fixture, sets plan, residents and money, and then either runs a whole stage step or calls a
 * single engine method. The inputs must be in place before the call, since the engine reads them
 * from the shared world, player and plan. Many checks sit in pairs on both sides of a limit.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/computer_orders.h"
#include "tests/sim/ai/town/stage_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::stages::kNow;
using fixture::stages::StageGame;
using fixture::stages::YardGame;
using fixture::town::kComputer;
using fixture::town::kIsland;

// 3,000,000 ms, well below kNow, so a stage entered this long ago still has a positive time.
constexpr std::uint64_t kGrownMs = 3000ull * 1000;  // grown_seconds

// One step per case, from a given stage to the expected one. The own AI's money limits follow the
// percent: rich citizens move on with 5000 gold at 25 percent and 10000 at 50, both the same share
// of 20000. The classic AI takes its limits in full, so its main stage stays at 15000 gold and
// moves at 15001, where the own one moves at 3750.
TEST(TownStages, EachStageMovesOnWhenItsConditionsHoldAndStaysOtherwise) {
    struct Case {
        const char* name;
        bool classic;
        std::uint8_t stage;
        std::array<std::uint32_t, 5> people;
        std::int32_t gold;
        std::uint32_t land;
        // Time already spent in the stage. It decides the settlers cases: exactly kGrownMs stays,
        // one millisecond more moves on.
        std::uint64_t ms_in;
        std::uint32_t percent;
        // Equal to stage where the town has to stay, either because a condition is missed or
        // because the stage is a final one.
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"founded town at 2 pioneers", false, 0x00, {2, 0, 0, 0, 0}, 0, 0, 0, 25, 0x14},
        {"pioneers at 22 residents", false, 0x14, {10, 12, 0, 0, 0}, 0, 0, 0, 25, 0x15},
        {"pioneers below 22", false, 0x14, {21, 0, 0, 0, 0}, 0, 0, 0, 25, 0x14},
        {"settlers grown 1 ms after grown_seconds",
         false,
         0x15,
         {5, 0, 0, 0, 0},
         2000,
         500,
         kGrownMs + 1,
         25,
         0x1E},
        {"settlers at exactly grown_seconds", false, 0x15, {5, 0, 0, 0, 0}, 2000, 500, kGrownMs, 25, 0x15},
        {"settlers grown but held for money",
         false,
         0x15,
         {5, 0, 0, 0, 0},
         1999,
         500,
         kGrownMs + 1,
         25,
         0x15},
        {"classic settlers held for a colony",
         true,
         0x15,
         {5, 0, 0, 0, 0},
         9000,
         500,
         kGrownMs + 1,
         25,
         0x15},
        {"classic second without a full crop", true, 0x16, {}, 0, 500, 0, 25, 0x18},
        {"own second with the largest land", false, 0x16, {}, 0, 500, 0, 25, 0x1E},
        {"classic second on large land", true, 0x16, {}, 0, 2000, 0, 25, 0x18},
        {"own second farming to main", false, 0x18, {}, 0, 2000, 0, 25, 0x1E},
        {"classic second farming is final", true, 0x18, {}, 0, 2000, 0, 25, 0x18},
        {"main with settlers and money", false, 0x1E, {0, 170, 0, 0, 0}, 2000, 500, 0, 25, 0x1F},
        {"main with settlers short of money", false, 0x1E, {0, 170, 0, 0, 0}, 1999, 500, 0, 25, 0x1E},
        {"main rich", false, 0x1E, {}, 3750, 500, 0, 25, 0x1F},
        {"classic main below the full money", true, 0x1E, {}, 15000, 500, 0, 25, 0x1E},
        {"classic main rich", true, 0x1E, {}, 15001, 500, 0, 25, 0x1F},
        {"main2 with luxury in stock", false, 0x1F, {}, 2000, 500, 0, 25, 0x20},
        {"main2 short of money", true, 0x1F, {}, 8000, 500, 0, 25, 0x1F},
        {"citizens with citizens and money", false, 0x20, {0, 0, 250, 0, 0}, 1500, 500, 0, 25, 0x21},
        {"citizens rich", false, 0x20, {}, 5000, 500, 0, 25, 0x21},
        {"citizens below", false, 0x20, {0, 0, 249, 0, 0}, 4999, 500, 0, 25, 0x20},
        {"half the percent halves the own thresholds", false, 0x20, {}, 10000, 500, 0, 50, 0x21},
        {"half the percent leaves the classic ones", true, 0x20, {}, 10000, 500, 0, 50, 0x20},
        {"citizens2 on small land", false, 0x21, {0, 0, 340, 0, 0}, 1500, 950, 0, 25, 0x22},
        {"citizens2 on enough land", false, 0x21, {0, 0, 340, 0, 0}, 1500, 951, 0, 25, 0x28},
        {"merchants at 400 merchants", false, 0x28, {0, 0, 0, 400, 0}, 0, 500, 0, 25, 0x29},
        {"merchants below", false, 0x28, {0, 0, 0, 399, 0}, 0, 500, 0, 25, 0x28},
        {"merchants2 on small land", false, 0x29, {0, 0, 0, 500, 0}, 3750, 1100, 0, 25, 0x2C},
        {"merchants2 on enough land", false, 0x29, {0, 0, 0, 500, 0}, 3750, 1101, 0, 25, 0x32},
        {"aristocrats with luxury and money", false, 0x32, {}, 2000, 500, 0, 25, 0x33},
        {"aristocrats short of money", false, 0x32, {}, 1999, 500, 0, 25, 0x32},
        {"colony is final", false, 0x01, {}, 90000, 500, 0, 25, 0x01},
        {"citizens_small is final", false, 0x22, {}, 90000, 500, 0, 25, 0x22},
        {"merchants_small is final", false, 0x2C, {}, 90000, 500, 0, 25, 0x2C},
        {"aristocrats2 is final", false, 0x33, {}, 90000, 500, 0, 25, 0x33},
        {"a byte that is no stage", false, 25, {}, 0, 500, 0, 25, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageGame g(c.classic);
        g.money_percent(c.percent);
        g.at_stage(c.stage, c.land, c.ms_in);
        g.people(c.people);
        g.gold(c.gold);
        // Runs last, after the percent, plan, residents and gold are all set, because this one
        // step reads them.
        g.step();
        EXPECT_EQ(g.plan().stage, c.expected);
        // A move restarts the time in the stage. The grown settlers entered theirs 3,000,001 ms
        // before kNow and must show kNow itself afterwards.
        if (c.expected != c.stage) {
            EXPECT_EQ(g.plan().stage_at, static_cast<std::int64_t>(kNow));
        }
    }
}

// 25 is 0x19, which names no stage. The plan falls back to 0, while the player keeps the highest
// stage reached and gets no home city out of the reset.
TEST(TownStages, AStageByteOutsideTheTableResetsWithoutTouchingTheHighestStage) {
    StageGame g;
    g.p().top_stage = 0x20;
    g.at_stage(25, 500, 1000);
    g.step();
    EXPECT_EQ(g.plan().stage, 0);
    EXPECT_EQ(g.p().top_stage, 0x20);
    EXPECT_FALSE(g.p().has_home);
}

// Calls set_stage directly, so no condition for moving on plays a part. In the cases the stage is
// a new highest one for the player; the second game below covers a stage under the highest.
TEST(TownStages, SetStageRaisesTheHighestStageTheStageLevelAndTheHomeCity) {
    struct Case {
        const char* name;
        bool classic;
        bool had_home;
        std::uint8_t stage;
        // Whether the home is afterwards the city of this plan, number 0, rather than number 1 or
        // none at all.
        bool home_here;
        // Expected era. It steps up at certain stages: 0x14 gives 0, 0x15 gives 1, 0x16 gives 2,
        // 0x21 and 0x28 give 3, and 0x29 gives 4.
        std::uint8_t level;
    };
    const Case cases[] = {
        {"own AI at settlers without a home", false, false, 0x15, true, 1},
        {"own AI keeps its home", false, true, 0x16, false, 2},
        {"classic AI moves its home", true, true, 0x16, true, 2},
        {"pioneers make no home", false, false, 0x14, false, 0},
        {"above citizens", false, true, 0x21, false, 3},
        {"at merchants", false, true, 0x28, false, 3},
        {"above merchants", false, true, 0x29, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageGame g(c.classic);
        if (c.had_home) {
            // The earlier home is number 1 on the same island, so the number alone tells whether
            // set_stage moved it to this plan's city, number 0.
            g.p().has_home = true;
            g.p().home_island = kIsland;
            g.p().home_number = 1;
        }
        g.e().set_stage(g.p(), g.plan(), c.stage);
        EXPECT_EQ(g.p().top_stage, c.stage);
        EXPECT_EQ(g.p().era, c.level);
        // has_home is part of the check because a home number of 0 says nothing while there is no
        // home.
        EXPECT_EQ(g.p().has_home && g.p().home_number == 0, c.home_here);
    }
    // The player has already been at 0x29, so entering 0x15 must change none of the three,
    // although the first case above gets level 1 and a home from that same stage.
    StageGame g;
    g.p().era = 3;
    g.p().top_stage = 0x29;
    g.e().set_stage(g.p(), g.plan(), 0x15);
    EXPECT_EQ(g.p().era, 3) << "the stage level never falls";
    EXPECT_EQ(g.p().top_stage, 0x29);
    EXPECT_FALSE(g.p().has_home) << "only a new highest stage names the home city";
}

// One resident is below the 2 that would move a founded town on, so the waiting time alone
// decides. The limit is 480 seconds, and reaching it exactly is enough.
TEST(TownStages, AFoundedTownThatNeverGrowsIsGivenUpOnce) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        StageGame g(classic);
        g.gold(0);
        g.people({1, 0, 0, 0, 0});
        g.at_stage(0x00, 500, 480ull * 1000 - 1);
        g.step();
        EXPECT_EQ(g.plan().flags & CityPlan::kAbandon, 0u) << "a millisecond early";
        g.at_stage(0x00, 500, 480ull * 1000);
        // Two steps at the same game time: the second finds the town already given up and must not
        // enter the island a second time.
        g.step();
        g.step();
        EXPECT_NE(g.plan().flags & CityPlan::kAbandon, 0u);
        // Both AIs set the flag, but the own AI alone notes the island it left, with the time. The
        // assertion also guards the read of the first entry below.
        ASSERT_EQ(g.p().left_islands.size(), classic ? 0u : 1u) << "once";
        if (!classic) {
            EXPECT_EQ(g.p().left_islands[0], std::make_pair(kIsland, kNow));
        }
        EXPECT_EQ(g.plan().stage, 0);
    }
    StageGame g;
    g.gold(0);
    // 21 residents are one short of the 22 that would turn pioneers into settlers, so the town is
    // still in the stage when its 1200 seconds are over.
    g.people({21, 0, 0, 0, 0});
    g.at_stage(0x14, 500, 1200ull * 1000);
    g.step();
    EXPECT_NE(g.plan().flags & CityPlan::kAbandon, 0u) << "pioneers after pioneers_abandon_seconds";
}

// Land above the limit raises a count by a thousandth of its tiles: 10 becomes 50 at 5000 tiles.
// The growth ends at eight times, so 100000 tiles give 80, and the result ends at 1000, which 900
// would pass. Land equal to the limit changes nothing.
TEST(TownStages, GrownScalesCountsByLandOnlyForTheOwnAiAndGrownPlans) {
    struct Case {
        const char* name;
        bool classic;
        std::uint8_t stage;
        std::uint32_t land;
        std::uint32_t count;
        // Lets a plan below stage 22 scale too: 0x14 grows with it, while 0x15 without it keeps
        // its 10.
        bool fixed;
        // The value for the engine's idle_land_limit. With 1000, a land of 1500 scales 10 to 15;
        // with 0 the limit counts as 2000 and the same land leaves the count at 10.
        std::uint32_t limit;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"fixed, land 5000", false, 0x14, 5000, 10, true, 0, 50},
        {"the factor stops at 128", false, 0x1E, 100000, 10, true, 0, 80},
        {"large counts stop at 1000", false, 0x1E, 100000, 900, true, 0, 1000},
        {"a count of 0", false, 0x1E, 100000, 0, true, 0, 0},
        {"land at the limit", false, 0x1E, 2000, 10, true, 0, 10},
        {"below stage 22 unless fixed", false, 0x15, 5000, 10, false, 0, 10},
        {"the classic AI", true, 0x1E, 5000, 10, true, 0, 10},
        {"the engine's limit of 1000", false, 0x33, 1500, 10, false, 1000, 15},
        {"the limit unset counts as 2000", false, 0x33, 1500, 10, false, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageGame g(c.classic);
        // grown takes the limit from the engine and not as an argument, so it has to be set before
        // the call.
        g.e().idle_land_limit = c.limit;
        EXPECT_EQ(g.e().grown(g.at_stage(c.stage, c.land), c.count, c.fixed), c.expected);
    }
}

// Uses the same land factor as grown, but too large a share of pioneer houses holds the count
// down. The share is set by changing the class of single houses between the calls.
TEST(TownStages, HousesWantedScaleOnlyWhileFewHousesArePioneers) {
    StageGame g;
    const CityPlan& plan = g.at_stage(0x1E, 5000);
    for (int i = 0; i < 9; ++i) g.house(4 + 3 * i, 10);
    // Class 1 for all nine, so the test starts with no pioneer house; class 0 is the pioneers.
    for (House& h : g.w().houses) h.resident_class = 1;
    EXPECT_EQ(g.e().houses_wanted(g.city(), plan, 10, true), 50u) << "1 pioneer house of 9 lets it grow";
    EXPECT_EQ(g.e().houses_wanted(g.city(), plan, 10, false), 50u);
    g.w().houses[0].resident_class = 0;
    EXPECT_EQ(g.e().houses_wanted(g.city(), plan, 10, true), 50u);
    g.w().houses[1].resident_class = 0;
    // One pioneer house of nine still gives 50, the second brings the plain count of 10 back, so
    // the limit lies between a ninth and two ninths.
    EXPECT_EQ(g.e().houses_wanted(g.city(), plan, 10, true), 10u) << "2 pioneer houses of 9";
    for (House& h : g.w().houses) h.resident_class = 1;
    // at_stage changes the plan that the reference above refers to, so the next calls see stage
    // 0x15 and 1500 tiles. That is less than the 2000 an unset limit stands for, yet with true the
    // count still grows to 15.
    g.at_stage(0x15, 1500);
    EXPECT_EQ(g.e().houses_wanted(g.city(), plan, 10, true), 15u) << "a home city above 1000 tiles";
    EXPECT_EQ(g.e().houses_wanted(g.city(), plan, 10, false), 10u);
}

// Below 600 tiles a city becomes a colony in either AI. On more land it takes 8 buildings or a
// large other city, and 7 buildings are not enough. From 2000 tiles the own AI refuses even with
// 50 buildings and 5000 people elsewhere, unless the player is a pirate; the classic AI goes on
// weighing the two.
TEST(TownStages, BecomesColonyWeighsLandAndTheOtherCities) {
    struct Case {
        const char* name;
        bool classic;
        bool pirate;
        std::uint32_t land;
        std::uint32_t buildings;
        std::uint32_t other_people;
        bool expected;
    };
    const Case cases[] = {
        {"own AI on small land", false, false, 599, 0, 0, true},
        {"own AI on large land", false, false, 2000, 50, 5000, false},
        {"own AI between, many buildings", false, false, 1000, 8, 0, true},
        {"own AI between, few buildings", false, false, 1000, 7, 0, false},
        {"own AI between, a large other city", false, false, 1000, 0, 1200, true},
        {"pirate on large land", false, true, 2000, 8, 0, true},
        {"classic on small land", true, false, 599, 0, 0, true},
        {"classic on large land, few buildings", true, false, 5000, 7, 4, false},
        {"classic on large land, a large city", true, false, 5000, 0, 1200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageGame g(c.classic);
        g.p().pirate = c.pirate;
        // The second city must belong to the same player for its people to count. Its residents
        // are given as one class, so the number is also their sum.
        g.w().cities[1].owner = kComputer;
        g.w().cities[1].residents = {c.other_people};
        EXPECT_EQ(g.e().becomes_colony(g.p(), g.city(), c.land, c.buildings), c.expected);
    }
}

// The rank is 1 for the largest land, 0 for less than another plan's and -1 while a plan that
// counts has no land yet. One game is changed step by step, so each check builds on the values set
// before it.
TEST(TownStages, LandRankComparesTheGrownPlansOfThePlayer) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        StageGame g(classic);
        g.at_stage(0x15, 1500);
        EXPECT_EQ(g.e().land_rank(g.p()), 1) << "the only plan";
        g.w().cities[1].owner = kComputer;
        CityPlan& other = g.e().plan_of(g.p(), kIsland, 1);
        other.stage = 0x15;
        other.land = 0;
        EXPECT_EQ(g.e().land_rank(g.p()), -1) << "another grown plan without counted land";
        other.land = 1600;
        // 1500 tiles against 1600; raising this plan to 2000 then turns the rank to 1.
        EXPECT_EQ(g.e().land_rank(g.p()), 0);
        g.plan().land = 2000;
        EXPECT_EQ(g.e().land_rank(g.p()), 1);
        other.land = 2500;
        EXPECT_EQ(g.e().land_rank(g.p()), classic ? 0 : 1) << "the own AI takes 2000 tiles as enough";
        // A plan at 0x14 with no land. The classic AI waits for it and answers -1, while the own
        // AI leaves it out and keeps 1.
        other.stage = 0x14;
        other.land = 0;
        EXPECT_EQ(g.e().land_rank(g.p()), classic ? -1 : 1) << "the own AI counts only grown plans";
    }
}

// Stock is added ware by ware and the count checked after each change. The last argument decides
// which wares are looked at: the same stock counts 1 with 2 and 0 with 1.
TEST(TownStages, LuxuryInStockCountsWaresAtTheirThreshold) {
    StageGame g;
    g.city().stock.assign(64, 0);
    const CityPlan& plan = g.plan();
    g.city().stock[16] = 640;  // spices exactly at the threshold do not count
    g.city().stock[15] = 640;  // tobacco goods do
    EXPECT_EQ(g.e().luxury_in_stock(g.p(), g.city(), plan, 2), 1u);
    EXPECT_EQ(g.e().luxury_in_stock(g.p(), g.city(), plan, 1), 0u);
    // One unit more than the 640 above: spices must exceed the threshold, where tobacco goods need
    // only reach it.
    g.city().stock[16] = 641;
    EXPECT_EQ(g.e().luxury_in_stock(g.p(), g.city(), plan, 2), 2u);
    g.city().stock[18] = 128;
    EXPECT_EQ(g.e().luxury_in_stock(g.p(), g.city(), plan, 2), 2u) << "alcohol bought";
    // Stock alone doesn't make alcohol count; slot 13 must be built in this city's plan. For
    // clothes the mark is kept by player, in built_slots, so a building in any of the cities will
    // do.
    g.plan().slots[13].built = 1;
    EXPECT_EQ(g.e().luxury_in_stock(g.p(), g.city(), plan, 2), 3u) << "alcohol made at home";
    g.city().stock[17] = 640;
    g.city().stock[20] = 128;
    g.city().stock[21] = 640;
    // Three more wares are in stock now, but 3 lets the total rise by one, from 3 to 4, and 4 by
    // two, to 5. The last one waits for built_slots[27].
    EXPECT_EQ(g.e().luxury_in_stock(g.p(), g.city(), plan, 3), 4u);
    EXPECT_EQ(g.e().luxury_in_stock(g.p(), g.city(), plan, 4), 5u);
    g.p().built_slots[27] = true;
    EXPECT_EQ(g.e().luxury_in_stock(g.p(), g.city(), plan, 4), 6u) << "clothes made in any city";
    // Leaves the indices 0 to 16, so spices and tobacco goods remain and give 2. Wares beyond the
    // end must be taken as none instead of being read.
    g.city().stock.resize(17);
    EXPECT_EQ(g.e().luxury_in_stock(g.p(), g.city(), plan, 4), 2u) << "wares past the stock list count as 0";
}

// 50 percent of 8001 is 4000.5 and is rounded down to 4000. Ten times the largest 32-bit number
// doesn't fit and has to stop at that number, since a wrapped value would make a huge threshold a
// small one. The classic AI returns the amount unchanged.
TEST(TownStages, StageGoldScalesOnlyTheOwnAi) {
    StageGame own;
    own.money_percent(50);
    EXPECT_EQ(own.e().stage_gold(8001), 4000u);
    own.money_percent(1000);
    EXPECT_EQ(own.e().stage_gold(4294967295u), 4294967295u) << "held, not wrapped";
    StageGame classic(true);
    classic.money_percent(50);
    EXPECT_EQ(classic.e().stage_gold(8001), 8001u);
}

TEST(TownStages, TheIdlePassSetsItsLimitAndClearsIt) {
    StageGame g;
    // A value left from before. The step has to end with 0, because grown reads this field and a
    // limit that stayed behind would scale later counts by the wrong rule.
    g.e().idle_land_limit = 7;
    g.at_stage(0x33, 500);
    g.step();
    EXPECT_EQ(g.e().idle_land_limit, 0u);
}

// With one city the push budget stays at 5; once a second city belongs to the player, the same
// call sets it to 0.
TEST(TownStages, NothingToDoEndsTheRoundOnlyWithTwoCities) {
    StageGame g;
    g.p().push_budget = 5;
    g.e().nothing_to_do(g.p());
    EXPECT_EQ(g.p().push_budget, 5);
    g.w().cities[1].owner = kComputer;
    g.e().nothing_to_do(g.p());
    EXPECT_EQ(g.p().push_budget, 0);
}

// The gold word names a full amount. For the own AI a quarter of it is enough here: at_4000 is met
// by 1000 and missed by 999, at_8000 is met by 2000. The classic AI wants the 5000 of at_5000 in
// full.
TEST(TownStages, FirstNeedTakesTheGoldWordsScaledByTheMoneyPercent) {
    using When = ComputerNeed::When;
    struct Case {
        const char* name;
        bool classic;
        When gold;
        std::int32_t money;
        bool tried;
    };
    const Case cases[] = {
        {"always", false, When::always, 0, true},
        {"never", false, When::never, 100000, false},
        {"own at 4000 reached", false, When::at_4000, 1000, true},
        {"own at 4000 short", false, When::at_4000, 999, false},
        {"own at 8000", false, When::at_8000, 2000, true},
        {"classic at 5000 short", true, When::at_5000, 4999, false},
        {"classic at 5000", true, When::at_5000, 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageGame g(c.classic);
        // The counter runs for the life of the engine, so the test compares the difference and not
        // the count itself.
        const std::uint32_t before = g.e().seam_calls[static_cast<std::size_t>(Engine::Seam::need)];
        // The case's word stands last, in the place for the gold condition; the one before it is a
        // separate condition and stays at never.
        const ComputerNeed needs[] = {{ComputerNeed::Kind::producer, 3, 1, When::never, c.gold}};
        g.e().first_need(g.p(), g.city(), g.plan(), c.money, false, needs);
        EXPECT_EQ(g.e().seam_calls[static_cast<std::size_t>(Engine::Seam::need)] - before, c.tried ? 1u : 0u);
    }
}

TEST(TownStages, TheLastNeedIsKeptOnlyWhileLogging) {
    // With the log on, the values checked below could rightly be filled in, so the test stops here
    // in that case.
    ASSERT_FALSE(Engine::logging()) << "this program runs without the decision log";
    YardGame g;
    const ComputerNeed needs[] = {
        {ComputerNeed::Kind::shipyard, 0, 0, ComputerNeed::When::never, ComputerNeed::When::always}};
    // 5000 covers the price of either yard, 1000 or 2000, so the need is taken and there would be
    // something to note.
    EXPECT_TRUE(g.e().first_need(g.p(), g.city(), g.plan(), 5000, false, needs));
    // -1 marks an entry with nothing kept, and all of them must still hold it after a need was
    // taken.
    for (const std::int32_t need : g.e().last_need) EXPECT_EQ(need, -1);
}

}  // namespace
}  // namespace tavro::sim::ai
