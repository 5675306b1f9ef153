#pragma once

// Everything of ships and sea trade: the next ship id, who discovered which
// island, every city's trade list, goodwill and booked free trader, the work
// of every shipyard, and every ship whole. The section grows through seven
// versions; each save takes the lowest that holds its World.

#include <cstdint>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

std::uint16_t fleet_version(const World& world);

void write_fleet(Writer& out, const World& world, std::uint16_t version);

// Ships come back with the tile of their fine position, which must lie in
// 0 to 2^28 - 1; everything the section does not hold keeps a new ship's
// values.
Decoded::FleetPart read_fleet(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
