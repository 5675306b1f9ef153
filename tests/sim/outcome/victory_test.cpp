/*
 * Tests how a game is won: which conditions a setup asks for, who may win, whether a player meets
 * the conditions, and who leads when time runs out. The central result is a pair of a 64-bit word
 * and a verdict. The low half of the word holds the required conditions and the high half those
 * found to be met, with the same bit numbers as victory_required. Tests start from the fixture
 * game and change just the values that matter to them.
 */
#include "sim/outcome/victory.h"

#include <gtest/gtest.h>

#include "sim/outcome/score_sheet.h"
#include "tests/sim/outcome/outcome_fixture.h"

namespace tavro::sim {
namespace {

using namespace outcome_names;

TEST(VictoryRequired, OneBitPerConditionAndNoneForTheTimeLimit) {
    EXPECT_EQ(victory_required(VictoryConditions{}), 0u);

    VictoryConditions only_time;
    only_time.minutes = 60;
    EXPECT_EQ(victory_required(only_time), 0u);

    // Bit numbers are part of the result's format, so they are written out here and not taken from
    // the code under test. The value -1 for class_inhabitants shows that a condition counts as
    // asked for when it is not zero, even if negative.
    struct Case {
        void (*set)(VictoryConditions&);
        std::uint32_t bit;
    };
    const Case cases[] = {
        {[](VictoryConditions& v) { v.inhabitants = 1; }, 0},
        {[](VictoryConditions& v) { v.class_inhabitants = -1; }, 1},
        {[](VictoryConditions& v) { v.money = 5; }, 2},
        {[](VictoryConditions& v) { v.balance = 250; }, 3},
        {[](VictoryConditions& v) { v.eliminate = true; }, 4},
        {[](VictoryConditions& v) { v.islands = 50; }, 5},
        {[](VictoryConditions& v) { v.score = 100; }, 6},
        {[](VictoryConditions& v) { v.monument = 3; }, 7},
    };
    VictoryConditions all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        VictoryConditions one;
        c.set(one);
        EXPECT_EQ(victory_required(one), 1u << c.bit);
        // Adds this condition to the ones before it, so that after the loop all eight are set and
        // bits 0 to 7 give 0xFF.
        c.set(all);
    }
    EXPECT_EQ(victory_required(all), 0xFFu);
}

std::pair<std::uint64_t, bool> victory_of(const fixture::OutcomeGame& g, const VictoryConditions& v,
                                          std::uint8_t player) {
    return check_victory(g.world, g.buildings, g.figures, v, player);
}

TEST(CanWin, ActivePeopleAndComputersWhereTheyMay) {
    fixture::OutcomeGame g;
    VictoryConditions v;
    EXPECT_TRUE(can_win(g.world, v, kFirstHuman));
    EXPECT_TRUE(can_win(g.world, v, kComputer));
    EXPECT_FALSE(can_win(g.world, v, fixture::kPirates));
    // An index beyond the player list must give false and not read past its end.
    EXPECT_FALSE(can_win(g.world, v, 77));
    // The computers switch decides for computer players alone; before this line the same player
    // was allowed to win.
    v.computers = false;
    EXPECT_FALSE(can_win(g.world, v, kComputer));
    g.world.players[kFirstHuman].state = PlayerState::defeated;
    EXPECT_FALSE(can_win(g.world, v, kFirstHuman));
}

// Runs check_victory on a fresh game per row, so changes made by one row cannot reach the next.
// Targets are inclusive: the first human has 185 inhabitants, so 185 wins and 186 does not. A
// negative target for balance or score gives no win, although the score row shows the player
// reaches 1, which is above -5.
TEST(CheckVictory, EachCondition) {
    struct Case {
        const char* name;
        void (*set)(fixture::OutcomeGame&, VictoryConditions&);
        bool won;
    };
    const Case cases[] = {
        {"only a time limit", [](fixture::OutcomeGame&, VictoryConditions& v) { v.minutes = 5; }, false},
        {"inhabitants", [](fixture::OutcomeGame&, VictoryConditions& v) { v.inhabitants = 185; }, true},
        {"too few inhabitants", [](fixture::OutcomeGame&, VictoryConditions& v) { v.inhabitants = 186; },
         false},
        {"class inhabitants",
         [](fixture::OutcomeGame&, VictoryConditions& v) {
             // The class limits which inhabitants are counted. The boundary lies at 15 here, and
             // the next row asks for 16 and fails.
             v.class_ = 3;
             v.class_inhabitants = 15;
         },
         true},
        {"too few of the class",
         [](fixture::OutcomeGame&, VictoryConditions& v) {
             v.class_ = 3;
             v.class_inhabitants = 16;
         },
         false},
        {"money",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             v.money = 100;
             // Gold equal to the target is enough.
             g.world.players[kFirstHuman].gold = 100;
         },
         true},
        {"negative gold",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             v.money = 100;
             // Compared as an unsigned number, -1 would be 4294967295 and beat the target of 100,
             // so the comparison must keep the sign.
             g.world.players[kFirstHuman].gold = -1;
         },
         false},
        {"negative balance condition", [](fixture::OutcomeGame&, VictoryConditions& v) { v.balance = -5; },
         false},
        {"negative score condition", [](fixture::OutcomeGame&, VictoryConditions& v) { v.score = -5; },
         false},
        {"score", [](fixture::OutcomeGame&, VictoryConditions& v) { v.score = 1; }, true},
        {"eliminate, rivals active", [](fixture::OutcomeGame&, VictoryConditions& v) { v.eliminate = true; },
         false},
        {"eliminate, all rivals gone",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             // With both rivals gone nobody has been beaten, and that does not count as
             // elimination. The next row differs in a single state, defeated instead of gone, and
             // wins.
             v.eliminate = true;
             g.world.players[kSecondHuman].state = PlayerState::gone;
             g.world.players[kComputer].state = PlayerState::gone;
         },
         false},
        {"eliminate, one defeated and the other gone",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             v.eliminate = true;
             g.world.players[kSecondHuman].state = PlayerState::defeated;
             g.world.players[kComputer].state = PlayerState::gone;
         },
         true},
        {"islands 50 of 4 with 2",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             // The target is a percentage of all islands in the world. Two of four is exactly 50,
             // which is enough.
             v.islands = 50;
             g.world.add_city(make_city(1, 1, kFirstHuman));
         },
         true},
        {"islands 50 of 5 with 2",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             // The extra island raises the total to five, so two of them are 40 percent and fall
             // short. With a third city in the next row it is 60 percent.
             v.islands = 50;
             g.world.add_city(make_city(1, 1, kFirstHuman));
             (void)g.world.add_island(make_island(9, 50, 50, 4, 4), &g.buildings);
         },
         false},
        {"islands 50 of 5 with 3",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             v.islands = 50;
             g.world.add_city(make_city(1, 1, kFirstHuman));
             g.world.add_city(make_city(2, 1, kFirstHuman));
             (void)g.world.add_island(make_island(9, 50, 50, 4, 4), &g.buildings);
         },
         true},
        {"palace",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             v.monument = 1;
             g.world.players[kFirstHuman].built_once_a = 1;
         },
         true},
        {"palace and cathedral",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             // The monument value is a set of bits. The player's built_once_a of 1 satisfies a
             // target of 1 but only part of 3, and part is not enough.
             v.monument = 3;
             g.world.players[kFirstHuman].built_once_a = 1;
         },
         false},
        {"all: money met, inhabitants not",
         [](fixture::OutcomeGame&, VictoryConditions& v) {
             v.money = 1;
             v.inhabitants = 10000;
         },
         false},
        {"any: money met, inhabitants not",
         [](fixture::OutcomeGame&, VictoryConditions& v) {
             // With this money target and 10000 inhabitants asked for, no condition is met, so
             // even the rule that one is enough gives no win.
             v.money = -1;
             v.inhabitants = 10000;
             v.all = false;
         },
         false},
        {"any: money met",
         [](fixture::OutcomeGame& g, VictoryConditions& v) {
             v.money = 1;
             v.inhabitants = 10000;
             // Clearing all makes a single met condition sufficient: gold of 5 passes the target
             // of 1 while the inhabitants stay far below theirs.
             v.all = false;
             g.world.players[kFirstHuman].gold = 5;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::OutcomeGame g;
        VictoryConditions v;
        v.inhabitants = 0;
        c.set(g, v);
        const auto [bits, won] = victory_of(g, v, kFirstHuman);
        EXPECT_EQ(won, c.won);
        EXPECT_EQ(static_cast<std::uint32_t>(bits), victory_required(v));
        // Shift binds tighter than &, so this takes the met bits and keeps those that were not
        // required. With 0b101 required and 0b001 met the result is 0; a met bit outside the
        // required ones would show up here.
        EXPECT_EQ(bits >> 32 & ~bits, 0u);
    }
}

