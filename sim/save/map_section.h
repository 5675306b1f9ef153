#pragma once

// The map section: the world's size and every island with its two tile
// layers, the tiles named by building id and part so that changed building
// data keep a save readable. Its one-way form for the state hash carries a
// hash per block of 16 x 16 tiles instead of the layers.

#include <cstdint>
#include <vector>

#include "halvkit/core/result.h"
#include "sim/save/payload.h"
#include "sim/save/section_stream.h"

namespace tavro::assets {
struct IslandHeader;
}

namespace tavro::sim {
struct World;
}

namespace tavro::sim::save {

// The island header fields the map carries, always in their wide form.
void io_header(Writer& out, const assets::IslandHeader& header, std::uint16_t version);

void write_map(Writer& out, const World& world, const assets::BuildingTable& buildings);

// Writes the map size, each island's header, place and size, and a hash of
// each of its blocks. A block is hashed anew only when its revision differs
// from the one `cache` (one list per island, kept by the caller) holds.
void write_map_fingerprint(Writer& out, const World& world, const assets::BuildingTable& buildings,
                           std::vector<std::vector<BlockHash>>& cache);

// The World of a map section of version 1 or 2; a damaged map, an unknown
// building or a part outside its building is refused (kind damaged).
halvkit::core::Result<World> read_map(Reader& in, const assets::BuildingTable& buildings,
                                      std::uint16_t version);

// FNV-1a 64 over each building type's id, first graphic, width and height,
// in table order: of the whole table, and of its original types only.
std::uint64_t buildings_fingerprint(const assets::BuildingTable& buildings);
std::uint64_t original_buildings_fingerprint(const assets::BuildingTable& buildings);

}  // namespace tavro::sim::save
