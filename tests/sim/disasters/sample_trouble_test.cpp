// The sample installation's town in trouble: Halvstad with a fire well, a
// clinic, a forest with deer spots and a lodge, and a crater on its island,
// running with the goods chain's books balanced after every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "assets/figure_table.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/eruption.h"
#include "sim/simulation.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/trouble_game.h"

namespace tavro::sim {
namespace {

struct SampleTrouble {
    assets::FigureTable figures;
    sample::Loaded loaded = sample::load(halvwrite::trouble_game());

    SampleTrouble() {
        auto table = assets::FigureTable::load(sample::Installation::get().directory);
        EXPECT_TRUE(table.ok());
        if (table.ok()) figures = std::move(table).value();
    }
    const assets::BuildingTable& buildings() const { return sample::Installation::get().buildings; }
};

constexpr std::uint64_t kTroubleTicks = 2400;  // two game minutes

bool has_production(const World& world, std::pair<std::uint8_t, std::uint8_t> at) {
    return world.production_index(0, at.first, at.second).has_value();
}

TEST(SampleTrouble, HalvstadHasItsServicesForestDeerSpotsAndCrater) {
    SampleTrouble t;
    ASSERT_TRUE(t.loaded.ok()) << t.loaded.error();
    EXPECT_EQ(t.loaded.warnings, std::vector<std::string>{});
    const World& world = t.loaded.value();
    const WorldIsland& home = world.islands[0];
    EXPECT_EQ(home.height, halvwrite::kTroubleHeight);
    ASSERT_EQ(home.craters.size(), 1u);
    EXPECT_EQ(home.craters[0].x, halvwrite::kTroubleCrater.first);
    EXPECT_EQ(home.craters[0].y, halvwrite::kTroubleCrater.second);
    EXPECT_EQ(std::count_if(home.slots.begin(), home.slots.end(),
                            [](const WorldIsland::DeerSpot& s) { return s.present != 0; }),
              2);
    for (const auto& at :
         {halvwrite::kTroubleFireWell, halvwrite::kTroubleClinic, halvwrite::kTroubleLodge}) {
        EXPECT_TRUE(has_production(world, at)) << int{at.first} << ", " << int{at.second};
    }
    // The town itself is the sample's: the same cities, houses and ships.
    const sample::Loaded plain = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(world.cities.size(), plain.value().cities.size());
    EXPECT_EQ(world.houses.size(), plain.value().houses.size());
    EXPECT_EQ(world.ships.size(), plain.value().ships.size());
}

// A fire in one of Halvstad's houses is put out by the fire well's fire
// fighter, a plague in another cured by the clinic's doctor, deer graze
// round the spots and the lodge's hunter shoots one.
TEST(SampleTrouble, RespondersAndTheHunterActInTheRunningTown) {
    SampleTrouble t;
    ASSERT_TRUE(t.loaded.ok()) << t.loaded.error();
    World world = t.loaded.value();
    Simulation sim(world, t.buildings(), t.figures, Rules{});
    ASSERT_TRUE(
        start_disaster(world, t.buildings(), 0, {6, 6}, Disaster::fire, 25, &sim.disaster_events.entries, 0));
    ASSERT_TRUE(start_disaster(world, t.buildings(), 0, {7, 6}, Disaster::plague, 20,
                               &sim.disaster_events.entries, 0));
    for (std::uint64_t tick = 0; tick < kTroubleTicks; ++tick) {
        sim.tick();
        ASSERT_TRUE(
            fixture::expect_balanced_economy(sim.logistics, world, "after tick " + std::to_string(tick)));
    }
    // The fire may have spread to a neighbour before the fire fighter came,
    // and the town's own rolls may start more: the fire fighter puts them
    // out before any house burns down.
    EXPECT_GE(sim.logistics.fires_put_out, 1u);
    EXPECT_EQ(world.houses.size(), t.loaded.value().houses.size());
    EXPECT_EQ(sim.logistics.plagues_cured, 1u);
    EXPECT_GE(sim.logistics.deer_spawned, 2u);
    EXPECT_GE(sim.logistics.deer_shot, 1u);
}

// The crater a few tiles from the fields erupts; its lava reaches the forest
// and the town.
TEST(SampleTrouble, TheCraterErupts) {
    SampleTrouble t;
    ASSERT_TRUE(t.loaded.ok()) << t.loaded.error();
    World world = t.loaded.value();
    Simulation sim(world, t.buildings(), t.figures, Rules{});
    const Crater crater = world.islands[0].craters.at(0);
    ASSERT_TRUE(erupt(world, {0, crater.x, crater.y}, 1000, true, &sim.volcano_events.entries));
    for (std::uint64_t tick = 0; tick < 800; ++tick) {
        sim.tick();
        ASSERT_TRUE(
            fixture::expect_balanced_economy(sim.logistics, world, "after tick " + std::to_string(tick)));
    }
    std::array<std::uint32_t, 4> kinds{};
    for (const VolcanoEvent& e : sim.volcano_events.entries) ++kinds[e.kind % 4];
    EXPECT_EQ(kinds[0], 1u);
    EXPECT_EQ(kinds[1], 1u);
    EXPECT_GT(kinds[2] + kinds[3], 0u);
}

}  // namespace
}  // namespace tavro::sim
