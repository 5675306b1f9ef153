#pragma once

// How close a ship must lie to a building to trade with it, be repaired
// there or attack it.

#include <cstdint>
#include <optional>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;

// Whether world tile (px, py) lies within reach of the building whose origin
// is cell (x, y) of the island: the radius-5 disc round the building's centre
// cell, one cell wider to the right and to the bottom for an even size. A
// cell without a building counts as a building of one tile; a missing island
// or a cell off its map reaches nothing.
// The centre cell of a building's reach in world tiles, and whether the
// footprint is even in each direction (the reach then stretches one cell
// further to the right, respectively to the bottom).
struct BuildingReach {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool even_x = false;
    bool even_y = false;
};

// The reach of the building whose origin is cell (x, y) of the island; none
// for a missing island or a cell off its map.
std::optional<BuildingReach> building_reach(const World& world, const assets::BuildingTable& buildings,
                                            std::uint16_t island, std::uint32_t x, std::uint32_t y);
bool in_reach(const BuildingReach& reach, std::int64_t px, std::int64_t py);

bool building_in_reach(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                       std::uint32_t x, std::uint32_t y, std::int32_t px, std::int32_t py);

}  // namespace tavro::sim
