#pragma once

// The land war as the World holds it: the land units with their orders,
// paths and timers, the towers, the damage of buildings, the shots in
// flight, the ships' sinking and reload, the cities' last attack and curse,
// and the castles' arms and training. The older form that held the land
// units alone is still read.

#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

void write_army(Writer& out, const World& world);

// Directions keep their low three bits; a unit's state beyond 4 fails.
Decoded::ArmyPart read_army(Reader& in);

// The older section: positions, figure, owner, facing and pose of each
// unit, positions in whole cells as floating point, taken only within
// 2^31 - 128 in the World's fine units; the rest of each unit as new.
std::vector<Soldier> read_soldiers(Reader& in);

}  // namespace tavro::sim::save
