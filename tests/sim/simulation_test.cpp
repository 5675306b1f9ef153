/*
 * Runs a Simulation over small fixture worlds and checks how real time becomes ticks, which steps
 * work at which tick, and which events reach the scripts. The constructor first fits the rules and
 * sets the clock and counters from the world's time; advance() then turns real milliseconds into
 * 50 ms ticks, while most tests call tick() directly. After a tick they read the state it leaves
 * behind: worked_steps, island_marks, the clocks and the event buffers. Tests write straight into
 * public fields such as backlog_ms, paused or fleet.events, so whether a write comes before or
 * after a tick is part of what is checked.
 */
#include "sim/simulation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/sim/simulation_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Game;

// The largest signed value held in an unsigned type: it fits both the signed game_speed and the
// unsigned speed fields of the tables, so the braced initialisers need no narrowing.
constexpr std::uint32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// --- advance ------------------------------------------------------------------------

struct AdvanceCase {
    const char* name;
    // The highest speed the rules allow; zero or less leaves only speed 0.
    std::int32_t game_speed;
    std::uint32_t speed;
    std::uint32_t real_ms;
    // Game milliseconds owed before the call, already multiplied by speed.
    std::uint32_t backlog;
    // Counted from 0, so it is also the number of ticks that run before the refusal: 0 gives none,
    // 5 gives five.
    int refuse_after;  // the callback answers false from this call on; -1: no callback
    int pause_after;   // the tick with this number pauses the game; 0: never
    std::uint8_t paused;
    std::uint64_t ticks;
    // Game milliseconds still owed after the call, at most 1600, which is 32 ticks of 50 ms.
    std::uint32_t backlog_after;
};

// Real time times speed joins the backlog, at most 32 ticks are run from it, and what is left is
// cut to 1600. 500 ms at speed 8 owe 4000: 32 ticks take 1600, and the remaining 2400 become 1600.
// With 3190 owed and 100 more at speed 1, 3290 - 1600 = 1690 is cut the same way. A pause that
// falls inside the call clears the backlog, whereas a game already paused keeps it.
TEST(SimulationAdvance, OwesTicksByRealTimeAndSpeed) {
    // clang-format off
    const AdvanceCase cases[] = {
        {"a frame over 3000 ms is one tick",    8, 4, 3001,   0, -1, 0, 0,  1,    0},
        {"3000 ms are owed in full",            8, 1, 3000,   0, -1, 0, 0, 32, 1400},
        {"100 ms at speed 8",                   8, 8,  100,   0, -1, 0, 0, 16,    0},
        {"500 ms at speed 8",                   8, 8,  500,   0, -1, 0, 0, 32, 1600},
        {"the callback refuses at once",        8, 8,  500,   0,  0, 0, 0,  0, 1600},
        {"the callback refuses later",          8, 8,  100,   0,  5, 0, 0,  5,  550},
        {"with a callback that agrees",         8, 8,  100,   0, 99, 0, 0, 16,    0},
        {"a pause inside",                      8, 8,  500,   0, -1, 3, 0,  3,    0},
        {"the backlog is carried",              8, 8,  100,  30, -1, 0, 0, 16,   30},
        {"less than a tick",                    8, 1,   49,   0, -1, 0, 0,  0,   49},
        {"the last millisecond of a tick",      8, 1,    1,  49, -1, 0, 0,  1,    0},
        {"a capped backlog",                    8, 1,  100, 3190, -1, 0, 0, 32, 1600},
        {"speed 0 keeps the backlog",           8, 0,  100,  40, -1, 0, 0,  0,   40},
        {"paused keeps the backlog",            8, 8,  100,  40, -1, 0, 1,  0,   40},
        {"3000 ms at the highest speed",  kMax32, kMax32, 3000, 0, -1, 0, 0, 32, 1600},
        {"a negative highest speed stops",     -1, 8,  100,   0, -1, 0, 0,  0,    0},
    };
    // clang-format on
    for (const AdvanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        Rules rules;
        rules.game_speed = c.game_speed;
        Simulation sim(game.world, game.buildings, game.figures, rules);
        sim.set_speed(c.speed);
        // Written directly, as if an earlier frame had left it, so that a single advance() call
        // covers the carried cases.
        sim.backlog_ms = c.backlog;
        sim.paused = c.paused;
        int ticks_seen = 0;
        // The observer runs once per finished tick, so pausing here on tick 3 still counts that
        // tick: three run and the fourth does not.
        sim.set_tick_observer([&](const World&) {
            if (++ticks_seen == c.pause_after) {
                sim.paused = 1;
            }
        });
        int calls = 0;
        // The post-increment makes the first call compare 0, so a limit of 5 agrees five times and
        // refuses on the sixth call. It is asked before each tick, which is why a limit of 0 runs
        // none and 100 ms at speed 8 leaves 800 - 250 = 550.
        const std::function<bool()> may_continue = [&] { return calls++ < c.refuse_after; };
        // An empty std::function stands for having no callback; the ticks are then bounded only by
        // the backlog and the cap.
        sim.advance(c.real_ms, c.refuse_after < 0 ? std::function<bool()>{} : may_continue);
        // The world starts at time 0, so the clock divided by the tick length is the number of
        // ticks run.
        EXPECT_EQ(sim.clock_ms / Simulation::kTickMs, c.ticks);
        EXPECT_EQ(sim.backlog_ms, c.backlog_after);
    }
}

