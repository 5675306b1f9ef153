#pragma once

#include <cstdint>

namespace halvwrite {

// The sample's castle (its id minus 20000): 3 x 3, a unit trained in two
// cycles of 10 s, four places in its queue.
inline constexpr std::uint16_t kSampleCastle = 641;
inline constexpr std::uint32_t kSampleCastleQueue = 4;
// The weapons its units are paid with, by ware: swords, muskets, cannons.
inline constexpr std::uint8_t kSampleSwords = 11;
inline constexpr std::uint8_t kSampleMuskets = 12;
inline constexpr std::uint8_t kSampleCannons = 13;
// The swords the sample town's castle holds: 4 t, in 32nds of a ton.
inline constexpr std::uint16_t kSampleCastleSwords = 4 * 32;

}  // namespace halvwrite
