#pragma once

#include <array>
#include <cstdint>

namespace tavro::sim {

// A residence's record, found by its origin cell. The state after the cell
// belongs to the economy; the World stores, indexes and copies it.
struct House {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t city = 0;
    std::uint8_t level = 0;  // resident class
    std::uint32_t residents = 0;
    std::array<std::uint8_t, 6> values{};
    std::uint64_t flags = 0;

    friend bool operator==(const House&, const House&) = default;
};

// A production building's record in a numbered slot that keeps its position
// for life; a free slot (in_use 0) keeps its cell and has every other field 0.
struct Production {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t in_use = 0;
    std::uint8_t flags = 0;  // bit 7: the building is on fire
    std::uint8_t stock_a = 0;
    std::uint8_t stock_b = 0;
    std::uint8_t timer = 0;
    std::array<std::uint16_t, 4> values{};
    std::uint32_t value32 = 0;
    std::uint16_t value16 = 0;

    friend bool operator==(const Production&, const Production&) = default;
};

}  // namespace tavro::sim
