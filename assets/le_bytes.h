#pragma once

#include <cstdint>
#include <string>

namespace tavro::assets::le {

// Positional little-endian access to records whose size the caller has checked.

inline std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A text field: the bytes up to the first zero, all of them when none is zero.
inline std::string text(const std::uint8_t* p, std::size_t max) {
    std::size_t n = 0;
    while (n < max && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// A stored ware number (building id minus 20000, 0 for none) as a building id,
// widened before adding.
inline std::uint32_t ware(std::uint16_t stored) {
    return stored == 0 ? 0 : std::uint32_t{stored} + 20000;
}

}  // namespace tavro::assets::le
