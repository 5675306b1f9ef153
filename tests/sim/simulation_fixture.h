#pragma once

// A small game for the Simulation's tests: the standard building table, an
// empty figure table, and a World with a few grass islands and players.

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/world.h"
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
};

}  // namespace tavro::sim::fixture
