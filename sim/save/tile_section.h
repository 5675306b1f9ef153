#pragma once

// The tile section of an extension chunk: the cells in which the World
// differs from the islands that Halvoria's chunks in front of it give, named
// by building id and part like the map's.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim::save {

// `original` is the byte image of the chunks in front of the extension
// chunk; bytes that are no chunk file, or whose islands do not load, make
// every cell of every island an override.
void write_tiles(Writer& out, const World& world, const assets::BuildingTable& buildings,
                 std::span<const std::uint8_t> original);

// Fails the reader on a count the bytes cannot hold, an unknown building or
// a part outside its building; islands and places are the application's to
// check.
std::vector<Decoded::TileOverride> read_tiles(Reader& in, const assets::BuildingTable& buildings);

}  // namespace tavro::sim::save
