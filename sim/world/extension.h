#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "halvkit/core/result.h"

namespace tavro::sim {

struct World;
class Simulation;

// The map size the program stores beside Halvoria's chunks: the first
// "TAVROMAP" chunk of at least 8 bytes (u32 width, u32 height, each 1 to 4096).
std::optional<std::pair<std::uint32_t, std::uint32_t>> map_size(const assets::ChunkFile& file);

// The 8-byte TAVROMAP payload.
std::vector<std::uint8_t> encode_map_size(std::uint32_t width, std::uint32_t height);

// FNV-1a 64 of the bytes in front of the TAVRO chunk.
std::uint64_t savegame_fingerprint(std::span<const std::uint8_t> bytes);

// The TAVRO payload for a file whose bytes in front of the chunk are
// `original`: a head naming the program's stream and fingerprinting those
// bytes, then the section stream that completes them. `simulation` may be
// null.
std::vector<std::uint8_t> encode_extension(const World& world, const assets::BuildingTable& buildings,
                                           const Simulation* simulation,
                                           std::span<const std::uint8_t> original);

// Checks a TAVRO payload against the bytes in front of it and applies its
// section stream; every refusal leaves the world as it was.
halvkit::core::Result<halvkit::core::Ok> apply_extension(World& world, const assets::BuildingTable& buildings,
                                                         std::span<const std::uint8_t> payload,
                                                         std::span<const std::uint8_t> original,
                                                         std::vector<std::string>* warnings);

}  // namespace tavro::sim
