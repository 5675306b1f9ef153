#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace halvkit::video::bink {

// Reads Bink data least significant bit first: a field of w bits at position
// p is the little-endian number from byte p / 8 on, shifted right by p mod 8,
// its low w bits kept. Bytes past the end read as zero, and the position
// stops 64 bits past the end, so a damaged packet never leads a read outside
// its bytes.
struct Bits {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::int64_t bit_count = 0;
    std::int64_t pos = 0;

    Bits() = default;
    explicit Bits(std::span<const std::uint8_t> bytes)
        : data(bytes.data()), size(bytes.size()), bit_count(static_cast<std::int64_t>(bytes.size()) * 8) {}

    // At least 57 bits from the position on, the first in bit 0.
    std::uint64_t peek() const {
        const auto byte = static_cast<std::uint64_t>(pos >> 3);
        std::uint64_t word = 0;
        if (byte + 8 <= size) {
            std::memcpy(&word, data + byte, 8);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        } else {
            for (std::uint64_t i = 0; i < 8 && byte + i < size; ++i)
                word |= std::uint64_t{data[byte + i]} << (8 * i);
        }
        return word >> (pos & 7);
    }

    void skip(int count) { pos = std::min<std::int64_t>(pos + count, bit_count + 64); }

    // A field of 0 to 32 bits.
    std::uint32_t read(int count) {
        const auto value = static_cast<std::uint32_t>(peek() & ((std::uint64_t{1} << count) - 1));
        skip(count);
        return value;
    }
    bool bit() { return read(1) != 0; }

    std::int64_t left() const { return bit_count - pos; }

    // Moves to a position, kept within 0 and 64 bits past the end.
    void seek(std::int64_t position) { pos = std::clamp<std::int64_t>(position, 0, bit_count + 64); }
};

}  // namespace halvkit::video::bink
