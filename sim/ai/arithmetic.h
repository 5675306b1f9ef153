#pragma once

// The small arithmetic the computer players' rounds share: counts held at the
// top of their range instead of wrapping, and stocks in whole tons.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "sim/world/city.h"

namespace tavro::sim::ai {

inline constexpr std::uint64_t kMost32 = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::uint32_t kUnitsPerTon = 32;  // stocks are kept in 1/32 t
// Unit class 3, the cannons: a ship's cannon weighs as one of them.
inline constexpr std::uint8_t kCannonClass = 3;

inline std::uint32_t held32(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min(v, kMost32));
}

// The city's stock of the ware; 0 past its stock list.
inline std::uint32_t stock_of(const City& city, std::uint8_t ware) {
    return ware < city.stock.size() ? city.stock[ware] : 0;
}

// The city's stock of the ware in whole tons; 0 past its stock list.
inline std::uint32_t tons(const City& city, std::uint8_t ware) {
    return ware < city.stock.size() ? city.stock[ware] / kUnitsPerTon : 0;
}

}  // namespace tavro::sim::ai
