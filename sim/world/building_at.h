#pragma once

#include <cstdint>
#include <optional>

#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;

// The building covering an island tile.
struct BuildingAt {
    const assets::BuildingType* type = nullptr;  // never null in an answer of building_at
    TilePos origin;                              // its top-left tile
    std::uint8_t rotation = 0;                   // the rotation byte of the origin cell
    std::uint32_t width = 0;                     // exchanged with the height when the rotation is odd
    std::uint32_t height = 0;
    std::uint8_t city = 255;  // the city byte of the asked tile
};

// None when the island or the tile does not exist or no building covers it.
std::optional<BuildingAt> building_at(const World& world, const assets::BuildingTable& buildings,
                                      std::uint16_t island, TilePos tile);

// Where walkers enter: the door tile of a building with a door, else its centre.
TilePos door_tile(const BuildingAt& building);

// The middle of the footprint, halves rounded down.
TilePos centre_tile(const BuildingAt& building);

}  // namespace tavro::sim
