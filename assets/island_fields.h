#pragma once

// Where the fields of an island's header and tile records sit: their reader
// and everything that writes them take the offsets from here, so that the two
// cannot drift. Offsets are bytes from the start of the record.

#include <cstddef>

namespace tavro::assets {

namespace insel5 {
// The header as the newest kind writes it; the older kinds stop at kShortSize
// or kFullSize, and the drought fields need kDroughtSize.
inline constexpr std::size_t kSize = 116;
inline constexpr std::size_t kShortSize = 8;
inline constexpr std::size_t kFullSize = 102;
inline constexpr std::size_t kDroughtSize = 112;
inline constexpr std::size_t kNumber = 0;
inline constexpr std::size_t kWidth = 1;
inline constexpr std::size_t kHeight = 2;
inline constexpr std::size_t kFlags = 3;       // bit 0 the drought's start, bit 2 the second flag
inline constexpr std::size_t kX = 4;           // u16
inline constexpr std::size_t kY = 6;           // u16
inline constexpr std::size_t kCensusStep = 8;  // bits 0-1
inline constexpr std::size_t kEpoch = 10;      // bits 0-2
inline constexpr std::size_t kCraterCount = 23;
inline constexpr std::size_t kDepositCount = 26;
inline constexpr std::size_t kPlayerBits = 27;
// Two deposits: kind, x, y, the players who know it, a flag, a u16 value.
inline constexpr std::size_t kDeposits = 28;
inline constexpr std::size_t kDepositSize = 8;
inline constexpr std::size_t kDepositKind = 0;
inline constexpr std::size_t kDepositX = 1;
inline constexpr std::size_t kDepositY = 2;
inline constexpr std::size_t kDepositKnown = 3;
inline constexpr std::size_t kDepositFlag = 4;
inline constexpr std::size_t kDepositValue = 6;
// Two craters: x, y and a u16 state.
inline constexpr std::size_t kCraters = 60;
inline constexpr std::size_t kCraterSize = 8;
inline constexpr std::size_t kCraterX = 1;
inline constexpr std::size_t kCraterY = 2;
inline constexpr std::size_t kCraterState = 6;
inline constexpr std::size_t kFertility = 92;       // u32
inline constexpr std::size_t kTemplateNumber = 96;  // u16
inline constexpr std::size_t kSizeClass = 98;       // u16
inline constexpr std::size_t kClimate = 100;
inline constexpr std::size_t kNoTemplate = 101;
inline constexpr std::size_t kDrought = 102;
inline constexpr std::size_t kExplored = 104;     // u32
inline constexpr std::size_t kDroughtTime = 108;  // u32, tenths of a second
}  // namespace insel5

namespace inselhaus {
inline constexpr std::size_t kSize = 8;
inline constexpr std::size_t kId = 0;  // u16, building id minus 20000
inline constexpr std::size_t kX = 2;
inline constexpr std::size_t kY = 3;
inline constexpr std::size_t kBits = 4;  // u32
}  // namespace inselhaus

}  // namespace tavro::assets
