#pragma once

#include <cstdint>

#include "assets/building_table.h"

namespace tavro::sim {

struct World;

// Gives every growing crop tile (a building of production kind 10) that has no
// growth entry its entry, islands in order, rows, then columns.
void add_missing_growth(World& world, const assets::BuildingTable& buildings);

// Advances the growth clocks and the due crops by `ms`; answers the number of
// tiles that ripened.
std::uint32_t advance_growth(World& world, const assets::BuildingTable& buildings, std::uint32_t ms);

}  // namespace tavro::sim
