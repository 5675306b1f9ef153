#pragma once

#include <cstdint>
#include <random>

namespace tavro::audio {

// An index in 0..count - 1 drawn from the engine, the same with every
// standard library (the library's distributions differ between them): raw
// numbers in the last incomplete span of count are drawn again. 0 for a count
// of 0 or 1, which draws nothing.
std::uint32_t uniform_index(std::mt19937& engine, std::uint32_t count);

}  // namespace tavro::audio
