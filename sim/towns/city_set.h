#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace tavro::sim {

// A set of city numbers of one island (all 256 a byte can name), visited in
// ascending order so that what follows from it is the same on every computer.
struct CitySet {
    std::array<std::uint64_t, 4> words{};

    void insert(std::uint8_t city) { words[city >> 6] |= std::uint64_t{1} << (city & 63); }
    bool contains(std::uint8_t city) const { return (words[city >> 6] >> (city & 63) & 1) != 0; }
    bool empty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    void clear() { words = {}; }

    // Calls `visit(city)` for every member, lowest first.
    template <typename Visit>
    void for_each(Visit&& visit) const {
        for (std::size_t w = 0; w < words.size(); ++w) {
            std::uint64_t bits = words[w];
            while (bits != 0) {
                const int bit = std::countr_zero(bits);
                visit(static_cast<std::uint8_t>(w * 64 + static_cast<std::size_t>(bit)));
                bits &= bits - 1;
            }
        }
    }

    friend bool operator==(const CitySet&, const CitySet&) = default;
};

}  // namespace tavro::sim
