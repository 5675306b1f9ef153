#pragma once

#include <array>
#include <cstdint>

#include "halvkit/video/bink/bink2_tables.h"
#include "halvkit/video/bink/bits.h"

namespace halvkit::video::bink {

// A code table looked up by the next 9 bits: the symbol and the code's
// length, 0 where no code starts with those bits.
struct VlcEntry {
    std::uint8_t symbol = 0;
    std::uint8_t length = 0;
};
using VlcTable = std::array<VlcEntry, 512>;

template <std::size_t N>
constexpr VlcTable make_vlc_table(const std::array<VlcCode, N>& codes) {
    VlcTable table{};
    for (const VlcCode& code : codes) {
        std::uint32_t low = 0;
        const auto length = static_cast<std::uint32_t>(code.bits.size());
        for (std::uint32_t i = 0; i < length; ++i) {
            if (code.bits[i] == '1') low |= 1u << i;
        }
        for (std::uint32_t high = 0; high < (512u >> length); ++high)
            table[low | (high << length)] = {code.symbol, static_cast<std::uint8_t>(length)};
    }
    return table;
}

// The next symbol, or -1 where the table has no code.
inline int read_vlc(Bits& bits, const VlcTable& table) {
    const VlcEntry entry = table[bits.peek() & 511];
    if (entry.length == 0) return -1;
    bits.skip(entry.length);
    return entry.symbol;
}

}  // namespace halvkit::video::bink
