/*
 * Runs a Simulation on the outcome fixture to check how players lose and win and which cheats are
 * taken. Every hundred ticks a check looks at the players, counts their bad rounds and adds events
 * for defeats, wins and the end of the game. The simulation works on the fixture's own world, so a
 * test can change players between checks and read the results there. Most tests set up the world
 * and rules, call start(), let checks pass and compare the whole event list; others call defeat,
 * players_tick or cheat directly. The events pile up from check to check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/outcome/mission.h"
#include "sim/simulation.h"
#include "tests/sim/outcome/outcome_fixture.h"

namespace tavro::sim {
namespace {

using namespace outcome_names;

using Kind = GameEvent::Kind;
using Reason = GameEvent::Reason;

constexpr std::uint32_t kTicksPerCheck = 100;

// start() must come before checks() and events(), which use the pointer without a test. The
// simulation is declared last, so it is destroyed before the rules and the world it was built
// from.
struct Running : fixture::OutcomeGame {
    Rules rules;
    std::unique_ptr<Simulation> sim;

    Simulation& start() {
        sim = std::make_unique<Simulation>(world, buildings, figures, rules);
        return *sim;
    }
    void checks(std::uint32_t n) {
        for (std::uint32_t t = 0; t < n * kTicksPerCheck; ++t) sim->tick();
    }
    std::vector<GameEvent> events() const { return sim->game_events.entries; }
    // Takes the player's city and ship away.
    void strand(std::uint8_t player) {
        // City and ship stay in their lists and only change owner or sink, so indexes and ship ids
        // used by a test remain valid. The city goes to the natives.
        for (City& c : world.cities) {
            if (c.owner == player) c.owner = kNatives;
        }
        for (Ship& s : world.ships) {
            if (s.owner == player) s.sunk = true;
        }
    }
};

// A conqueror of 255 means that nobody is credited with the defeat.
GameEvent defeated(std::uint8_t player, std::uint8_t by, Reason reason) {
    return {Kind::defeated, player, by, reason, 0};
}

TEST(PlayersCheck, TheCheckComesEveryHundredTicks) {
    Running g;
    // With the second person gone only one is left, and then a landless player falls at the very
    // first check instead of after forty.
    g.world.players[kSecondHuman].state = PlayerState::gone;
    g.strand(kFirstHuman);
    Simulation& sim = g.start();
    // This makes 99 ticks; the single tick after it completes the hundred.
    for (std::uint32_t t = 0; t + 1 < kTicksPerCheck; ++t) sim.tick();
    EXPECT_TRUE(g.events().empty());
    sim.tick();
    EXPECT_EQ(g.events(), (std::vector<GameEvent>{defeated(kFirstHuman, 255, Reason::landless)}));
    EXPECT_EQ(g.world.players[kFirstHuman].state, PlayerState::defeated);
}

TEST(PlayersCheck, WithTwoPeopleTheLandlessGoAfterFortyChecks) {
    Running g;
    g.strand(kFirstHuman);
    // The last attacker is the one named in the event and credited with the victory.
    g.world.diplomacy.last_attacker[kFirstHuman] = kSecondHuman;
    g.start();
    g.checks(39);
    EXPECT_TRUE(g.events().empty());
    // The counter rises by one per check, and the fortieth check defeats.
    EXPECT_EQ(g.world.players[kFirstHuman].empty_rounds, 39);
    g.checks(1);
    ASSERT_EQ(g.events().size(), 1u);
    EXPECT_EQ(g.events()[0], defeated(kFirstHuman, kSecondHuman, Reason::landless));
    EXPECT_EQ(g.world.players[kSecondHuman].victories, 1);
}

TEST(PlayersCheck, BankruptcyAfterFortyChecksAndOneGoodCheckResetsIt) {
    Running g;
    // The limit lies between the two values used here: -1001 counts as bankrupt, -1000 does not.
    g.world.players[kFirstHuman].gold = -1001;
    g.start();
    g.checks(39);
    g.world.players[kFirstHuman].gold = -1000;
    // This would be the fortieth bad round. The good one sets the count back to 0, so another 39
    // pass without a defeat; a count that was merely paused would end the game at the next bad
    // check.
    g.checks(1);
    EXPECT_EQ(g.world.players[kFirstHuman].bankrupt_rounds, 0);
    g.world.players[kFirstHuman].gold = -1001;
    g.checks(39);
    EXPECT_TRUE(g.events().empty());
    g.checks(1);
    EXPECT_EQ(g.events(), (std::vector<GameEvent>{defeated(kFirstHuman, 255, Reason::bankrupt)}));
}

TEST(PlayersCheck, ComputersAndPiratesWithoutCityAndShip) {
    Running g;
    g.strand(kComputer);  // its trade cart is no ship
    g.world.players[kComputer].state = PlayerState::active;
    // A tutorial keeps even a computer without city and ship; once it is switched off, the next
    // check defeats it.
    g.world.tutorial = 1;
    g.start();
    g.checks(1);
    EXPECT_TRUE(g.events().empty());  // kept in the game
    g.world.tutorial = 0;
    g.checks(1);
    EXPECT_EQ(g.events(), (std::vector<GameEvent>{defeated(kComputer, 255, Reason::computer_landless)}));
    // The pirates have had neither city nor ship from the start, but they can be defeated only
    // while this flag is set. prepare_missions sets it when a mission asks for their defeat.
    g.world.flags |= 0x20;
    g.checks(1);
    EXPECT_EQ(g.events().back(), defeated(kPirates, 255, Reason::computer_landless));
}

TEST(PlayersCheck, TheTimeLimitsWinner) {
    Running g;
    g.rules.victory.minutes = 1;
    g.world.players[kSecondHuman].gold = 60000;
    g.start();
    // A check is 100 ticks of 50 ms, thus 5 seconds, and the limit of one minute falls on the
    // twelfth: 11 checks reach 55 seconds, 12 reach 60.
    g.checks(11);
    EXPECT_TRUE(g.events().empty());
    g.checks(1);
    EXPECT_EQ(g.events(), (std::vector<GameEvent>{{Kind::won, kSecondHuman, 255, Reason::none, 107},
                                                  {Kind::game_over, kSecondHuman, 255, Reason::none, 107}}));
    ASSERT_TRUE(g.world.outcome);
    // The first value is the time of the end in milliseconds. It only happens to equal the
    // winner's gold.
    EXPECT_EQ(*g.world.outcome, (World::Outcome{60000, kSecondHuman}));
    EXPECT_EQ(g.world.players[kSecondHuman].won, 1);
}

TEST(PlayersCheck, NoTimeLimitWinnerLetsTheChecksGoOn) {
    Running g;
    g.rules.victory.minutes = 1;
    // Both people are gone and computers may not win, so the limit passes with nobody to name. No
    // outcome is set, and the computer's defeat is reported just once in twelve checks.
    g.rules.victory.computers = false;
    g.world.players[kFirstHuman].state = PlayerState::gone;
    g.world.players[kSecondHuman].state = PlayerState::gone;
    g.strand(kComputer);
    g.start();
    g.checks(12);
    EXPECT_FALSE(g.world.outcome);
    EXPECT_EQ(g.events(), (std::vector<GameEvent>{defeated(kComputer, 255, Reason::computer_landless)}));
}

TEST(PlayersCheck, AnAccomplishedMissionEndsTheGameAndTheClockGoesOn) {
    Running g;
    // Bit 5 asks for a number of cities, and each person already owns one, so both missions are
    // met at the first check. Set the first mission up completely before adding the second, since
    // adding may move it in memory.
    Mission& mine = g.give_mission(kFirstHuman, 1u << 5);
    mine.cities = 1;
    mine.message = 321;
    Mission& theirs = g.give_mission(kSecondHuman, 1u << 5);
    theirs.cities = 1;
    theirs.message = 99;
    g.start();
    g.checks(1);
    // Each winner gets an event with the message of their own mission, but the game ends once, in
    // the name of the first winner.
    const std::vector<GameEvent> ended = {{Kind::won, kFirstHuman, 255, Reason::none, 321},
                                          {Kind::won, kSecondHuman, 255, Reason::none, 99},
                                          {Kind::game_over, kFirstHuman, 255, Reason::none, 321}};
    EXPECT_EQ(g.events(), ended);
    EXPECT_EQ(*g.world.outcome, (World::Outcome{5000, kFirstHuman}));
    g.strand(kSecondHuman);
    g.checks(3);
    EXPECT_EQ(g.events(), ended);
    // Four checks of 5 seconds: the clock runs on after the end, while the outcome keeps its 5000
    // ms.
    EXPECT_EQ(g.sim->clock_ms, 20000u);
    EXPECT_EQ(g.world.players[kSecondHuman].state, PlayerState::active);
    // With an outcome in place the scripts can neither let a player win nor defeat one.
    EXPECT_FALSE(g.sim->script_win(kSecondHuman));
    EXPECT_FALSE(g.sim->script_defeat(kSecondHuman));
}

TEST(PlayersCheck, VictoryConditionsWinWithTheirMessage) {
    Running g;
    g.rules.victory.money = 1000;
    // Reaching the sum exactly is enough. A win by the rules carries message 107, as the time
    // limit's does, since no mission supplies one.
    g.world.players[kSecondHuman].gold = 1000;
    g.start();
    g.checks(1);
    EXPECT_EQ(g.events(), (std::vector<GameEvent>{{Kind::won, kSecondHuman, 255, Reason::none, 107},
                                                  {Kind::game_over, kSecondHuman, 255, Reason::none, 107}}));
}

// The first human's city has 185 residents and a workplace of 15 workers:
// a mission's and the rules' inhabitants count both.
TEST(PlayersCheck, WorkplacesCountTowardsInhabitants) {
    struct Case {
        bool mission;
        std::int32_t asked;
        bool won;
    };
    // 185 residents and 15 workers make 200, so 200 is met and 201 is missed by one, for both
    // sources of the goal.
    const Case cases[] = {{true, 200, true}, {true, 201, false}, {false, 200, true}, {false, 201, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mission ? "mission " : "rules ") << c.asked);
        Running g;
        // The other cities hold more residents and would win too.
        g.world.players[kSecondHuman].state = PlayerState::gone;
        g.world.players[kComputer].state = PlayerState::gone;
        // The type is looked up through the index of ids, which starts at the first id. The
        // workers are set before the building goes onto the map.
        assets::BuildingType& market =
            g.buildings
                .types[static_cast<std::size_t>(g.buildings.id_index[fixture::kMarket - assets::id::kFirst])];
        market.workers = 15;
        ASSERT_TRUE(g.world.islands[0].map.build(market, 0, 0, 0, 0, kFirstHuman, 0).ok());
        Production workplace;
        workplace.in_use = 1;
        g.world.set_production(workplace);
        if (c.mission) {
            g.give_mission(kFirstHuman, 1u << 7).inhabitants = c.asked;
        } else {
            g.rules.victory.inhabitants = c.asked;
        }
        // One check run directly, without the hundred ticks that would otherwise lead up to it.
        g.start().players_tick();
        EXPECT_EQ(g.world.outcome.has_value(), c.won);
        if (c.won) {
            EXPECT_EQ(g.world.outcome->winner, kFirstHuman);
        }
    }
}

TEST(PlayersCheck, AFailedMissionDefeatsAPerson) {
    Running g;
    Mission& m = g.give_mission(kFirstHuman, 1u << 5);
    // The player owns a single city, so the goal of five is not met and the two protected cities
    // are not there either.
    m.cities = 5;
    m.losses = 2;
    m.target = kFirstHuman;
    m.protected_cities = 2;
    g.start();
    g.checks(1);
    EXPECT_EQ(g.events(), (std::vector<GameEvent>{defeated(kFirstHuman, 255, Reason::mission_failed)}));
}

TEST(Defeat, AConquerorEarnsAnArchWithTwoHundredUpperInhabitants) {
    for (const std::uint32_t upper : {199u, 200u}) {
        SCOPED_TRACE(upper);
        Running g;
        // Only the upper three classes count: (upper - 9) + 0 + 9 gives exactly the wanted number,
        // and the 1000 residents of the lower two must not help.
        g.world.cities[0].residents = {500, 500, upper - 9, 0, 9};
        g.world.diplomacy.last_attacker[kSecondHuman] = kFirstHuman;
        Simulation& sim = g.start();
        EXPECT_EQ(sim.upper_inhabitants_of_largest_city(kFirstHuman), upper);
        sim.defeat(kSecondHuman, Reason::landless, true);
        const Player& p = g.world.players[kFirstHuman];
        // The limit and the victory come with any conquest. The 200 decide the rest: below them
        // the count goes up to 1, from them on it stays 0 and bit 12 is unlocked instead.
        EXPECT_EQ(p.group13_limit, 1);
        EXPECT_EQ(p.victories, 1);
        const bool arch = upper >= 200;
        EXPECT_EQ(p.group13_count, arch ? 0 : 1);
        EXPECT_EQ((p.unlocked[0] >> 12 & 1u) != 0, arch);
        std::vector<GameEvent> expected = {defeated(kSecondHuman, kFirstHuman, Reason::landless)};
        // The arch event follows the defeat and names the conqueror first, with the defeated
        // player in second place.
        if (arch) expected.push_back({Kind::arch_allowed, kFirstHuman, kSecondHuman, Reason::none, 0});
        EXPECT_EQ(g.events(), expected);
    }
}

TEST(Defeat, NativesCreditNobodyAndSmallCitiesKeepNoUpperClass) {
    Running g;
    // An attacker is on record here, and still the defeat of natives credits nobody.
    g.world.diplomacy.last_attacker[kNatives] = kFirstHuman;
    g.world.cities[0].residents = {500, 500};
    Simulation& sim = g.start();
    EXPECT_EQ(sim.upper_inhabitants_of_largest_city(kFirstHuman), 0u);
    // The pirates own no city, which gives 0 just like a city without upper classes.
    EXPECT_EQ(sim.upper_inhabitants_of_largest_city(kPirates), 0u);
    sim.defeat(kNatives, Reason::landless, true);
    EXPECT_EQ(g.events(), (std::vector<GameEvent>{defeated(kNatives, 255, Reason::landless)}));
    EXPECT_EQ(g.world.players[kFirstHuman].victories, 0);
    // A player number out of range is ignored and adds no event.
    sim.defeat(200, Reason::landless, true);
    EXPECT_EQ(g.events().size(), 1u);
}

// --- cheats ---------------------------------------------------------------------

struct CheatCase {
    const char* name;
    CheatOrder order;
};

TEST(Cheats, KindsBySwitchRulesAndPeople) {
    // Serves only for coordinates. Every game built from the fixture has the same layout, so
    // orders made from this one fit the games created in the loops.
    Running layout;
    const WorldIsland& home = layout.world.islands[0];
    const WorldIsland& volcano = layout.world.islands[3];
    const auto order = [](std::uint8_t kind, std::uint32_t code, std::uint8_t ware,
                          std::optional<std::uint32_t> ship, std::uint32_t x, std::uint32_t y) {
        CheatOrder o;
        o.player = kFirstHuman;
        o.kind = kind;
        o.code = code;
        o.ware = ware;
        o.ship = ship;
        o.cell_x = x;
        o.cell_y = y;
        return o;
    };
    const CheatCase kinds[] = {
        {"code", order(0, 9573, 0, std::nullopt, 0, 0)},
        {"money", order(1, 0, 0, std::nullopt, home.x, home.y)},
        {"goods", order(2, 0, 10, std::nullopt, home.x, home.y)},
        {"cannon", order(3, 0, 0, 1, 0, 0)},
        {"eruption", order(4, 0, 0, std::nullopt, volcano.x + 5, volcano.y + 5)},
        {"kind 5", order(5, 0, 0, std::nullopt, home.x, home.y)},
    };
    for (const CheatCase& c : kinds) {
        for (std::uint8_t on = 0; on < 3; ++on) {
            for (std::uint8_t cheats = 0; cheats < 3; ++cheats) {
                for (const bool two : {false, true}) {
                    SCOPED_TRACE(testing::Message() << c.name << " switch " << int{on} << " cheats "
                                                    << int{cheats} << (two ? " two people" : " one person"));
                    Running g;
                    g.rules.cheats = cheats;
                    if (!two) g.world.players[kSecondHuman].state = PlayerState::gone;
                    g.world.players[kFirstHuman].cheat_switch() = on;
                    Simulation& sim = g.start();
                    g.world.cities[0].capacity = 320;  // no store of its own
                    // Rule 1 allows cheats to everybody and rule 2 to nobody. Under rule 0 the
                    // player's switch decides: 2 is enough in any game, 1 only while there is a
                    // single person.
                    const bool allowed = cheats == 1 || (cheats == 0 && (on == 2 || (on == 1 && !two)));
                    EXPECT_EQ(sim.cheats_allowed(kFirstHuman), allowed);
                    const bool accepted = sim.execute(c.order).accepted;
                    // An access code works without cheats being allowed, because it is what turns
                    // the switch on; only rule 2 refuses it. Kind 5 is unknown and refused under
                    // every setting.
                    const bool expected = c.order.kind == 0 ? cheats != 2 : c.order.kind < 5 && allowed;
                    EXPECT_EQ(accepted, expected);
                    if (!accepted) continue;
                    switch (c.order.kind) {
                        case 0:
                            // The code turns the switch off from 1 as well as from 2.
                            EXPECT_EQ(g.world.players[kFirstHuman].cheat_switch(), on == 0 ? 1 : 0);
                            break;
                        case 1:
                            EXPECT_EQ(g.world.players[kFirstHuman].gold, 500);
                            break;
                        case 2:
                            EXPECT_EQ(g.world.cities[0].stock[10], 160u);
                            break;
                        case 3:
                            EXPECT_EQ(g.world.ship(1)->cannons, 1);
                            break;
                        default:
                            ASSERT_EQ(g.world.volcanoes.eruptions.size(), 1u);
                            break;
                    }
                }
            }
        }
    }
}

TEST(Cheats, AccessCodes) {
    // The first code toggles between 0 and 1, the second sets 2, and the first then leads from 2
    // back to 0. Unknown codes are refused, and so is a valid one from a computer.
    Running g;
    Simulation& sim = g.start();
    CheatOrder code;
    code.player = kFirstHuman;
    code.code = 9573;
    EXPECT_TRUE(sim.cheat(code));
    EXPECT_EQ(g.world.players[kFirstHuman].cheat_switch(), 1);
    EXPECT_TRUE(sim.cheat(code));
    EXPECT_EQ(g.world.players[kFirstHuman].cheat_switch(), 0);
    code.code = 947;
    EXPECT_TRUE(sim.cheat(code));
    EXPECT_EQ(g.world.players[kFirstHuman].cheat_switch(), 2);
    code.code = 9573;
    EXPECT_TRUE(sim.cheat(code));
    EXPECT_EQ(g.world.players[kFirstHuman].cheat_switch(), 0);
    code.code = 1234;
    EXPECT_FALSE(sim.cheat(code));
    code.player = kComputer;
    code.code = 947;
    EXPECT_FALSE(sim.cheat(code));
}

TEST(Cheats, TargetsAndLimits) {
    Running g;
    g.rules.cheats = 1;
    // Only 100 below the largest 32-bit number, so the gift of 500 has to stop at the limit
    // instead of wrapping into debt.
    g.world.players[kFirstHuman].gold = 2147483547;
    Simulation& sim = g.start();
    const WorldIsland& home = g.world.islands[0];
    CheatOrder o;
    o.player = kFirstHuman;
    o.kind = 1;
    o.cell_x = home.x;
    o.cell_y = home.y;
    EXPECT_TRUE(sim.cheat(o));
    EXPECT_EQ(g.world.players[kFirstHuman].gold, 2147483647);
    // The money goes to the city's owner, whoever sends it.
    o.cell_x = g.world.islands[1].x;
    o.cell_y = g.world.islands[1].y;
    EXPECT_TRUE(sim.cheat(o));
    EXPECT_EQ(g.world.players[kSecondHuman].gold, 500);
    for (const auto& [x, y] : {std::pair<std::uint32_t, std::uint32_t>{64, 0}, {0, 64}, {0, 0}}) {
        o.cell_x = x;
        o.cell_y = y;
        EXPECT_FALSE(sim.cheat(o));  // outside the world, or on the open sea
    }
    o.cell_x = home.x + 6;  // the island's right half belongs to no city
    o.cell_y = home.y;
    EXPECT_FALSE(sim.cheat(o));

    o.kind = 2;
    o.ware = 10;
    o.cell_x = home.x;
    g.world.cities[0].capacity = 0;
    EXPECT_FALSE(sim.cheat(o));
    // Each order brings 160 of the ware: the first fits, the second is cut to the remaining 40,
    // and the third finds no room and is refused.
    g.world.cities[0].capacity = 200;
    EXPECT_TRUE(sim.cheat(o));
    EXPECT_TRUE(sim.cheat(o));
    EXPECT_EQ(g.world.cities[0].stock[10], 200u);
    EXPECT_FALSE(sim.cheat(o));  // full
    o.ware = 30;
    EXPECT_FALSE(sim.cheat(o));
    o.ware = 10;
    // A named ship goes before the cell: the cell still points to the full city, yet the order
    // succeeds.
    o.ship = 1;
    EXPECT_TRUE(sim.cheat(o));
    o.ship = 3;  // a trade cart
    EXPECT_FALSE(sim.cheat(o));
    o.ship = 2;  // sunk
    EXPECT_FALSE(sim.cheat(o));
    o.ship = 99;
    EXPECT_FALSE(sim.cheat(o));
    o.ship.reset();
    o.kind = 3;
    EXPECT_FALSE(sim.cheat(o));  // cannons for ships only
}

TEST(Cheats, TheEruptionTakesTheNearestCraterWithOneDraw) {
    // A copy, because the temporary game is gone at the end of this statement.
    const WorldIsland probe = Running{}.world.islands[3];
    struct Case {
        std::uint32_t x, y;
        std::uint16_t crater_x, crater_y;
    };
    // Craters at (5, 5) and (1, 5); (3, 5) is as near to both: the first wins.
    const Case cases[] = {{5, 4, 5, 5}, {0, 7, 1, 5}, {3, 5, 5, 5}, {2, 6, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Running g;
        g.rules.cheats = 1;
        Simulation& sim = g.start();
        // Copied before the cheat. One draw from the copy must bring it level with the game's
        // generator, which shows that the eruption draws exactly once; more or fewer draws would
        // shift every later event of this stream.
        halvkit::core::Random reference = g.world.random[5];
        CheatOrder o;
        o.player = kFirstHuman;
        o.kind = 4;
        o.cell_x = probe.x + c.x;
        o.cell_y = probe.y + c.y;
        ASSERT_TRUE(sim.cheat(o));
        const std::uint32_t draw = reference.next();
        EXPECT_EQ(g.world.random[5], reference);
        ASSERT_EQ(g.world.volcanoes.eruptions.size(), 1u);
        EXPECT_EQ(g.world.volcanoes.eruptions[0].island, 3);
        EXPECT_EQ(g.world.volcanoes.eruptions[0].x, c.crater_x);
        EXPECT_EQ(g.world.volcanoes.eruptions[0].y, c.crater_y);
        // The strength is the lower 15 bits of that draw, 0 to 32767.
        EXPECT_EQ(g.world.volcanoes.eruptions[0].strength, draw & 0x7FFF);
    }
    Running none;
    none.rules.cheats = 1;
    Simulation& sim = none.start();
    CheatOrder o;
    o.kind = 4;
    // The first island has no crater, so there is nothing to erupt and the order is refused.
    o.cell_x = none.world.islands[0].x;
    o.cell_y = none.world.islands[0].y;
    EXPECT_FALSE(sim.cheat(o));
}

}  // namespace
}  // namespace tavro::sim
