// Once warm, a tick of a town in trouble allocates nothing: the disasters'
// searches, the deer, the hunters and the flying lava keep the memory they
// had.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "sim/disasters/disasters.h"
#include "sim/disasters/eruption.h"
#include "sim/simulation.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/trouble_town.h"

namespace tavro::sim {
namespace {

using fixture::TroubledTown;

void set_fires(Simulation& sim, std::initializer_list<std::int32_t> xs) {
    for (const std::int32_t x : xs) {
        (void)start_disaster(sim.world, sim.buildings, 0, {x, TroubledTown::kHomesY}, Disaster::fire, 25,
                             nullptr, 0);
    }
}

bool erupt_crater(Simulation& sim) {
    return erupt(sim.world,
                 {0, static_cast<std::uint16_t>(TroubledTown::kCraterAt.x),
                  static_cast<std::uint16_t>(TroubledTown::kCraterAt.y)},
                 1234, false, nullptr);
}

TEST(TroubleAllocations, NoneInAWarmTickWithFiresDeerAndLava) {
    TroubledTown town;
    town.world.productions[town.fire_well].on = 0;  // the fires burn on
    Simulation sim(town.world, town.table, town.figures, Rules{});
    // A first eruption, fires and a hunter's trip warm every buffer up.
    set_fires(sim, {2, 5, 8, 11, 14, 17});
    ASSERT_TRUE(erupt_crater(sim));
    for (int k = 0; k < 1500; ++k) sim.tick();
    ASSERT_GT(sim.logistics.deer_shot + sim.logistics.deer_spawned, 1u);

    ASSERT_TRUE(erupt_crater(sim));
    for (int k = 0; k < 20; ++k) sim.tick();
    ASSERT_FALSE(sim.world.disasters.empty());
    const auto warm = tavro_test::count_allocations([&] {
        for (int k = 0; k < 300; ++k) sim.tick();
    });
    EXPECT_EQ(warm.count, 0u);
    EXPECT_FALSE(sim.world.volcanoes.lumps.empty());
    EXPECT_FALSE(sim.world.disasters.empty());
    EXPECT_GT(sim.logistics.walkers.live, 0u);
}

}  // namespace
}  // namespace tavro::sim
