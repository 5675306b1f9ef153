/*
 * Checks how Engine::plan_strategy fills in a computer player's record: a character drawn once, a
 * stance towards each other player, a goal, and the time of the next plan. The tests set gold,
 * armies, moods, treaties and balance values in a StrategyGame, call the planner directly and read
 * the record back; one goes through the computers' tick to see who is planned for and when. The
 * results depend on each other: the character shifts the strength needed to see a rival, and
 * character and goal together steer army_percent. Game time stands at kStart unless a test moves
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/strategy_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::AiGame;
using fixture::Game;
using fixture::make_city;
using fixture::make_player;
using fixture::StrategyGame;

constexpr std::uint8_t kHuman = fixture::kStrategyPerson;
constexpr std::uint8_t kPlanner = fixture::kStrategyPlanner;
constexpr std::uint8_t kOther = fixture::kStrategyOther;
constexpr std::uint64_t kStart = fixture::kStrategyStart;

// The character the draw gives a player with these candidates.
std::uint8_t expected_character(const World& world, std::uint8_t player,
                                const std::vector<std::uint8_t>& candidates) {
    // Works on a copy, so that working out the expected draw does not move the stream the engine
    // is about to read.
    halvkit::core::Random copy = world.random[Engine::kComputerStream];
    // The number of values skipped depends on the player, so one stream gives each its own draw:
    // player 1 skips 2 and player 4 skips 5. For player 255 the sum wraps to 0 and the maximum
    // makes it 1. The draw is an index, so the order of the candidates matters.
    for (std::uint32_t i = 0; i < std::max(1u, (player + 1u) % 256); ++i) copy.next();
    return candidates[copy.below(static_cast<std::uint32_t>(candidates.size()))];
}

// A character already taken by another computer is no candidate while a less common one is left,
// so the first three use up all three. For the fourth the counts are equal again and the whole
// list is open.
TEST(Strategy, ThreeComputersGetThreeCharactersAndAFourthOneOfThem) {
    StrategyGame s(4);
    const halvkit::core::Random stream = s.w().random[Engine::kComputerStream];
    std::set<std::uint8_t> first_three;
    std::vector<std::uint8_t> left = {Character::trader, Character::conqueror, Character::expander};
    for (std::uint8_t player = 1; player <= 3; ++player) {
        SCOPED_TRACE(int{player});
        AiPlayer& p = s.record(player);
        p.settled = true;
        const std::uint8_t expected = expected_character(s.w(), player, left);
        s.e().plan_strategy(p);
        EXPECT_EQ(p.character, expected);
        first_three.insert(p.character);
        std::erase(left, p.character);
    }
    EXPECT_EQ(first_three, (std::set<std::uint8_t>{1, 2, 3}));
    AiPlayer& fourth = s.record(4);
    const std::uint8_t expected = expected_character(s.w(), 4, {1, 2, 3});
    s.e().plan_strategy(fourth);
    EXPECT_EQ(fourth.character, expected);
    // The draw reads a copy: the computers' stream is where it was.
    EXPECT_EQ(s.w().random[Engine::kComputerStream], stream);
    // The character is drawn once.
    fourth.next_strategy = 0;
    // Moving the stream on would let a second draw come out differently, so an unchanged character
    // shows that an existing one is kept.
    s.w().random[Engine::kComputerStream].next();
    s.e().plan_strategy(fourth);
    EXPECT_EQ(fourth.character, expected);
}

// Here the counts are equal for every player, so only the number of skipped values can tell the
// draws apart. Without it, computers planning from the same unmoved stream would all get the same
// character.
TEST(Strategy, EqualCountsCanGiveDifferentCharacters) {
    StrategyGame s(4);
    std::set<std::uint8_t> drawn;
    for (std::uint8_t player = 1; player <= 4; ++player) {
        SCOPED_TRACE(int{player});
        AiPlayer& p = s.record(player);
        s.e().plan_strategy(p);
        EXPECT_EQ(p.character, expected_character(s.w(), player, {1, 2, 3}));
        drawn.insert(p.character);
        p.character = Character::none;  // the next one sees the same counts
    }
    EXPECT_GT(drawn.size(), 1u);
}

// The period is general[70] seconds less general[71] for each level, and at least 10 s: 60 - 10 ×
// 2 gives 40 s. At level 7 the sum would be -10, which in unsigned arithmetic would wrap to a huge
// wait unless it is caught before the subtraction.
TEST(Strategy, TheNextPlanComesByTheBalanceAndTheLevel) {
    struct Case {
        std::uint32_t seconds;
        std::uint32_t level_seconds;
        std::uint8_t level;
        std::uint64_t period;
    };
    const Case cases[] = {
        {60, 10, 2, 40000}, {60, 10, 6, 10000},     {60, 10, 7, 10000},     {60, 10, 0, 60000},
        {5, 0, 2, 10000},   {3600, 10, 3, 3570000}, {3600, 3600, 1, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " - " + std::to_string(c.level_seconds) + " × " +
                     std::to_string(c.level));
        StrategyGame s;
        s.w().balance.general[70] = c.seconds;
        s.w().balance.general[71] = c.level_seconds;
        // The level that strategy goes by is the World's drought_level.
        s.w().drought_level = c.level;
        AiPlayer& p = s.planner();
        s.e().plan_strategy(p);
        EXPECT_EQ(p.next_strategy, kStart + c.period);
    }
}

// Three conditions are needed for a plan: the own AI, a settled player and a time that has come.
// Being due exactly now is enough, and the unsettled player stays without a character although its
// time of 0 is long past. Under the classic AI even next_strategy is left alone.
TEST(Strategy, TheTickPlansForSettledComputersOfTheOwnAi) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        Rules rules;
        rules.bugs.classic_ai = classic;
        StrategyGame s(2, rules);
        AiPlayer& p = s.planner();
        AiPlayer& unsettled = s.record(kOther);
        p.next_strategy = kStart;
        unsettled.next_strategy = 0;
        s.g.sim->computers.tick(50);
        EXPECT_EQ(p.character != Character::none, !classic);
        EXPECT_EQ(p.next_strategy, classic ? kStart : kStart + 40000);
        EXPECT_EQ(unsettled.character, Character::none);
        // Not before its time.
        if (!classic) {
            // The character serves as a marker: if the second tick planned again, it would draw a
            // new one. The next plan is still 40 s off, so the field stays empty.
            p.character = Character::none;
            s.g.sim->computers.tick(50);
            EXPECT_EQ(p.character, Character::none);
        }
    }
}

// An alliance comes first and outweighs even mood -100. Below -60 the other is hostile, above 20
// friendly, and a trader with a trade treaty is friendly from mood 0. A rival needs a mood of at
// most 0, a city near home, an army to fear and enough strength: 13 swordsmen against 10 are 130
// to 100 and just reach 130 %, while 12 do not. Whatever is left is neutral.
TEST(Strategy, TheStanceTowardsAnotherComputer) {
    struct Case {
        const char* name;
        std::int32_t mood;
        std::uint8_t character = Character::none;
        std::uint32_t own = 13;    // swordsmen, 10 each
        std::uint32_t other = 10;  // the other's
        bool near = true;
        bool trade = false;
        bool allied = false;
        std::uint8_t level = 2;
        std::uint8_t stance;
    };
    // Pressure at level 2: 130 %, a trader's 180 %, a conqueror's 105 %.
    const Case cases[] = {
        {"a mood below -60 is hostile", -61, Character::none, 13, 10, true, false, false, 2, Stance::hostile},
        {"at -60, near and strong enough: a rival", -60, Character::none, 13, 10, true, false, false, 2,
         Stance::rival},
        {"a swordsman short of 130 %", -60, Character::none, 12, 10, true, false, false, 2, Stance::neutral},
        {"a trader needs 180 %", 0, Character::trader, 18, 10, true, false, false, 2, Stance::rival},
        {"a trader a swordsman short", 0, Character::trader, 17, 10, true, false, false, 2, Stance::neutral},
        {"a conqueror needs 105 %", 0, Character::conqueror, 21, 20, true, false, false, 2, Stance::rival},
        {"a conqueror a swordsman short", 0, Character::conqueror, 20, 20, true, false, false, 2,
         Stance::neutral},
        {"at level 6 100 % will do", 0, Character::none, 10, 10, true, false, false, 6, Stance::rival},
        {"at level 6 a trader needs 140 %", 0, Character::trader, 13, 10, true, false, false, 6,
         Stance::neutral},
        {"a mood above 20 is friendly", 21, Character::none, 13, 10, true, false, false, 2, Stance::friendly},
        {"a mood of 20 is not", 20, Character::none, 13, 10, true, false, false, 2, Stance::neutral},
        {"nor rival above 0", 10, Character::none, 13, 10, true, false, false, 2, Stance::neutral},
        {"a trader's trade treaty at mood 0", 0, Character::trader, 0, 10, true, true, false, 2,
         Stance::friendly},
        {"another's trade treaty", 0, Character::expander, 13, 10, true, true, false, 2, Stance::rival},
        {"a trader's trade treaty at mood -1", -1, Character::trader, 0, 10, true, true, false, 2,
         Stance::neutral},
        {"not near", -10, Character::none, 13, 10, false, false, false, 2, Stance::neutral},
        {"no army to fear", -10, Character::none, 13, 0, true, false, false, 2, Stance::neutral},
        {"allied at mood -100", -100, Character::none, 13, 10, true, false, true, 2, Stance::friendly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        s.w().drought_level = c.level;
        AiPlayer& p = s.planner();
        p.character = c.character;
        s.swordsmen(kPlanner, c.own);
        s.swordsmen(kOther, c.other);
        if (c.near) s.neighbour(kOther);
        s.mood(kPlanner, kOther, c.mood);
        // The treaty is entered on the planner's side only, and that is the side its stance is
        // read from.
        if (c.trade) s.w().diplomacy.relation(kPlanner, kOther).trade = treaty_in_force;
        if (c.allied) s.w().diplomacy.relation(kPlanner, kOther).alliance = treaty_in_force;
        s.e().plan_strategy(p);
        // One entry for each player, the person and the planner included, so a player's number is
        // the index. The planner's own entry stays neutral, and stance_of has to answer neutral
        // for a number past the end, such as 7.
        ASSERT_EQ(p.stances.size(), 3u);
        EXPECT_EQ(p.stances[kOther], c.stance);
        EXPECT_EQ(s.e().stance_of(p, kOther), c.stance);
        EXPECT_EQ(p.stances[kPlanner], Stance::neutral);
        EXPECT_EQ(s.e().stance_of(p, 7), Stance::neutral);
    }
}

// All three other computers are hated alike, so only their standing can tell them apart: player 3
// has left the game and player 4 is of the pirates. The list starts out friendly throughout to
// show that every entry is written anew, not just those that get a stance.
TEST(Strategy, OnlyPlayingSettlersGetAStance) {
    StrategyGame s(4);
    AiPlayer& p = s.planner();
    for (const std::uint8_t other : {std::uint8_t{2}, std::uint8_t{3}, std::uint8_t{4}}) {
        s.mood(kPlanner, other, -100);
    }
    s.w().players[3].state = PlayerState::gone;
    s.w().players[4].faction = fixture::kPirates;
    p.stances.assign(5, Stance::friendly);
    s.e().plan_strategy(p);
    EXPECT_EQ(p.stances, (std::vector<std::uint8_t>{0, 0, Stance::hostile, 0, 0}));
}

// Being near is measured from the home city, so without one neither a threat nor a rival can
// arise. With a home, 10 swordsmen at war against none threaten the planner.
TEST(Strategy, WithoutAHomeCityNobodyIsNearAndNothingThreatens) {
    for (const bool home : {true, false}) {
        SCOPED_TRACE(home ? "a home" : "no home");
        StrategyGame s;
        AiPlayer& p = s.planner();
        p.has_home = home;
        s.neighbour(kOther);
        s.swordsmen(kOther, 10);
        s.mood(kPlanner, kOther, -10);
        s.war(kPlanner, kOther);
        s.e().plan_strategy(p);
        // Near and stronger at war: threatened, a military goal at once.
        EXPECT_EQ(p.goal, home ? Goal::military : Goal::economy);
        EXPECT_EQ(p.stances[kOther], Stance::neutral);
        // Strong enough itself, it sees a rival.
        s.swordsmen(kPlanner, 20);
        p.goal = Goal::economy;
        p.goal_changed_at = 0;
        s.e().plan_strategy(p);
        EXPECT_EQ(p.stances[kOther], home ? Stance::rival : Stance::neutral);
        EXPECT_EQ(p.goal, Goal::economy);
    }
}

// A person's strength is raised by general[77] percent for each level above the first: at level 3
// with 15 % the 100 of ten swordsmen count as 130. Level 0 must not lower it, and a computer's
// strength is taken as it is.
TEST(Strategy, APersonsThreatGrowsWithTheLevel) {
    struct Case {
        std::uint8_t level;
        std::uint32_t percent;
        std::uint8_t player;
        std::uint32_t threat;
    };
    const Case cases[] = {
        {0, 15, kHuman, 100}, {1, 15, kHuman, 100}, {2, 15, kHuman, 115}, {3, 15, kHuman, 130},
        {6, 15, kHuman, 175}, {3, 0, kHuman, 100},  {3, 15, kOther, 100}, {3, 1000, kHuman, 2100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.percent) + " " +
                     std::to_string(c.player));
        StrategyGame s;
        s.w().drought_level = c.level;
        s.w().balance.general[77] = c.percent;
        s.swordsmen(c.player, 10);
        EXPECT_EQ(s.e().strength(c.player), 100u);
        EXPECT_EQ(s.e().threat_of(c.player), c.threat);
    }
}

// The character sets a base of 80 for a trader, 125 for a conqueror and 100 otherwise. A military
// goal can only raise it: general[72] at 150 lifts the trader to 150, while at 50 the conqueror
// keeps 125. The classic AI stays at 100 throughout.
TEST(Strategy, ArmyPercentAndWarEconomy) {
    struct Percent {
        bool classic;
        std::uint8_t character;
        std::uint8_t goal;
        std::uint32_t military;  // military_army_percent
        std::uint32_t percent;
    };
    const Percent percents[] = {
        {false, Character::none, Goal::economy, 150, 100},
        {false, Character::trader, Goal::economy, 150, 80},
        {false, Character::conqueror, Goal::gold, 150, 125},
        {false, Character::expander, Goal::land, 150, 100},
        {false, Character::trader, Goal::military, 150, 150},
        {false, Character::conqueror, Goal::military, 50, 125},
        {true, Character::conqueror, Goal::military, 150, 100},
    };
    for (const Percent& c : percents) {
        SCOPED_TRACE(std::to_string(c.character) + " " + std::to_string(c.goal));
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        StrategyGame s(2, rules);
        s.w().balance.general[72] = c.military;
        AiPlayer& p = s.planner();
        p.character = c.character;
        p.goal = c.goal;
        EXPECT_EQ(s.e().army_percent(p), c.percent);
    }

    // A war economy needs an army that costs upkeep, and besides that either a war target with
    // war_looks at 0 or a military goal without arming. Pirates and the classic AI never have one,
    // even with both reasons given.
    struct War {
        const char* name;
        bool classic = false;
        bool pirate = false;
        bool upkeep = true;
        std::uint8_t target = kNoPlayer;
        std::uint8_t looks = 0;
        std::uint8_t goal = Goal::economy;
        bool arming = false;
        bool economy;
    };
    const War wars[] = {
        {"at war, not looking for peace", false, false, true, kOther, 0, Goal::economy, false, true},
        {"at war, looking for peace", false, false, true, kOther, 1, Goal::economy, false, false},
        {"the goal military", false, false, true, kNoPlayer, 0, Goal::military, false, true},
        {"the goal military while arming", false, false, true, kNoPlayer, 0, Goal::military, true, false},
        {"the goal economy", false, false, true, kNoPlayer, 0, Goal::economy, false, false},
        {"no upkeep to pay", false, false, false, kOther, 0, Goal::military, false, false},
        {"the pirates", false, true, true, kOther, 0, Goal::military, false, false},
        {"the classic AI", true, false, true, kOther, 0, Goal::military, false, false},
    };
    for (const War& c : wars) {
        SCOPED_TRACE(c.name);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        StrategyGame s(2, rules);
        AiPlayer& p = s.planner();
        // A single swordsman is enough to make the upkeep more than nothing.
        if (c.upkeep) s.swordsmen(kPlanner, 1);
        p.pirate = c.pirate;
        p.war_target = c.target;
        p.war_looks = c.looks;
        p.goal = c.goal;
        p.arming = c.arming;
        EXPECT_EQ(s.e().war_economy(p), c.economy);
    }
}

// The rows fix the order in which reasons count: debt, then war or arming, then gold, then land,
// and economy if none applies. Gold is the aim from stage 41 while slot 48 is missing. Land is the
// aim of an expander from top stage 31 below the city limit, or of others with 8000 gold and no
// more than two cities.
TEST(Strategy, TheGoal) {
    struct Case {
        const char* name;
        std::int32_t gold = 5000;
        std::uint8_t stage = 0;  // of the home city's plan
        bool slot48 = false;
        std::uint8_t top_stage = 0;
        std::uint32_t cities = 1;
        std::uint8_t character = Character::none;
        std::uint8_t war_target = kNoPlayer;
        bool arming = false;
        std::uint8_t goal;
    };
    const Case cases[] = {
        {"nothing to aim at", 5000, 0, false, 0, 1, Character::none, kNoPlayer, false, Goal::economy},
        {"a city at stage 41 without slot 48", 5000, 41, false, 0, 1, Character::none, kNoPlayer, false,
         Goal::gold},
        {"with slot 48 built", 5000, 41, true, 0, 1, Character::none, kNoPlayer, false, Goal::economy},
        {"a city at stage 40", 5000, 40, false, 0, 1, Character::none, kNoPlayer, false, Goal::economy},
        {"an expander at top stage 31", 5000, 0, false, 31, 1, Character::expander, kNoPlayer, false,
         Goal::land},
        {"an expander at top stage 30", 5000, 0, false, 30, 1, Character::expander, kNoPlayer, false,
         Goal::economy},
        {"an expander at the city limit", 5000, 0, false, 31, 4, Character::expander, kNoPlayer, false,
         Goal::economy},
        {"8000 gold and two cities", 8000, 0, false, 31, 2, Character::trader, kNoPlayer, false, Goal::land},
        {"7999 gold", 7999, 0, false, 31, 2, Character::trader, kNoPlayer, false, Goal::economy},
        {"8000 gold and three cities", 8000, 0, false, 31, 3, Character::trader, kNoPlayer, false,
         Goal::economy},
        {"gold before land", 8000, 41, false, 31, 2, Character::expander, kNoPlayer, false, Goal::gold},
        {"a war target", 5000, 41, false, 31, 1, Character::expander, kOther, false, Goal::military},
        {"arming", 20000, 41, false, 31, 1, Character::expander, kNoPlayer, true, Goal::military},
        {"in debt", -1, 41, false, 31, 1, Character::expander, kOther, true, Goal::economy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        AiPlayer& p = s.planner();
        s.w().players[kPlanner].gold = c.gold;
        s.e().plan_of(p, 0, 0).stage = c.stage;
        p.built_slots[48] = c.slot48;
        p.top_stage = c.top_stage;
        p.city_count = c.cities;
        p.character = c.character;
        p.war_target = c.war_target;
        p.arming = c.arming;
        if (c.war_target != kNoPlayer) {
            // A war that goes on.
            s.neighbour(c.war_target);
            s.war(kPlanner, c.war_target);
        } else if (c.arming) {
            // The war plan arms anew against a weak rival near home at
            // level 2: five swordsmen are too few for a war.
            s.w().drought_level = 2;
            // Five swordsmen are 50 against 10, far above the 130 % needed, and mood -10 is not
            // above 0, so the neighbour counts as a rival to arm against.
            s.neighbour(kOther);
            s.swordsmen(kOther, 1);
            s.swordsmen(kPlanner, 5);
            s.mood(kPlanner, kOther, -10);
        }
        // Starts from a goal other than the expected one. Otherwise the goal would not change, and
        // goal_changed_at could not show that this plan chose it.
        p.goal = c.goal == Goal::economy ? Goal::military : Goal::economy;
        s.e().plan_strategy(p);
        EXPECT_EQ(p.goal, c.goal);
        EXPECT_EQ(p.goal_changed_at, kStart);
        // Only without a war target is arming bound to come out as it was put in, so the rows with
        // a war leave it unchecked.
        if (c.war_target == kNoPlayer) {
            EXPECT_EQ(p.arming, c.arming);
        }
    }
}

TEST(Strategy, AGoalIsKeptTenMinutesUnlessWarOrDebtDecide) {
    StrategyGame s;
    AiPlayer& p = s.planner();
    s.w().players[kPlanner].gold = 5000;
    p.goal = Goal::gold;  // chosen just now; economy would be chosen
    p.goal_changed_at = kStart;
    // Called directly, plan_strategy does not wait for next_strategy, which is why plans only 50
    // ms apart can follow below.
    const auto plan_at = [&](std::uint64_t t) {
        s.w().time_ms = t;
        s.e().plan_strategy(p);
    };
    // One millisecond short of 600,000 the old goal still holds. At the full time the choice is
    // open again, and the new goal starts its own ten minutes.
    plan_at(kStart + 599999);
    EXPECT_EQ(p.goal, Goal::gold);
    EXPECT_EQ(p.goal_changed_at, kStart);
    plan_at(kStart + 600000);
    EXPECT_EQ(p.goal, Goal::economy);
    EXPECT_EQ(p.goal_changed_at, kStart + 600000);
    // A war starts: military at once.
    s.neighbour(kOther);
    s.war(kPlanner, kOther);
    p.war_target = kOther;
    // Puts off the war plan's next look beyond the plans below, so that the goal alone is tested
    // and not whether the war goes on.
    p.war_next_look = kStart + 1200050;  // looked at ten minutes on
    plan_at(kStart + 600050);
    EXPECT_EQ(p.goal, Goal::military);
    EXPECT_EQ(p.goal_changed_at, kStart + 600050);
    // Debt: economy at once. At war with upkeep to pay it arms on down to
    // 2000 gold in debt.
    s.swordsmen(kPlanner, 1);
    // Exactly 2000 in debt is still allowed and one more is not. The swordsman matters here:
    // without upkeep there is no war economy, and the first gold of debt would decide.
    s.w().players[kPlanner].gold = -2000;
    plan_at(kStart + 600100);
    EXPECT_EQ(p.goal, Goal::military);
    s.w().players[kPlanner].gold = -2001;
    plan_at(kStart + 600150);
    EXPECT_EQ(p.goal, Goal::economy);
    EXPECT_EQ(p.goal_changed_at, kStart + 600150);
    // In peace any debt decides, and so does losing money with little left.
    p.war_target = kNoPlayer;
    // The goal was last changed 50 ms ago, so the ten minutes would protect land. That it gives
    // way all the same shows that debt overrides them.
    p.goal = Goal::land;
    s.w().players[kPlanner].gold = -1;
    plan_at(kStart + 600200);
    EXPECT_EQ(p.goal, Goal::economy);
    p.goal = Goal::land;
    s.w().players[kPlanner].gold = 1999;  // the swordsman's upkeep makes the net income negative
    plan_at(kStart + 600250);
    EXPECT_EQ(p.goal, Goal::economy);
    p.goal = Goal::land;
    // With 2000 gold the loss of money no longer decides, although the upkeep is the same as at
    // 1999. The ten minutes apply again, and land is kept.
    s.w().players[kPlanner].gold = 2000;
    plan_at(kStart + 600300);
    EXPECT_EQ(p.goal, Goal::land);
}

}  // namespace
}  // namespace tavro::sim::ai
