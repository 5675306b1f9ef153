#pragma once

#include <cstdint>

namespace halvkit::core {

// The largest r with r * r <= value, found bit pair by bit pair in integers
// alone, so that every machine gets the same root for every 64-bit value.
constexpr std::uint64_t integer_sqrt(std::uint64_t value) {
    std::uint64_t rest = value;
    std::uint64_t root = 0;
    for (std::uint64_t bit = std::uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

}  // namespace halvkit::core
