#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace tavro::assets {

// Decimal numbers in the small text files of the game and the user. A run of
// digits saturates instead of wrapping, so a range check made on the result
// sees "99999999999999999999" as too large rather than as some small number.

inline bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// Adds one digit to a value that stops at the largest 64-bit number.
inline std::uint64_t append_digit(std::uint64_t value, char digit) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const auto d = static_cast<std::uint64_t>(digit - '0');
    if (value > (kMax - d) / 10) return kMax;
    return value * 10 + d;
}

// The digits from `pos` on; `pos` moves past them. No digit gives 0.
inline std::uint64_t read_digit_run(std::string_view text, std::size_t& pos) {
    std::uint64_t value = 0;
    while (pos < text.size() && is_decimal_digit(text[pos])) value = append_digit(value, text[pos++]);
    return value;
}

// An optional minus sign and the digits after it, saturated to the signed
// 64-bit range; `pos` moves past what was read. A lone minus sign gives 0.
inline std::int64_t read_signed_run(std::string_view text, std::size_t& pos) {
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    const std::uint64_t magnitude = read_digit_run(text, pos);
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    if (!negative) return static_cast<std::int64_t>(magnitude < kMaxPositive ? magnitude : kMaxPositive);
    if (magnitude > kMaxPositive) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

// A signed value held to the range of an unsigned 32-bit field.
inline std::uint32_t clamp_to_u32(std::int64_t value) {
    if (value < 0) return 0;
    if (value > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace tavro::assets
