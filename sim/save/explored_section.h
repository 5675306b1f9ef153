#pragma once

// The exploration section: who explored each island and the whole set of
// players who found each of its deposits (the island section keeps only the
// first eight).

#include <cstdint>
#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

// 2 when a deposit was found by a player from 32 on, else 1.
std::uint16_t explored_version(const World& world);

void write_explored(Writer& out, const World& world, std::uint16_t version);

std::vector<Decoded::ExplorePart> read_explored(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
