#pragma once

// A small game for the Simulation's tests: the standard building table, an
// empty figure table, and a World with a few grass islands and players.

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

struct Game {
    static constexpr std::uint32_t kIslandSide = 8;

    assets::BuildingTable buildings = standard_table();
    assets::FigureTable figures;
    World world{64, 64};

    explicit Game(std::size_t islands = 3, std::size_t people = 2) {
        const assets::BuildingType* grass = buildings.by_id(kGrass);
        for (std::size_t i = 0; i < islands; ++i) {
            const auto x = static_cast<std::uint32_t>(1 + (i % 6) * (kIslandSide + 2));
            const auto y = static_cast<std::uint32_t>(1 + (i / 6) * (kIslandSide + 2));
            auto added = world.add_island(
                make_island(static_cast<std::uint16_t>(i + 1), x, y, kIslandSide, kIslandSide, grass),
                &buildings);
            EXPECT_TRUE(added.ok());
        }
        for (std::size_t p = 0; p < people; ++p) {
            world.players.push_back(make_player(PlayerKind::human));
        }
        world.diplomacy.reset(world.players, world.factions);
    }

    // A city's capacity comes from its stores: builds a Kontor (all Kontors
    // of this table hold `capacity`) with its origin at (x, y) and its record.
    // An uncounted Kontor adds no store step to the city's other stores.
    void add_store(std::uint16_t island, std::uint8_t city, std::uint16_t x, std::uint16_t y,
                   std::uint32_t capacity, bool counted = true) {
        assets::BuildingType& kontor =
            buildings.types[static_cast<std::size_t>(buildings.id_index[kKontor - assets::id::kFirst])];
        kontor.max_store = capacity;
        kontor.uncounted_flag = !counted;
        EXPECT_TRUE(world.islands[island].map.build(kontor, x, y, 0, 0, 0, city).ok());
        Production store;
        store.island = island;
        store.x = x;
        store.y = y;
        store.in_use = 1;
        world.set_production(store);
    }
};

}  // namespace tavro::sim::fixture
