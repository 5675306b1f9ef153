#pragma once

// The section stream: the body of an own savegame, of the extension chunk of a
// Halvoria-format file and of the state hash.

#include <cstdint>
#include <span>
#include <vector>

#include "halvkit/core/byte_io.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
class Simulation;

// The cached hash of one block of an island, for the map's fingerprint.
struct BlockHash {
    std::uint64_t revision = 0;  // the block's revision when the hash was made
    std::uint64_t hash = 0;
    friend bool operator==(const BlockHash&, const BlockHash&) = default;
};

namespace save {

enum class TileMode : std::uint8_t {
    FullMap = 0,    // the stream holds the whole game
    Overrides = 1,  // the stream completes a World built from Halvoria's own chunks
};

enum class Origin : std::uint8_t {
    Savegame = 0,   // the stream is stored
    StateHash = 1,  // the stream only feeds the state hash
};

// Appends the sections of the game to `out`. `simulation` may be null (a
// World that does not run); `original` is what an Overrides stream completes;
// `block_hashes` (may be null) is kept by the caller between calls.
void encode_sections(halvkit::core::ByteWriter& out, const World& world,
                     const assets::BuildingTable& buildings, const Simulation* simulation, TileMode tiles,
                     std::span<const std::uint8_t> original, Origin origin,
                     std::vector<std::vector<BlockHash>>* block_hashes);

std::vector<std::uint8_t> encode_sections(const World& world, const assets::BuildingTable& buildings,
                                          const Simulation* simulation, TileMode tiles,
                                          std::span<const std::uint8_t> original, Origin origin);

}  // namespace save
}  // namespace tavro::sim
