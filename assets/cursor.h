#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {

// A mouse cursor taken from a Windows library's resources: RGBA pixels, top
// row first, and the hot spot.
struct CursorImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t hot_x = 0;
    std::uint32_t hot_y = 0;
    std::vector<std::uint8_t> rgba;
};

// Reads the first cursor of the cursor group `group_id` from the bytes of a
// PE32 or PE32+ file, without loading it as a library. Only black-and-white
// cursors are accepted.
halvkit::core::Result<CursorImage> read_cursor(std::span<const std::uint8_t> dll, std::uint16_t group_id);

}  // namespace tavro::assets
