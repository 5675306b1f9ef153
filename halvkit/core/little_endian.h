#pragma once

// Little-endian values in memory: one load or store where the machine is
// little-endian itself, byte by byte elsewhere. Bounds are the caller's.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace halvkit::core {

template <typename T>
requires std::is_unsigned_v<T> T load_le(const std::uint8_t* at) {
    T v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, at, sizeof(T));
    } else {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v = static_cast<T>(v | static_cast<T>(T{at[i]} << (8 * i)));
    }
    return v;
}

// The low `width` (at most 8) bytes of `v`, least significant first.
inline void store_le(std::uint8_t* out, std::uint64_t v, std::size_t width) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &v, width);
    } else {
        for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace halvkit::core