TEST(SimulationAdvance, TheSpeedNeverPassesTheRules) {
    struct Case {
        std::int32_t game_speed;
        std::uint32_t asked;
        std::uint32_t speed;
        // The speed as the constructor leaves it: 1, or 0 when the rules allow no speed at all.
        std::uint32_t at_start;
    };
    // A request is cut to game_speed, with a negative game_speed taken as 0: 12 under a limit of 8
    // gives 8, and 5 under -7 gives 0. The comparison must not turn -7 into a huge unsigned limit.
    const Case cases[] = {{8, 12, 8, 1}, {8, 0, 0, 1},  {8, 3, 3, 1},
                          {0, 5, 0, 0},  {-7, 5, 0, 0}, {kMax32, kMax32, kMax32, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game_speed);
        Game game;
        Rules rules;
        rules.game_speed = c.game_speed;
        Simulation sim(game.world, game.buildings, game.figures, rules);
        EXPECT_EQ(sim.speed, c.at_start);
        sim.set_speed(c.asked);
        EXPECT_EQ(sim.speed, c.speed);
    }
}

// --- construction -------------------------------------------------------------------

TEST(SimulationConstruction, FitsTheRulesAndCopiesThemIntoTheWorld) {
    struct Case {
        std::int32_t asked;
        std::int32_t fitted;
    };
    // The value is held within 1 to 31: 0 and -5 rise to 1, 32 and 40 fall to 31, and both ends
    // pass unchanged.
    for (const Case c :
         {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{16, 16}, Case{31, 31}, Case{32, 31}, Case{40, 31}}) {
        SCOPED_TRACE(c.asked);
        Game game;
        Rules rules;
        rules.cities_per_island = c.asked;
        rules.fertile_fields = true;
        rules.bugs.goldsheep = true;
        Simulation sim(game.world, game.buildings, game.figures, rules, Simulation::Parts{});
        EXPECT_EQ(sim.rules.cities_per_island, c.fitted);
        // The world must get the fitted number, not the one asked for, or it would disagree with
        // sim.rules.
        EXPECT_EQ(game.world.max_cities_per_island, c.fitted);
        EXPECT_EQ(game.world.rule_copy, (RuleCopy{rules.bugs, true}));
    }
}

TEST(SimulationConstruction, AScenariosRulesReplaceTheGiven) {
    Game game;
    Rules scenario;
    scenario.ships = 3;
    scenario.cities_per_island = 0;
    scenario.bugs.classic_ai = true;
    game.world.scenario_rules = scenario;
    // The Rules passed in are a temporary that is gone after this statement, so parts holding its
    // address would dangle; the pointer checks below make sure they refer to sim.rules.
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    EXPECT_EQ(sim.rules.ships, 3);
    EXPECT_EQ(sim.rules.cities_per_island, 1);
    EXPECT_TRUE(game.world.rule_copy.bugs.classic_ai);
    // The parts see the rules in force, fitted, not a copy of the given ones.
    EXPECT_EQ(sim.logistics.rules, &sim.rules);
    EXPECT_EQ(sim.fleet.rules, &sim.rules);
    EXPECT_EQ(&sim.military.rules, &sim.rules);
    EXPECT_EQ(sim.military.rules.cities_per_island, 1);
    EXPECT_EQ(sim.military.fleet, &sim.fleet);
    EXPECT_EQ(sim.fleet.combat, &sim.combat);
}

