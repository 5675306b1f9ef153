#pragma once

// The missions players may be given, and when and by whom the first one was
// accomplished. Players name their mission by its index, so the missions
// are applied before the players' state.

#include <cstddef>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

void write_missions(Writer& out, const World& world);

// `island_count` is the loaded World's: an island list naming an island
// beyond it, a goal bit outside the known ones or a loss condition above 3
// marks the reader failed.
Decoded::MissionPart read_missions(Reader& in, std::size_t island_count);

}  // namespace tavro::sim::save
