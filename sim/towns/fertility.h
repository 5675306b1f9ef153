#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sim/world/climate.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct WorldIsland;

// Which of 32 tiles in a run bear a crop, by fertility level 0 to 4: the tiles
// of an island are dithered through these rows.
inline constexpr std::array<std::array<std::uint8_t, 32>, 5> kPatterns = {{
    // clang-format off
    {0,0,1,0,0,0,0,0, 0,0,0,0,0,0,0,0, 0,0,0,0,0,0,1,0, 0,0,0,0,0,0,0,0},
    {0,0,1,0,0,0,1,1, 0,0,1,0,0,0,1,0, 0,0,0,1,0,1,0,0, 1,1,0,0,0,1,0,0},
    {0,1,1,0,1,0,0,1, 1,1,0,1,0,0,1,0, 0,1,0,0,1,1,0,1, 0,0,1,1,0,1,0,1},
    {1,0,1,1,1,0,1,1, 0,1,1,0,1,0,1,1, 1,1,1,0,1,1,1,0, 1,1,1,0,1,0,1,1},
    {1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1},
    // clang-format on
}};

// The package climate of the island: its 1-based climate number into the
// list; null for 0 or a number beyond the list.
const Climate* island_climate(std::span<const Climate> climates, const WorldIsland& island);

// The crop bits (bit i for ware 45 + i) of the island's package climate, else
// Halvoria's crops of its basic climate.
std::uint32_t climate_crops(std::span<const Climate> climates, const WorldIsland& island);

// How surely a crop or deposit ware is found on the island: 128 certain, 64
// possible, 0 not at all.
std::uint8_t island_fertility(std::span<const Climate> climates, const WorldIsland& island,
                              std::uint8_t ware);

// Whether the crop or deposit `ware` thrives on the island tile under that
// drought strength. False for a tile that does not exist.
bool tile_fertile_at(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                     std::uint8_t ware, std::int32_t x, std::int32_t y, std::uint8_t drought);

// The same under the island's current drought.
bool tile_fertile(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                  std::uint8_t ware, std::int32_t x, std::int32_t y);

}  // namespace tavro::sim
