/*
 * Drives a Simulation with player orders and checks what they leave behind in the world, in the
 * Simulation and in the list of results. Orders either go through the queue, where submit and
 * schedule hand out sequence numbers and apply_commands or tick carries out what is due, or go
 * straight into execute. Later groups pass construction events to handle and run build,
 * demolition, blueprint and move orders on a prepared island. Refusals are checked as strictly as
 * successes: the world is copied before the order and compared after it. The fixtures own the
 * world that the Simulation works on, so tests change and read that world directly between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "tests/sim/build_site.h"
#include "tests/sim/order_fixture.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using fixture::Game;
using fixture::Town;
using fixture::world_differences;

// Bit 4 of a production's flags: set while carts do not collect its output.
constexpr std::uint8_t kDeliveryOff = 0x10;

PlayerRename rename(std::uint8_t player, std::string name) {
    return PlayerRename{player, std::move(name)};
}

// Results are appended in the order the queue is worked through, so this list shows that order.
// Late and refused orders leave a result too and therefore appear in it.
std::vector<std::uint64_t> sequences(const Simulation& sim) {
    std::vector<std::uint64_t> out;
    for (const CommandResult& r : sim.command_results.entries) out.push_back(r.sequence);
    return out;
}

// --- the queue --------------------------------------------------------------------

TEST(CommandQueue, AppliesByTickAndSenderAndKeepsTheOrderOfEqualKeys) {
    Game game(1, 3);
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // Scheduled first but for tick 1, so it takes sequence 1 and still has to wait behind the
    // three orders submitted for the current tick.
    const std::uint64_t later = sim.schedule(1, rename(0, "Later"));
    const std::uint64_t a = sim.submit(rename(2, "A"));
    const std::uint64_t b = sim.submit(rename(1, "B"));
    const std::uint64_t c = sim.submit(rename(1, "C"));
    EXPECT_EQ((std::vector<std::uint64_t>{later, a, b, c}), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    ASSERT_EQ(sim.queued(), 4u);

    // Only tick 0 is due. Sender 1 goes before sender 2 although A was submitted first, and B
    // stays ahead of C because both have the same tick and sender. C runs last of the two and so
    // gives player 1 the final name.
    sim.apply_commands();
    EXPECT_EQ(sequences(sim), (std::vector<std::uint64_t>{b, c, a}));
    EXPECT_EQ(game.world.players[1].name, "C");
    EXPECT_EQ(game.world.players[2].name, "A");
    EXPECT_EQ(sim.queued(), 1u);

    sim.tick();  // still tick 0
    EXPECT_EQ(sim.queued(), 1u);
    // A tick applies what is due before the clock moves on. The call above therefore ran tick 0
    // and this one runs tick 1, where the waiting order comes up.
    sim.tick();
    EXPECT_EQ(sequences(sim), (std::vector<std::uint64_t>{b, c, a, later}));
    EXPECT_EQ(game.world.players[0].name, "Later");
    EXPECT_EQ(sim.queued(), 0u);
}

TEST(CommandQueue, OrdersWaitingKeepTheirPlaceAmongLaterOnes) {
    Game game(1, 2);
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // X is queued a tick before the others, so the orders added later must be merged around one
    // that already waits.
    const std::uint64_t x = sim.schedule(2, rename(1, "X"));
    sim.tick();
    const std::uint64_t y = sim.schedule(2, rename(1, "Y"));
    const std::uint64_t z = sim.schedule(2, rename(0, "Z"));
    const std::uint64_t w = sim.schedule(3, rename(0, "W"));
    sim.tick();
    EXPECT_TRUE(sim.command_results.entries.empty());
    sim.tick();
    // At tick 2 sender 0 goes first, which puts Z at the front although it was scheduled after X
    // and Y. X and Y share tick and sender and keep their scheduling order, so Y is the name that
    // remains. W belongs to tick 3.
    EXPECT_EQ(sequences(sim), (std::vector<std::uint64_t>{z, x, y}));
    EXPECT_EQ(game.world.players[1].name, "Y");
    sim.tick();
    EXPECT_EQ(sequences(sim), (std::vector<std::uint64_t>{z, x, y, w}));
}

TEST(CommandQueue, ManyOrdersComeOutByTickSenderAndScheduling) {
    // With one tick for all orders the sender and the scheduling order alone decide; with ticks 1
    // to 3 the tick has to be compared first.
    for (const bool one_tick : {true, false}) {
        SCOPED_TRACE(one_tick);
        Game game(1, 4);
        Simulation sim(game.world, game.buildings, game.figures, Rules{});
        halvkit::core::Random random;
        random.seed(17, 3);
        struct Key {
            std::uint64_t tick;
            std::uint8_t sender;
            std::uint64_t sequence;
        };
        std::vector<Key> keys;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 300; ++i) {
                const std::uint64_t tick = one_tick ? 2 : 1 + random.below(3);
                // Senders are 0 to 5 or 255, more than the four players of this game. Orders from
                // senders that do not exist are refused but still leave a result, so they take
                // part in the comparison.
                const auto sender = static_cast<std::uint8_t>(random.below(6) == 0 ? 255 : random.below(6));
                keys.push_back({tick, sender, sim.schedule(tick, GateOrder{sender, true})});
            }
            sim.apply_commands();  // nothing due yet: the keys wait in order
        }
        // Moves the clock far enough for all 900 orders to be due in a single call. Those of
        // earlier ticks come out as late, which does not matter here since only the sequence of
        // the results is compared.
        sim.clock_ms = 150;
        sim.apply_commands();
        // The keys were pushed in the order of scheduling, so a stable sort by tick and sender
        // leaves equal keys in that order. An unstable sort could swap them and make the
        // expectation wrong.
        std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.sender < b.sender;
        });
        std::vector<std::uint64_t> expected;
        for (const Key& k : keys) expected.push_back(k.sequence);
        EXPECT_EQ(sequences(sim), expected);
    }
}

TEST(CommandQueue, AnOrderWhoseTickPassedIsLateAndNotExecuted) {
    Game game(1, 2);
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // This clock stands at tick 12, which fits 50 ms a tick. Tick 10 has passed, tick 12 is due
    // now and tick 13 has to stay in the queue.
    sim.clock_ms = 600;
    sim.schedule(10, rename(0, "Late"));
    sim.schedule(12, rename(1, "On time"));
    sim.schedule(13, rename(1, "Next"));
    sim.apply_commands();
    ASSERT_EQ(sim.command_results.entries.size(), 2u);
    const CommandResult& late = sim.command_results.entries[0];
    EXPECT_EQ(late.sequence, 1u);
    // A late order still gets a result, so its sender can learn what became of it; the flag tells
    // it apart from an order that was refused when it ran.
    EXPECT_TRUE(late.late);
    EXPECT_FALSE(late.accepted);
    EXPECT_TRUE(game.world.players[0].name.empty());
    EXPECT_TRUE(sim.command_results.entries[1].accepted);
    EXPECT_EQ(game.world.players[1].name, "On time");
    EXPECT_EQ(sim.queued(), 1u);
}

TEST(CommandQueue, OnlySpeedOrdersComeFromNoPlayer) {
    Town town;
    Simulation sim(town.world, town.buildings, town.figures, Rules{});
    // Sets class 1 of city 0 to rate 100. The order is valid in itself, so the only reason to drop
    // it in the queue is its sender 255.
    CityOrder tax{255, 0, 0, CityOrder::kTax, 1, 100, false, {}};
    sim.submit(GameSpeedOrder{255, GameSpeedOrder::kSpeed, 3});
    sim.submit(tax);
    sim.submit(rename(2, "Nobody"));  // one beyond the players
    sim.apply_commands();
    // Sender 2 comes first; then the two orders of 255 as they were given.
    EXPECT_EQ(sequences(sim), (std::vector<std::uint64_t>{3, 1, 2}));
    const std::vector<CommandResult>& results = sim.command_results.entries;
    EXPECT_TRUE(results[1].accepted);
    EXPECT_EQ(sim.speed, 3u);
    // Indexes 0 and 2 are the rename from player 2 and the tax order from 255; index 1 is the
    // accepted speed order.
    for (std::size_t i : {0u, 2u}) {
        const CommandResult& dropped = results[i];
        EXPECT_FALSE(dropped.accepted);
        EXPECT_FALSE(dropped.late);
        EXPECT_FALSE(dropped.plan.has_value());
    }
    EXPECT_EQ(town.world.cities[0].tax_rates[1], 128);

    // Carried out when executed directly: 255 acts for any owner there.
    const CommandResult direct = sim.execute(tax);
    EXPECT_TRUE(direct.accepted);
    // An order executed directly never received a number from the queue, so the result keeps the
    // default sequence 0.
    EXPECT_EQ(direct.sequence, 0u);
    EXPECT_EQ(town.world.cities[0].tax_rates[1], 100);
}

TEST(CommandQueue, AGameWithoutPlayersCanBePausedAndResumed) {
    Game game(1, 0);
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // Sender 0 does not exist in this game, yet the speed order is accepted while the rename from
    // the same sender is refused.
    sim.submit(GameSpeedOrder{0, GameSpeedOrder::kPause, 0});
    sim.submit(PlayerRename{0, "x"});
    sim.tick();
    EXPECT_EQ(sim.paused, 1);
    // The pause is applied before the clock would advance, so the very tick that carries it out no
    // longer moves the time.
    EXPECT_EQ(sim.clock_ms, 0u);
    EXPECT_FALSE(sim.command_results.entries[1].accepted);
    sim.submit(GameSpeedOrder{255, GameSpeedOrder::kResume, 0});
    // Orders must be applied while the game is paused as well. If the queue waited for the clock
    // to run, the resume order could not take effect.
    sim.advance(100, {});
    EXPECT_EQ(sim.paused, 0);
}

TEST(CommandQueue, ADefeatedOrGonePlayerIsNotHeard) {
    for (const PlayerState state : {PlayerState::defeated, PlayerState::gone}) {
        SCOPED_TRACE(static_cast<int>(state));
        Town town;
        town.world.players[0].state = state;
        Simulation sim(town.world, town.buildings, town.figures, Rules{});
        const World before = town.world;
        // Covers a rename, the gates, a city order and a pause. The pause shows that a speed
        // order, which may come from sender 255, is still refused from a player who is out of the
        // game.
        const std::vector<Command> orders = {
            rename(0, "Gone"),
            GateOrder{0, true},
            CityOrder{0, 0, 0, CityOrder::kRename, 0, 128, false, "Weg"},
            GameSpeedOrder{0, GameSpeedOrder::kPause, 0},
        };
        for (const Command& order : orders) {
            const CommandResult result = sim.execute(order);
            // Comparing with a default result checks all its fields at once: not accepted, not
            // late, no plan and no bill.
            EXPECT_EQ(result, CommandResult{});
        }
        EXPECT_EQ(world_differences(town.world, before), std::vector<std::string>{});
        EXPECT_EQ(sim.paused, 0);
    }
}

TEST(CommandQueue, ResultsAreTrimmedTo4096PastTheirLimit) {
    // 8192 is the last count that stays whole, 8193 triggers the first cut, 8194 adds one entry
    // after it, and 20000 goes through several cuts.
    for (const std::uint64_t orders : {8192u, 8193u, 8194u, 20000u}) {
        SCOPED_TRACE(orders);
        Game game(1, 1);
        Simulation sim(game.world, game.buildings, game.figures, Rules{});
        for (std::uint64_t i = 0; i < orders; ++i) sim.submit(GameSpeedOrder{0, GameSpeedOrder::kSpeed, 2});
        sim.apply_commands();
        const auto& results = sim.command_results;
        // The position counts each result ever appended, so trimming the front does not make it go
        // back.
        EXPECT_EQ(results.next_position(), orders);
        EXPECT_LE(results.entries.size(), 8192u);
        // The 8193rd result cuts the list to 4096, and another 4097 results are needed to reach
        // 8193 again, hence the remainder by 4097. For 20000 orders, 20000 - 8193 = 11807, which
        // leaves 3613 by 4097, so 4096 + 3613 = 7709 entries remain.
        EXPECT_EQ(results.entries.size(), orders <= 8192 ? orders : 4096 + (orders - 8193) % 4097);
        EXPECT_EQ(results.entries.back().sequence, orders);
    }
}

// --- the Simulation's own orders ---------------------------------------------------

TEST(OwnOrders, RefundAndMovingFollowTheRules) {
    struct Case {
        std::uint8_t refund;
        std::uint8_t percent;
        std::uint32_t expected;
    };
    // Refund rule 0 gives nothing, rule 1 gives the set percentage but at most 100, and rule 2
    // gives 100 whatever the percentage says. The unknown rule 3 counts as no refund.
    for (const Case c : {Case{0, 50, 0}, Case{0, 150, 0}, Case{1, 50, 50}, Case{1, 150, 100},
                         Case{2, 50, 100}, Case{2, 150, 100}, Case{3, 50, 0}}) {
        Rules rules;
        rules.refund = c.refund;
        rules.refund_percent = c.percent;
        EXPECT_EQ(refund_percentage(rules), c.expected) << int(c.refund) << " " << int(c.percent);
    }
    for (const std::uint8_t moving : {0, 1, 2}) {
        Rules rules;
        rules.moving = moving;
        EXPECT_EQ(moving_refused(rules), moving == 2);
    }
}

// One row of the table: an order, whether it is to be accepted, and what must hold afterwards. The
// two preparation steps default to doing nothing, so a row only spells out the one it needs.
struct OwnCase {
    std::string name;
    Command order;
    bool accepted;
    std::function<void(Town&, Simulation&)> check;      // after the order
    // Runs before the constructor because building a Simulation can already alter the world, for
    // example by cutting stock above its limit.
    std::function<void(Town&)> prepare = [](Town&) {};  // before the Simulation is made
    // For state that lives in the Simulation itself, such as the pause, which cannot be set before
    // it exists.
    std::function<void(Simulation&)> prepare_sim = [](Simulation&) {};
};

// Builds the table for the test below. The small helpers at the top make orders for city 0,
// production 0 and the players, and return checks for the value such an order should leave.
std::vector<OwnCase> own_cases() {
    // The class defaults to 1 because tax_is reads the rate of class 1; a row for another class
    // has to bring its own check.
    const auto tax = [](std::uint8_t rate, std::uint8_t cls = 1) {
        return CityOrder{0, 0, 0, CityOrder::kTax, cls, rate, false, {}};
    };
    const auto city_name = [](std::string name) {
        return CityOrder{0, 0, 0, CityOrder::kRename, 0, 128, false, std::move(name)};
    };
    const auto tax_is = [](std::uint8_t expected) {
        // The expected value is captured by copy because the returned lambda outlives this call; a
        // reference to the parameter would dangle. The helpers below do the same.
        return [expected](Town& t, Simulation&) { EXPECT_EQ(t.world.cities[0].tax_rates[1], expected); };
    };
    const auto city_is = [](std::string expected) {
        return [expected](Town& t, Simulation&) { EXPECT_EQ(t.world.cities[0].name, expected); };
    };
    const auto player_is = [](std::string expected) {
        return [expected](Town& t, Simulation&) { EXPECT_EQ(t.world.players[0].name, expected); };
    };
    const auto speed_is = [](std::uint32_t expected) {
        return [expected](Town&, Simulation& s) { EXPECT_EQ(s.speed, expected); };
    };
    // The last argument chooses what is switched: false for the production itself, true for the
    // delivery flag. The value is the wanted state, so value false with second true stops the
    // carts.
    const auto production = [](bool value, bool second) {
        return ProductionSwitch{0, 0, 3, 4, value, second};
    };
    // Compares the on switch and the flags together, so an order that changes one of them and
    // disturbs the other is caught.
    const auto switched = [](std::uint8_t on, std::uint8_t flags) {
        return [on, flags](Town& t, Simulation&) {
            EXPECT_EQ(t.production(0).on, on);
            EXPECT_EQ(t.production(0).flags, flags);
        };
    };
    // Exactly the longest name allowed; one more character makes 41 bytes, which is refused rather
    // than shortened.
    const std::string forty(40, 'n');
    // Most limits come as pairs, with the last value allowed next to the first one refused: tax
    // rates run from 64 to 192, names from 1 to 40 bytes. A class must lie below the class count
    // and also below the length of the city's own tax list. Speeds behave differently at the two
    // ends: 0 is refused, while a value above the rules' limit is accepted and brought down to 8.
    return {
        {"tax 63", tax(63), false, tax_is(128)},
        {"tax 64", tax(64), true, tax_is(64)},
        {"tax 192", tax(192), true, tax_is(192)},
        {"tax 193", tax(193), false, tax_is(128)},
        {"a tax recomputes the class's satisfaction: without needs it is full", tax(150), true,
         [](Town& t, Simulation&) {
             // Only the class named by the order is recomputed. Class 1 goes to the full value 128
             // while class 0 keeps its 100.
             EXPECT_EQ(t.world.cities[0].class_satisfaction[1], 128);
             EXPECT_EQ(t.world.cities[0].class_satisfaction[0], 100);
         }},
        {"class at the class count", tax(100, Town::kClasses), false,
         [](Town& t, Simulation&) { EXPECT_EQ(t.world.cities[0].tax_rates[2], 128); },
         [](Town& t) { t.world.cities[0].tax_rates.assign(3, 128); }},
        {"class at the tax list's length", tax(100, 1), false, [](Town&, Simulation&) {},
         [](Town& t) { t.world.cities[0].tax_rates.assign(1, 128); }},
        {"city name of 0 bytes", city_name(""), false, city_is("Nordhafen")},
        {"city name of 40 bytes", city_name(forty), true, city_is(forty)},
        {"city name of 41 bytes", city_name(forty + "n"), false, city_is("Nordhafen")},
        {"city name with 0x1F", city_name("Nord\x1Fhafen"), false, city_is("Nordhafen")},
        {"lock on stamps the time", CityOrder{0, 0, 0, CityOrder::kLock, 0, 128, true, {}}, true,
         [](Town& t, Simulation&) {
             EXPECT_TRUE(t.world.cities[0].material_lock);
             // The stamp is the world's time at the moment the lock goes on.
             EXPECT_EQ(t.world.cities[0].material_clock, 7000u);
         },
         [](Town& t) { t.world.time_ms = 7000; }},
        {"lock on again keeps the stamp", CityOrder{0, 0, 0, CityOrder::kLock, 0, 128, true, {}}, true,
         [](Town& t, Simulation&) { EXPECT_EQ(t.world.cities[0].material_clock, 5u); },
         [](Town& t) {
             // The world's time differs from the old stamp on purpose. Were the order to stamp
             // again, the clock would read 7000 instead of 5; it is still accepted.
             t.world.time_ms = 7000;
             t.world.cities[0].material_lock = true;
             t.world.cities[0].material_clock = 5;
         }},
        {"lock off", CityOrder{0, 0, 0, CityOrder::kLock, 0, 128, false, {}}, true,
         [](Town& t, Simulation&) { EXPECT_FALSE(t.world.cities[0].material_lock); },
         [](Town& t) { t.world.cities[0].material_lock = true; }},
        {"city order kind 3", CityOrder{0, 0, 0, 3, 0, 128, false, "Neu"}, false, city_is("Nordhafen")},
        {"player name of 0 bytes", rename(0, ""), false, player_is("")},
        {"player name of 40 bytes", rename(0, forty), true, player_is(forty)},
        {"player name of 41 bytes", rename(0, forty + "n"), false, player_is("")},
        {"player name with 0x1F", rename(0, "\x1F"), false, player_is("")},
        {"a rename names its sender", rename(1, "Zweite"), true,
         [](Town& t, Simulation&) {
             EXPECT_EQ(t.world.players[1].name, "Zweite");
             EXPECT_EQ(t.world.players[0].name, "");
         }},
        {"on switch unchanged", production(false, false), false, switched(0, 0)},
        {"on switch on, idle", production(true, false), true,
         [](Town& t, Simulation&) {
             // Switching on an idle production starts it afresh: wait and countdown are cleared,
             // and the unused countdown is taken off the time, 42 - 12 = 30.
             const Production& p = t.production(0);
             EXPECT_EQ(p.on, 1);
             EXPECT_EQ(p.wait, 0);
             EXPECT_EQ(p.countdown, 0);
             EXPECT_EQ(p.time, 30);
         },
         [](Town& t) {
             Production& p = t.production(0);
             p.wait = 9;
             p.countdown = 12;
             p.time = 42;
         }},
        {"on switch on, idle, time below the countdown", production(true, false), true,
         [](Town& t, Simulation&) { EXPECT_EQ(t.production(0).time, 0); },
         [](Town& t) {
             t.production(0).countdown = 50;
             // A countdown of 50 is more than the time of 42, so the subtraction has to stop at 0
             // instead of going below it.
             t.production(0).time = 42;
         }},
        {"on switch on, running", production(true, false), true,
         [](Town& t, Simulation&) {
             // A production with a rate above 0 counts as running, and switching it on leaves its
             // countdown and wait as they are.
             EXPECT_EQ(t.production(0).countdown, 12);
             EXPECT_EQ(t.production(0).wait, 9);
         },
         [](Town& t) {
             Production& p = t.production(0);
             p.rate = 100;
             p.wait = 9;
             p.countdown = 12;
         }},
        {"on switch off", production(false, false), true, switched(0, 0x80),
         [](Town& t) {
             t.production(0).on = 1;
             // An unrelated flag is set beforehand to show that switching off clears only the on
             // field and keeps the flags.
             t.production(0).flags = 0x80;
         }},
        {"delivery switched off", production(false, true), true, switched(0, kDeliveryOff)},
        {"delivery at the other state", production(true, true), false, switched(0, 0)},
        {"delivery switched on", production(true, true), true, switched(0, 0),
         [](Town& t) { t.production(0).flags = kDeliveryOff; }},
        {"switch through the building's far tile", ProductionSwitch{0, 0, 4, 4, true, false}, true,
         switched(1, 0)},
        {"switch on grass", ProductionSwitch{0, 0, 6, 6, true, false}, false, switched(0, 0)},
        {"switch a production gone", production(true, false), false, switched(0, 0),
         [](Town& t) { t.production(0).in_use = 0; }},
        {"speed 0", GameSpeedOrder{0, GameSpeedOrder::kSpeed, 0}, false, speed_is(1)},
        {"speed 5", GameSpeedOrder{0, GameSpeedOrder::kSpeed, 5}, true, speed_is(5)},
        {"speed above the rules", GameSpeedOrder{0, GameSpeedOrder::kSpeed, 0xFFFFFFFF}, true, speed_is(8)},
        {"pause", GameSpeedOrder{0, GameSpeedOrder::kPause, 0}, true,
         [](Town&, Simulation& s) { EXPECT_EQ(s.paused, 1); }},
        {"resume", GameSpeedOrder{0, GameSpeedOrder::kResume, 0}, true,
         [](Town&, Simulation& s) { EXPECT_EQ(s.paused, 0); }, [](Town&) {},
         [](Simulation& s) { s.paused = 1; }},
        {"speed order kind 3", GameSpeedOrder{0, 3, 2}, false, speed_is(1)},
        {"gates closed", GateOrder{0, true}, true,
         [](Town& t, Simulation&) { EXPECT_EQ(t.world.players[0].state_bytes[2], 1); }},
        {"gates opened", GateOrder{1, false}, true,
         [](Town& t, Simulation&) { EXPECT_EQ(t.world.players[1].gates_closed(), 0); },
         [](Town& t) { t.world.players[1].gates_closed() = 1; }},
        {"gates of a player that does not settle", GateOrder{0, true}, false,
         [](Town& t, Simulation&) { EXPECT_EQ(t.world.players[0].gates_closed(), 0); },
         [](Town& t) { t.world.players[0].kind = PlayerKind::nobody; }},
        {"a computer takes the seat", PlayerControl{0, true, 0}, true,
         [](Town& t, Simulation&) {
             EXPECT_EQ(t.world.players[0].kind, PlayerKind::computer);
             // A computer taking over leaves the seat's player id alone: the 0 carried by the
             // order does not replace the 77.
             EXPECT_EQ(t.world.players[0].player_id, 77u);
         },
         [](Town& t) { t.world.players[0].player_id = 77; }},
        {"a person takes the computer's seat", PlayerControl{1, false, -2}, true,
         [](Town& t, Simulation&) {
             EXPECT_EQ(t.world.players[1].kind, PlayerKind::human);
             // The order carries a signed id and the player stores an unsigned one of 64 bits, so
             // -2 is widened with its sign and reads as 2^64 - 2.
             EXPECT_EQ(t.world.players[1].player_id, 0xFFFFFFFFFFFFFFFEu);
         }},
        {"control of a player that does not settle", PlayerControl{0, true, 5}, false,
         [](Town& t, Simulation&) { EXPECT_EQ(t.world.players[0].player_id, 0u); },
         [](Town& t) { t.world.players[0].kind = PlayerKind::nobody; }},
    };
}

// Each row gets a new Town, so no order sees what an earlier one did. The steps must keep this
// sequence: prepare the world, make the Simulation, prepare that, then take the copy to compare
// with.
TEST(OwnOrders, CarryOutWhatTheyMayAndRefuseTheRest) {
    for (const OwnCase& c : own_cases()) {
        SCOPED_TRACE(c.name);
        Town town;
        c.prepare(town);
        Simulation sim(town.world, town.buildings, town.figures, Rules{});
        c.prepare_sim(sim);
        // Copied only after the Simulation is made, so that changes made by its constructor do not
        // count as changes made by the order.
        const World before = town.world;
        const std::uint64_t hash = sim.state_hash_anew();
        const CommandResult result = sim.execute(c.order);
        EXPECT_EQ(result.accepted, c.accepted);
        c.check(town, sim);
        // A refusal must leave no trace at all. The row's own check looks at a single value; the
        // comparison and the freshly computed hash cover the rest.
        if (!c.accepted) {
            EXPECT_EQ(world_differences(town.world, before), std::vector<std::string>{});
            EXPECT_EQ(sim.state_hash_anew(), hash);
        }
    }
}

TEST(OwnOrders, TwoEqualDeliveryOrdersToggleOnce) {
    Town town;
    Simulation sim(town.world, town.buildings, town.figures, Rules{});
    // The order names the wanted state instead of asking for a flip, so the second one finds
    // delivery off already and is refused. Sending an order twice therefore cannot undo it.
    const ProductionSwitch order{0, 0, 2, 3, false, true};
    EXPECT_TRUE(sim.execute(order).accepted);
    EXPECT_FALSE(sim.execute(order).accepted);
    EXPECT_EQ(town.production(0).flags, kDeliveryOff);
}

// Orders naming another player's things, or things that do not exist, change
// nothing.
TEST(OwnOrders, RefuseWhatIsNotTheSendersOrNotThere) {
    const auto tax = [](std::uint8_t player, std::uint16_t island, std::uint8_t city) {
        return CityOrder{player, island, city, CityOrder::kTax, 0, 100, false, {}};
    };
    const auto production = [](std::uint8_t player, std::uint16_t island, std::uint16_t x, std::uint16_t y) {
        return ProductionSwitch{player, island, x, y, true, false};
    };
    struct Case {
        const char* name;
        Command order;
    };
    // Player 0 is A and player 1 is B; city 1 on island 1 and ship 11 are B's. Player 2 is the
    // first that does not exist, and island 3 the first out of range. Rows with sender 255 check
    // that standing for any owner neither extends to things without an owner nor to orders that
    // need a real player.
    const Case cases[] = {
        {"A's tax in B's city", tax(0, 1, 1)},
        {"A's rename of B's city", CityOrder{0, 1, 1, CityOrder::kRename, 0, 128, false, "Meins"}},
        {"A's lock on B's city", CityOrder{0, 1, 1, CityOrder::kLock, 0, 128, true, {}}},
        {"a city on an island out of range", tax(0, 3, 0)},
        {"a city on island 65535", tax(0, 0xFFFF, 0)},
        {"a city that does not exist", tax(0, 0, 9)},
        {"a city of an unknown player", tax(7, 0, 0)},
        {"a resident class out of range", CityOrder{0, 0, 0, CityOrder::kTax, 200, 100, false, {}}},
        {"a city without an owner, from anyone", tax(255, 2, 2)},
        {"A's switch on B's building", production(0, 1, 2, 3)},
        {"a switch on an island out of range", production(0, 3, 2, 3)},
        {"a switch off the map", production(0, 0, 8, 3)},
        {"a switch far off the map", production(0, 0, 0xFFFF, 0xFFFF)},
        {"a switch of an unknown player", production(9, 0, 2, 3)},
        {"a switch on a tile without an owner, from anyone", production(255, 2, 2, 3)},
        {"A asks about founding with B's ship", DiplomacyOrder{0, 1, 6, 0, false, 0, 11, 0}},
        {"a founding question with no such ship", DiplomacyOrder{0, 1, 6, 0, false, 0, 999, 0}},
        {"a founding question from no player", DiplomacyOrder{255, 1, 6, 0, false, 0, 10, 0}},
        {"an alliance under the classic computer players", DiplomacyOrder{0, 1, 7, 1, false, 0, 0, 0}},
        {"a rename of an unknown player", rename(2, "Dritte")},
        {"a rename from no player", rename(255, "Niemand")},
        {"control of an unknown player", PlayerControl{2, true, 5}},
        {"control from no player", PlayerControl{255, false, 5}},
        {"gates of an unknown player", GateOrder{2, true}},
        {"gates from no player", GateOrder{255, true}},
        {"A's ship order for B's ship", ShipOrder{0, 11, Target{1, 0, 0, 5, 5, 0, 0}, true, false, false}},
        {"A's cargo from B's ship", CargoTransfer{0, 11, 5, true, 32, 255, std::nullopt, 1}},
        {"A's unit order", SoldierOrder{0, {1, 2}, Target{}, false, false, 255, {}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Town town;
        // A city and a building on island 2 that belong to nobody.
        town.world.add_city(fixture::make_city(2, 2, kNoPlayer));
        // Without this building the switch from 255 on island 2 would be refused for lack of a
        // production, and the row about a tile without an owner would prove nothing.
        ASSERT_TRUE(town.world.islands[2]
                        .map.build(*town.buildings.by_id(fixture::kMarket), 2, 3, 0, 0, 255, 2)
                        .ok());
        // The building alone is not enough for a switch to act on: its production is a separate
        // record, tied to it by island and tile.
        Production production;
        production.island = 2;
        production.x = 2;
        production.y = 3;
        town.world.set_production(production);
        Rules rules;
        // Needed by the alliance row, which expects a refusal under this rule. It is set for each
        // row so that they all share one setup.
        rules.bugs.classic_ai = true;
        Simulation sim(town.world, town.buildings, town.figures, rules);
        const World before = town.world;
        const std::uint64_t hash = sim.state_hash_anew();
        EXPECT_EQ(sim.execute(c.order), CommandResult{});
        EXPECT_EQ(world_differences(town.world, before), std::vector<std::string>{});
        EXPECT_EQ(sim.state_hash_anew(), hash);
        // The speed belongs to the Simulation and not to the world, so it is checked on its own.
        EXPECT_EQ(sim.speed, 1u);
    }
}

TEST(OwnOrders, AnyOwnerStandsForNoPlayerOnlyInTheOrdersThatAllowIt) {
    Town town;
    Simulation sim(town.world, town.buildings, town.figures, Rules{});
    // City 1 belongs to player 1, and so does the building switched below; sender 255 is let
    // through for both because each of them has an owner.
    EXPECT_TRUE(sim.execute(CityOrder{255, 1, 1, CityOrder::kRename, 0, 128, false, "Allen"}).accepted);
    EXPECT_EQ(town.world.cities[1].name, "Allen");
    EXPECT_TRUE(sim.execute(ProductionSwitch{255, 1, 3, 4, true, false}).accepted);
    EXPECT_EQ(town.production(1).on, 1);
}

// --- handle ------------------------------------------------------------------------

TEST(HandleConstruction, AFoundedCityRevealsItsIslandByTheRules) {
    for (const Reveal reveal : {Reveal::none, Reveal::original, Reveal::all}) {
        SCOPED_TRACE(static_cast<int>(reveal));
        Town town;
        Rules rules;
        // The Simulation is made with nothing to reveal and gets the tested rule afterwards. This
        // way an explored island can only come from handle and not from the start of the game.
        rules.reveal = Reveal::none;
        Simulation sim(town.world, town.buildings, town.figures, rules);
        sim.rules.reveal = reveal;
        ConstructionEvent founded;
        founded.kind = ConstructionEvent::Kind::city_founded;
        founded.island = 0;
        founded.city = 0;
        // The founding stands at index 1 behind a default event, so the call must begin at the
        // given index and not at the front of the batch.
        const std::vector<ConstructionEvent> batch = {ConstructionEvent{}, founded};
        sim.handle(batch, 1);
        const std::vector<bool> none;
        const std::vector<bool> both = {true, true};
        // Explored holds one entry per player, and both players get the island under either
        // revealing rule. With no revealing the list stays empty, which differs from two entries
        // of false.
        EXPECT_EQ(town.world.islands[0].explored, reveal == Reveal::none ? none : both);
        EXPECT_EQ(town.world.islands[1].explored, none);
        // Events before `first` are not looked at.
        sim.handle(batch, 2);
        // Index 2 is the size of the batch and 7 lies beyond it. A start past the end has to mean
        // that there is nothing to do.
        sim.handle(batch, 7);
    }
}

TEST(HandleConstruction, ATerritoryChangeCutsStockAboveALimitOnly) {
    Town town;
    // The market counts as the city's store; the Kontor brings its size.
    town.add_store(0, 0, 5, 5, 100, false);
    // Amounts below, at, just above and far above the limit of 100 that the store gives city 0.
    // City 1 gets the same stock but no such store, so it shows what happens without a limit.
    town.world.cities[0].stock = {50, 100, 101, 4000};
    town.world.cities[1].stock = {50, 100, 101, 4000};
    Simulation sim(town.world, town.buildings, town.figures, Rules{});
    // Cut already when the game started.
    EXPECT_EQ(town.world.cities[0].stock, (std::vector<std::uint32_t>{50, 100, 100, 100}));
    // Filled again because the constructor has cut it already; otherwise handle would find nothing
    // above the limit.
    town.world.cities[0].stock = {50, 100, 101, 4000};
    // Index 0 stays a default event, so the batch also holds one that has nothing to do with
    // territory.
    std::vector<ConstructionEvent> batch(3);
    batch[1].kind = ConstructionEvent::Kind::territory_changed;
    batch[1].island = 0;
    batch[1].city = 0;
    batch[2].kind = ConstructionEvent::Kind::territory_changed;
    batch[2].island = 1;
    batch[2].city = 1;
    // What was cut is booked as lost.
    const auto lost = [&](std::uint8_t ware) -> std::uint32_t {
        // The ledger may hold fewer wares than are asked for; a ware it has no entry for has lost
        // nothing.
        const GoodsLedger& ledger = town.world.cities[0].ledger;
        return ware < ledger.wares.size()
                   ? ledger.wares[ware].running[static_cast<std::size_t>(GoodsFlow::lost)]
                   : 0;
    };
    // The cut made by the constructor may already stand in the ledger, so the losses are compared
    // as differences from here.
    const std::uint32_t lost_before[] = {lost(0), lost(1), lost(2), lost(3)};
    sim.handle(batch, 0);
    EXPECT_EQ(town.world.cities[0].stock, (std::vector<std::uint32_t>{50, 100, 100, 100}));
    EXPECT_EQ(town.world.cities[1].stock, (std::vector<std::uint32_t>{50, 100, 101, 4000}));
    EXPECT_EQ(lost(0), lost_before[0]);
    EXPECT_EQ(lost(1), lost_before[1]);
    EXPECT_EQ(lost(2), lost_before[2] + 1);
    // Only what was cut is booked: 101 - 100 = 1 for ware 2 and 4000 - 100 = 3900 for ware 3.
    // Wares at or below the limit book nothing.
    EXPECT_EQ(lost(3), lost_before[3] + 3900);

    // Other kinds of events cut nothing.
    town.world.cities[0].stock = {4000};
    // Event 2 still reports a territory change, but for city 1, so city 0 now has no event that
    // would cut its stock.
    batch[1].kind = ConstructionEvent::Kind::city_dissolved;
    sim.handle(batch, 0);
    EXPECT_EQ(town.world.cities[0].stock, (std::vector<std::uint32_t>{4000}));
}

// --- construction orders --------------------------------------------------------

// The build check's island with a running Simulation of the given rules.
struct Works : fixture::BuildSite {
    // Has to stand before the Simulation: members are built in the order of declaration, and the
    // constructor of game is given these figures. The world and the table come from the base,
    // which is built earlier still.
    assets::FigureTable figures;
    Simulation game;
    explicit Works(Rules rules = {}) : game(world, table, figures, rules, Simulation::Parts{}) {}
};

// Leaves id and position as the only things that differ between items, so a refusal in a plan can
// be traced to one of these.
BuildItem blueprint_item(std::uint32_t id, std::int32_t x, std::int32_t y) {
    return BuildItem{id, x, y, 0, 0x21};
}

// What the order could not pay stays planned, in order, as the items were
// given; what it could not place does not.
TEST(ConstructionOrders, ABuildKeepsWhatLacksMaterialAsBlueprints) {
    Works w;
    // Takes the tools away. A road can still be built without them, a house cannot, which gives
    // one order both outcomes.
    w.world.city(0, 0)->stock[w.table.tools_ware] = 0;
    BuildOrder order;
    order.player = 0;
    order.island = 0;
    order.face_road = false;
    order.blueprint_missing = true;
    // The road is given twice on the same tile, so the second overlaps the first within the same
    // order. This is a refusal of place, not of material.
    order.items = {blueprint_item(fixture::kRoadB, 30, 10), blueprint_item(fixture::kRoadB, 30, 10),
                   blueprint_item(fixture::kHouseB, 10, 10), blueprint_item(fixture::kHouseB, 14, 10),
                   blueprint_item(fixture::kHouseB, 18, 10)};
    const CommandResult result = w.game.execute(order);
    ASSERT_TRUE(result.plan.has_value());
    std::vector<BuildRefusal> refusals;
    for (const PlannedBuild& entry : result.plan->items) refusals.push_back(entry.refusal);
    EXPECT_EQ(refusals,
              (std::vector<BuildRefusal>{BuildRefusal::ok, BuildRefusal::overlaps, BuildRefusal::no_tools,
                                         BuildRefusal::no_tools, BuildRefusal::no_tools}));
    // One item built is enough for the order to count as accepted, even though four of the five
    // were refused.
    EXPECT_TRUE(result.accepted);
    // Only the three houses refused for tools are kept. The overlapping road is dropped because no
    // delivery of material would make its place free.
    EXPECT_EQ(w.world.blueprints, (std::vector<Blueprint>{{0, 0, fixture::kHouseB, 10, 10, 0, 1},
                                                          {0, 0, fixture::kHouseB, 14, 10, 0, 1},
                                                          {0, 0, fixture::kHouseB, 18, 10, 0, 1}}));

    // Without the flag nothing is kept.
    order.blueprint_missing = false;
    w.world.blueprints.clear();
    // Shifts each item by one tile so that the road is not planned onto the one built above. The
    // tools are still missing, so the houses would be kept if the flag were ignored.
    for (BuildItem& item : order.items) item.x += 1;
    (void)w.game.execute(order);
    EXPECT_TRUE(w.world.blueprints.empty());
}

// A demolition drops the sender's blueprints in its rectangle, whether it
// took anything down or not.
TEST(ConstructionOrders, ADemolitionDropsTheSendersBlueprintsInItsRectangle) {
    Works w;
    // The second entry lies in the rectangle but is another player's, and the third lies outside
    // it at x 34. The house starts at x 29, left of the rectangle, but reaches into it, so its
    // whole footprint counts and not just its corner.
    w.world.blueprints = {{0, 0, fixture::kRoadB, 30, 10, 0, 0},
                          {1, 0, fixture::kRoadB, 31, 10, 0, 0},
                          {0, 0, fixture::kRoadB, 34, 10, 0, 0},
                          {0, 0, fixture::kHouseB, 29, 11, 0, 0}};
    // The corners are given in reverse, lower right before upper left. They have to be put in
    // order first, or the rectangle from 30,10 to 32,12 would be empty.
    const CommandResult result = w.game.execute(DemolishOrder{0, 0, {32, 12}, {30, 10}});
    EXPECT_EQ(result.demolished, 0u);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(w.world.blueprints, (std::vector<Blueprint>{{1, 0, fixture::kRoadB, 31, 10, 0, 0},
                                                          {0, 0, fixture::kRoadB, 34, 10, 0, 0}}));
}

TEST(ConstructionOrders, ABlueprintOrderIsAcceptedWhenItDidSomething) {
    Works w;
    // One order is reused and only its kind changes: 3 switches a setting on, 1 drops blueprints,
    // 0 plans them and 2 builds them. Each step depends on what the one before left, so they
    // cannot be rearranged.
    BlueprintOrder order;
    order.player = 0;
    order.kind = 3;
    order.city = 0;
    order.on = true;
    EXPECT_TRUE(w.game.execute(order).accepted);
    EXPECT_FALSE(w.game.execute(order).accepted) << "already on";
    order.kind = 1;
    EXPECT_FALSE(w.game.execute(order).accepted) << "nothing to drop";
    order.kind = 0;
    order.items = {blueprint_item(fixture::kRoadB, 30, 10)};
    EXPECT_TRUE(w.game.execute(order).accepted);
    order.kind = 2;
    // Equal corners make a rectangle of one tile, which is just the road planned above.
    order.from = order.to = {30, 10};
    // Events are only counted from here on, so that those made by earlier steps cannot satisfy the
    // check below.
    const std::uint64_t first = w.game.construction_events.entries.size();
    EXPECT_TRUE(w.game.execute(order).accepted);
    EXPECT_GT(w.game.construction_events.entries.size(), first) << "its buildings are the game's events";
    EXPECT_TRUE(w.world.blueprints.empty());
}

// Moves by the rule `moving`: free, paid with the refund of demolition, or
// not at all; the house costs 100 gold, 2 t tools and 3 t wood.
TEST(ConstructionOrders, AMoveFollowsTheRules) {
    // The bills list tools, wood, bricks, cannons and money. A ton is 32 units, so the house costs
    // 64, 96, 0, 0 and 100; half of it back is 32, 48, 0, 0 and 50. A percentage of 200 refunds no
    // more than the full cost. Under moving rule 0 both bills stay empty although a refund is set.
    struct Case {
        std::uint8_t moving;
        std::uint8_t refund;
        std::uint8_t percent;
        bool accepted;
        BuildBill refunded;
        BuildBill cost;
    } const cases[] = {
        {0, 1, 50, true, {}, {}},
        {1, 1, 50, true, {32, 48, 0, 0, 50}, {64, 96, 0, 0, 100}},
        {1, 2, 50, true, {64, 96, 0, 0, 100}, {64, 96, 0, 0, 100}},
        {1, 0, 50, true, {}, {64, 96, 0, 0, 100}},
        {1, 1, 200, true, {64, 96, 0, 0, 100}, {64, 96, 0, 0, 100}},
        {2, 2, 50, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.moving) << " " << int(c.refund) << " " << int(c.percent));
        Rules rules;
        rules.moving = c.moving;
        rules.refund = c.refund;
        rules.refund_percent = c.percent;
        Works w(rules);
        // The house is put there directly instead of by a build order, so no cost is charged
        // before the move.
        fixture::stand_building(w.world, w.table, fixture::kHouseB, 10, 20, 0);
        const World before = w.world;
        const std::uint64_t hash = w.game.state_hash();
        MoveOrder move;
        move.player = 0;
        move.island = 0;
        // Names a tile inside the house and not its corner at 10,20, so the move has to find the
        // building from whichever of its tiles was given. The target, however, is the new corner.
        move.from = {11, 21};
        move.to_x = 20;
        move.to_y = 24;
        const CommandResult result = w.game.execute(move);
        EXPECT_EQ(result.accepted, c.accepted);
        EXPECT_EQ(result.refund, c.refunded);
        EXPECT_EQ(result.move_cost, c.cost);
        EXPECT_EQ(w.world.house(0, 20, 24) != nullptr, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(fixture::world_differences(before, w.world), std::vector<std::string>{});
            // A refused move must not draw from this random generator either, or later draws from
            // it would come out differently.
            EXPECT_EQ(w.world.random[4], before.random[4]);
            EXPECT_EQ(w.game.state_hash(), hash);
        }
    }
}

}  // namespace
}  // namespace tavro::sim
