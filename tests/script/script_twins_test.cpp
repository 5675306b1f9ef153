#include <gtest/gtest.h>

#include <memory>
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

TEST(ScriptTwins, TheSampleScenarioWithScriptsRunsAlikeInTwinsAndAfterReloading) {
    const sim::sample::Loaded loaded = sim::sample::load(halvwrite::sample_scenario_game(), false);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto figures = assets::FigureTable::load(sim::sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    sim::fixture::TwinRun run(loaded.value(), sim::sample::Installation::get().buildings, figures.value(),
                              sim::Rules{});
    std::vector<GameScripts*> hosts;
    run.script_hosts([&](const sim::World& world) {
        auto host = std::make_unique<GameScripts>(kScripts, world);
        hosts.push_back(host.get());
        return host;
    });
    run.run(400, 200);
    ASSERT_EQ(run.games(), 4u);
    ASSERT_EQ(hosts.size(), 4u);
    const std::vector<sim::ScriptState> states = hosts[0]->save_states();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FALSE(states[0].state.empty());
    for (GameScripts* host : hosts) {
        EXPECT_EQ(host->save_states(), states);
        for (const ScriptNote& note : host->take_notes()) EXPECT_FALSE(note.error) << note.text;
    }
}

}  // namespace
}  // namespace tavro::script