TEST(SimulationConstruction, TheClockStartsFromTheWorldsTimeInWholeTicks) {
    struct Case {
        std::uint64_t time;
        std::uint64_t clock;
        std::uint32_t islands;
        std::uint32_t cities;
    };
    // The clock is rounded down to a multiple of 50, and the two counters are its remainders for
    // rounds of 30000 ms (islands) and 10000 ms (cities). 123456789 becomes 123456750, which
    // leaves 6750 in both; 45020 becomes 45000, leaving 15000 and 5000.
    for (const Case c : {Case{0, 0, 0, 0}, Case{45000, 45000, 15000, 5000}, Case{45020, 45000, 15000, 5000},
                         Case{123456789, 123456750, 6750, 6750}}) {
        SCOPED_TRACE(c.time);
        Game game;
        game.world.time_ms = c.time;
        Simulation sim(game.world, game.buildings, game.figures, Rules{});
        EXPECT_EQ(sim.clock_ms, c.clock);
        EXPECT_EQ(sim.islands_clock, c.islands);
        EXPECT_EQ(sim.cities_clock, c.cities);
        EXPECT_EQ(sim.production_clock + sim.disasters_clock + sim.upkeep_clock, 0u);
        sim.tick();
        // The first tick writes the rounded clock back to the world, so the odd milliseconds are
        // lost: 45020 turns into 45050, not 45070.
        EXPECT_EQ(game.world.time_ms, c.clock + 50);
    }
}

TEST(SimulationConstruction, StockAboveTheStoresCapacityIsCut) {
    Game game;
    City capped = fixture::make_city(0, 0);
    game.add_store(0, 0, 2, 2, 100);
    // One ware below the capacity of 100, one exactly at it, one just over and one far over; only
    // the last two are cut, by 1 and by 4900. The second city has no store, and its 5000 stays
    // whole.
    capped.stock = {50, 100, 101, 5000};
    City open = fixture::make_city(1, 0);
    open.stock = {5000};
    game.world.set_cities({capped, open});
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    EXPECT_EQ(game.world.cities[0].stock, (std::vector<std::uint32_t>{50, 100, 100, 100}));
    EXPECT_EQ(game.world.cities[1].stock, (std::vector<std::uint32_t>{5000}));

    // What is cut is booked as lost; wares that fit book nothing.
    const GoodsLedger& ledger = game.world.cities[0].ledger;
    ASSERT_EQ(ledger.wares.size(), 4u);
    const auto lost = [&](std::size_t ware) {
        return ledger.wares[ware].running[static_cast<std::size_t>(GoodsFlow::lost)];
    };
    EXPECT_EQ(lost(0), 0u);
    EXPECT_EQ(lost(1), 0u);
    EXPECT_EQ(lost(2), 1u);
    EXPECT_EQ(lost(3), 4900u);
    EXPECT_FALSE(ledger.wares[1].seen);
    EXPECT_TRUE(ledger.wares[3].seen);
    // The other city's records stand ready for its first minute, with nothing booked.
    for (const GoodsLedger::Ware& ware : game.world.cities[1].ledger.wares) {
        EXPECT_EQ(ware, GoodsLedger::Ware{});
    }
}

TEST(SimulationConstruction, TheStepsInTheirOrder) {
    // The position in this list is also the step's bit in worked_steps, as StepBit below uses it.
    // Inserting or moving a step shifts the bits after it, so both have to change together.
    const std::vector<std::string_view> expected = {
        "diplomacy", "growth",    "production", "cities",    "city events", "houses",
        "upkeep",    "disasters", "islands",    "volcanoes", "computers",   "blueprints",
        "combat",    "ships",     "soldiers",   "logistics", "statistics"};
    const auto names = Simulation::tick_step_names();
    EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), expected);
    ASSERT_EQ(Simulation::tick_steps().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Simulation::tick_steps()[i].name, expected[i]);
    }
}

