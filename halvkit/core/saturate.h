#pragma once

#include <cstdint>
#include <limits>

namespace halvkit::core {

// A double to i32 without overflow: values beyond the range stop at its
// limits, NaN gives 0, the rest are truncated toward zero.
inline std::int32_t saturate_i32(double v) {
    if (!(v == v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// A 64-bit sum or product kept within the i32 range.
inline std::int32_t clamp_i32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

}  // namespace halvkit::core
