// The fuzz targets the corpus replay program knows, by name. The build writes
// their table: each target's entry point is renamed in that program, so that
// one program holds them all and links once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavro_fuzz {

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

struct ReplayTarget {
    const char* name;
    FuzzEntry entry;
};

std::span<const ReplayTarget> replay_targets();

}  // namespace tavro_fuzz
