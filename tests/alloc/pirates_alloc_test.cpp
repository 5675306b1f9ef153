// The pirates' tick, with their ships at sea and their nest eating and
// offering its goods, allocates nothing once warm while no ship comes in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fleet/fleet.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/fleet_fixture.h"

namespace tavro::sim {
namespace {

TEST(PiratesAllocations, AWarmPiratesTickAllocatesNothing) {
    fixture::FleetWorld sea{120, 80, {{10, 10, {"ggg", "g g", "ggg"}}}};
    sea.world.players.push_back(fixture::make_player(PlayerKind::nobody, 2));
    sea.world.diplomacy.reset(sea.world.players, sea.world.factions);
    sea.world.players[0].unlocked[0] = 1u << 24;  // two ships per nest
    City nest = fixture::make_city(0, 0, 2);
    nest.kontor_x = 1;
    nest.kontor_y = 1;
    nest.stock.assign(25, 32 * 10);
    nest.stock[14] = 32 * 100'000;
    sea.world.add_city(nest);
    sea.add(2, 50, 40, fixture::kSloop);
    sea.add(2, 70, 40, fixture::kSloop);
    Fleet& fleet = sea.start();
    fleet.pirates_armed = 1;
    const auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            fleet.pirates_tick(50);
            fleet.events.clear();
        }
    };
    run(1000);
    const std::size_t ships = sea.world.ships.size();
    const std::uint32_t food = sea.world.cities[0].stock[14];
    const auto stats = tavro_test::count_allocations([&] { run(2000); });
    EXPECT_EQ(stats.count, 0u) << stats.bytes << " bytes, the largest " << stats.largest;
    EXPECT_EQ(sea.world.ships.size(), ships) << "nobody came in";
    EXPECT_LT(sea.world.cities[0].stock[14], food) << "the nest ate";
}

}  // namespace
}  // namespace tavro::sim
