#include <gtest/gtest.h>

#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim {
namespace {

assets::FigureTable sample_figures() {
    auto figures = assets::FigureTable::load(sample::Installation::get().directory);
    EXPECT_TRUE(figures.ok());
    return figures.ok() ? std::move(figures).value() : assets::FigureTable{};
}

// What every game of the harness gets, at the same ticks.
void add_actions(fixture::TwinRun& run) {
    run.at(0, [](Simulation& s) { s.offer_names({"Nordhafen", "Südhafen"}, {"Möwe", "Hai", "Wal"}); });
    run.at(90, [](Simulation& s) { s.set_speed(4); });
    run.at(250, [](Simulation& s) { s.paused = 1; });
    run.at(262, [](Simulation& s) { s.paused = 0; });
    run.at(400, [](Simulation& s) { s.set_speed(0); });
    run.at(640, [](Simulation& s) { s.set_speed(8); });
    run.at(700, [](Simulation& s) { s.offer_names({"ignored"}, {"ignored"}); });
}

TEST(Determinism, TheSampleSavegameRunsAlikeInTwinsAndAfterReloading) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    add_actions(run);
    run.run(1300, 600);
    EXPECT_EQ(run.games(), 3u);
    EXPECT_EQ(run.first().clock_ms, loaded.value().time_ms / 50 * 50 + (1300 - 12) * 50);
    EXPECT_EQ(run.first().speed, 8u);
    EXPECT_EQ(run.first().city_names, (std::vector<std::string>{"Nordhafen", "Südhafen"}));
}

TEST(Determinism, ASmallGameRunsAlikeAcrossSeveralRounds) {
    fixture::Game game(7, 3);
    game.world.time_ms = 12345;
    Rules rules;
    rules.game_speed = 16;
    fixture::TwinRun run(game.world, game.buildings, game.figures, rules);
    add_actions(run);
    run.run(2500, 1777);
    EXPECT_EQ(run.games(), 3u);
}

}  // namespace
}  // namespace tavro::sim
