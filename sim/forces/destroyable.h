#pragma once

#include "assets/building_table.h"

namespace tavro::sim {

// Whether units may destroy a building of the type: never one marked
// indestructible; always the real buildings; roads, forests, bridges and
// walls only when `explicit_attack` says the player ordered it.
bool destroyable(const assets::BuildingType& type, bool explicit_attack);

}  // namespace tavro::sim
