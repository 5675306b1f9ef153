#pragma once

// Limits and periods that the towns' files share.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tavro::sim::town_numbers {

inline constexpr std::uint8_t kFull = 128;  // a full supply, satisfaction or rate
inline constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::int64_t kMinI32 = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t kMaxI32 = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t kTradePeriod = 480;

inline std::int32_t clamp_i32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp(value, kMinI32, kMaxI32));
}

}  // namespace tavro::sim::town_numbers
