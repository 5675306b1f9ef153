#pragma once

#include <array>
#include <cstddef>

#include "halvkit/core/embedded_file.h"

namespace tavro::sim::presets {

using halvkit::core::EmbeddedFile;

// The program's preset balance files "revised_bread", "wider_hunting" and
// "large_ship_holds" (sim/presets/*.toml), in this order.
inline constexpr std::size_t kEmbeddedFileCount = 3;
extern const std::array<EmbeddedFile, kEmbeddedFileCount> kEmbeddedFiles;

}  // namespace tavro::sim::presets
