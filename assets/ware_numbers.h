#pragma once

// Ware numbers the computer players ask for by name: gold and the crops of
// the plantations whose colonies they found.

#include <cstdint>

namespace tavro::assets::ware {

inline constexpr std::uint8_t kGold = 3;
inline constexpr std::uint8_t kTobaccoField = 46;
inline constexpr std::uint8_t kSpiceField = 47;
inline constexpr std::uint8_t kSugarField = 48;
inline constexpr std::uint8_t kCocoaField = 51;

}  // namespace tavro::assets::ware