TEST(SimulationConstruction, TimedTicksAddToOneAccumulatorPerStep) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // One list shorter than the 17 steps and one longer: steps without an accumulator must still
    // run, and accumulators without a step must stay as they are. The 7s show that times are added
    // to the old value, not written over it.
    std::vector<std::uint64_t> few(3, 0);
    std::vector<std::uint64_t> more(20, 7);
    for (int k = 0; k < 50; ++k) {
        sim.tick_timed(few);
        sim.tick_timed(more);
    }
    // Fifty rounds of two calls are 100 ticks, so both lists drove full ticks.
    EXPECT_EQ(sim.clock_ms, 5000u);
    EXPECT_EQ(std::vector<std::uint64_t>(more.begin() + 17, more.end()),
              (std::vector<std::uint64_t>{7, 7, 7}));
    std::uint64_t measured = 0;
    for (std::size_t i = 0; i < 17; ++i) measured += more[i] - 7;
    // Only the sum is checked, because a single short step may measure zero on a coarse clock.
    EXPECT_GT(measured, 0u);
}

// A clock that moves one nanosecond each time it is read.
std::uint64_t counting_clock_ns = 0;
// The count lives outside the function and is not reset, so the totals of 100 and 104 checked
// below include all earlier reads.
std::uint64_t counting_clock() {
    return ++counting_clock_ns;
}

TEST(SimulationConstruction, TimedTicksReadTheSecondClockAroundTheStepsItsAccumulatorsCover) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    std::vector<std::uint64_t> wall(2, 0);
    std::vector<std::uint64_t> second(5, 0);
    // The two lists are sized independently: two steps are timed by the wall clock and five by the
    // second clock. Each covered step gains one nanosecond per tick, the gap between its two
    // reads.
    for (int k = 0; k < 10; ++k) sim.tick_timed(wall, counting_clock, second);
    // Read twice per covered step: once before it, once after.
    EXPECT_EQ(second, (std::vector<std::uint64_t>(5, 10)));
    // 10 ticks times 5 steps times 2 reads.
    EXPECT_EQ(counting_clock_ns, 100u);
    std::vector<std::uint64_t> unread(3, 0);
    // Without a clock the accumulators are left alone, but the tick itself still runs and counts
    // towards the 600 ms at the end.
    sim.tick_timed({}, nullptr, unread);
    EXPECT_EQ(unread, (std::vector<std::uint64_t>(3, 0)));
    // Only the steps chosen: the second and the fourth of five.
    std::vector<std::uint64_t> chosen(5, 0);
    // Bit i of the mask selects step i, so bits 1 and 3 are timed. Steps left out cost no clock
    // reads: only four are added, 100 to 104.
    sim.tick_timed({}, counting_clock, chosen, 0b01010u);
    EXPECT_EQ(chosen, (std::vector<std::uint64_t>{0, 1, 0, 1, 0}));
    EXPECT_EQ(counting_clock_ns, 104u);
    EXPECT_EQ(sim.clock_ms, 600u);
}

TEST(SimulationConstruction, MultiplayerCountsPeopleWhoHaveNotLeft) {
    struct Case {
        std::vector<std::pair<PlayerKind, PlayerState>> players;
        bool multiplayer;
    };
    constexpr auto human = PlayerKind::human;
    constexpr auto active = PlayerState::active;
    // Two human players who are not gone are needed; computer players do not count.
    const Case cases[] = {
        {{}, false},
        {{{human, active}}, false},
        {{{human, active}, {PlayerKind::computer, active}}, false},
        {{{human, active}, {human, active}}, true},
        {{{human, active}, {human, PlayerState::defeated}}, true},  // defeated people still count
        {{{human, active}, {human, PlayerState::gone}}, false},
    };
    for (const Case& c : cases) {
        Game game(1, 0);
        for (const auto& [kind, state] : c.players) {
            game.world.players.push_back(fixture::make_player(kind, 0, state));
        }
        Simulation sim(game.world, game.buildings, game.figures, Rules{});
        EXPECT_EQ(sim.multiplayer(), c.multiplayer);
    }
}

// --- timing -------------------------------------------------------------------------

