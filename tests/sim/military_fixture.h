#pragma once

// A small battlefield for the land forces' tests: painted islands of the path
// table (with a clinic, a watch tower and a sturdy house added), a figure
// table with a swordsman, a musketeer, a cannon and a tower figure, the
// Combat index and the Military over them.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/figure_table.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/rules.h"
#include "sim/world/world.h"
#include "tests/sim/battle_tables.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

// Rows of bare ground ('g') of one island.
inline std::vector<std::string> open_ground(std::size_t width, std::size_t height) {
    return std::vector<std::string>(height, std::string(width, 'g'));
}

struct Battlefield {
    assets::BuildingTable table = battle_table();
    assets::FigureTable figures = battle_figures();
    World world;
    Rules rules;
    Combat combat{world, table, figures};
    Military military{world, table, figures, rules, combat};

    // Islands painted side by side from world tile (2, 2); players 0 (human)
    // and 1 (computer), at peace.
    explicit Battlefield(const std::vector<std::vector<std::string>>& islands = {open_ground(20, 20)},
                         std::uint32_t side = 64)
        : world(side, side) {
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::computer)};
        std::uint32_t x = 2;
        for (const auto& rows : islands) {
            const auto number = static_cast<std::uint16_t>(world.islands.size() + 1);
            EXPECT_TRUE(world.add_island(painted_island(number, x, 2, table, rows), &table).ok());
            x += static_cast<std::uint32_t>(rows[0].size()) + 2;
        }
        world.diplomacy.reset(world.players, world.factions);
    }

    void add_player(PlayerKind kind, std::uint8_t faction) {
        world.players.push_back(make_player(kind, faction));
        world.diplomacy.reset(world.players, world.factions);
    }

    void war(std::uint8_t a, std::uint8_t b) {
        world.diplomacy.relation(a, b).peace = treaty_none;
        world.diplomacy.relation(b, a).peace = treaty_none;
    }

    // A soldier standing at the centre of land cell (cx, cy); answers its id.
    std::uint32_t soldier(std::uint8_t owner, std::uint16_t figure, std::int32_t cx, std::int32_t cy) {
        Soldier s;
        s.owner = owner;
        s.figure = figure;
        s.x = cx * 2048 + 1024;
        s.y = cy * 2048 + 1024;
        s.island = combat.map.island_at(cx / 2, cy / 2);
        s.activity = Military::kWaiting;
        s.duration_us = 1;
        world.add_soldier(s);
        return world.soldiers.back().id;
    }

    Soldier& get(std::uint32_t id) { return *world.soldier(id); }

    // A ship on world tile (x, y); answers its id.
    std::uint32_t ship(std::uint8_t owner, std::uint16_t figure, std::uint16_t x, std::uint16_t y,
                       std::uint8_t cannons = 0, std::uint16_t near_island = kNoIsland) {
        Ship s;
        s.owner = owner;
        s.figure = figure;
        s.x = x;
        s.y = y;
        s.fine_x = x * 4096 + 2048;
        s.fine_y = y * 4096 + 2048;
        s.cannons = cannons;
        s.near_island = near_island;
        world.add_ship(s);
        return world.ships.back().id;
    }

    // Lays a building on island `island` at its tile (x, y) for a city of
    // `owner` (made when missing).
    void building(std::uint32_t id, std::uint16_t island, std::int32_t x, std::int32_t y, std::uint8_t owner,
                  std::uint8_t city = 0) {
        if (world.city(island, city) == nullptr) {
            world.add_city(make_city(island, city, owner));
        }
        const assets::BuildingType& type = *table.by_id(id);
        for (std::uint32_t dy = 0; dy < type.size_y; ++dy) {
            for (std::uint32_t dx = 0; dx < type.size_x; ++dx) {
                world.islands[island].map.set_owner(static_cast<std::uint32_t>(x) + dx,
                                                    static_cast<std::uint32_t>(y) + dy, owner, city);
            }
        }
        EXPECT_TRUE(world.islands[island].map.load(type, x, y, 0, 0, owner, city, false, 0).ok());
    }

    // A castle on island `island` at its tile (x, y) for a city of `owner`.
    CostBuilding& castle(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint8_t owner,
                         std::uint8_t city = 0) {
        building(kFieldCastle, island, x, y, owner, city);
        CostBuilding c;
        c.kind = CostBuilding::military;
        c.island = island;
        c.x = x;
        c.y = y;
        world.add_cost_building(c);
        return world.cost_buildings.back();
    }

    static Target soldier_target(std::uint32_t id) { return Target{Target::kSoldier, 0, 0, 0, 0, id, 0}; }
    static Target building_target(std::uint16_t island, std::uint32_t x, std::uint32_t y) {
        return Target{Target::kBuilding, island, 0, x, y, 0, 0};
    }
    static Target cell_target(std::uint32_t x, std::uint32_t y) {
        return Target{Target::kHalfPoint, 0, 0, x, y, 0, 0};
    }
    static std::int32_t cell_of(std::int32_t position) { return position / 2048; }

    // Ticks of 50 ms with the combat index rebuilt before each, as the
    // Simulation does.
    void run(std::uint32_t ticks, std::vector<ConstructionEvent>* out = nullptr) {
        std::vector<ConstructionEvent> scratch;
        for (std::uint32_t t = 0; t < ticks; ++t) {
            world.time_ms += 50;
            combat.update();
            military.tick(50, out != nullptr ? out : &scratch);
        }
    }
};

}  // namespace tavro::sim::fixture
