/*
 * Checks single steps of the computer players' engine: which island is watched next and when
 * again, how treaties with people and with other computers change, and what the pirates do about a
 * nest. Each test sets relations, moods, soldiers or records by hand in a small game, calls one
 * engine step and compares the outcome. Most tables put values on both sides of a threshold, and
 * each case gets a game of its own, so nothing carries over. Several tests also compare the
 * computers' random stream before and after, because an extra or a missing draw would shift all
 * later ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/forces/military.h"
#include "sim/forces/pirates.h"
#include "tests/sim/ai/strategy_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::kStrategyOther;
using fixture::kStrategyPerson;
using fixture::kStrategyPlanner;
using fixture::kStrategyStart;
using fixture::make_city;
using fixture::StrategyGame;

// The tests that use this number build their game with `true` as the third argument of
// StrategyGame.
constexpr std::uint8_t kRoundPirate = 3;  // the pirates of a game of two computers

// Switches the classic behaviour on or off and leaves the other rules at their defaults.
Rules classic_rules(bool classic) {
    Rules rules;
    rules.bugs.classic_ai = classic;
    return rules;
}

// Returned by reference: a test copies it before a step and compares afterwards, which shows
// whether the step drew a number.
halvkit::core::Random& stream(StrategyGame& s) {
    return s.w().random[Engine::kComputerStream];
}

// Hands out the const view of a's side towards b, so that a check cannot change the relation it
// reads.
const Relation& relation(StrategyGame& s, std::uint8_t a, std::uint8_t b) {
    return std::as_const(s.w().diplomacy).relation(a, b);
}

// Both sides of the pair in these states.
void relate(StrategyGame& s, std::uint8_t a, std::uint8_t b, std::uint8_t peace, std::uint8_t trade) {
    // An offer made by one side is an offer received by the other, and the reverse; the remaining
    // states read alike from both. With `treaty_received` for the planner, the person's side
    // becomes `treaty_offered`.
    const auto other_side = [](std::uint8_t v) {
        return v == treaty_offered    ? std::uint8_t{treaty_received}
               : v == treaty_received ? std::uint8_t{treaty_offered}
                                      : v;
    };
    Relation& mine = s.w().diplomacy.relation(a, b);
    Relation& theirs = s.w().diplomacy.relation(b, a);
    mine.peace = peace;
    mine.trade = trade;
    theirs.peace = other_side(peace);
    theirs.trade = other_side(trade);
}

// --- the island watch -----------------------------------------------------------

// Three islands whose every look is due.
void all_due(StrategyGame& s) {
    // Zero lies before the game's clock, which starts at kStrategyStart.
    for (IslandWatch& watch : s.g.state().island_watch) watch.next_look = 0;
}

TEST(IslandWatch, TheClassicAiLooksAtEveryIslandInTurn) {
    StrategyGame s(2, classic_rules(true));
    // The cursor moves on before it answers, so from 1 the first island is 2, and then the count
    // wraps to 0.
    s.g.state().watch_cursor = 1;
    std::vector<std::uint16_t> seen;
    // The game has no island 99, so an empty answer would show as a mismatch.
    for (int i = 0; i < 4; ++i) seen.push_back(s.e().next_watched_island().value_or(99));
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{2, 0, 1, 2}));
}

TEST(IslandWatch, TheOwnAiLooksOnlyWhereComputerSoldiersStandAndTheLookIsDue) {
    StrategyGame s;
    all_due(s);
    // Island 0: a person's soldier; island 1: a computer's dead and healing
    // ones; island 2: a computer's soldier standing.
    s.w().add_soldier(fixture::soldier_at(kStrategyPerson, fixture::kSwordsman, 0, 2, 2));
    s.w().add_soldier(fixture::soldier_at(kStrategyPlanner, fixture::kSwordsman, 1, 2, 2, Military::kDying));
    s.w().add_soldier(fixture::soldier_at(kStrategyOther, fixture::kSwordsman, 1, 2, 3, Military::kHealing));
    s.w().add_soldier(fixture::soldier_at(kStrategyOther, fixture::kSwordsman, 2, 2, 2));
    // The search starts behind the cursor and wraps. From 2 it passes islands 0 and 1 and comes
    // back to 2, so the cursor's own island is looked at last but not left out.
    for (const std::uint32_t cursor : {0u, 1u, 2u}) {
        SCOPED_TRACE(cursor);
        s.g.state().watch_cursor = cursor;
        EXPECT_EQ(s.e().next_watched_island(), std::optional<std::uint16_t>(2));
        EXPECT_EQ(s.g.state().watch_cursor, 2u);
    }
    // Not yet due: none, after a whole round from the cursor.
    s.g.state().island_watch[2].next_look = kStrategyStart + 1;
    s.g.state().watch_cursor = 1;
    EXPECT_EQ(s.e().next_watched_island(), std::nullopt);
    // A search that finds nothing ends where it began.
    EXPECT_EQ(s.g.state().watch_cursor, 1u);
    // A look is due at its very moment, not just after it.
    s.g.state().island_watch[2].next_look = kStrategyStart;
    EXPECT_EQ(s.e().next_watched_island(), std::optional<std::uint16_t>(2));
}

TEST(IslandWatch, AFightIsLookedAtAgainAfterOneSecondEnemiesAfterThreeAQuietIslandAfterEight) {
    struct Case {
        bool classic;
        bool fought;
        bool engaged;
        std::uint64_t after;
    };
    // The classic and the own AI differ in the engaged case alone: the classic AI leaves no pause
    // at all, which makes the island due again at once, while the own AI waits a second.
    const Case cases[] = {
        {false, true, true, 1000}, {false, true, false, 3000}, {false, false, false, 8000},
        {true, true, true, 0},     {true, true, false, 3000},  {true, false, false, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.classic ? "classic, " : "own, ") + (c.fought ? "fought" : "quiet") +
                     (c.engaged ? ", engaged" : ""));
        StrategyGame s(2, classic_rules(c.classic));
        // Counts from the present time, whatever next_look held before.
        s.e().schedule_look(1, Engine::WatchLook{c.fought, c.engaged});
        EXPECT_EQ(s.g.state().island_watch[1].next_look, kStrategyStart + c.after);
    }
}

TEST(IslandWatch, OneIslandIsLookedAtATick) {
    StrategyGame s;
    all_due(s);
    s.w().add_soldier(fixture::soldier_at(kStrategyPlanner, fixture::kSwordsman, 1, 2, 2));
    s.w().add_soldier(fixture::soldier_at(kStrategyOther, fixture::kSwordsman, 2, 2, 2));
    // From 0 the first call comes to island 1. That island is then no longer due, so the second
    // call goes on to island 2. Island 0 has no soldier of a computer and keeps its 0 throughout.
    s.g.state().watch_cursor = 0;
    s.e().island_controller();
    // Nobody to fight: eight seconds on.
    EXPECT_EQ(s.g.state().island_watch[1].next_look, kStrategyStart + 8000);
    EXPECT_EQ(s.g.state().island_watch[2].next_look, 0u);
    s.e().island_controller();
    EXPECT_EQ(s.g.state().island_watch[2].next_look, kStrategyStart + 8000);
    EXPECT_EQ(s.g.state().island_watch[0].next_look, 0u);
    // Nothing due: nothing changes.
    s.e().island_controller();
    EXPECT_EQ(s.g.state().island_watch[1].next_look, kStrategyStart + 8000);
}

TEST(IslandWatch, WithoutComputerRecordsAnIslandWaitsEightSeconds) {
    // The classic AI is used here because it looks at an island without asking for soldiers, and
    // this game has none.
    fixture::AiGame g({fixture::make_player(PlayerKind::human)}, classic_rules(true), kStrategyStart);
    ASSERT_TRUE(g.state().players.empty());
    for (IslandWatch& watch : g.state().island_watch) watch.next_look = 0;
    g.state().watch_cursor = 0;
    g.engine().island_controller();
    // The look moved the cursor from 0 to island 1 and set its next time, though there was no
    // record to act for.
    EXPECT_EQ(g.state().island_watch[1].next_look, kStrategyStart + 8000);
    // The state not ready for the World's islands: no look.
    g.state().island_watch.pop_back();
    // With fewer watch entries than islands the controller must stop before it moves the cursor;
    // an index taken from the World's islands could otherwise run past the list.
    g.state().watch_cursor = 0;
    g.engine().island_controller();
    EXPECT_EQ(g.state().watch_cursor, 0u);
}

// --- the diplomacy round with people ---------------------------------------------

// The planner, settled, with one swordsman more than the person when
// `stronger`, else one fewer; `mood` of it towards the person now and
// `remembered` from the last round.
AiPlayer& facing_person(StrategyGame& s, std::int32_t mood, std::int32_t remembered, bool stronger = true) {
    AiPlayer& p = s.planner();
    // The one extra swordsman decides which side counts as the stronger, and that decides between
    // war and a bribe when the mood is bad enough.
    s.swordsmen(stronger ? kStrategyPlanner : kStrategyPerson, 1);
    s.mood(kStrategyPlanner, kStrategyPerson, mood);
    // One entry for each player, since the moods are indexed by player number.
    p.moods.assign(s.w().players.size(), 0);
    p.moods[kStrategyPerson] = remembered;
    return p;
}

TEST(DiplomacyRound, AComputerWithoutACityMakesNoDiplomacy) {
    StrategyGame s;
    AiPlayer& p = facing_person(s, 50, 0);
    // With a mood of 50 the planner would accept this peace, and it would offer trade to the other
    // computer below. Having no city is what holds both back.
    relate(s, kStrategyPlanner, kStrategyPerson, treaty_received, treaty_received);
    relate(s, kStrategyPlanner, kStrategyOther, treaty_in_force, treaty_none);
    p.city_count = 0;
    const AiPlayer before = p;
    const halvkit::core::Random drawn = stream(s);
    s.e().diplomacy(p);
    // Compares the whole record, so the remembered moods must stay at their old values too.
    EXPECT_EQ(p, before);
    EXPECT_EQ(stream(s), drawn);
    EXPECT_EQ(relation(s, kStrategyPlanner, kStrategyPerson).peace, treaty_received);
    EXPECT_EQ(relation(s, kStrategyPlanner, kStrategyOther).trade, treaty_none);
}

TEST(DiplomacyRound, PeaceWithAPersonByMood) {
    struct Case {
        const char* name;
        std::uint8_t peace;
        std::int32_t mood;
        std::int32_t remembered;
        bool target = false;
        std::uint8_t after;
    };
    // Offers need a mood above 20 that has not fallen since the last round; acceptance needs one
    // above -20. War has two separate causes. From 0 to -61 is a fall of 61 and breaks the peace,
    // though -61 is well above -90. From -91 to -91 there is no fall, and the low mood alone does
    // it.
    const Case cases[] = {
        {"at war, peace offered at 21", treaty_none, 21, 21, false, treaty_offered},
        {"not at 20", treaty_none, 20, 20, false, treaty_none},
        {"not below the mood remembered", treaty_none, 30, 40, false, treaty_none},
        {"not to the war target", treaty_none, 60, 0, true, treaty_none},
        {"peace offered to it, accepted at -19", treaty_received, -19, -19, false, treaty_in_force},
        {"not at -20", treaty_received, -20, -20, false, treaty_received},
        {"not from the war target", treaty_received, 50, 50, true, treaty_received},
        {"a fall of more than 60: war at -61", treaty_in_force, -61, 0, false, treaty_none},
        {"a fall of 60 is not enough", treaty_in_force, -60, 0, false, treaty_in_force},
        {"below -90: war", treaty_in_force, -91, -91, false, treaty_none},
        {"its own offer of peace taken back by war", treaty_offered, -91, -91, false, treaty_none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        // The planner is the stronger side here, which the war cases need; the next test shows the
        // same mood without war.
        AiPlayer& p = facing_person(s, c.mood, c.remembered);
        relate(s, kStrategyPlanner, kStrategyPerson, c.peace, treaty_none);
        if (c.target) p.war_target = kStrategyPerson;
        s.e().diplomacy(p);
        EXPECT_EQ(relation(s, kStrategyPlanner, kStrategyPerson).peace, c.after);
        // The mood is remembered unless a treaty round left it.
        EXPECT_EQ(p.moods[kStrategyPerson], c.mood);
    }
}

TEST(DiplomacyRound, AWeakerComputerPaysThePiratesOnlyWhenItsGoldExceedsThePriceByMoreThan9000) {
    for (const std::int64_t margin : {9000, 9001}) {
        SCOPED_TRACE(margin);
        StrategyGame s(2, {}, true);
        // A mood of -91 would mean war for a stronger computer. Being one swordsman short, the
        // planner turns to the pirates instead.
        AiPlayer& p = facing_person(s, -91, -91, false);
        relate(s, kStrategyPlanner, kStrategyPerson, treaty_in_force, treaty_none);
        // The price follows the payer's gold: the gold that exceeds its own
        // price by the margin.
        std::int32_t& gold = s.w().players[kStrategyPlanner].gold;
        std::uint32_t price = 0;
        // Setting the gold changes the price, which changes the gold again, so the two are worked
        // out in turn until they agree. The check after the loop makes sure that they have
        // settled.
        for (int i = 0; i < 4; ++i) {
            price = pirate_bribe_price(s.w(), kRoundPirate, kStrategyPlanner, kStrategyPerson);
            gold = static_cast<std::int32_t>(price + margin);
        }
        ASSERT_EQ(pirate_bribe_price(s.w(), kRoundPirate, kStrategyPlanner, kStrategyPerson), price);
        ASSERT_GT(price, 0u);
        s.e().diplomacy(p);
        const bool paid = margin > 9000;
        // With 9001 above the price the planner pays and keeps 9001; with 9000 it keeps price and
        // margin both.
        EXPECT_EQ(s.w().players[kStrategyPlanner].gold,
                  static_cast<std::int32_t>(paid ? margin : price + margin));
        // The pirates' own log gets two entries for one payment: one names the payer, the other
        // the player it was paid against.
        const DiplomacyEvents& events = s.w().diplomacy.events(kRoundPirate);
        const auto has = [&](DiplomacyEventType type, std::uint8_t partner) {
            return std::any_of(events.begin(), events.end(), [&](const DiplomacyEvent& e) {
                return e.type == static_cast<std::uint8_t>(type) && e.partner == partner &&
                       e.time == kStrategyStart;
            });
        };
        EXPECT_EQ(has(DiplomacyEventType::bribe_paid, kStrategyPlanner), paid);
        EXPECT_EQ(has(DiplomacyEventType::bribed_against, kStrategyPerson), paid);
        // No war: the person is stronger.
        EXPECT_EQ(relation(s, kStrategyPlanner, kStrategyPerson).peace, treaty_in_force);
    }
}

TEST(DiplomacyRound, TradeWithAPersonByMoodWithTheDrawAlwaysMade) {
    struct Case {
        const char* name;
        std::uint8_t trade;
        std::int32_t mood;
        std::int32_t remembered;
        std::uint32_t residents;  // of the person's largest city
        std::uint8_t after;
        std::int32_t remembered_after;
        bool draws;
    };
    // The draw is below 64: 104 residents always pass it with 40, 40 never.
    const Case cases[] = {
        {"offered at -9", treaty_none, -9, -9, 104, treaty_offered, -9, true},
        {"not at -10", treaty_none, -10, -10, 104, treaty_none, -10, true},
        {"not below the mood remembered", treaty_none, -5, -4, 104, treaty_none, -5, true},
        {"not to a small town", treaty_none, -5, -5, 40, treaty_none, -5, true},
        {"ended at -56", treaty_in_force, -56, -50, 104, treaty_none, -50, false},
        {"kept at -55", treaty_in_force, -55, -50, 104, treaty_in_force, -55, false},
        {"its offer withdrawn at -56", treaty_offered, -56, -50, 104, treaty_none, -50, false},
        {"offered to it, left at -21", treaty_received, -21, -10, 104, treaty_received, -21, false},
        {"accepted at -20", treaty_received, -20, -10, 104, treaty_in_force, -10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        AiPlayer& p = facing_person(s, c.mood, c.remembered);
        // Peace is in force, so that a peace order cannot come before the trade under test.
        relate(s, kStrategyPlanner, kStrategyPerson, treaty_in_force, c.trade);
        City town = make_city(1, 5, kStrategyPerson);
        town.residents = {c.residents};
        s.w().add_city(town);
        // A second city of the person, so that the town set up above has to be found as the
        // largest.
        s.w().add_city(make_city(2, 6, kStrategyPerson));
        // The other computer keeps its trade treaty: no order to it, no draw.
        relate(s, kStrategyPlanner, kStrategyOther, treaty_in_force, treaty_in_force);
        // The stream as it should stand afterwards. While no trade treaty or offer exists, one
        // number is drawn even if the mood already rules the offer out; in the other states none
        // is.
        halvkit::core::Random expected = stream(s);
        if (c.draws) expected.next();
        s.e().diplomacy(p);
        EXPECT_EQ(relation(s, kStrategyPlanner, kStrategyPerson).trade, c.after);
        // Ending a treaty, withdrawing an offer or accepting one leaves the old mood in place:
        // after the end at -56 the planner still remembers -50. Where trade stays as it was, the
        // new mood is stored.
        EXPECT_EQ(p.moods[kStrategyPerson], c.remembered_after);
        EXPECT_EQ(stream(s), expected);
    }
}

// --- the diplomacy round with computers -------------------------------------------

TEST(DiplomacyRound, ComputersTradeWithEachOtherTheClassicAiEvenAtWar) {
    struct Case {
        bool classic;
        std::uint8_t peace;
        std::uint8_t trade;
        std::uint8_t after;
    };
    // For the own AI, trade waits for peace in force, both to offer and to accept. The classic AI
    // does either without it. An offer already made stays as it is.
    const Case cases[] = {
        {true, treaty_none, treaty_none, treaty_offered},
        {false, treaty_none, treaty_none, treaty_none},
        {true, treaty_none, treaty_received, treaty_in_force},
        {false, treaty_none, treaty_received, treaty_received},
        {false, treaty_in_force, treaty_none, treaty_offered},
        {false, treaty_in_force, treaty_received, treaty_in_force},
        {true, treaty_in_force, treaty_offered, treaty_offered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.classic ? "classic" : "own") + ", peace " + std::to_string(c.peace) +
                     ", trade " + std::to_string(c.trade));
        StrategyGame s(2, classic_rules(c.classic));
        AiPlayer& p = s.planner();
        // Both treaties with the person are in force, which leaves the other computer as the one
        // partner with something to settle.
        relate(s, kStrategyPlanner, kStrategyPerson, treaty_in_force, treaty_in_force);
        relate(s, kStrategyPlanner, kStrategyOther, c.peace, c.trade);
        s.e().diplomacy(p);
        EXPECT_EQ(relation(s, kStrategyPlanner, kStrategyOther).trade, c.after);
    }
}

TEST(DiplomacyRound, PeaceWithAComputerThatIsNeitherRivalNorHostile) {
    struct Case {
        const char* name;
        std::uint8_t peace;
        std::int32_t mood;
        std::int32_t remembered;
        std::uint8_t stance = Stance::neutral;
        bool target = false;
        bool gone = false;
        std::uint8_t after;
    };
    // An offer needs a mood of at least 0, no fall since the last round, and a partner that is
    // neither rival nor hostile. Accepting is easier: a mood above -20 will do, and even a rival's
    // offer is signed. The war target is refused both ways, whatever its stance.
    const Case cases[] = {
        {"offered at mood 0", treaty_none, 0, 0, Stance::neutral, false, false, treaty_offered},
        {"not at -1", treaty_none, -1, -1, Stance::neutral, false, false, treaty_none},
        {"not below the mood remembered", treaty_none, 0, 10, Stance::neutral, false, false, treaty_none},
        {"not to a rival", treaty_none, 50, 0, Stance::rival, false, false, treaty_none},
        {"not to a hostile computer", treaty_none, 50, 0, Stance::hostile, false, false, treaty_none},
        {"not to the war target", treaty_none, 50, 0, Stance::friendly, true, false, treaty_none},
        {"not to a computer that left", treaty_none, 50, 0, Stance::neutral, false, true, treaty_none},
        {"offered to it, signed at -19", treaty_received, -19, 0, Stance::rival, false, false,
         treaty_in_force},
        {"not at -20", treaty_received, -20, 0, Stance::neutral, false, false, treaty_received},
        {"not from the war target", treaty_received, 50, 0, Stance::neutral, true, false, treaty_received},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrategyGame s;
        AiPlayer& p = s.planner();
        relate(s, kStrategyPlanner, kStrategyPerson, treaty_in_force, treaty_in_force);
        relate(s, kStrategyPlanner, kStrategyOther, c.peace, treaty_in_force);
        s.mood(kStrategyPlanner, kStrategyOther, c.mood);
        // Three players: the person, the planner and the other computer.
        p.moods.assign(3, 0);
        p.moods[kStrategyOther] = c.remembered;
        p.stances.assign(3, Stance::neutral);
        p.stances[kStrategyOther] = c.stance;
        if (c.target) p.war_target = kStrategyOther;
        if (c.gone) s.w().players[kStrategyOther].state = PlayerState::gone;
        s.e().diplomacy(p);
        EXPECT_EQ(relation(s, kStrategyPlanner, kStrategyOther).peace, c.after);
        // A computer that left is passed over altogether, so its remembered mood stays 0 although
        // the present one is 50.
        EXPECT_EQ(p.moods[kStrategyOther], c.gone ? c.remembered : c.mood);
    }
}

TEST(DiplomacyRound, TheTickRunsTheRoundWhenARelationChanges) {
    StrategyGame s;
    AiPlayer& p = s.planner();
    relate(s, kStrategyPlanner, kStrategyOther, treaty_in_force, treaty_in_force);
    relate(s, kStrategyPlanner, kStrategyPerson, treaty_in_force, treaty_in_force);
    p.diplomacy_timer = 0;
    s.g.sim->computers.tick(50);  // the relations seen the first time
    // The other computer offers peace after a war: accepted in the next tick.
    relate(s, kStrategyPlanner, kStrategyOther, treaty_received, treaty_in_force);
    // The first tick gave the engine something to compare with; the changed state now brings on a
    // round within this single tick.
    s.g.sim->computers.tick(50);
    EXPECT_EQ(relation(s, kStrategyPlanner, kStrategyOther).peace, treaty_in_force);
}

// --- the pirates --------------------------------------------------------------------

// The pirate record of a game whose person has reached ship step 2, with a
// sloop unless `ships` is false.
AiPlayer& pirate(StrategyGame& s, bool ships = true) {
    // Levels count from 1 and bits from 0, so level 25 is bit 24.
    s.w().players[kStrategyPerson].unlocked[0] = 1u << 24;  // unlock level 25: ship step 2
    if (ships) s.w().add_ship(fixture::sloop_with(kRoundPirate, {0, 0}));
    return s.record(kRoundPirate);
}

TEST(Pirates, APirateWithoutShipsDoesNothing) {
    StrategyGame s(2, {}, true);
    AiPlayer& p = pirate(s, false);
    p.tasks = {Engine::kDevelop};
    p.settlement.changed_at = 0;
    // The step must not even take off the task or touch the settlement, so the whole record is
    // compared.
    const AiPlayer before = p;
    s.e().pirate_step(p);
    EXPECT_EQ(p, before);
}

TEST(Pirates, ANestIsStartedOnly36SecondsAfterTheLastSettlementChange) {
    // Exactly 36 seconds is still too early; one millisecond more is enough.
    for (const std::int64_t ago : {36000, 36001}) {
        SCOPED_TRACE(ago);
        StrategyGame s(2, {}, true);
        AiPlayer& p = pirate(s);
        ASSERT_TRUE(p.pirate);
        p.settlement.changed_at = static_cast<std::int64_t>(kStrategyStart) - ago;
        s.e().pirate_step(p);
        // Either way the root task runs; only the pirates' own start names
        // the ship, asks for no least land and counts its round. (The root
        // task's attempt starts its search behind the islands, and passing
        // the last island counts a round as well.)
        const Settlement& settling = p.settlement;
        const bool started = ago > 36000;
        // Zero stands for no ship named, which is how the root task's own attempt leaves it.
        EXPECT_EQ(settling.ship, started ? s.w().ships.front().id : 0u);
        EXPECT_EQ(settling.min_need, started ? 0 : 300);
        EXPECT_EQ(settling.rounds, 1u);
        EXPECT_EQ(settling.need, 150);
    }
    // Pirates switched off, or ships of step 1 at most: nothing.
    for (const bool off : {true, false}) {
        Rules rules;
        if (off) rules.pirates = 1;
        StrategyGame s(2, rules, true);
        AiPlayer& p = pirate(s);
        // Bit 18 is level 19, one ship step short of what the pirates wait for.
        if (!off) s.w().players[kStrategyPerson].unlocked[0] = 1u << 18;  // ship step 1
        s.e().pirate_step(p);
        EXPECT_FALSE(p.settlement.active);
    }
}

// The pirates' nest on island 2, their current city, with the pirate houses
// in the table unless `houses` is false.
struct NestGame {
    // Sets the record's city fields by hand, because no round has run that would find the nest.
    // The game is built first, as the pirate's record and the city live in it.
    StrategyGame s;
    AiPlayer* p = nullptr;

    explicit NestGame(bool houses = true)
        : s(2, {}, true, [houses](fixture::Game& game) {
              // Without the houses the table stays as the fixture made it, and a search for a
              // pirate house finds no type.
              if (!houses) return;
              fixture::TableBuilder b(std::move(game.buildings));
              for (const std::uint32_t id : {22222u, 22223u, 22224u}) {
                  b.add(fixture::building_type(id, 2, 2, fixture::kKindBuilding, fixture::kProdHouse));
              }
              game.buildings = std::move(b.table);
          }) {
        p = &pirate(s);
        s.w().add_city(make_city(2, 0, kRoundPirate));
        p->has_city = true;
        p->city_island = 2;
        p->city_number = 0;
        // Each task pushed takes one from this budget, so 7 afterwards means that a house was
        // started.
        p->push_budget = 8;
        // The task that pirate_develop takes off the list when it runs.
        p->tasks = {Engine::kDevelop};
    }
    // Gives the nest's plan by reference, so that a test can fill in its slots before the step.
    CityPlan& plan() { return s.e().plan_of(*p, 2, 0); }
};

TEST(Pirates, NestGoodsAreOfferedAtMostEvery42Seconds) {
    for (const std::int64_t ago : {42000, 42001}) {
        SCOPED_TRACE(ago);
        // The nest's plan has no houses or towers yet, so time is the one thing that can hold the
        // offer back.
        NestGame n;
        n.p->developed_at = static_cast<std::int64_t>(kStrategyStart) - ago;
        const halvkit::core::Random drawn = stream(n.s);
        n.s.e().pirate_develop(*n.p);
        const bool offered = ago > 42000;
        EXPECT_EQ(n.p->developed_at, offered ? static_cast<std::int64_t>(kStrategyStart)
                                             : static_cast<std::int64_t>(kStrategyStart) - ago);
        // Taken off either way; a house is started only after an offer.
        EXPECT_EQ(n.p->tasks,
                  offered ? std::vector<std::uint8_t>{Engine::kPirateHouses} : std::vector<std::uint8_t>{});
        // The draws belong to the offer: when it comes too early, the stream must not move.
        EXPECT_EQ(stream(n.s) == drawn, !offered);
    }
}

TEST(Pirates, TheNestGetsPirateHousesWhileFewAndFound) {
    struct Case {
        const char* name;
        bool houses_in_table;
        std::uint16_t built;  // pirate houses
        std::uint16_t fails;
        std::uint16_t towers;
        bool pushed;
        bool draws;
    };
    // Houses are started while fewer than six stand and fewer than two searches have failed. These
    // limits stop the house but not the offer, so the draws are still made. Four towers stop both,
    // before a number is drawn.
    const Case cases[] = {
        {"none yet", true, 0, 0, 0, true, true},
        {"four", true, 4, 1, 0, true, true},
        {"five: the third kind", true, 5, 0, 0, true, true},
        {"six", true, 6, 0, 0, false, true},
        {"sites not found", true, 0, 2, 0, false, true},
        {"no pirate houses in the table", false, 0, 0, 0, false, true},
        {"four towers: nothing more", true, 0, 0, 4, false, false},
        {"three towers", true, 0, 0, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NestGame n(c.houses_in_table);
        // Long enough ago that the 42 seconds between offers play no part here.
        n.p->developed_at = 0;
        // Slot 47 holds the count of pirate houses with their failed searches, and slot 41 the
        // towers.
        n.plan().slots[47] = SlotState{c.built, c.fails, 0};
        n.plan().slots[41].built = c.towers;
        const halvkit::core::Random drawn = stream(n.s);
        n.s.e().pirate_develop(*n.p);
        EXPECT_EQ(n.p->tasks,
                  c.pushed ? std::vector<std::uint8_t>{Engine::kPirateHouses} : std::vector<std::uint8_t>{});
        EXPECT_EQ(n.p->push_budget, c.pushed ? 7 : 8);
        EXPECT_EQ(stream(n.s) != drawn, c.draws);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
