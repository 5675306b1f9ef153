/*
 * Checks the computer player's decisions on war, peace, alliances, military budgets and giving up
 * cities, by calling the engine directly on small prepared games. A typical test builds a game
 * from a fixture, adjusts the planner's state, treaties, gold or clock, runs one planning step
 * such as war_plan, alliances or restructure, and then reads back the player's fields, its
 * treaties and the notices sent. The tables of cases mostly sit on both sides of a threshold, so a
 * changed comparison or constant shows up as one named row. Setup order matters: the helpers
 * overwrite stances, gold and war state, so a test makes its own changes after calling them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/orders/command.h"
#include "tests/sim/ai/debt_fixture.h"
#include "tests/sim/ai/strategy_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::DebtGame;
using fixture::kOtherMaker;
using fixture::kStrategyOther;
using fixture::kStrategyPerson;
using fixture::kStrategyPlanner;
using fixture::kStrategyStart;
using fixture::make_city;
using fixture::StrategyGame;

// Milliseconds between two looks at how a war is going. The first look falls due this long after
// the war starts.
constexpr std::uint64_t kTenMinutes = 600000;
// Milliseconds used for two limits: the rest after a war before the next may be planned, and the
// age at which an ally's war is too old to join.
constexpr std::uint64_t kHalfHour = 1800000;

// The planner ready to make war on its rival kStrategyOther, a city of which
// lies near and which has one swordsman: a conqueror at top stage 31 with
// `soldiers` swordsmen and `gold`. With six swordsmen (24 gold upkeep a
// minute) and 20,000 gold (an arming budget of 52) it declares war.
AiPlayer& ready_for_war(StrategyGame& s, std::uint32_t soldiers = 6, std::int32_t gold = 20000) {
    AiPlayer& p = s.planner();
    p.top_stage = 31;
    p.character = Character::conqueror;
    s.w().players[kStrategyPlanner].gold = gold;
    s.swordsmen(kStrategyPlanner, soldiers);
    // The neighbour is added only when the rival has no such city yet, so the rival does not end
    // up with a second one, which would raise its war measure by another 50.
    if (s.w().city(1, kStrategyOther) == nullptr) s.neighbour(kStrategyOther);
    s.swordsmen(kStrategyOther, 1);
    // Resets the stance towards each player, with the player's id as index. A test that wants a
    // further rival must set it after this call, or the assignment here wipes it out.
    p.stances.assign(s.w().players.size(), Stance::neutral);
    p.stances[kStrategyOther] = Stance::rival;
    return p;
}

// The planner at war with kStrategyOther since now, its measure taken.
AiPlayer& at_war(StrategyGame& s) {
    AiPlayer& p = ready_for_war(s);
    // The treaty is broken before start_war runs, so start_war finds no peace to end and sends no
    // notice of its own. Tests that look for notices afterwards therefore see just what the ending
    // of the war produced.
    s.war(kStrategyPlanner, kStrategyOther);
    s.e().start_war(p, kStrategyOther);
    return p;
}

// Reads a's own side of the treaty. Each pair of players has two records, one per direction, and
// they can differ: an open offer is treaty_offered on one side and treaty_received on the other,
// so the order of the arguments matters.
std::uint8_t peace(StrategyGame& s, std::uint8_t a, std::uint8_t b) {
    return std::as_const(s.w().diplomacy).relation(a, b).peace;
}

std::uint8_t alliance(StrategyGame& s, std::uint8_t a, std::uint8_t b) {
    return std::as_const(s.w().diplomacy).relation(a, b).alliance;
}

// True if some notice matches in all four parts. With the default third, a notice that names a
// third player does not match, so a request for help has to be looked for with its enemy.
bool noticed(StrategyGame& s, DiplomacyNotice::Kind kind, std::uint8_t to, std::uint8_t from,
             std::uint8_t third = kNoPlayer) {
    const std::vector<DiplomacyNotice>& all = s.w().diplomacy.notices.entries;
    return std::any_of(all.begin(), all.end(), [&](const DiplomacyNotice& n) {
        return n.kind == kind && n.to == to && n.from == from && n.third == third;
    });
}

// Pins the numbers that go into an order. Kind 0 is peace, 1 trade, 7 alliance and 8 a request for
// help; level 0 ends or declares, 1 offers and 3 accepts.
TEST(DiplomacyActions, EachStepIsOneOrderOfItsKindAndValue) {
    struct Case {
        DiplomacyAction action;
        std::uint8_t kind;
        std::uint8_t level;
        std::uint8_t third;
    };
    const Case cases[] = {
        {DiplomacyAction::declare_war, 0, 0, 255},     {DiplomacyAction::offer_peace, 0, 1, 255},
        {DiplomacyAction::accept_peace, 0, 3, 255},    {DiplomacyAction::end_trade, 1, 0, 255},
        {DiplomacyAction::offer_trade, 1, 1, 255},     {DiplomacyAction::accept_trade, 1, 3, 255},
        {DiplomacyAction::end_alliance, 7, 0, 255},    {DiplomacyAction::offer_alliance, 7, 1, 255},
        {DiplomacyAction::accept_alliance, 7, 3, 255}, {DiplomacyAction::ask_for_help, 8, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        // Player 4 is passed as the third party for each action, yet only ask_for_help may keep
        // it. The other orders must carry 255 instead, so a stray third party cannot slip into
        // them.
        const DiplomacyOrder order = diplomacy_order(1, 2, c.action, 4);
        EXPECT_EQ(order.player, 1);
        EXPECT_EQ(order.other, 2);
        EXPECT_EQ(order.kind, c.kind);
        EXPECT_EQ(order.level, c.level);
        EXPECT_TRUE(order.friendly);
        EXPECT_EQ(order.amount, 0u);
        EXPECT_EQ(order.ship, 0u);
        EXPECT_EQ(order.third, c.third);
    }
}

TEST(WarPlan, ConquerorsAtEveryLevelExpandersFromTwoTheOthersFromThree) {
    for (const std::uint8_t character : {Character::trader, Character::conqueror, Character::expander}) {
        for (std::uint8_t level = 0; level <= 4; ++level) {
            SCOPED_TRACE(std::to_string(character) + " at level " + std::to_string(level));
            // A fresh game for each pair of character and level, since a declared war changes
            // treaties, notices and the planner's war fields.
            StrategyGame s;
            s.w().drought_level = level;
            AiPlayer& p = ready_for_war(s);
            p.character = character;
            s.e().war_plan(p, false);
            // The expected rule: a conqueror plans war at levels 0 to 4, an expander at 2 to 4 and
            // a trader at 3 and 4. The second and third conditions overlap for the expander, which
            // does no harm.
            const bool war = character == Character::conqueror ||
                             (character == Character::expander && level >= 2) || level >= 3;
            EXPECT_EQ(p.war_target, war ? kStrategyOther : kNoPlayer);
            EXPECT_EQ(peace(s, kStrategyPlanner, kStrategyOther), war ? treaty_none : treaty_in_force);
            // The remaining checks describe a war that has just begun, and have no meaning where
            // none was declared.
            if (!war) continue;
            EXPECT_EQ(p.war_started, kStrategyStart);
            EXPECT_EQ(p.war_next_look, kStrategyStart + kTenMinutes);
            EXPECT_EQ(p.war_looks, 0);
            EXPECT_EQ(p.war_measure, 50u);  // one city without residents
            EXPECT_TRUE(noticed(s, DiplomacyNotice::Kind::peace_ended, kStrategyOther, kStrategyPlanner));
        }
        // Nobody plans a war in debt.
        StrategyGame s;
        // At level 4 all three characters would go to war, as the loop above shows, so the debt
        // argument is the one thing that holds them back here.
        s.w().drought_level = 4;
        AiPlayer& p = ready_for_war(s);
        p.character = character;
        s.e().war_plan(p, true);
        EXPECT_EQ(p.war_target, kNoPlayer);
    }
}

// Checks how one target is chosen among several rivals: by the ratio of strengths, then by the
// lower id, with the person left out at level 0.
TEST(WarPlan, TheRivalItIsStrongestAgainstAndAtLevelZeroNoPerson) {
    for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{3}}) {
        SCOPED_TRACE(int{level});
        StrategyGame s;
        s.w().drought_level = level;
        AiPlayer& p = ready_for_war(s);
        // The person has no army at all: the best ratio by far.
        p.stances[kStrategyPerson] = Stance::rival;
        s.e().war_plan(p, false);
        EXPECT_EQ(p.war_target, level == 0 ? kStrategyOther : kStrategyPerson);
    }
    // On equal ratios the lower id; a stronger rival gives way to a weaker.
    for (const std::uint32_t third_soldiers : {1u, 0u}) {
        SCOPED_TRACE(third_soldiers);
        StrategyGame s(3);
        AiPlayer& p = ready_for_war(s);
        s.swordsmen(3, third_soldiers);
        s.w().add_city(make_city(1, 3, 3));
        // Set after ready_for_war, which puts all stances except that of kStrategyOther back to
        // neutral.
        p.stances[3] = Stance::rival;
        s.e().war_plan(p, false);
        EXPECT_EQ(p.war_target, third_soldiers == 1 ? kStrategyOther : 3);
    }
}

// Each row gives one reason to end a war at once, without waiting for the next look, and the last
// row shows that the war goes on when none applies.
TEST(WarPlan, AWarEndsWhenItsTargetIsGonePeaceIsMadeOrTheGoldRunsOut) {
    struct Case {
        const char* name;
        bool lose_cities = false;
        bool leave = false;
        bool make_peace = false;
        bool debt = false;
        bool ends;
        // Whether a notice offering peace must reach the target. Where peace was already made
        // there is nothing left to offer.
        bool peace_offered;
    };
    const Case cases[] = {
        {"the target lost its last city", true, false, false, false, true, true},
        {"the target left the game", false, true, false, false, true, true},
        {"peace was made", false, false, true, false, true, false},
        {"out of gold", false, false, false, true, true, true},
        {"none of these, before the next look", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        AiPlayer& p = at_war(s);
        // One second into the war, while the first look is due after ten minutes. An end seen here
        // cannot come from a lack of progress, which the unchanged war_looks confirms below.
        s.w().time_ms = kStrategyStart + 1000;  // long before the next look
        if (c.lose_cities) {
            std::vector<City> kept = s.w().cities;
            std::erase_if(kept, [](const City& city) { return city.owner == kStrategyOther; });
            s.w().set_cities(kept);
        }
        if (c.leave) s.w().players[kStrategyOther].state = PlayerState::gone;
        if (c.make_peace) {
            // A treaty in force has to stand on both sides, so both records are written.
            s.w().diplomacy.relation(kStrategyPlanner, kStrategyOther).peace = treaty_in_force;
            s.w().diplomacy.relation(kStrategyOther, kStrategyPlanner).peace = treaty_in_force;
        }
        // Debt is passed in as an argument and not worked out from the gold: the planner still
        // holds its 20,000 in the row that is out of gold.
        s.e().war_plan(p, c.debt);
        EXPECT_EQ(p.war_target, c.ends ? kNoPlayer : kStrategyOther);
        EXPECT_EQ(p.war_ended, c.ends ? kStrategyStart + 1000 : 0u);
        EXPECT_EQ(p.war_looks, 0);
        // For a target that has left the game, the test leaves open whether a notice is sent.
        if (!c.leave) {
            EXPECT_EQ(noticed(s, DiplomacyNotice::Kind::peace_offered, kStrategyOther, kStrategyPlanner),
                      c.peace_offered);
        }
    }
}

// Progress means that the measure has fallen to 95 % or less of its value at the previous look.
// From 1000, 950 is progress and sets the count of looks back to 0; 951 is not and adds one, and a
// count of 3 ends the war.
TEST(WarPlan, AFallOfFivePercentIsProgressLessIsNot) {
    struct Case {
        std::uint8_t looks;
        std::uint32_t measure;  // the target's now; it was 1000
        std::uint8_t looks_after;
        bool ends;
    };
    const Case cases[] = {
        {2, 950, 0, false}, {2, 951, 3, true}, {0, 951, 1, false}, {1, 1000, 2, false}, {1, 2000, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.looks) + " looks, measure " + std::to_string(c.measure));
        StrategyGame s;
        AiPlayer& p = at_war(s);
        // Replaces the 50 that start_war measured, so that the percentages can be tested on round
        // numbers.
        p.war_measure = 1000;
        p.war_looks = c.looks;
        // The target's city: 50 for the city, the rest residents.
        City& target = *s.w().city(1, kStrategyOther);
        // The measure is 50 for the city plus its residents, so 900 residents give 950 and 901
        // give 951.
        target.residents = {c.measure - 50};
        // Exactly the due time, which already counts as due.
        s.w().time_ms = p.war_next_look;
        s.e().war_plan(p, false);
        EXPECT_EQ(p.war_target, c.ends ? kNoPlayer : kStrategyOther);
        if (c.ends) continue;
        EXPECT_EQ(p.war_looks, c.looks_after);
        // The measure is stored even when there was no progress, so each look compares with the
        // one before and not with the start of the war. A fall from 1000 to 951 and then to 904
        // would be two looks without progress, although nearly a tenth is gone.
        EXPECT_EQ(p.war_measure, c.measure);
        EXPECT_EQ(p.war_next_look, s.w().time_ms + kTenMinutes);
    }

    // Three looks ten minutes apart without progress end it at the third.
    StrategyGame s;
    AiPlayer& p = at_war(s);
    for (int look = 1; look <= 3; ++look) {
        SCOPED_TRACE(look);
        // One millisecond early: no look may be taken, so the count still stands at that of the
        // previous round. The step of 1 below then reaches the due time.
        s.w().time_ms = p.war_next_look - 1;
        s.e().war_plan(p, false);
        EXPECT_EQ(p.war_looks, look - 1);
        s.w().time_ms += 1;
        s.e().war_plan(p, false);
        EXPECT_EQ(p.war_target, look < 3 ? kStrategyOther : kNoPlayer);
    }
    // Each look came exactly when due and set the next one ten minutes later, so the third falls
    // thirty minutes after the start.
    EXPECT_EQ(p.war_ended, kStrategyStart + 3 * kTenMinutes);
}

// War needs at least six swordsmen, gold up to the war money, and an upkeep within the arming
// budget. If soldiers or gold are lacking but the upkeep of six units fits the budget, the planner
// arms instead; if it does not fit, it does neither. The limit itself still fits: 9,999 gold gives
// 8999 / 360 = 24, which covers 4 x 6 = 24.
TEST(WarPlan, TooFewSoldiersOrTooLittleGoldArmOnlyWhenTheUpkeepAllows) {
    struct Case {
        const char* name;
        std::uint32_t soldiers;
        std::int32_t gold;
        std::uint32_t war_money;
        bool war;
        bool arming;
    };
    // A swordsman's upkeep is 4; the arming budget is (gold - 1000) / 360
    // here, without taxes or trade.
    const Case cases[] = {
        {"six swordsmen and the gold", 6, 20000, 1500, true, false},
        {"five arm: 4 x 6 within 52", 5, 20000, 1500, false, true},
        {"five do not: 4 x 6 beyond 11", 5, 5000, 1500, false, false},
        {"the gold short of the war money, 4 x 6 within 24", 6, 9999, 10000, false, true},
        {"the gold short, 4 x 6 beyond 23", 6, 9000, 10000, false, false},
        {"six cost 24, beyond 11: no war and no arming", 6, 5000, 1500, false, false},
        {"none: the mean upkeep of a unit class, 6 x 6 within 52", 0, 20000, 1500, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        // The gold needed to declare war is read from the balance data, so it can be raised here
        // to 10,000 without touching the upkeep or the number of soldiers.
        s.w().balance.general[79] = c.war_money;
        AiPlayer& p = ready_for_war(s, c.soldiers, c.gold);
        // Starts from the opposite of the expected value, so the plan has to write the flag in
        // both directions. A plan that merely left it alone would fail.
        p.arming = !c.arming;
        s.e().war_plan(p, false);
        EXPECT_EQ(p.war_target, c.war ? kStrategyOther : kNoPlayer);
        EXPECT_EQ(p.arming, c.arming);
        EXPECT_EQ(peace(s, kStrategyPlanner, kStrategyOther), c.war ? treaty_none : treaty_in_force);
    }
}

// Starts from a planner that would go to war and takes away one condition per row. The first row
// proves that the common setup does lead to war, without which the refusals would show nothing.
TEST(WarPlan, NoWarInAScenariosPeaceUnsuppliedUngrownOrSoonAfterTheLast) {
    struct Case {
        const char* name;
        bool scenario_peace = false;
        std::uint64_t ended_ago = 0;  // 0: never
        std::uint8_t top_stage = 31;
        bool home = true;
        std::int32_t gold = 20000;
        bool war;
    };
    const Case cases[] = {
        {"all well", false, 0, 31, true, 20000, true},
        {"a scenario's peace", true, 0, 31, true, 20000, false},
        {"a war ended just under half an hour ago", false, kHalfHour - 1, 31, true, 20000, false},
        {"a war ended half an hour ago", false, kHalfHour, 31, true, 20000, true},
        {"the towns at stage 29", false, 0, 29, true, 20000, false},
        {"no home city", false, 0, 31, false, 20000, false},
        {"less than 5000 gold", false, 0, 31, true, 4999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        // The clock is moved on by half an hour so that the longest ended_ago, subtracted below,
        // lands on the start of the game and not before it.
        s.w().time_ms = kStrategyStart + kHalfHour;
        AiPlayer& p = ready_for_war(s, 6, c.gold);
        s.w().players[kStrategyPlanner].scenario_peace = c.scenario_peace;
        // Zero leaves war_ended as the fixture made it, standing for no earlier war. The rest is
        // over at exactly 1,800,000 ms; one millisecond less still forbids a war.
        if (c.ended_ago != 0) p.war_ended = s.w().time_ms - c.ended_ago;
        p.top_stage = c.top_stage;
        p.has_home = c.home;
        s.e().war_plan(p, false);
        EXPECT_EQ(p.war_target, c.war ? kStrategyOther : kNoPlayer);
    }
}

// Calls both ends of a war directly, without the conditions war_plan puts before them.
TEST(WarPlan, StartWarDeclaresOnlyAtPeaceAndEndWarOffersPeace) {
    for (const bool already : {false, true}) {
        SCOPED_TRACE(already ? "at war already" : "at peace");
        StrategyGame s;
        AiPlayer& p = ready_for_war(s);
        if (already) s.war(kStrategyPlanner, kStrategyOther);
        s.e().start_war(p, kStrategyOther);
        EXPECT_EQ(p.war_target, kStrategyOther);
        EXPECT_EQ(peace(s, kStrategyPlanner, kStrategyOther), treaty_none);
        // The other side is told that peace has ended only if there was a peace to end. When the
        // two were at war already, start_war just takes up the target.
        EXPECT_EQ(noticed(s, DiplomacyNotice::Kind::peace_ended, kStrategyOther, kStrategyPlanner), !already);
    }
    for (const bool at_peace : {false, true}) {
        SCOPED_TRACE(at_peace ? "peace made" : "still at war");
        StrategyGame s;
        AiPlayer& p = at_war(s);
        if (at_peace) {
            s.w().diplomacy.relation(kStrategyPlanner, kStrategyOther).peace = treaty_in_force;
            s.w().diplomacy.relation(kStrategyOther, kStrategyPlanner).peace = treaty_in_force;
        }
        s.w().time_ms += 5;
        // The target is cleared and the time noted whether or not peace was already made. Only the
        // treaty differs: a war still running turns into an offer on the planner's side, while a
        // peace in force is left as it is.
        s.e().end_war(p, "a test");
        EXPECT_EQ(p.war_target, kNoPlayer);
        EXPECT_EQ(p.war_ended, kStrategyStart + 5);
        EXPECT_EQ(peace(s, kStrategyPlanner, kStrategyOther), at_peace ? treaty_in_force : treaty_offered);
    }
}

// Two alliances are the limit, for offers made as well as for offers accepted. The cases with none
// and with one ally show that the same mood and stance do lead to an alliance below that limit.
TEST(Alliances, APlayerAlliedWithTwoNeitherOffersNorAcceptsAThird) {
    constexpr std::uint8_t kThird = 4;
    for (const std::uint32_t allies : {0u, 1u, 2u}) {
        for (const bool offered_to_it : {false, true}) {
            SCOPED_TRACE(std::to_string(allies) + (offered_to_it ? " allies, offered one" : " allies"));
            StrategyGame s(4);
            AiPlayer& p = s.planner();
            // Ids 0 to 4, as the vector is indexed by player id and kThird is 4.
            p.stances.assign(5, Stance::neutral);
            p.stances[kThird] = Stance::friendly;
            // The allies are players 2 and 3, which keeps kThird free as the candidate.
            for (std::uint8_t k = 0; k < allies; ++k) s.alliance(kStrategyPlanner, 2 + k);
            // Above both limits of mood, 40 to offer and 20 to accept, so mood cannot be what
            // prevents the third alliance.
            s.mood(kStrategyPlanner, kThird, 50);
            if (offered_to_it) {
                s.w().diplomacy.relation(kStrategyPlanner, kThird).alliance = treaty_received;
                s.w().diplomacy.relation(kThird, kStrategyPlanner).alliance = treaty_offered;
            }
            s.e().alliances(p, 40000, false);
            // At the limit the state stays as it was: an offer received is neither accepted nor
            // turned down, but remains open.
            const std::uint8_t expected = allies >= 2 ? (offered_to_it ? treaty_received : treaty_none)
                                                      : (offered_to_it ? treaty_in_force : treaty_offered);
            EXPECT_EQ(alliance(s, kStrategyPlanner, kThird), expected);
            // The allies stay allies.
            for (std::uint8_t k = 0; k < allies; ++k)
                EXPECT_EQ(alliance(s, kStrategyPlanner, 2 + k), treaty_in_force);
        }
    }
}

// The limits of mood lie apart on purpose of stability: an offer is made from 40 but withdrawn
// only below 20, and an alliance once in force lasts down to -10, so small swings do not flip the
// state. An offer also needs a friendly stance, while accepting one at 20 works with a neutral
// stance too.
TEST(Alliances, OffersWithdrawnAndAlliancesEndedByMood) {
    struct Case {
        const char* name;
        std::uint8_t state;
        std::int32_t mood;
        std::uint8_t stance = Stance::friendly;
        bool at_war_with = false;  // the other is the war target
        std::uint8_t after;
    };
    const Case cases[] = {
        {"an offer at mood 40", treaty_none, 40, Stance::friendly, false, treaty_offered},
        {"no offer at mood 39", treaty_none, 39, Stance::friendly, false, treaty_none},
        {"no offer to a neutral", treaty_none, 60, Stance::neutral, false, treaty_none},
        {"its offer withdrawn at 19", treaty_offered, 19, Stance::friendly, false, treaty_none},
        {"its offer kept at 20", treaty_offered, 20, Stance::friendly, false, treaty_offered},
        {"an offer accepted at 20", treaty_received, 20, Stance::neutral, false, treaty_in_force},
        {"an offer left at 19", treaty_received, 19, Stance::neutral, false, treaty_received},
        {"an alliance ended at -11", treaty_in_force, -11, Stance::friendly, false, treaty_none},
        {"an alliance kept at -10", treaty_in_force, -10, Stance::friendly, false, treaty_in_force},
        {"an alliance with the war target ended", treaty_in_force, 50, Stance::friendly, true, treaty_none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        AiPlayer& p = s.planner();
        p.stances.assign(3, Stance::neutral);
        p.stances[kStrategyOther] = c.stance;
        s.mood(kStrategyPlanner, kStrategyOther, c.mood);
        Relation& mine = s.w().diplomacy.relation(kStrategyPlanner, kStrategyOther);
        Relation& theirs = s.w().diplomacy.relation(kStrategyOther, kStrategyPlanner);
        mine.alliance = c.state;
        // Mirrors the state for the other side: offered and received change places, while no
        // alliance and an alliance in force read the same from both.
        theirs.alliance = c.state == treaty_offered    ? std::uint8_t{treaty_received}
                          : c.state == treaty_received ? std::uint8_t{treaty_offered}
                                                       : c.state;
        // Only the target is set; mood 50 and the friendly stance would otherwise keep the
        // alliance, so its end follows from the target alone.
        if (c.at_war_with) p.war_target = kStrategyOther;
        s.e().alliances(p, 40000, false);
        EXPECT_EQ(alliance(s, kStrategyPlanner, kStrategyOther), c.after);
    }
}

// Help is asked for while the enemy's declaration is younger than the window: at 39,999 ms it is,
// at 40,000 no longer. A declaration dated after the present is not counted as new.
TEST(Alliances, AnAllyIsAskedForHelpWithinTheWindow) {
    constexpr std::uint8_t kAlly = 2;
    constexpr std::uint8_t kEnemy = 3;
    constexpr std::uint64_t kWindow = 40000;
    struct Case {
        const char* name;
        // Signed, so that -1 can stand for an event one millisecond ahead of the clock.
        std::int64_t age;  // of the war the enemy began
        bool asked;
    };
    for (const Case& c : {Case{"begun just now", 0, true}, Case{"within the window", 39999, true},
                          Case{"as old as the window", 40000, false}, Case{"in the future", -1, false}}) {
        SCOPED_TRACE(c.name);
        StrategyGame s(3);
        AiPlayer& p = s.planner();
        s.alliance(kStrategyPlanner, kAlly);
        s.war(kStrategyPlanner, kEnemy);
        // The event is kept in the planner's own memory of the enemy. The time is worked out in
        // signed numbers and converted at the end, so an age of -1 gives the start plus 1.
        s.w().diplomacy.add_event(
            kStrategyPlanner, kEnemy, DiplomacyEventType::war_declared,
            static_cast<std::uint64_t>(static_cast<std::int64_t>(kStrategyStart) - c.age));
        s.e().alliances(p, kWindow, false);
        EXPECT_EQ(noticed(s, DiplomacyNotice::Kind::help_asked, kAlly, kStrategyPlanner, kEnemy), c.asked);
    }
}

// The computer may take up an ally's war on the conditions of the table, without this test giving
// it swordsmen or a rival stance. A war is new for less than half an hour; at exactly 1,800,000 ms
// it is too old.
TEST(Alliances, AComputerJoinsItsAllysNewWar) {
    constexpr std::uint8_t kAlly = 2;
    constexpr std::uint8_t kEnemy = 3;
    struct Case {
        const char* name;
        std::uint64_t age = 1000;  // of the war the enemy began on the ally
        bool debt = false;
        std::uint64_t ended_ago = 0;
        bool allied_with_enemy = false;
        std::int32_t gold = 20000;
        bool joins;
    };
    const Case cases[] = {
        {"a new war", 1000, false, 0, false, 20000, true},
        {"begun just under half an hour ago", kHalfHour - 1, false, 0, false, 20000, true},
        {"begun half an hour ago", kHalfHour, false, 0, false, 20000, false},
        {"in debt", 1000, true, 0, false, 20000, false},
        {"its own war ended lately", 1000, false, 1000, false, 20000, false},
        {"allied with the enemy too", 1000, false, 0, true, 20000, false},
        {"not supplied for a war", 1000, false, 0, false, 4999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s(3);
        // Leaves room for an event half an hour old, which then falls exactly on the start of the
        // game.
        s.w().time_ms = kStrategyStart + kHalfHour;
        AiPlayer& p = s.planner();
        s.w().players[kStrategyPlanner].gold = c.gold;
        s.alliance(kStrategyPlanner, kAlly);
        if (c.allied_with_enemy) s.alliance(kStrategyPlanner, kEnemy);
        s.war(kAlly, kEnemy);
        // The declaration is stored in the ally's memory of the enemy, not in the planner's, so
        // joining depends on what the ally has suffered.
        s.w().diplomacy.add_event(kAlly, kEnemy, DiplomacyEventType::war_declared, s.w().time_ms - c.age);
        if (c.ended_ago != 0) p.war_ended = s.w().time_ms - c.ended_ago;
        s.e().alliances(p, 40000, c.debt);
        EXPECT_EQ(p.war_target, c.joins ? kEnemy : kNoPlayer);
        // Joining is a real declaration: the planner's own peace with the enemy ends, and not just
        // its target changes.
        EXPECT_EQ(peace(s, kStrategyPlanner, kEnemy), c.joins ? treaty_none : treaty_in_force);
    }
}

// The surplus is the gold above 1000, and not below zero: 37,000 gold leaves 36,000. At war with
// an income of 100 the army gets 75 + 36000 / 180 = 275; in peace 33 + 36000 / 720 = 83; with the
// military goal 75 + 36000 / 90 = 475. The arming budget is 75 + 36000 / 360 = 175 in all of
// these.
TEST(WarBudgets, ArmyAndArmingBudgetsByGoalWarAndArming) {
    struct Case {
        const char* name;
        std::int32_t gold;
        std::int64_t trade;  // the trade balance a minute
        bool arming;
        bool war;
        std::uint8_t goal;
        std::int32_t arming_budget;
        std::int32_t army_budget;
    };
    // b = 100: 75 % and 33 %; the surplus 36,000 over 360, 720, 180 or 90.
    const Case cases[] = {
        {"nothing", 1000, 0, false, false, Goal::economy, 0, 0},
        {"in peace", 37000, 100, false, false, Goal::economy, 175, 83},
        {"arming", 37000, 100, true, false, Goal::economy, 175, 175},
        {"at war", 37000, 100, false, true, Goal::economy, 175, 275},
        {"arming at war", 37000, 100, true, true, Goal::economy, 175, 275},
        {"the goal military", 37000, 100, false, false, Goal::military, 175, 475},
        {"in debt: no surplus", -5000, 100, false, true, Goal::economy, 75, 75},
        {"a trade deficit counts as none", 37000, -500, false, false, Goal::economy, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        AiPlayer& p = s.planner();
        Player& player = s.w().players[kStrategyPlanner];
        player.gold = c.gold;
        // The balance a minute is the difference of sales and purchases divided by 480, so the
        // wanted balance is multiplied by 480: 100 becomes 48,000. A deficit goes into purchases
        // as a positive number.
        player.sales = c.trade > 0 ? c.trade * 480 : 0;
        player.purchases = c.trade < 0 ? -c.trade * 480 : 0;
        p.arming = c.arming;
        p.war_target = c.war ? kStrategyOther : kNoPlayer;
        p.goal = c.goal;
        EXPECT_EQ(s.e().arming_budget(p), c.arming_budget);
        EXPECT_EQ(s.e().army_budget(p), c.army_budget);
    }
}

// Taxes and the trade balance are each held at 2^31 - 1 before they are added, and the finished
// budget is held there again. The sum in between, 2^32 - 2, no longer fits 32 bits and has to be
// carried in a wider type.
TEST(WarBudgets, TaxesAndTradeBeyondTheI32RangeAreHeldAtItsTop) {
    StrategyGame s(2, {}, false, [](fixture::Game& game) {
        assets::ResidentClass rich;
        // With the largest possible number of residents below, a tax of 2^20 takes the product far
        // beyond 32 bits.
        rich.tax = 1u << 20;
        game.buildings.classes = {rich};
    });
    AiPlayer& p = s.planner();
    City& home = *s.w().city(0, 0);
    home.residents = {std::numeric_limits<std::uint32_t>::max()};
    Player& player = s.w().players[kStrategyPlanner];
    player.sales = std::numeric_limits<std::int64_t>::max();
    player.gold = std::numeric_limits<std::int32_t>::max();
    // Asserted first because the later figures rest on it: if the taxes were not at the top, the
    // expected third at the end would be wrong for another reason.
    ASSERT_EQ(s.e().civil_income(p), std::numeric_limits<std::int32_t>::max());
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(s.e().arming_budget(p), kTop);
    p.war_target = kStrategyOther;
    EXPECT_EQ(s.e().army_budget(p), kTop);
    p.war_target = kNoPlayer;
    p.goal = Goal::military;
    EXPECT_EQ(s.e().army_budget(p), kTop);
    // In peace a third of it and the surplus fit: (2^32 - 2) × 33 / 100 + 2^31 / 720.
    p.goal = Goal::economy;
    // The one result below the top, and so the one that shows the inner sum was not cut off:
    // 1,417,339,207 + 2,982,614 = 1,420,321,821. The LL suffixes keep the products of the test
    // itself in 64 bits.
    EXPECT_EQ(s.e().army_budget(p), 33 * 4294967294LL / 100 + (kTop - 1000LL) / 720);
}

// Residents of all classes in all the target's cities count, plus 50 per city: 120 + 30 + 2 x 50 =
// 250. A player without a city measures 0.
TEST(WarPlan, TheWarMeasureCountsResidentsAndCities) {
    StrategyGame s;
    s.neighbour(kStrategyOther);
    s.w().city(1, kStrategyOther)->residents = {120, 30};
    s.w().add_city(make_city(2, 7, kStrategyOther));
    EXPECT_EQ(s.e().war_measure(kStrategyOther), 250u);
    EXPECT_EQ(s.e().war_measure(3), 0u);
}

// Events are listed in the order they were added, as type and present value joined by a colon. The
// event about the person is left out, and the other side's memory of the planner stays empty, as
// each direction is kept apart.
TEST(WarPlan, TheEventTextListsWhatOnePlayerRemembersOfAnother) {
    StrategyGame s;
    EXPECT_EQ(s.e().event_text(kStrategyPlanner, kStrategyOther), "none");
    Diplomacy& d = s.w().diplomacy;
    d.add_event(kStrategyPlanner, kStrategyOther, DiplomacyEventType::war_declared, kStrategyStart - 20000);
    d.add_event(kStrategyPlanner, kStrategyPerson, DiplomacyEventType::trade_offered, kStrategyStart);
    // Dated 5 ms ahead of the clock; its value must be that of age 0, not of a negative or wrapped
    // age.
    d.add_event(kStrategyPlanner, kStrategyOther, DiplomacyEventType::city_nearby, kStrategyStart + 5);
    // The types 3 and 5 are fixed here, but the values come from diplomacy_event_value, so a
    // change to how events fade does not break this test.
    const std::string expected =
        "3:" + std::to_string(diplomacy_event_value(DiplomacyEventType::war_declared, 20000)) +
        " 5:" + std::to_string(diplomacy_event_value(DiplomacyEventType::city_nearby, 0));
    EXPECT_EQ(s.e().event_text(kStrategyPlanner, kStrategyOther), expected);
    EXPECT_EQ(s.e().event_text(kStrategyOther, kStrategyPlanner), "none");
}

// --- giving up a city in debt -------------------------------------------------------

TEST(Restructure, DeepInDebtTheCostliestCityNoOtherNeedsIsGivenUp) {
    using Marked = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
    DebtGame d;
    // The loss the other cases build on: a city has to lose a quarter of it, 106 a minute, to be
    // worth giving up.
    ASSERT_EQ(d.s.e().net_income(*d.p), -424);
    d.s.e().restructure(*d.p);
    EXPECT_EQ(d.given_up(), (Marked{{2, 2}}));
    ASSERT_EQ(d.p->left_islands.size(), 1u);
    // The island is remembered with the time it was left, which later holds back the next city.
    EXPECT_EQ(d.p->left_islands[0], (std::pair<std::uint16_t, std::uint64_t>{2, kStrategyStart}));
    // One at a time: the next plan gives up nothing more.
    d.s.e().restructure(*d.p);
    EXPECT_EQ(d.given_up(), (Marked{{2, 2}}));
    EXPECT_EQ(d.p->left_islands.size(), 1u);
}

// Both conditions are needed, a debt deeper than 5000 and a negative net income. At exactly -5000
// nothing is given up yet.
TEST(Restructure, NothingIsGivenUpAbove5000InDebtOrWithoutALoss) {
    using Marked = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
    for (const std::int32_t gold : {-5000, 100000}) {
        SCOPED_TRACE(gold);
        DebtGame d;
        d.s.w().players[kStrategyPlanner].gold = gold;
        d.s.e().restructure(*d.p);
        EXPECT_EQ(d.given_up(), Marked{});
        EXPECT_TRUE(d.p->left_islands.empty());
    }
    DebtGame d;
    d.s.w().city(1, 1)->residents = {1000};  // 6000 in taxes: no loss
    d.s.e().restructure(*d.p);
    EXPECT_EQ(d.given_up(), Marked{});
    // The classic AI never gives a city up.
    DebtGame classic;
    // Set in the rules of the running game. The debt and the loss stay those that cost a city in
    // the first test, so the flag alone makes the difference.
    classic.s.g.sim->rules.bugs.classic_ai = true;
    classic.s.e().restructure(*classic.p);
    EXPECT_EQ(classic.given_up(), Marked{});
}

TEST(Restructure, TheHomeTheLargestANeededCityAndSmallLossesAreKept) {
    using Marked = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
    {
        SCOPED_TRACE("the home city loses most");
        DebtGame d;
        // Makes the home the costliest city, and still the one on island 2 goes, because the home
        // is never a candidate.
        d.city(0, 0, 0, kOtherMaker, 6);
        d.s.e().restructure(*d.p);
        EXPECT_EQ(d.given_up(), (Marked{{2, 2}}));
    }
    {
        SCOPED_TRACE("the largest city, short of linen, needs A's: B goes");
        DebtGame d;
        City& largest = *d.s.w().city(1, 1);
        largest.residents = {2000};
        // Without this the 2000 residents would pay off the loss by their taxes, and nothing would
        // be given up at all.
        largest.tax_rates = {0};
        d.s.e().restructure(*d.p);
        EXPECT_EQ(d.given_up(), (Marked{{2, 3}}));
    }
    {
        SCOPED_TRACE("a quarter of a loss of 824 is more than any city loses");
        DebtGame d;
        // Their upkeep deepens the loss from 424 to 824 and raises the quarter from 106 to 206,
        // while the cities themselves lose no more than before. Giving one up would no longer help
        // enough.
        d.s.swordsmen(kStrategyPlanner, 100);  // 400 a minute
        ASSERT_EQ(d.s.e().net_income(*d.p), -824);
        d.s.e().restructure(*d.p);
        EXPECT_EQ(d.given_up(), Marked{});
    }
}

// Two separate brakes: the time since the last city was left, and a city still marked to be given
// up.
TEST(Restructure, NoCityIsGivenUpWithinAQuarterHourOfTheLastNorWhileOneIs) {
    using Marked = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
    for (const std::uint64_t ago : {899999u, 900000u}) {
        SCOPED_TRACE(ago);
        DebtGame d;
        d.s.w().time_ms = kStrategyStart + 900000;
        // The island remembered is 1, while the city that goes next lies on island 2, so the wait
        // holds for the player as a whole and not per island.
        d.p->left_islands = {{1, d.s.w().time_ms - ago}};
        d.s.e().restructure(*d.p);
        // At 899,999 ms the wait still holds; at 900,000, a full quarter of an hour, the next city
        // may go.
        EXPECT_EQ(d.given_up(), (ago < 900000 ? Marked{} : Marked{{2, 2}}));
    }
    DebtGame d;
    // Marks a city by hand with left_islands still empty, so no waiting time applies and the mark
    // alone must stop a second one. The list below then shows just this mark.
    d.p->plans[1].flags |= CityPlan::kAbandon;
    d.s.e().restructure(*d.p);
    EXPECT_EQ(d.given_up(), (Marked{{1, 1}}));
}

}  // namespace
}  // namespace tavro::sim::ai