enum StepBit : std::uint32_t {
    // Each bit number is the step's index in tick_steps(). Only steps with a period or a condition
    // are named here.
    kDiplomacy = 1u << 0,
    kProduction = 1u << 2,
    kCities = 1u << 3,
    kUpkeep = 1u << 6,
    kDisasters = 1u << 7,
    kBlueprints = 1u << 11,
    kStatistics = 1u << 16,
};
// The 17 step bits without the seven named above. Subtracting works like clearing bits only
// because each one is set and taken away exactly once.
constexpr std::uint32_t kEveryTick =
    (1u << 17) - 1 - kDiplomacy - kProduction - kCities - kUpkeep - kDisasters - kBlueprints - kStatistics;

// Which steps find work at the tick that moves the clock to `clock`, for a
// Simulation that started at `start` with its counters as the constructor set them.
std::uint32_t due_steps(std::uint64_t start, std::uint64_t clock) {
    const std::uint64_t since = clock - start;
    std::uint32_t due = kEveryTick;
    // Tied to the game clock itself, not to the time since the start. The blueprint bit holds only
    // for a world with an entry in blueprint_auto, which the test that uses this adds.
    if (clock % 5000 == 0) due |= kDiplomacy | kBlueprints;
    if (since % 1000 == 0) due |= kProduction;
    // This counter starts from the world's time, not from zero. From 45000 it begins at 5000, so
    // the first run comes 5000 ms later, at 50000.
    if ((start % 10000 + since) % 10000 == 0) due |= kCities;
    if (since % 5000 == 0) due |= kUpkeep;
    if (since % 10000 == 0) due |= kDisasters;
    if (clock % 60000 == 0) due |= kStatistics;
    return due;
}

TEST(SimulationTiming, PeriodicAndClockTiedStepsRunOnTheirTicks) {
    // From 0, clock time and time since the start are equal and could be confused. From 45000 they
    // differ: disasters first come at 55000, while statistics come at 60000, only 15000 ms in.
    for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{45000}}) {
        SCOPED_TRACE(start);
        Game game;
        game.world.time_ms = start;
        // City 0 of player 0 keeps its automatic building all the time.
        game.world.add_city(fixture::make_city(0, 0, 0));
        game.world.blueprint_auto.push_back(BlueprintAuto{});
        Simulation sim(game.world, game.buildings, game.figures, Rules{});
        std::vector<std::uint64_t> production_ticks;
        // 2400 ticks are 120000 ms, enough for two runs of statistics, the rarest step.
        for (int k = 1; k <= 2400; ++k) {
            sim.tick();
            ASSERT_EQ(sim.clock_ms, start + 50u * k);
            // Compares the whole mask, so a step that works when it is not due fails as well as
            // one that is missed.
            ASSERT_EQ(sim.worked_steps, due_steps(start, sim.clock_ms)) << "tick " << k;
            if ((sim.worked_steps & kProduction) != 0 && production_ticks.size() < 2) {
                production_ticks.push_back(k);
            }
        }
        // A fresh counter: the 20th tick, then every 20.
        EXPECT_EQ(production_ticks, (std::vector<std::uint64_t>{20, 40}));
        EXPECT_EQ(sim.cities_clock, (start + 2400 * 50) % 10000);
    }
}

TEST(SimulationTiming, ClockTiedStepsNeverRunAtTimeZero) {
    Game game;
    game.world.blueprint_auto.push_back(BlueprintAuto{});
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    std::vector<std::uint64_t> diplomacy, statistics;
    for (int k = 0; k < 2400; ++k) {
        sim.tick();
        if (sim.worked_steps & kDiplomacy) diplomacy.push_back(sim.clock_ms);
        if (sim.worked_steps & kStatistics) statistics.push_back(sim.clock_ms);
    }
    // 0 is divisible by every period, yet the first run is at 5000: the first tick already moves
    // the clock to 50. In 120000 ms that makes 24 runs.
    EXPECT_EQ(diplomacy.front(), 5000u);
    EXPECT_EQ(diplomacy.size(), 24u);
    EXPECT_EQ(statistics, (std::vector<std::uint64_t>{60000, 120000}));
}

TEST(SimulationTiming, BlueprintsWaitForCitiesThatBuildThem) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // 200 ticks pass clock times 5000 and 10000, where the step would be due; with no entry in
    // blueprint_auto it does not count as work.
    for (int k = 0; k < 200; ++k) {
        sim.tick();
        EXPECT_EQ(sim.worked_steps & kBlueprints, 0u);
    }
}

