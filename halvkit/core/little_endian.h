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

// `v` in sizeof(T) bytes, least significant first: a store of fixed size,
// which compilers make one move where a copy of a variable size is a call.
template <typename T>
requires std::is_unsigned_v<T>
void store_le(std::uint8_t* out, T v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &v, sizeof(T));
    } else {
        for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// The low `width` (at most 8) bytes of `v`, least significant first.
inline void store_le(std::uint8_t* out, std::uint64_t v, std::size_t width) {
    switch (width) {
        case 1:
            *out = static_cast<std::uint8_t>(v);
            return;
        case 2:
            store_le(out, static_cast<std::uint16_t>(v));
            return;
        case 4:
            store_le(out, static_cast<std::uint32_t>(v));
            return;
        case 8:
            store_le(out, v);
            return;
        default:
            break;
    }
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &v, width);
    } else {
        for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace halvkit::core
