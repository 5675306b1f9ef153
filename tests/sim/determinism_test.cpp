#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "tests/sim/order_fixture.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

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

// One seeded stream of orders: one of every kind at tick 1, then a few every
// third tick, each drawn against the World as it stands then.
void add_orders(fixture::TwinRun& run, std::uint64_t seed, std::uint64_t ticks,
                std::vector<std::uint32_t> buildings = {}) {
    auto stream = std::make_shared<fixture::OrderStream>(seed, std::move(buildings));
    run.orders(1, [stream](const World& world) {
        std::vector<Command> orders;
        for (std::size_t kind = 0; kind < kCommandKinds; ++kind)
            orders.push_back(stream->of_kind(kind, world));
        return orders;
    });
    for (std::uint64_t tick = 2; tick < ticks; tick += 3) {
        run.orders(tick, [stream](const World& world) {
            std::vector<Command> orders;
            for (int i = 0; i < 6; ++i) orders.push_back(stream->next(world));
            return orders;
        });
    }
}

TEST(Determinism, TheSampleSavegameRunsAlikeInTwinsAndAfterReloading) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    add_actions(run);
    run.run(1300, 600);
    EXPECT_EQ(run.games(), 4u);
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
    EXPECT_EQ(run.games(), 4u);
}

TEST(Determinism, OrdersOfEveryKindActAlikeAlsoFromTheirBinaryFormAndAfterReloading) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    add_actions(run);
    // Builds in the sample town are of its road, its house and its chapel.
    add_orders(
        run, 2024, 1200,
        {20000 + halvwrite::kSampleRoad, 20000 + halvwrite::kSampleHouse, 20000 + halvwrite::kSampleChapel});
    run.run(1200, 555);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_EQ(run.orders_submitted(), 24u + 6u * 400u);
    EXPECT_GT(run.orders_accepted(), 0u);
    EXPECT_LT(run.orders_accepted(), run.orders_submitted());
    EXPECT_GT(run.builds_accepted(), 0u);
    EXPECT_GT(run.demolitions_accepted(), 0u);
}

TEST(Determinism, ASmallTownTakesOrdersAlikeAcrossSeveralSeeds) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        fixture::Town town;
        fixture::TwinRun run(town.world, town.buildings, town.figures, Rules{});
        add_orders(run, seed, 900);
        run.run(900, 450);
        EXPECT_GT(run.orders_accepted(), 0u);
        EXPECT_LT(run.orders_accepted(), run.orders_submitted());
    }
}

}  // namespace
}  // namespace tavro::sim