TEST(CheckVictory, TheCostlyConditionsWaitForTheOthers) {
    fixture::OutcomeGame g;
    VictoryConditions v;
    v.score = 1;
    v.inhabitants = 10000;
    EXPECT_EQ(victory_of(g, v, kFirstHuman).first >> 32, 0u);  // the score is not asked
    v.all = false;
    // When one condition is enough, the failed inhabitants no longer settle the matter. The score
    // has to be worked out, and its bit 6 appears in the met half.
    EXPECT_EQ(victory_of(g, v, kFirstHuman).first >> 32, 1u << 6);
}

TEST(TimeLimitWinner, HighestScoreLowerIndexOnTiesOnlyThoseWhoMayWin) {
    fixture::OutcomeGame g;
    VictoryConditions v;
    // Cities are indexed by player constants here, which relies on the fixture listing one city
    // per player in the same order. Copying the residents removes the difference between the two
    // humans, and the tie goes to the lower index.
    g.world.cities[kFirstHuman].residents = g.world.cities[kSecondHuman].residents;
    g.world.cities[kComputer].residents = {1};
    EXPECT_EQ(time_limit_winner(g.world, g.buildings, v), kFirstHuman);  // equal totals
    // Gold feeds into the score, and this much lifts the computer above both humans despite its
    // single resident entry.
    g.world.players[kComputer].gold = 10000000;
    EXPECT_EQ(time_limit_winner(g.world, g.buildings, v), kComputer);
    v.computers = false;
    EXPECT_EQ(time_limit_winner(g.world, g.buildings, v), kFirstHuman);
    for (Player& p : g.world.players) p.state = PlayerState::defeated;
    // With nobody left who may win, the answer is 255 and not a player index.
    EXPECT_EQ(time_limit_winner(g.world, g.buildings, v), 255);
}

}  // namespace
}  // namespace tavro::sim
