#pragma once

#include "assets/building_table.h"
#include "sim/world/world.h"

// Prints what the map editor's island operations answer on a copy of the
// world: turning the town's island, moving, turning, growing and copying
// another island and taking the copy out; false when one of them answers
// otherwise than expected or the result does not validate.
bool show_island_editing(const tavro::sim::World& sample, const tavro::assets::BuildingTable& buildings);
