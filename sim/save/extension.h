#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "assets/chunk_file.h"

namespace tavro::sim::save {

// The map size the program stores beside Halvoria's chunks: the first
// "TAVROMAP" chunk of at least 8 bytes (u32 width, u32 height, each 1 to 4096).
std::optional<std::pair<std::uint32_t, std::uint32_t>> map_size(const assets::ChunkFile& file);

}  // namespace tavro::sim::save
