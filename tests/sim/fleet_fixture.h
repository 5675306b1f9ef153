/*
 * Builds a sea world in steps: the constructor places the islands and enters the players, further
 * calls add ships, and a last call makes the fleet over the result. The free functions at the end
 * build targets for a point, a ship or a city and leave the other fields at their defaults.
 */
#pragma once

// A sea of painted islands with the four ship figures, for the fleet's tests
// and benchmarks: '~' sea inside an island, 'g' land, ' ' empty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/fleet/fleet.h"
#include "sim/world/world.h"
#include "tests/sim/ship_figures.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

struct FleetWorld {
    struct Placed {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::vector<std::string> rows;
    };

    assets::BuildingTable table = path_table();
    assets::FigureTable figures = ship_figures();
    Rules rules;
    World world;
    std::optional<Fleet> fleet;

    FleetWorld(std::uint32_t width, std::uint32_t height, const std::vector<Placed>& islands = {},
               std::size_t people = 2)
        : world(width, height) {
        for (const Placed& p : islands) {
            // Island numbers start at 1 and follow the order of the list, so the first island, at
            // index 0, has number 1.
            const auto number = static_cast<std::uint16_t>(world.islands.size() + 1);
            EXPECT_TRUE(world.add_island(painted_island(number, p.x, p.y, table, p.rows), &table).ok());
        }
        for (std::size_t p = 0; p < people; ++p) world.players.push_back(make_player(PlayerKind::human));
        // Comes after the players are entered, because it works from their list.
        world.diplomacy.reset(world.players, world.factions);
    }

    // A ship standing at the centre of the tile; its id.
    std::uint32_t add(std::uint8_t owner, std::int32_t x, std::int32_t y, std::uint16_t figure = kSloop) {
        // Each ship gets the sloop's health, whatever its figure.
        world.add_ship(ship_on_tile(owner, x, y, figure, kSloopHealth));
        return world.ships.back().id;
    }

    // A second call replaces the fleet, so a reference from an earlier call must not be used
    // again.
    Fleet& start() {
        fleet.emplace(world, table, figures, rules);
        return *fleet;
    }

    Ship& ship(std::uint32_t id) { return *world.ship(id); }
};

inline Target point_target(std::uint32_t x, std::uint32_t y) {
    Target t;
    t.kind = Target::kPoint;
    t.x = x;
    t.y = y;
    return t;
}

inline Target ship_target(std::uint32_t id) {
    Target t;
    t.kind = Target::kShip;
    t.id = id;
    return t;
}

inline Target city_target(std::uint16_t island, std::uint8_t city) {
    Target t;
    t.kind = Target::kCity;
    t.island = island;
    t.city = city;
    return t;
}

}  // namespace tavro::sim::fixture
