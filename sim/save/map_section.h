#pragma once

// The map section's one-way form for the state hash: the islands with one
// hash per block of 16 x 16 tiles instead of their tile layers.

#include <vector>

#include "sim/save/payload.h"
#include "sim/save/section_stream.h"

namespace tavro::sim {
struct World;
}

namespace tavro::sim::save {

// Writes the map size, each island's header, place and size, and a hash of
// each of its blocks. A block is hashed anew only when its revision differs
// from the one `cache` (one list per island, kept by the caller) holds.
void write_map_fingerprint(Writer& out, const World& world, const assets::BuildingTable& buildings,
                           std::vector<std::vector<BlockHash>>& cache);

}  // namespace tavro::sim::save