struct IslandTurn {
    int tick;
    std::size_t island;
    // The world's round number when the island had its turn.
    std::uint8_t epoch;
    friend bool operator==(const IslandTurn&, const IslandTurn&) = default;
};

// Marks show only the islands visited in the latest tick, so they are gathered after each one. A
// visited island must also have taken over the world's round number, since that is what keeps it
// from coming due again in the same round.
std::vector<IslandTurn> island_turns(Simulation& sim, int ticks) {
    std::vector<IslandTurn> turns;
    for (int k = 1; k <= ticks; ++k) {
        sim.tick();
        EXPECT_EQ(sim.island_marks.size(), sim.world.islands.size());
        for (std::size_t i = 0; i < sim.island_marks.size(); ++i) {
            if (sim.island_marks[i]) {
                EXPECT_EQ(sim.world.islands[i].epoch, sim.world.island_epoch);
                turns.push_back({k, i, sim.world.island_epoch});
            }
        }
    }
    return turns;
}

TEST(SimulationTiming, EachIslandComesDueOnceARoundSpreadOverIt) {
    // A round is 30000 ms, or 600 ticks, so three islands come 200 ticks apart: island 0 as the
    // round begins, island 1 a third of the way in, island 2 at two thirds.
    Game game(3);
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // The islands were last visited in this round: their turns begin with the next.
    EXPECT_EQ(island_turns(sim, 2400), (std::vector<IslandTurn>{{600, 0, 1},
                                                                {800, 1, 1},
                                                                {1000, 2, 1},
                                                                {1200, 0, 2},
                                                                {1400, 1, 2},
                                                                {1600, 2, 2},
                                                                {1800, 0, 3},
                                                                {2000, 1, 3},
                                                                {2200, 2, 3},
                                                                {2400, 0, 4}}));
}

TEST(SimulationTiming, TheRoundCounterWrapsAfterSeven) {
    Game game(3);
    game.world.island_epoch = 7;
    for (WorldIsland& island : game.world.islands) island.epoch = 7;
    game.world.islands[2].epoch = 3;  // overdue: its share of the round is reached already
    // 1000 ms before the round ends: tick 20 reaches 30000 and the round number goes from 7 to 0.
    // Islands 1 and 2 then follow 200 and 400 ticks later.
    game.world.time_ms = 29000;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    EXPECT_EQ(island_turns(sim, 420),
              (std::vector<IslandTurn>{{1, 2, 7}, {20, 0, 0}, {220, 1, 0}, {420, 2, 0}}));

    Game late(3);
    late.world.islands[2].epoch = 5;
    // The first tick moves the round's counter to exactly 20000, the share of island 2 of three,
    // so reaching the share is enough. The other two already carry the current round number and
    // are passed over.
    late.world.time_ms = 19950;
    Simulation late_sim(late.world, late.buildings, late.figures, Rules{});
    EXPECT_EQ(island_turns(late_sim, 1), (std::vector<IslandTurn>{{1, 2, 0}}));
}

TEST(SimulationTiming, APausedTickLeavesClockCountersAndBuffersAlone) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    for (int k = 0; k < 7; ++k) sim.tick();
    int observed = 0;
    sim.set_tick_observer([&](const World&) { ++observed; });
    sim.fleet.events.push_back(ShipEvent{});
    // 1500 entries are below the limit and must survive the later tick whole, while the 9000 city
    // events are cut to 4096.
    for (int k = 0; k < 1500; ++k) sim.construction_events.entries.push_back(ConstructionEvent{});
    for (int k = 0; k < 9000; ++k) sim.city_events.entries.push_back(CityEvent{});
    // A paused tick leaves the mask of the last tick that ran, so worked_steps alone does not tell
    // whether the latest call did anything.
    const std::uint32_t worked = sim.worked_steps;
    sim.paused = 1;
    for (int k = 0; k < 3; ++k) sim.tick();
    EXPECT_EQ(sim.clock_ms, 350u);
    EXPECT_EQ(game.world.time_ms, 350u);
    EXPECT_EQ(sim.production_clock, 350u);
    EXPECT_EQ(sim.islands_clock, 350u);
    EXPECT_EQ(sim.upkeep_clock, 350u);
    EXPECT_EQ(sim.worked_steps, worked);
    EXPECT_EQ(observed, 0);
    EXPECT_EQ(sim.fleet.events.size(), 1u);
    EXPECT_TRUE(sim.ship_events.entries.empty());
    EXPECT_EQ(sim.city_events.entries.size(), 9000u);  // not trimmed either

    sim.paused = 0;
    sim.tick();
    EXPECT_EQ(sim.clock_ms, 400u);
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(sim.ship_events.entries.size(), 1u);
    EXPECT_EQ(sim.city_events.entries.size(), 4096u);
    EXPECT_EQ(sim.city_events.dropped, 9000u - 4096u);
    EXPECT_EQ(sim.construction_events.entries.size(), 1500u);
}

