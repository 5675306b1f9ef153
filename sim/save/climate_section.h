#pragma once

// The packages' climates of a game and the climate number of every island
// that has one of them, so that a loaded world grows the same crops and
// trees.

#include <cstdint>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

// 3 when a climate has shares by kind of world, else 2 when one has kinds
// of ground, else 1.
std::uint16_t climates_version(const World& world);

void write_climates(Writer& out, const World& world, std::uint16_t version);

// Climates that are not valid, or an island's climate number of 0 or above
// the climates read, mark the reader failed. The island indexes are checked
// against the World before anything is applied.
Decoded::ClimatePart read_climates(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
