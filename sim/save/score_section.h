#pragma once

// The score data no other section carries: each player's four sea-battle
// counters, and each city's clock towards its player's next monument (its
// growth value and since when it has been growing).

#include <cstdint>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

// 2 when a counter needs more than 16 bits, else 1.
std::uint16_t scores_version(const World& world);

void write_scores(Writer& out, const World& world, std::uint16_t version);

Decoded::ScorePart read_scores(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
