/*
 * Starts fire, plague, drought, lava, a robber and a loaded cart together at tick 5 and lets a
 * TwinRun compare the games over 3000 ticks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/disasters/disasters.h"
#include "sim/disasters/eruption.h"
#include "sim/simulation.h"
#include "tests/sim/trouble_town.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim {
namespace {

using namespace fixture;

TEST(Determinism, FiresPlaguesDeerRobbersDroughtAndLavaRunAlikeInTwinsAndAfterReloading) {
    TroubledTown town;
    fixture::TwinRun run(town.world, town.table, town.figures, Rules{});
    run.at(5, [](Simulation& s) {
        start_disaster(s.world, s.buildings, 0, {2, 6}, Disaster::fire, 25, nullptr, 0);
        start_disaster(s.world, s.buildings, 0, {5, 6}, Disaster::plague, 20, nullptr, 0);
        s.world.islands[0].drought_start = 1;
        s.world.islands[0].header().drought_start = 1;
        erupt(s.world, {0, 26, 16}, 1234, true, nullptr);
        s.logistics.spawn_robber({0, 8, 6, 0});
        s.logistics.launch(TroubledTown::returning_cart(32));
    });
    run.run(3000, 130);
    EXPECT_EQ(run.games(), 4u);
    const Logistics& l = run.first().logistics;
    // Shows that the troubles really happened in the compared games: the one robber is the one
    // spawned at tick 5, and deer came by themselves.
    EXPECT_EQ(l.robbers_spawned, 1u);
    EXPECT_GE(l.deer_spawned, 1u);
}

}  // namespace
}  // namespace tavro::sim
