#pragma once

// Where land figures stand: how high on the building under them, how much of
// them a crop hides, and on which ground walkers show. Every producer of
// land figures places them by these rules.

#include <cstdint>

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets
namespace tavro::sim {
struct World;
}

namespace tavro::render {

// The building type under a world position: the cell at the floored
// position, its island's own cell and that cell's building. Null for a
// position off the world (or not finite), on the sea or on no building.
const assets::BuildingType* building_under(const sim::World& world, const assets::BuildingTable& buildings,
                                           double x, double y);

// The lift (half tile widths) of a figure at that place.
double spawn_height(const sim::World& world, const assets::BuildingTable& buildings, double x, double y,
                    bool for_soldiers);

// How much of a figure a growing field of that ware hides at a growth stage
// (stages above 4 count as 4), in 1/256.
std::uint16_t growing_cut(std::uint8_t ware, std::uint8_t stage);

// How much of a figure at that place a crop or building hides, in 1/256;
// 256 hides it all.
std::uint16_t crop_cut(const sim::World& world, const assets::BuildingTable& buildings, double x, double y);

bool walker_visible_on(const assets::BuildingType* type);
bool walker_visible_at(const sim::World& world, const assets::BuildingTable& buildings, double x, double y);

}  // namespace tavro::render
