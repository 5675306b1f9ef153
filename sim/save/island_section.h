#pragma once

// The island section: what changes on each island while a game runs (the
// census, deer spots, drought, craters, deposits and fertility), matched to
// the map's islands by index and number.

#include <cstdint>
#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

// 1, 2 when a deer spot or crater lies at 256 or beyond, 3 when an island
// number or a deposit does.
std::uint16_t islands_version(const World& world);

void write_islands(Writer& out, const World& world, std::uint16_t version);

// A deposit's found-by set holds the stored byte only; the exploration
// section brings the whole set.
std::vector<Decoded::IslandPart> read_islands(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