// --- events -------------------------------------------------------------------------

// Keeps copies of what the scripts were handed.
struct RecordingHost : ScriptHost {
    // The lists are copied because later ticks add to and trim the buffers. For the kinds at the
    // end only the number is kept.
    struct Call {
        std::uint64_t clock = 0;
        std::vector<ShipEvent> ships;
        std::vector<MilitaryEvent> military;
        std::vector<DisasterEvent> disasters;
        std::vector<GameEvent> game;
        std::vector<DiplomacyNotice> diplomacy;
        std::size_t construction = 0, houses = 0, cities = 0, volcanoes = 0, islands = 0;
    };
    std::vector<Call> calls;

    void after_tick(Simulation& simulation, const TickEvents& events) override {
        Call call;
        call.clock = simulation.clock_ms;
        call.ships.assign(events.ships.begin(), events.ships.end());
        call.military.assign(events.military.begin(), events.military.end());
        call.disasters.assign(events.disasters.begin(), events.disasters.end());
        call.game.assign(events.game.begin(), events.game.end());
        call.diplomacy.assign(events.diplomacy.begin(), events.diplomacy.end());
        call.construction = events.construction.size();
        call.houses = events.houses.size();
        call.cities = events.cities.size();
        call.volcanoes = events.volcanoes.size();
        call.islands = events.islands.size();
        calls.push_back(std::move(call));
    }
    std::vector<ScriptState> save_states() override { return {}; }
};

// The ship number serves as a tag, so a test can tell which events were kept and in what order.
ShipEvent ship_event(std::uint32_t ship) {
    ShipEvent event;
    event.kind = ShipEvent::Kind::traded;
    event.ship = ship;
    return event;
}

TEST(SimulationEvents, TheScriptsGetTheNewestEventsOfEachTick) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    RecordingHost host;
    sim.script_host = &host;

    // Events from before the tick are not the tick's.
    sim.ship_events.push(ship_event(99999));
    // Put into the fleet's own list, which the tick moves into sim.ship_events; that makes them
    // events of this tick, unlike the one pushed to the buffer above. Of the 5000, the scripts get
    // the newest 4096, ships 904 to 4999.
    for (std::uint32_t i = 0; i < 5000; ++i) sim.fleet.events.push_back(ship_event(i));
    MilitaryEvent shot;
    shot.kind = MilitaryEvent::Kind::fired;
    sim.military.events.push_back(shot);
    DisasterEvent fire;
    fire.kind = DisasterEvent::Kind::burned_down;
    sim.logistics.disaster_events.push_back(fire);
    sim.tick();

    ASSERT_EQ(host.calls.size(), 1u);
    const RecordingHost::Call& call = host.calls[0];
    EXPECT_EQ(call.clock, 50u);
    ASSERT_EQ(call.ships.size(), 4096u);
    EXPECT_EQ(call.ships.front().ship, 5000u - 4096u);
    EXPECT_EQ(call.ships.back().ship, 4999u);
    EXPECT_EQ(call.military, std::vector<MilitaryEvent>{shot});
    EXPECT_EQ(call.disasters, std::vector<DisasterEvent>{fire});
    EXPECT_TRUE(call.game.empty());
    EXPECT_TRUE(call.diplomacy.empty());
    EXPECT_EQ(call.construction + call.houses + call.cities + call.volcanoes + call.islands, 0u);
    // The buffer itself keeps everything up to its limit.
    EXPECT_EQ(sim.ship_events.entries.size(), 5001u);

    // Events that come between two ticks belong to neither.
    sim.game_events.push(GameEvent{});
    sim.tick();
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_TRUE(host.calls[1].game.empty());
    EXPECT_TRUE(host.calls[1].ships.empty());
}

