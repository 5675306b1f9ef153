#pragma once

// The world section: the values of a running game that belong to no island,
// city, player or ship: the clock, the next city name, the level and its
// flags, the drought timing, the nine random generators, the cycles that
// advance houses and growing fields, and the next disaster's number. Saved
// exactly, so that a loaded game draws and times as the saved one would have.

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

void write_world(Writer& out, const World& world);

// A clock between two ticks marks the reader failed; increments are made odd.
Decoded::WorldPart read_world(Reader& in);

}  // namespace tavro::sim::save
