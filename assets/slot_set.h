#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tavro::assets {

// A small set of player numbers that only grows. Numbers below 32 live inline
// without any allocation; higher ones in an immutable word list that copies
// share, so copying island records stays cheap.
struct SlotSet {
    std::uint32_t bits = 0;  // number n < 32 is a member when bit n is set
    // Word k holds the numbers 32 (k + 1) to 32 (k + 1) + 31. Never changed
    // once shared: an insertion makes a new list.
    std::shared_ptr<const std::vector<std::uint32_t>> more;

    SlotSet() = default;
    explicit SlotSet(std::uint32_t first_bits) : bits(first_bits) {}

    void insert(std::uint64_t n);
    bool contains(std::uint64_t n) const;

    // Same members, whatever trailing zero words either list holds.
    friend bool operator==(const SlotSet& a, const SlotSet& b);
};

}  // namespace tavro::assets
