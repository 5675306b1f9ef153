#pragma once

// The records the World keeps beside its tile maps, each naming its building
// by island index and tile: the productions with their free slots, the
// houses, the growing fields and the buildings with running costs.

#include <cstdint>
#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

void write_productions(Writer& out, const World& world);
// A free slot that is out of range, in use or listed twice marks the reader
// failed; a slot not in use reads as switched off.
Decoded::ProductionPart read_productions(Reader& in);

// 2 when a house's state bits need more than 16 bits, else 1.
std::uint16_t houses_version(const World& world);
void write_houses(Writer& out, const World& world, std::uint16_t version);
std::vector<House> read_houses(Reader& in, std::uint16_t version);

void write_growth(Writer& out, const World& world);
std::vector<GrowthEntry> read_growth(Reader& in);

// Only the key and the working flag; the application takes the rest of a
// record from the World's building of the same key.
void write_costs(Writer& out, const World& world);
std::vector<CostBuilding> read_costs(Reader& in);

}  // namespace tavro::sim::save
