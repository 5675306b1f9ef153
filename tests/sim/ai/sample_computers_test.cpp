// The sample game's computer players as they take up their cities: Bertram
// settles in Westhafen, his only city, and the two treaty partners, with a
// ship each and no city, find no island large enough for a first city and
// hand their ships to the pirates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim::ai {
namespace {

constexpr std::uint8_t kBertram = 1;

const AiPlayer* record_of(const Simulation& sim, std::uint8_t player) {
    for (const AiPlayer& p : sim.computers.state->players) {
        if (p.player == player) return &p;
    }
    return nullptr;
}

TEST(SampleComputers, BertramTakesUpWesthafenAsHisHomeCity) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    World world = loaded.value();
    const assets::FigureTable figures = sample::installed_figures();
    Simulation sim(world, sample::Installation::get().buildings, figures, Rules{});
    const City* westhafen = world.city(1, halvwrite::kWesthafenCity);
    ASSERT_NE(westhafen, nullptr);
    ASSERT_EQ(westhafen->name, "Westhafen");
    ASSERT_EQ(westhafen->owner, kBertram);

    const AiPlayer* bertram = record_of(sim, kBertram);
    ASSERT_NE(bertram, nullptr);
    // Made from the world: Westhafen is his home, and the cursor stands one
    // before it.
    EXPECT_EQ(bertram->city_count, 1u);
    EXPECT_TRUE(bertram->has_home);
    EXPECT_EQ(bertram->home_island, 1);
    EXPECT_EQ(bertram->home_number, halvwrite::kWesthafenCity);
    EXPECT_FALSE(bertram->settled);
    ASSERT_EQ(bertram->plans.size(), 1u);
    EXPECT_GT(bertram->plans[0].land, 0u);

    // His first task step takes the city up and pushes layout, survey and
    // develop; the tasks, still to be built, take themselves off.
    std::size_t ticks = 0;
    while (!bertram->settled && ticks < 200) {
        sim.tick();
        ++ticks;
    }
    ASSERT_TRUE(bertram->settled);
    EXPECT_TRUE(bertram->has_city);
    EXPECT_EQ(bertram->city_island, 1);
    EXPECT_EQ(bertram->city_number, halvwrite::kWesthafenCity);
    EXPECT_EQ(bertram->tasks, (std::vector<std::uint8_t>{5, 8, 7}));
    EXPECT_EQ(bertram->push_budget, 15);
    for (int step = 0; step < 3; ++step) sim.tick();
    EXPECT_TRUE(bertram->tasks.empty());
    sim.tick();
    EXPECT_EQ(bertram->tasks, (std::vector<std::uint8_t>{5}));

    // Westhafen's road runs from its Kontor east to the village: the part in
    // its own land is one stretch, which the layout's scan finds.
    Engine& engine = *sim.computers.engine;
    AiPlayer copy = *bertram;
    engine.build_segments(copy);
    ASSERT_EQ(copy.segments.size(), 1u);
    const Segment& road = copy.segments[0];
    EXPECT_EQ(road.y0, halvwrite::kSampleVillageRoadRow);
    EXPECT_EQ(road.y1, halvwrite::kSampleVillageRoadRow);
    EXPECT_EQ(road.x1, halvwrite::kWesthafenKontor.first);
    EXPECT_EQ(road.kind, 2);
    EXPECT_EQ(road.length, road.x0 - road.x1);
    EXPECT_TRUE(road.flag);
}

// Five game minutes on twins, a codec-fed twin and a game reloaded halfway:
// the orders' results compared after every tick, the Worlds and hashes every
// tenth. Bertram surveys and sweeps Westhafen meanwhile.
TEST(SampleComputers, TheComputersTakeUpTheirCitiesAlikeAlsoAfterReloading) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample::installed_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    run.compare_every(10);
    run.run(6000, 3000);
    ASSERT_EQ(run.games(), 4u);

    const World& world = run.world();
    std::size_t partners = 0;
    for (const AiPlayer& p : run.first().computers.state->players) {
        if (p.pirate) continue;
        if (p.player == kBertram) {
            EXPECT_TRUE(p.settled);
            EXPECT_TRUE(p.has_home);
            EXPECT_TRUE(p.has_city);
            EXPECT_EQ(p.city_number, halvwrite::kWesthafenCity);
            EXPECT_LE(p.tasks.size(), 3u);
            EXPECT_FALSE(p.settlement.active);
            continue;
        }
        // The partners have no city, and every sample island is too small
        // for a first one: their attempts fail and their ships go to the
        // pirates.
        ++partners;
        SCOPED_TRACE(static_cast<int>(p.player));
        EXPECT_FALSE(p.settled);
        EXPECT_FALSE(p.has_home);
        EXPECT_FALSE(p.settlement.active);
        EXPECT_TRUE(p.settlement.exploring);
        EXPECT_TRUE(p.no_colony_island);
        EXPECT_FALSE(p.settlement.sailing);
        EXPECT_EQ(p.settlement.island, -1);
        EXPECT_TRUE(p.tasks.empty());
        EXPECT_TRUE(std::none_of(world.ships.begin(), world.ships.end(),
                                 [&](const Ship& s) { return s.owner == p.player && !s.sunk; }));
    }
    EXPECT_EQ(partners, 2u);
}

}  // namespace
}  // namespace tavro::sim::ai
