#pragma once

#include <cstdint>

namespace halvkit::core {

// SplitMix64's mix of a key: a well-spread 64-bit value made from it alone,
// for choices that are fixed by what they are about instead of drawn.
inline std::uint64_t splitmix64(std::uint64_t key) {
    std::uint64_t z = key + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// PCG32 (XSH-RR): the one generator for everything that must be reproducible.
// Its two words are its whole state; games save and load them directly.
struct Random {
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ull;

    std::uint64_t state = 0;
    std::uint64_t increment = 1;  // always odd

    void seed(std::uint64_t initstate, std::uint64_t initseq) {
        state = 0;
        increment = (initseq << 1) | 1u;
        state = state * kMultiplier + increment;
        state += initstate;
        state = state * kMultiplier + increment;
    }

    // The value the next draw gives, without drawing it.
    std::uint32_t peek() const {
        const auto x = static_cast<std::uint32_t>(((state >> 18) ^ state) >> 27);
        const auto r = static_cast<std::uint32_t>(state >> 59);
        return (x >> r) | (x << ((32 - r) & 31));
    }

    std::uint32_t next() {
        const std::uint32_t value = peek();
        state = state * kMultiplier + increment;
        return value;
    }

    // 0 to n - 1 without bias (rejecting the lowest values); 0 for n = 0
    // without drawing.
    std::uint32_t below(std::uint32_t n);

    friend bool operator==(const Random&, const Random&) = default;
};

}  // namespace halvkit::core
