// The ships' ground in every tick: planning ways, keeping the sea map current
// and moving goods in and out of holds allocate nothing once their buffers
// have grown.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/sea_map.h"
#include "sim/fleet/sea_planner.h"
#include "sim/rules.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/sea_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

namespace fixture = tavro::sim::fixture;

// Open sea of 300 x 200 with an island of land (a bay of sea pieces in it)
// that a long wall of land continues.
struct SeaGround {
    assets::BuildingTable table = fixture::path_table();
    World world{300, 200};

    SeaGround() {
        std::vector<std::string> rows(150, std::string(20, 'g'));
        for (int y = 40; y < 50; ++y) rows[static_cast<std::size_t>(y)].replace(5, 10, 10, '~');
        rows[120][10] = '~';
        EXPECT_TRUE(world.add_island(fixture::painted_island(1, 100, 0, table, rows), &table).ok());
    }
};

TEST(SeaAllocations, PlansAllocateNothingOnceWarm) {
    SeaGround ground;
    SeaMap map;
    map.rebuild(ground.world, ground.table);
    SeaPlan near = fixture::plan_to(50, 60, 20, 60, 70);
    near.obstacles = {{55, 65, false}, {52, 60, true}};
    near.soft_obstacles = true;
    near.dangers = {{56, 56, 58, 70}};
    SeaPlan far = fixture::plan_to(40, 100, 40, 250, 100);
    far.long_range = true;
    SeaPlanner planner;
    SeaPath path;
    planner.plan(map, far, path);  // warm-up: the largest window and the region arrays
    planner.plan(map, near, path);
    ASSERT_TRUE(path.reached);
    const auto stats = tavro_test::count_allocations([&] {
        for (int i = 0; i < 5; ++i) {
            planner.plan(map, near, path);
            planner.plan(map, far, path);
        }
    });
    EXPECT_EQ(stats.count, 0u);
    EXPECT_FALSE(path.steps.empty());
}

TEST(SeaAllocations, IslandUpdatesAllocateNothingOnceWarm) {
    SeaGround ground;
    SeaMap map;
    map.rebuild(ground.world, ground.table);
    IslandMap& island = ground.world.islands[0].map;
    const assets::BuildingType& sea = *ground.table.by_id(fixture::kPathSea);
    const assets::BuildingType& land = *ground.table.by_id(fixture::kPathBareGround);
    const auto toggle = [&](bool water) {
        // A lone cell in the land: every toggle changes a block's count and renumbers.
        (void)island.load(water ? sea : land, 3, 3, 0, 0, 255, 255, true, 0);
        map.update_island(ground.world, ground.table, 0, 3, 3, 3, 3);
        (void)island.load(water ? sea : land, 10, 100, 0, 0, 255, 255, true, 0);
        map.update_island(ground.world, ground.table, 0);
    };
    toggle(true);
    toggle(false);
    const auto stats = tavro_test::count_allocations([&] {
        for (int i = 0; i < 10; ++i) toggle(i % 2 == 0);
    });
    EXPECT_EQ(stats.count, 0u);
}

TEST(SeaAllocations, HoldOperationsAllocateNothing) {
    World world(10, 10);
    const assets::BuildingTable buildings;
    assets::FigureTable figures;
    figures.types.resize(30);
    figures.types[21].present = true;
    figures.types[21].holds = 4;
    figures.types[21].cannons = 10;
    const Rules rules;
    Ship ship;
    ship.figure = 21;
    ship.cargo.resize(6);
    world.add_ship(ship);
    Fleet fleet(world, buildings, figures, rules);
    Ship& held = world.ships[0];
    const std::array<std::uint8_t, 3> slots = {2, 0, 5};
    const auto round = [&] {
        fleet.add_cargo(held, 7, 2000, 10);
        fleet.add_cargo_in(held, 8, 900, 3, slots);
        (void)fleet.space_for(held, 7, kAllSlots);
        (void)fleet.space_in(held, 8, slots);
        (void)fleet.remove_cargo(held, 7, 2500, kAllSlots);
        (void)fleet.remove_cargo_in(held, 8, 900, slots);
        (void)fleet.cheat_cargo(held.id, 9, 100);
        (void)fleet.remove_cargo(held, 9, 100, 1);
        (void)fleet.cheat_cannon(held.id);
        (void)fullest_hold(held, figures);
        fit_holds(held, 4);
    };
    round();  // the ship index settles on the first look-up by id
    const auto stats = tavro_test::count_allocations([&] {
        for (int i = 0; i < 10; ++i) round();
    });
    EXPECT_EQ(stats.count, 0u);
}

}  // namespace
}  // namespace tavro::sim