TEST(SimulationEvents, TheScriptsCountEventsTrimmedDuringTheTick) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    RecordingHost host;
    sim.script_host = &host;
    // The tick's events start at position 8000, but the trim drops 4204 entries, so the start has
    // to move back to 3796; 4096 - 3796 gives the 300 new ones. Using the old position would hand
    // over nothing.
    for (std::uint32_t i = 0; i < 8000; ++i) sim.ship_events.push(ship_event(100000 + i));
    for (std::uint32_t i = 0; i < 300; ++i) sim.fleet.events.push_back(ship_event(i));
    sim.tick();
    // 8300 entries were trimmed to 4096 when the fleet's were moved over; all
    // 300 new ones are still there.
    ASSERT_EQ(host.calls.size(), 1u);
    ASSERT_EQ(host.calls[0].ships.size(), 300u);
    EXPECT_EQ(host.calls[0].ships.front().ship, 0u);
}

TEST(SimulationEvents, EventsOfAPausedTickComeWithTheNextThatRuns) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    RecordingHost host;
    sim.script_host = &host;
    sim.tick();
    sim.paused = 1;
    sim.tick();
    GameEvent won;
    won.kind = GameEvent::Kind::won;
    won.player = 1;
    // Pushed after a paused tick() call, which is what keeps it for the scripts; the same push
    // between two running ticks would reach none of them.
    sim.game_events.push(won);
    DiplomacyNotice notice;
    notice.kind = DiplomacyNotice::Kind::peace_offered;
    game.world.diplomacy.notices.push(notice);
    sim.tick();
    EXPECT_EQ(host.calls.size(), 1u);

    sim.paused = 0;
    sim.tick();
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[1].game, std::vector<GameEvent>{won});
    EXPECT_EQ(host.calls[1].diplomacy, std::vector<DiplomacyNotice>{notice});
}

TEST(SimulationEvents, TakingShipEventsIncludesTheFleetsLatest) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    sim.fleet.events.push_back(ship_event(1));
    sim.tick();
    // Came after the soldiers step of the last tick.
    sim.fleet.events.push_back(ship_event(2));
    // The fleet's waiting events are moved over first and come last, so the order in which they
    // happened is kept.
    const std::vector<ShipEvent> taken = sim.take_ship_events();
    EXPECT_EQ(taken, (std::vector<ShipEvent>{ship_event(1), ship_event(2)}));
    EXPECT_TRUE(sim.fleet.events.empty());
    EXPECT_TRUE(sim.ship_events.entries.empty());
    // Taken events count as dropped, so dropped plus the entries left still gives the number of
    // events that went through the buffer.
    EXPECT_EQ(sim.ship_events.dropped, 2u);
    EXPECT_TRUE(sim.take_ship_events().empty());
}

TEST(SimulationEvents, ATickTrimsEveryBuffer) {
    Game game;
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    // Generic because every buffer has its own entry type. It resizes the entries directly, to a
    // size above the limit at which a tick cuts a buffer down to 4096.
    const auto fill = [](auto& buffer) { buffer.entries.resize(8193); };
    fill(sim.construction_events);
    fill(sim.production_events);
    fill(sim.city_events);
    fill(sim.house_events);
    fill(sim.island_events);
    fill(sim.disaster_events);
    fill(sim.volcano_events);
    fill(sim.game_events);
    fill(sim.ship_events);
    fill(sim.military_events);
    sim.tick();
    for (const std::size_t size :
         {sim.construction_events.entries.size(), sim.production_events.entries.size(),
          sim.city_events.entries.size(), sim.house_events.entries.size(), sim.island_events.entries.size(),
          sim.disaster_events.entries.size(), sim.volcano_events.entries.size(),
          sim.game_events.entries.size(), sim.ship_events.entries.size(),
          sim.military_events.entries.size()}) {
        EXPECT_EQ(size, 4096u);
    }
}

}  // namespace
}  // namespace tavro::sim
