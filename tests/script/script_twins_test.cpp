/*
 * Runs the sample scenario in a twin harness with package scripts attached and checks that the
 * scripts see and do the same in its games. The factory given to script_hosts makes a GameScripts
 * for the world it is handed, gives up ownership and keeps a raw pointer in hosts, so the test can
 * question the hosts afterwards. It is set before run.run, and hosts is read after it. The first
 * test compares the saved script states of the hosts; the second lets a script act on the game and
 * checks the tally it prints.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "script/game_scripts.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::script {
namespace {

// Two package scripts that keep what they see in `state`: one its draws and
// the order in which `pairs` visits a table of text keys, the other the
// buildings placed and the last second.
const std::vector<PackageScript> kScripts = {
    {"dice",
     "state = {draws = {}, seen = {}}\n"
     "function on_second(s)\n"
     "  state.draws[#state.draws + 1] = math.random(1000)\n"
     "  state.seen['s' .. math.random(0)] = s\n"
     "  local keys = {}\n"
     "  for k in pairs(state.seen) do keys[#keys + 1] = k end\n"
     "  state.order = table.concat(keys, ',')\n"
     "end\n",
     ""},
    {"counter",
     "state = {placed = 0}\n"
     "function on_building_placed(b) state.placed = state.placed + 1 end\n"
     "function on_second(s) state.last = s end\n",
     ""},
};

// math.random and the order of pairs may both differ from one Lua state to another, so equal saved
// states at the end show that neither was left to chance.
TEST(ScriptTwins, TheSampleScenarioWithScriptsRunsAlikeInTwinsAndAfterReloading) {
    const sim::sample::Loaded loaded = sim::sample::load(halvwrite::sample_scenario_game(), false);
    // A failed ASSERT leaves the test, so loaded.value() is reached only with a loaded game;
    // figures gets the same guard.
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto figures = assets::FigureTable::load(sim::sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    sim::fixture::TwinRun run(loaded.value(), sim::sample::Installation::get().buildings, figures.value(),
                              sim::Rules{});
    std::vector<GameScripts*> hosts;
    run.script_hosts([&](const sim::World& world) {
        auto host = std::make_unique<GameScripts>(kScripts, world);
        // The pointer is taken before the return, which moves the unique_ptr out. It is good only
        // as long as the new owner keeps the host.
        hosts.push_back(host.get());
        return host;
    });
    run.run(400, 200);
    ASSERT_EQ(run.games(), 4u);
    // A missing host would let the loop below pass without having looked at one of the games.
    ASSERT_EQ(hosts.size(), 4u);
    const std::vector<sim::ScriptState> states = hosts[0]->save_states();
    ASSERT_EQ(states.size(), 2u);
    // Hosts that all saved nothing would compare equal too, so the state must hold something
    // first.
    EXPECT_FALSE(states[0].state.empty());
    for (GameScripts* host : hosts) {
        // hosts[0] is in the loop as well, which shows that saving a second time gives the same
        // result.
        EXPECT_EQ(host->save_states(), states);
        for (const ScriptNote& note : host->take_notes()) EXPECT_FALSE(note.error) << note.text;
    }
}

// Every second a script changes the game through every function that acts:
// treaties, a road built and pulled down, money, goods, ships and land
// units added and ordered, and missions.
std::string acting_script() {
    // std::to_string promotes small integer types, so a byte comes out as digits and not as a
    // character.
    const auto number = [](auto value) { return std::to_string(value); };
    // note stores text because appending nil to a Lua table adds no entry. The round s picks the
    // cases: money changes by 150, 50, -50 and 250 for s = 1 to 4, goods by -2 in odd rounds and 3
    // in even ones. A build counts only if it answers exactly true, while the answer of demolish
    // is added to a sum and so must be a number. The road of round 1 is pulled down in round 3,
    // before round 5 builds on the same tile again.
    return "state = {answers = {}, built = 0, demolished = 0, round = 0, ships = 0, units = 0}\n"
           "local function note(v) state.answers[#state.answers + 1] = tostring(v) end\n"
           "function on_second()\n"
           "  state.round = state.round + 1\n"
           "  local s = state.round\n"
           "  local town = game.cities(0)[1]\n"
           "  note(game.set_peace(0, 1, s % 2 == 0))\n"
           "  note(game.set_trade(0, 1, s % 3 == 0))\n"
           "  if s % 4 == 1 and game.build(0, town.island, " +
           number(20000 + halvwrite::kSampleRoad) + ", " + number(halvwrite::kSkirmishTower.first) + ", " +
           number(halvwrite::kSkirmishTower.second) +
           ") == true then\n"
           "    state.built = state.built + 1\n"
           "  end\n"
           "  if s % 4 == 3 then state.demolished = state.demolished + game.demolish(0, town.island, " +
           number(halvwrite::kSkirmishTower.first) + ", " + number(halvwrite::kSkirmishTower.second) +
           ") end\n"
           "  note(game.add_money(0, 250 - 100 * (s % 4)))\n"
           "  note(game.add_goods(town.island, town.city, 'halvoria:tools', s % 2 == 0 and 3 or -2))\n"
           "  local ship = game.add_ship(0, 'halvoria:small_merchant_ship', " +
           number(halvwrite::kSamplePatrol[0].first) + ", " + number(halvwrite::kSamplePatrol[0].second) +
           ")\n"
           "  note(ship)\n"
           "  if ship then\n"
           "    state.ships = state.ships + 1\n"
           "    note(game.move_ship(ship, " +
           number(halvwrite::kSamplePatrol[1].first) + ", " + number(halvwrite::kSamplePatrol[1].second) +
           "))\n"
           "  end\n"
           "  local mine = game.units(0)\n"
           "  if mine[1] then\n"
           "    local unit = game.add_unit(0, 'halvoria:swordsman', mine[1].x, mine[1].y)\n"
           "    note(unit)\n"
           "    if unit then state.units = state.units + 1 end\n"
           "    note(game.move_unit(mine[1].id, mine[1].x + 1, mine[1].y, s % 2 == 0))\n"
           "    local theirs = game.units(1)\n"
           "    if theirs[1] and s % 5 == 0 then note(game.attack_unit(mine[#mine].id, theirs[1].id)) end\n"
           "  end\n"
           "  note(game.set_mission(0, {cities = s, text = 'round ' .. s}))\n"
           "  note(game.set_mission(1, {goods = {['halvoria:tools'] = s}, castle = s % 2 == 0}))\n"
           "  if s == 9 then note(game.destroy(town.island, 0, 0)) end\n"
           "  if s == 19 then\n"
           "    print('built ' .. state.built .. ' demolished ' .. state.demolished .. ' ships ' .. "
           "state.ships ..\n"
           "          ' units ' .. state.units)\n"
           "  end\n"
           "end\n";
}

TEST(ScriptTwins, AScriptThatChangesTheGameEverySecondKeepsTheTwinsAndTheReloadedGameEqual) {
    const sim::sample::Loaded loaded = sim::sample::load(halvwrite::sample_scenario_game(), true);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto figures = assets::FigureTable::load(sim::sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    sim::fixture::TwinRun run(loaded.value(), sim::sample::Installation::get().buildings, figures.value(),
                              sim::Rules{});
    std::vector<GameScripts*> hosts;
    // The factory captures this list by reference, so it has to outlive the factory's calls.
    const std::vector<PackageScript> scripts = {{"acts", acting_script(), ""}};
    run.script_hosts([&](const sim::World& world) {
        auto host = std::make_unique<GameScripts>(scripts, world);
        hosts.push_back(host.get());
        return host;
    });
    run.run(400, 200);
    ASSERT_EQ(hosts.size(), 4u);
    for (GameScripts* host : hosts) {
        const std::vector<ScriptNote> notes = host->take_notes();
        for (const ScriptNote& note : notes) EXPECT_FALSE(note.error) << note.text;
        // The first game's host printed the tally of what was done.
        if (host == hosts.front()) {
            // By round 19 the script has built in rounds 1, 5, 9, 13 and 17 and demolished in 3,
            // 7, 11, 15 and 19, and added a ship and a unit in each round. The demolition of round
            // 19 comes before the print, so it is counted. A single note also means that nothing
            // else was reported.
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].text, "built 5 demolished 5 ships 19 units 19");
        }
    }
}

}  // namespace
}  // namespace tavro::script
