#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tavro::app {

// A warm paper picture of value noise, width × height RGBA pixels row by row;
// the same arguments always give the same bytes. Sizes below 1 count as 1.
std::vector<std::uint8_t> parchment_pixels(int width, int height, std::uint32_t seed);

// The paper colour (RGBA) of a noise value from 0 to 255.
std::array<std::uint8_t, 4> parchment_colour(float value);

}  // namespace tavro::app
