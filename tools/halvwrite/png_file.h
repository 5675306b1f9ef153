#pragma once

#include <array>
#include <cstdint>

#include "tools/halvwrite/output.h"

namespace halvwrite {

using PngColour = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

// A PNG file of an image of one colour.
Bytes solid_png(std::uint32_t width, std::uint32_t height, PngColour colour);

}  // namespace halvwrite
