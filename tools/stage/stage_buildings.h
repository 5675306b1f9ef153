#pragma once

// The stage towns' own small building tables and their island.

#include <cstdint>
#include <utility>

#include "assets/building_table.h"
#include "sim/world/world.h"
#include "tools/halvwrite/building_types.h"

// Appends a type of the given size, kinds and ware under its id and answers
// it, so that the caller can give it more.
inline tavro::assets::BuildingType& add_stage_type(tavro::assets::BuildingTable& table, std::uint32_t id,
                                                   std::uint32_t width, std::uint32_t height,
                                                   std::int32_t kind, std::int32_t production,
                                                   std::uint8_t ware) {
    tavro::assets::BuildingType t;
    t.id = id;
    t.size_x = width;
    t.size_y = height;
    t.kind = kind;
    t.production_kind = production;
    t.ware = ware;
    halvwrite::append_building_type(table, t);
    return table.types.back();
}

// A square island of `ground` with its corner at (`at`, `at`), each row y
// owned by `owner(y)` (255: no one), or none when a tile is refused.
template <typename Owner>
tavro::sim::WorldIsland square_island(const tavro::assets::BuildingTable& table, std::uint32_t ground,
                                      std::uint32_t side, std::int32_t at, Owner owner) {
    tavro::sim::WorldIsland island;
    island.width = side;
    island.height = side;
    island.x = at;
    island.y = at;
    island.header().x = at;
    island.header().y = at;
    island.map = tavro::sim::IslandMap(side, side);
    for (std::uint32_t y = 0; y < side; ++y) {
        const std::uint8_t by = owner(y);
        for (std::uint32_t x = 0; x < side; ++x) {
            (void)island.map.load(*table.by_id(ground), static_cast<std::int32_t>(x),
                                  static_cast<std::int32_t>(y), 0, 0, by, by == 255 ? 255 : 0, true, 0);
        }
    }
    return island;
}

// A square island of `ground` at (10, 10) whose first `owned_rows` rows belong
// to the computer (player 1) and the rest to no one, and two players with
// money, a person and that computer. False when the island was refused.
inline bool add_stage_town(tavro::sim::World& world, const tavro::assets::BuildingTable& table,
                           std::uint32_t ground, std::uint32_t side, std::uint32_t owned_rows) {
    constexpr std::uint8_t kComputer = 1;
    tavro::sim::WorldIsland island = square_island(
        table, ground, side, 10, [owned_rows](std::uint32_t y) { return y >= owned_rows ? 255 : kComputer; });
    const bool made = world.add_island(std::move(island), &table).ok();
    for (int p = 0; p < 2; ++p) {
        tavro::sim::Player player;
        player.kind = p == 0 ? tavro::sim::PlayerKind::human : tavro::sim::PlayerKind::computer;
        player.gold = 100000;
        player.unlocked[0] = ~0u;
        world.players.push_back(player);
    }
    world.diplomacy.reset(world.players, world.factions);
    return made;
}
