#pragma once

// The largest map the editor edits: 4096 x 4096 cells with 500 islands of
// 100 x 100 land cells, two cells of sea between them, and a ship in the open
// sea below the last row of islands.

#include <cstdint>
#include <utility>

#include "assets/building_table.h"
#include "sim/world/world.h"

namespace tavro_bench {

inline constexpr std::uint32_t kEditSide = 4096;
inline constexpr std::uint32_t kEditIslands = 500;
inline constexpr std::uint32_t kEditIslandSide = 100;
inline constexpr std::uint32_t kEditPitch = 102;
inline constexpr std::uint32_t kEditPerRow = kEditSide / kEditPitch;

// Land and open sea, one sprite each.
inline tavro::assets::BuildingTable land_and_sea() {
    tavro::assets::BuildingTable table;
    table.id_index.assign(tavro::assets::id::kLast - tavro::assets::id::kFirst + 1, -1);
    for (std::int32_t kind : {11, 19}) {
        tavro::assets::BuildingType type;
        type.id = kind == 11 ? 22722 : 20002;
        type.kind = kind;
        type.size_x = 1;
        type.size_y = 1;
        type.gfx = static_cast<std::uint32_t>(table.types.size());
        table.id_index[type.id - tavro::assets::id::kFirst] = static_cast<std::int32_t>(table.types.size());
        table.sprite_owner.push_back(static_cast<std::int32_t>(table.types.size()));
        table.types.push_back(type);
    }
    return table;
}

struct IslandWorld {
    tavro::assets::BuildingTable table = land_and_sea();
    tavro::sim::World world{kEditSide, kEditSide};

    IslandWorld() {
        for (std::uint32_t i = 0; i < kEditIslands; ++i) {
            tavro::sim::WorldIsland island;
            island.number = static_cast<std::uint16_t>(i);
            island.x = (i % kEditPerRow) * kEditPitch;
            island.y = (i / kEditPerRow) * kEditPitch;
            island.map = tavro::sim::IslandMap(kEditIslandSide, kEditIslandSide);
            for (tavro::sim::MapCell& cell : island.map.cells) {
                cell.graphic = 0;
            }
            island.map.ground = island.map.cells;
            (void)world.add_island(std::move(island), &table);
        }
        tavro::sim::Ship ship;
        ship.x = 50;
        ship.y = 3000;
        world.add_ship(ship);
    }
};

}  // namespace tavro_bench
