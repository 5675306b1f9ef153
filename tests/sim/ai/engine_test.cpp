/*
 * Exercises the computer-player engine through a small simulated game: which seats get a record,
 * how a record is initialised, when its timers fire, and which saved states fit the world. A test
 * builds an AiGame, edits its world or its records, then either calls the engine directly or
 * advances the simulation with tick(50), and compares the record afterwards. Times are in
 * milliseconds, so one such tick moves a running timer by 50. Records are packed, because human
 * seats usually have none: g.record(0) often belongs to player 1, and the record's player field
 * gives the real seat. Expected random values come from a copy of the generator taken just before
 * the call under test, so a changed number of draws shows as well as a changed value.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/ai_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::AiGame;
using fixture::kNatives;
using fixture::kPirates;
using fixture::kScripted;
using fixture::kSettlers;
using fixture::kTraders;
using fixture::make_city;
using fixture::make_player;

// Index of the generator in world().random that the engine draws from. The tests copy this entry
// to predict its draws.
constexpr std::size_t kStream = 8;

Player seat(PlayerKind kind, std::uint8_t faction = kSettlers, PlayerState state = PlayerState::active) {
    return make_player(kind, faction, state);
}

// The position of a seat in the table becomes its player id. Expected records must therefore
// appear in table order with the recordless seats left out, which is what the separate index next
// follows.
TEST(Engine, ResetMakesARecordForEveryComputerAndPirateSeat) {
    struct Seat {
        const char* name;
        Player player;
        // Pirates get a record whoever holds the seat, even nobody. Other factions need a
        // computer, and a scripted faction gets no record here even then.
        bool record;
        bool pirate;
    };
    // clang-format off
    const Seat seats[] = {
        {"a person of the settlers", seat(PlayerKind::human), false, false},
        {"a computer of the settlers", seat(PlayerKind::computer), true, false},
        {"nobody of the pirates", seat(PlayerKind::nobody, kPirates), true, true},
        {"a person of the pirates", seat(PlayerKind::human, kPirates), true, true},
        {"a computer of the pirates", seat(PlayerKind::computer, kPirates), true, true},
        {"a computer of the natives", seat(PlayerKind::computer, kNatives), true, false},
        {"nobody of the natives", seat(PlayerKind::nobody, kNatives), false, false},
        {"nobody of the traders", seat(PlayerKind::nobody, kTraders), false, false},
        {"a computer of a scripted faction", seat(PlayerKind::computer, kScripted), false, false},
        {"a computer of faction 200, the first", seat(PlayerKind::computer, 200), true, false},
        {"nobody of faction 200", seat(PlayerKind::nobody, 200), false, false},
        {"a defeated computer", seat(PlayerKind::computer, kSettlers, PlayerState::defeated), true, false},
    };
    // clang-format on
    std::vector<Player> players;
    for (const Seat& s : seats) players.push_back(s.player);
    AiGame g(players);
    g.engine().reset();
    std::size_t next = 0;
    for (std::size_t id = 0; id < std::size(seats); ++id) {
        SCOPED_TRACE(seats[id].name);
        if (!seats[id].record) continue;
        // Has to be fatal: with too few records, the g.record(next) calls below would index past
        // the end.
        ASSERT_LT(next, g.state().players.size());
        EXPECT_EQ(g.record(next).player, id);
        EXPECT_EQ(g.record(next).pirate, seats[id].pirate);
        ++next;
    }
    // Catches surplus records at the end of the list, which the loop never looks at.
    EXPECT_EQ(g.state().players.size(), next);
    EXPECT_TRUE(g.state().ready);
}

// Starts from leftover values in top_era and watch_cursor to show that reset clears them even when
// there is no seat to make a record for.
TEST(Engine, ResetWithoutPlayersDrawsOncePerIsland) {
    AiGame g({}, {}, 123450);
    g.state().top_era = 4;
    g.state().watch_cursor = 2;
    // Copied before reset, so replaying next() on the copy yields the same draws in the same
    // island order.
    halvkit::core::Random expected = g.world().random[kStream];
    g.engine().reset();
    EXPECT_TRUE(g.state().players.empty());
    ASSERT_EQ(g.state().island_watch.size(), 3u);
    for (const IslandWatch& watch : g.state().island_watch) {
        // The low four bits of a draw pick a whole number of seconds from 0 to 15. A draw ending
        // in 15 gives 123450 + 15000 = 138450.
        EXPECT_EQ(watch.next_look, 123450 + (expected.next() & 15) * 1000);
    }
    // Equal generator states mean reset made exactly three draws, one per island, and used the
    // stream for nothing else.
    EXPECT_EQ(g.world().random[kStream].state, expected.state);
    EXPECT_EQ(g.state().top_era, 0);
    EXPECT_EQ(g.state().watch_cursor, 0u);
    EXPECT_TRUE(g.state().ready);
}

// Spreads the periodic work of several computers over time, so that they don't all fall due on the
// same tick. For seat 3 of 4, recruiting starts at 3 * 6000 / 4 + 3000 = 7500, logistics at 27500
// and diplomacy at 22500.
TEST(Engine, TheTimersAreStaggeredByPlayerWithOneDraw) {
    struct Case {
        std::uint8_t players;
        std::uint8_t record;  // index of the computer seat
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{4, 0}, Case{4, 3}, Case{7, 5}, Case{9, 8}}) {
        SCOPED_TRACE(std::to_string(c.players) + " players, seat " + std::to_string(c.record));
        AiGame g(std::vector<Player>(c.players, seat(PlayerKind::computer)), {}, 70000);
        AiPlayer& p = g.record(c.record);
        ASSERT_EQ(p.player, c.record);
        // Must be taken after the game is built and directly before init_player, or the copy would
        // start from a different state than the engine.
        halvkit::core::Random stream = g.world().random[kStream];
        g.engine().init_player(p);
        const std::uint32_t n = c.players;
        const std::uint32_t k = c.record;
        // Multiplication comes before the integer division, and the remainder is dropped: seat 5
        // of 7 gives 30000 / 7 = 4285, plus 3000 is 7285. Dividing first would give other values.
        EXPECT_EQ(p.recruit_timer, static_cast<std::int32_t>(k * 6000 / n + 3000));
        // The one random timer: the mask keeps the low twelve bits, so the first step lies 0 to
        // 4095 ms ahead.
        EXPECT_EQ(p.step_timer, static_cast<std::int32_t>(stream.next() & 0xFFF));
        EXPECT_EQ(p.logistics_timer, static_cast<std::int32_t>(k * 10000 / n + 20000));
        EXPECT_EQ(p.diplomacy_timer, static_cast<std::int32_t>(k * 30000 / n));
        EXPECT_EQ(g.world().random[kStream].state, stream.state);
        EXPECT_EQ(p.started_at, 70000);
        EXPECT_EQ(p.developed_at, 70000);
        EXPECT_EQ(p.settlement.need, 1800);
        EXPECT_EQ(p.settlement.min_need, 300);
        EXPECT_EQ(p.moods.size(), n);
    }
}

// Fills a record with recognisable values, initialises it again and checks what survives. Under
// classic_ai the long-term memory falls back to defaults; otherwise strategy, war, fleet and plan
// progress are kept. Ship notes, the city count, moods and short-term work are treated alike in
// both modes.
TEST(Engine, ReinitialisingKeepsWhatTheOwnAiKeeps) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        Rules rules;
        rules.bugs.classic_ai = classic;
        AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer), seat(PlayerKind::computer)}, rules,
                 600000);
        // Player 1 owns the cities on islands 0 and 1, and player 2 the one on island 2. That
        // makes one plan to keep, one to create and one to drop.
        g.world().set_cities({make_city(0, 0, 1), make_city(1, 0, 1), make_city(2, 0, 2)});
        // Gives the moods of player 1 something to react to, ten seconds before the current time
        // of 600000.
        g.world().diplomacy.add_event(1, 0, DiplomacyEventType::war_declared, 590000);
        AiPlayer& p = g.record(0);
        ASSERT_EQ(p.player, 1);
        p.top_stage = 0x21;
        p.era = 3;
        p.fleet_target = 5;
        p.fleet_changed_at = 9;
        p.left_islands = {{1, 2}};
        p.character = 2;
        p.goal = 1;
        p.next_strategy = 3;
        p.goal_changed_at = 4;
        p.stances = {1, 2, 3};
        p.war_target = 2;
        p.war_started = 5;
        p.war_next_look = 6;
        p.war_looks = 7;
        p.war_measure = 8;
        p.war_ended = 9;
        p.arming = true;
        // The note of a ship the player still has is kept, one of a ship
        // that is gone is dropped.
        Ship kept_ship;
        kept_ship.id = 42;
        kept_ship.owner = 1;
        g.world().add_ship(kept_ship);
        p.ship_notes = {ShipNote{42, 5, 0, 0, 0, false, 0, 0, false},
                        ShipNote{43, 1, 0, 0, 0, false, 0, 0, false}};
        p.push_budget = 5;
        p.settled = true;
        p.tasks = {5, 9};
        p.surveyed_cities = 4;
        p.settlement.active = true;
        CityPlan kept;
        kept.island = 0;
        kept.stage = 0x16;
        kept.stage_at = 1000;
        kept.flags = 0x13;
        kept.move_x = 3;
        kept.move_lack = 4;
        kept.sweep_index = 9;
        kept.slots[5].built = 2;
        // A built count and a sweep position belong to work in progress, so both are expected back
        // at 0 even where the plan itself is kept.
        CityPlan lost;
        lost.island = 2;
        lost.stage = 9;
        // The plan for the lost island comes first on purpose: dropping it has to move the kept
        // plan to index 0 with its contents intact.
        p.plans = {lost, kept};

        g.engine().init_player(p);

        EXPECT_EQ(p.player, 1);
        EXPECT_FALSE(p.pirate);
        ASSERT_EQ(p.ship_notes.size(), 1u);
        EXPECT_EQ(p.ship_notes[0].ship, 42u);
        EXPECT_EQ(p.city_count, 2u);
        EXPECT_EQ(p.push_budget, 0);
        EXPECT_FALSE(p.settled);
        EXPECT_TRUE(p.tasks.empty());
        EXPECT_EQ(p.surveyed_cities, 0u);
        EXPECT_FALSE(p.settlement.active);
        EXPECT_EQ(p.ships_per_city, 1);
        ASSERT_EQ(p.moods.size(), 3u);
        for (std::uint8_t i = 0; i < 3; ++i) {
            // Moods are not carried over but must equal what the diplomacy reports for the current
            // time, for each player including the record's own.
            EXPECT_EQ(p.moods[i], g.world().diplomacy.mood(g.world(), 1, i, 0, 600000));
        }
        ASSERT_EQ(p.plans.size(), 2u);
        const CityPlan& first = p.plans[0];
        EXPECT_EQ(first.island, 0);
        EXPECT_EQ(first.sweep_index, 0);
        EXPECT_EQ(first.slots[5].built, 0);
        // Island 1 had no plan before, so this one is new: stage 0, stamped with the current time,
        // and -1 for no move.
        const CityPlan& second = p.plans[1];
        EXPECT_EQ(second.island, 1);
        EXPECT_EQ(second.stage, 0);
        EXPECT_EQ(second.stage_at, 600000);
        EXPECT_EQ(second.move_x, -1);

        // A default-constructed record supplies the expected values for the classic branch, so
        // those checks follow the defaults if they change.
        const AiPlayer fresh;
        if (!classic) {
            EXPECT_EQ(first.stage, 0x16);
            EXPECT_EQ(first.stage_at, 1000);
            // Of the flags 0x13, which are bits 0, 1 and 4, only bit 0 outlives the
            // initialisation.
            EXPECT_EQ(first.flags, 1u);
            EXPECT_EQ(first.move_x, 3);
            EXPECT_EQ(first.move_lack, 4);
            EXPECT_EQ(p.top_stage, 0x21);
            EXPECT_EQ(p.era, 3);
            EXPECT_EQ(p.fleet_target, 5);
            EXPECT_EQ(p.fleet_changed_at, 9u);
            EXPECT_EQ(p.left_islands.size(), 1u);
            EXPECT_EQ(p.character, 2);
            EXPECT_EQ(p.goal, 1);
            EXPECT_EQ(p.next_strategy, 3u);
            EXPECT_EQ(p.goal_changed_at, 4u);
            EXPECT_EQ(p.stances, (std::vector<std::uint8_t>{1, 2, 3}));
            EXPECT_EQ(p.war_target, 2);
            EXPECT_EQ(p.war_started, 5u);
            EXPECT_EQ(p.war_next_look, 6u);
            EXPECT_EQ(p.war_looks, 7);
            EXPECT_EQ(p.war_measure, 8u);
            EXPECT_EQ(p.war_ended, 9u);
            EXPECT_TRUE(p.arming);
        } else {
            EXPECT_EQ(first.stage, 0);
            EXPECT_EQ(first.stage_at, 600000);
            EXPECT_EQ(first.flags, 0u);
            EXPECT_EQ(first.move_x, -1);
            EXPECT_EQ(p.top_stage, fresh.top_stage);
            EXPECT_EQ(p.era, fresh.era);
            EXPECT_EQ(p.fleet_target, fresh.fleet_target);
            EXPECT_TRUE(p.left_islands.empty());
            EXPECT_EQ(p.character, 0);
            EXPECT_TRUE(p.stances.empty());
            // The emptied target is 255 rather than 0, since 0 is the index of a real player.
            EXPECT_EQ(p.war_target, 255);
            EXPECT_EQ(p.war_ended, 0u);
            EXPECT_FALSE(p.arming);
        }
    }
}

// A pirate with a city or a ship afloat takes its first step after ten seconds, one with nothing
// after six minutes. A sunk ship counts as nothing.
TEST(Engine, APirateWaitsLongerWithNothingOfItsOwn) {
    struct Case {
        const char* name;
        // Hands the pirate, player 1, its possessions. It must run before init_player, which looks
        // at the world at that moment to choose the step timer.
        std::function<void(World&)> give;
        std::int32_t step_timer;
    };
    const Case cases[] = {
        {"nothing", [](World&) {}, 360000},
        {"a city", [](World& w) { w.add_city(make_city(1, 0, 1)); }, 10000},
        {"a ship",
         [](World& w) {
             Ship ship;
             ship.owner = 1;
             w.add_ship(ship);
         },
         10000},
        {"a sunk ship",
         [](World& w) {
             Ship ship;
             ship.owner = 1;
             ship.sunk = true;
             w.add_ship(ship);
         },
         360000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiGame g({seat(PlayerKind::human), seat(PlayerKind::nobody, kPirates)});
        c.give(g.world());
        AiPlayer& p = g.record(0);
        g.engine().init_player(p);
        EXPECT_TRUE(p.pirate);
        EXPECT_EQ(p.step_timer, c.step_timer);
        EXPECT_EQ(p.recruit_timer, 120000);
        EXPECT_EQ(p.settlement.need, 150);
        EXPECT_EQ(p.settlement.min_need, 300);
    }
}

// Seats added during a game get records appended behind the existing ones, and a second call adds
// no duplicates. The new seats are 3, 4 and 5, of which the human seat 5 gets none. Unlike reset,
// adoption does give a record to the computer seat of the scripted faction.
TEST(Engine, NewComputerSeatsAreAdoptedOnce) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer), seat(PlayerKind::computer, kPirates)});
    ASSERT_EQ(g.state().players.size(), 2u);
    g.world().players.push_back(seat(PlayerKind::computer));
    g.world().players.push_back(seat(PlayerKind::computer, kScripted));
    g.world().players.push_back(seat(PlayerKind::human));
    // The relations must cover all six seats before adoption, because a new record takes a mood
    // towards each of them.
    g.world().diplomacy.reset(g.world().players, g.world().factions);
    g.engine().adopt_new_computers();
    ASSERT_EQ(g.state().players.size(), 4u);
    EXPECT_EQ(g.record(2).player, 3);
    EXPECT_EQ(g.record(3).player, 4);
    EXPECT_FALSE(g.record(2).pirate);
    EXPECT_FALSE(g.record(3).pirate);
    EXPECT_EQ(g.record(3).moods.size(), 6u);
    g.engine().adopt_new_computers();
    EXPECT_EQ(g.state().players.size(), 4u);
    // The computer seat of the pirates keeps its one record, so the state
    // still fits the world.
    EXPECT_TRUE(g.record(1).pirate);
    // accepts refuses two records of one player, so this would also fail if the pirate seat had
    // been adopted a second time.
    EXPECT_TRUE(g.engine().accepts(g.state()));
}

// Each case makes one change to a state that fits, mostly at the edge of a range. Tasks run from 2
// to 111 without repeats, package slots end at 54, and the slots 205 to 254 form a second valid
// range. Positions and lacks may be -1, but not -2, and reach up to 65536.
TEST(Engine, AcceptsOnlyAStateThatFitsTheWorld) {
    struct Case {
        const char* name;
        std::function<void(State&)> change;
        bool accepted;
    };
    // Picks the second record, which belongs to player 2 because player 0 is human. Hence player =
    // 1 collides with the first record, war_target = 2 means war on itself, and 3 lies beyond the
    // player list.
    const auto record = [](State& s) -> AiPlayer& { return s.players[1]; };
    // clang-format off
    const Case cases[] = {
        {"as made", [](State&) {}, true},
        {"no records", [](State& s) { s.players.clear(); }, true},
        {"tasks 2 to 111", [&](State& s) { record(s).tasks = {2, 61, 111}; }, true},
        {"a task 0", [&](State& s) { record(s).tasks = {5, 0}; }, false},
        {"a task 1", [&](State& s) { record(s).tasks = {1}; }, false},
        {"a task 112", [&](State& s) { record(s).tasks = {112}; }, false},
        {"a task twice", [&](State& s) { record(s).tasks = {5, 9, 5}; }, false},
        {"300 tasks", [&](State& s) { record(s).tasks.assign(300, 5); }, false},
        {"two records of one player", [&](State& s) { record(s).player = 1; }, false},
        {"a player beyond the list", [&](State& s) { record(s).player = 3; }, false},
        {"a negative segment", [&](State& s) { record(s).search.segment = -1; }, false},
        {"slot 54", [&](State& s) { record(s).search.slot = 54; }, true},
        {"slot 55, past the package slots", [&](State& s) { record(s).search.slot = 55; }, false},
        {"slot 204", [&](State& s) { record(s).search.slot = 204; }, false},
        {"slot 205", [&](State& s) { record(s).search.slot = 205; }, true},
        {"slot 254", [&](State& s) { record(s).search.slot = 254; }, true},
        {"slot 255", [&](State& s) { record(s).search.slot = 255; }, false},
        {"left 65536", [&](State& s) { record(s).search.left = 65536; }, true},
        {"left 65537", [&](State& s) { record(s).search.left = 65537; }, false},
        {"left -65537", [&](State& s) { record(s).search.left = -65537; }, false},
        {"market distance 65537", [&](State& s) { record(s).search.market_distance = 65537; }, false},
        {"claim_x -1", [&](State& s) { record(s).search.claim_x = -1; }, true},
        {"claim_x -2", [&](State& s) { record(s).search.claim_x = -2; }, false},
        {"claim_y 65537", [&](State& s) { record(s).search.claim_y = 65537; }, false},
        {"search move_x -2", [&](State& s) { record(s).search.move_x = -2; }, false},
        {"search move_lack 65537", [&](State& s) { record(s).search.move_lack = 65537; }, false},
        {"a plan's move_lack -2", [&](State& s) { record(s).plans.resize(2); record(s).plans[1].move_lack = -2; }, false},
        {"a plan's move_x 65536", [&](State& s) { record(s).plans.resize(1); record(s).plans[0].move_x = 65536; }, true},
        {"character 3", [&](State& s) { record(s).character = 3; }, true},
        {"character 4", [&](State& s) { record(s).character = 4; }, false},
        {"goal 4", [&](State& s) { record(s).goal = 4; }, false},
        {"a stance 3 per player", [&](State& s) { record(s).stances = {3, 3, 3}; }, true},
        {"a stance 4", [&](State& s) { record(s).stances = {0, 4}; }, false},
        {"more stances than players", [&](State& s) { record(s).stances = {0, 0, 0, 0}; }, false},
        {"war on another", [&](State& s) { record(s).war_target = 0; }, true},
        {"war on itself", [&](State& s) { record(s).war_target = 2; }, false},
        {"war on a player beyond the list", [&](State& s) { record(s).war_target = 3; }, false},
    };
    // clang-format on
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer), seat(PlayerKind::computer)});
    // The record lambda indexes players[1], so the run has to stop here if there are fewer than
    // two records.
    ASSERT_EQ(g.state().players.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the changes from adding up and leaves the engine's own
        // state untouched.
        State s = g.state();
        c.change(s);
        EXPECT_EQ(g.engine().accepts(s), c.accepted);
    }
}

// Plants a record for the human seat 0 and clears ready. The tick must discard that record and
// build one for the computer seat 1 before anything acts on it.
TEST(Engine, ATickRebuildsAStateThatIsNotReady) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer)});
    g.state().players = {AiPlayer{}};
    g.state().players[0].player = 0;
    g.state().ready = false;
    g.sim->computers.tick(50);
    ASSERT_EQ(g.state().players.size(), 1u);
    EXPECT_EQ(g.record(0).player, 1);
    EXPECT_TRUE(g.state().ready);
}

// Mode 0 lets computers act unless the level forbids them, mode 1 stops them in either case, and
// mode 2 lets them act even on a level without computers. The pirate keeps acting in all six
// combinations.
TEST(Engine, TheComputersModeAndTheLevelDecideWhoActs) {
    struct Case {
        std::uint8_t mode;
        bool no_computers;
        bool computers_act;
    };
    const Case cases[] = {{0, false, true}, {0, true, false}, {1, false, false},
                          {1, true, false}, {2, false, true}, {2, true, true}};
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.no_computers ? " on a level without computers" : ""));
        Rules rules;
        rules.computers = c.mode;
        AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer), seat(PlayerKind::nobody, kPirates)},
                 rules);
        if (c.no_computers) g.world().flags |= World::kNoComputersFlag;
        AiPlayer& computer = g.record(0);
        AiPlayer& pirate = g.record(1);
        // Timers of 1000 cannot run out within one tick, so a drop to 950 shows that the seat is
        // being served without a step altering the rest of the record.
        computer.step_timer = computer.logistics_timer = computer.recruit_timer = 1000;
        pirate.step_timer = 1000;
        const AiPlayer before = computer;
        g.sim->computers.tick(50);
        EXPECT_EQ(pirate.step_timer, 950);
        if (c.computers_act) {
            EXPECT_EQ(computer.step_timer, 950);
            EXPECT_EQ(computer.logistics_timer, 950);
        } else {
            // Comparing the whole record shows that an idle computer is frozen, not just kept from
            // stepping.
            EXPECT_EQ(computer, before);
        }
    }
}

// From 120 the timer falls to 70, 20 and -30, so the pirate acts on tick 3. It is then set to a
// flat 10000, without the overshoot, and needs 200 ticks of 50 to reach 0, which gives ticks 203
// and 403.
TEST(Engine, APirateActsEveryTenSecondsAndIsNeverDelayed) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::nobody, kPirates)});
    g.sim->computers.delay_first_step(100);
    AiPlayer& p = g.record(0);
    p.step_timer = 120;
    p.recruit_timer = 5;
    p.logistics_timer = 7;
    // Being settled would let a computer's recruiting and logistics run, so the unchanged 5 and 7
    // below show that a pirate does not use those timers.
    p.settled = true;
    std::vector<int> acted;
    for (int tick = 1; tick <= 403; ++tick) {
        g.sim->computers.tick(50);
        // The timer reads exactly 10000 right after the pirate has acted and at no other point of
        // the cycle, so this records the ticks on which it acts.
        if (p.step_timer == 10000) acted.push_back(tick);
    }
    EXPECT_EQ(acted, (std::vector<int>{3, 203, 403}));
    EXPECT_EQ(p.recruit_timer, 5);
    EXPECT_EQ(p.logistics_timer, 7);
    // The delay asked for above leaves no mark for a pirate: it is neither applied nor noted as
    // used.
    EXPECT_TRUE(g.engine().delayed.empty());
}

// Covers a computer seat taken by a person, a defeated computer and a pirate that is gone. Their
// records must stay equal in every field over 100 ticks, so that a seat handed back resumes where
// it stopped.
TEST(Engine, ASeatTakenOverOrOutOfTheGameLeavesItsRecordAlone) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer), seat(PlayerKind::computer),
              seat(PlayerKind::nobody, kPirates)});
    ASSERT_EQ(g.state().players.size(), 3u);
    g.world().players[1].kind = PlayerKind::human;
    g.world().players[2].state = PlayerState::defeated;
    g.world().players[3].state = PlayerState::gone;
    const std::vector<AiPlayer> before = g.state().players;
    for (int tick = 0; tick < 100; ++tick) g.sim->computers.tick(50);
    EXPECT_EQ(g.state().players, before);
    // Back at the computer's hands, the record goes on.
    g.world().players[1].kind = PlayerKind::computer;
    g.sim->computers.tick(50);
    EXPECT_NE(g.record(0), before[0]);
}

// A step happens once the timer is at 0 or below after the tick. The timer then gains 50 but never
// ends below -50: 20 falls to -30 and returns to 20, while 51 falls to 1 and does not step.
TEST(Engine, TheStepTimerAfterAStep) {
    struct Case {
        std::int32_t start;
        std::int32_t after;
        bool stepped;
    };
    const Case cases[] = {
        {-50, -50, true},  // -100 after the tick: the next step on the next tick
        {-49, -49, true},  // -99 gets 50
        {20, 20, true},    // -30 gets 50
        {50, 50, true},    // 0 steps
        {51, 1, false},   {std::numeric_limits<std::int32_t>::min(), -50, true},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(c.start);
        AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer)});
        AiPlayer& p = g.record(0);
        p.step_timer = c.start;
        // Serves as a marker: a step empties this list, so an empty list afterwards proves that
        // the step ran.
        p.tasks = {9};
        g.sim->computers.tick(50);
        EXPECT_EQ(p.step_timer, c.after);
        EXPECT_EQ(p.tasks.empty(), c.stepped);
    }
}

// Until the record is settled, both timers count down past zero once and then stay there, 60 to 10
// to -40, so the work is due as soon as the record settles.
TEST(Engine, RecruitingAndLogisticsWaitUntilTheRecordIsSettled) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer)});
    AiPlayer& p = g.record(0);
    p.recruit_timer = 60;
    p.logistics_timer = 60;
    const std::int32_t counted[][2] = {{10, 10}, {-40, -40}, {-40, -40}};
    for (const auto& expected : counted) {
        g.sim->computers.tick(50);
        EXPECT_EQ(p.recruit_timer, expected[0]);
        EXPECT_EQ(p.logistics_timer, expected[1]);
    }
    p.settled = true;
    g.sim->computers.tick(50);
    EXPECT_EQ(p.recruit_timer, 6000);
    // Logistics adds its period of 10000 to the overdue -40, while recruiting restarts at a flat
    // 6000.
    EXPECT_EQ(p.logistics_timer, 9960);
    // A tutorial recruits nothing but keeps the period.
    g.world().tutorial = 1;
    p.recruit_timer = 10;
    g.sim->computers.tick(50);
    EXPECT_EQ(p.recruit_timer, 6000);
}

// This timer counts upwards, and a round sets it back to 0. A round is due at 30000, or at once
// when a relation differs from the one last seen.
TEST(Engine, AChangedRelationBringsTheDiplomacyRoundForward) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer)});
    AiPlayer& p = g.record(0);
    p.diplomacy_timer = 100;
    g.sim->computers.tick(50);
    EXPECT_EQ(p.relations_seen.size(), 2u);
    // 255 marks a relation not yet looked at. The first look replaces it without counting as a
    // change, or each new player would set off a round.
    EXPECT_NE(p.relations_seen[0], 255);
    EXPECT_EQ(p.diplomacy_timer, 150);  // seen first: no change
    // A new player is seen first too.
    g.world().players.push_back(seat(PlayerKind::human));
    g.world().diplomacy.resize(3);
    g.sim->computers.tick(50);
    EXPECT_EQ(p.relations_seen.size(), 3u);
    EXPECT_EQ(p.diplomacy_timer, 200);
    // The timer stands at 200, far from the period, so only the changed treaty can explain the
    // round on the next tick.
    g.world().diplomacy.relation(1, 0).peace = treaty_none;
    g.sim->computers.tick(50);
    EXPECT_EQ(p.diplomacy_timer, 0);
    EXPECT_FALSE(p.relations_changed);
    EXPECT_EQ(p.relations_seen[0], 0x00);
    // And the period brings it too.
    p.diplomacy_timer = 29940;
    g.sim->computers.tick(50);
    // 29990 is still short of 30000. The next tick reaches 30040, and the extra 40 is dropped.
    EXPECT_EQ(p.diplomacy_timer, 29990);
    g.sim->computers.tick(50);
    EXPECT_EQ(p.diplomacy_timer, 0);
}

// A round compares the owned cities with the count in the record and initialises the record again
// when a city is gone, which clears settled and drops that city's plan.
TEST(Engine, TheDiplomacyRoundNoticesALostCity) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer)}, {}, 50000);
    g.world().set_cities({make_city(0, 0, 1), make_city(1, 0, 1)});
    AiPlayer& p = g.record(0);
    g.engine().init_player(p);
    ASSERT_EQ(p.city_count, 2u);
    p.settled = true;
    p.diplomacy_timer = 29990;
    g.sim->computers.tick(50);
    EXPECT_TRUE(p.settled);  // both still owned: no re-initialisation
    g.world().cities[1].owner = 0;
    // Has to be wound up again, since the first round set the timer back to 0.
    p.diplomacy_timer = 29990;
    g.sim->computers.tick(50);
    EXPECT_EQ(p.city_count, 1u);
    EXPECT_FALSE(p.settled);
    ASSERT_EQ(p.plans.size(), 1u);
    EXPECT_EQ(p.plans[0].island, 0);
}

// A delay of 10 adds 500 ms to the step and logistics timers on a player's first tick: 100 + 500 -
// 50 = 550 and 1000 + 500 - 50 = 1450. The second tick takes off just the usual 50.
TEST(Engine, TheFirstStepIsPutOffOncePerPlayer) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer), seat(PlayerKind::computer)});
    g.sim->computers.delay_first_step(10);
    EXPECT_EQ(g.engine().first_step_delay, 10u);
    for (AiPlayer& p : g.state().players) {
        p.step_timer = 100;
        p.logistics_timer = 1000;
    }
    g.sim->computers.tick(50);
    for (const AiPlayer& p : g.state().players) {
        EXPECT_EQ(p.step_timer, 550);
        EXPECT_EQ(p.logistics_timer, 1450);
    }
    g.sim->computers.tick(50);
    for (const AiPlayer& p : g.state().players) {
        EXPECT_EQ(p.step_timer, 500);
        EXPECT_EQ(p.logistics_timer, 1400);
    }
    // Indexed by player id, not by record, so the human seat 0 has an entry that stays false.
    EXPECT_EQ(g.engine().delayed, (std::vector<bool>{false, true, true}));
}

// The census is a cached count of the world, so its valid flag must drop whenever a tick or an
// order may have changed what was counted.
TEST(Engine, TheCensusIsCountedAgainAfterATickAndAfterAnOrder) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer)});
    Engine& e = g.engine();
    e.world_census.valid = true;
    g.sim->computers.tick(50);
    EXPECT_FALSE(e.world_census.valid);
    EXPECT_FALSE(e.in_tick);
    e.world_census.valid = true;
    // There is no player 7, yet execute must still invalidate the census and pass on the same
    // result the simulation itself gives.
    const Command order = PlayerRename{7, "Nemo"};
    const CommandResult result = e.execute(order);
    EXPECT_FALSE(e.world_census.valid);
    EXPECT_EQ(result, g.sim->execute(order));
    const CommandResult renamed = e.execute(PlayerRename{1, "Nemo"});
    EXPECT_TRUE(renamed.accepted);
    EXPECT_EQ(g.world().players[1].name, "Nemo");
}

// top_era holds the maximum seen, not the current one. The timer of 10 falls to -40 and is raised
// to 10 again, so both ticks contain a step and the lower era of the second cannot reduce the 3.
TEST(Engine, TheHighestEraIsRaisedAfterAStep) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer)});
    AiPlayer& p = g.record(0);
    p.era = 3;
    p.step_timer = 10;
    g.state().top_era = 1;
    g.sim->computers.tick(50);
    EXPECT_EQ(g.state().top_era, 3);
    p.era = 2;
    g.sim->computers.tick(50);
    EXPECT_EQ(g.state().top_era, 3);
}

// A ship number in the record is not enough: the settlement attempt must also be active. The
// attempt sits in the second record, so the search has to go beyond the first.
TEST(Engine, DirectsTheShipOfARunningAttemptOnly) {
    AiGame g({seat(PlayerKind::human), seat(PlayerKind::computer), seat(PlayerKind::computer)});
    EXPECT_FALSE(g.sim->computers.directs(7));
    g.record(1).settlement.ship = 7;
    EXPECT_FALSE(g.sim->computers.directs(7));
    g.record(1).settlement.active = true;
    EXPECT_TRUE(g.sim->computers.directs(7));
    EXPECT_FALSE(g.sim->computers.directs(8));
    EXPECT_FALSE(g.sim->computers.directs(0));
}

// Turns a printf-style call into the va_list that write_log_line takes. va_end has to follow in
// this same function.
void log_line(std::FILE* to, std::uint8_t player, std::uint64_t now, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    write_log_line(to, player, now, format, arguments);
    va_end(arguments);
}

// Milliseconds are cut down to whole seconds, not rounded, so 1999 prints as 1s. The writer also
// adds the newline.
TEST(Engine, LogLinesNameThePlayerAndTheWholeSeconds) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    log_line(file, 3, 1999, "found a city on island %u at %d,%d", 2u, -1, 5);
    log_line(file, 255, 7200000, "%s", "report");
    // A stream open for both writing and reading needs a repositioning between the two, and the
    // text starts at the beginning.
    std::rewind(file);
    char text[256] = {};
    const std::size_t read = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, read), "[ai 3 1s] found a city on island 2 at -1,5\n[ai 255 7200s] report\n");
}

}  // namespace
}  // namespace tavro::sim::ai
