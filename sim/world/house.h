#pragma once

#include <cstdint>

namespace tavro::sim {

// A house's residents are counted in 64ths of a resident.
inline constexpr std::uint32_t kResidentUnit = 64;

// A residence's record, found by its origin cell. The state after the cell
// belongs to the economy; the World stores, indexes and copies it.
struct House {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t city = 0;
    std::uint8_t resident_class = 0;
    std::uint32_t residents = 0;  // in 1/64
    std::uint8_t group = 0;       // low 4 bits pick one of the 16 house clocks
    std::uint8_t cycle = 0;
    std::uint8_t claim_step = 0;
    std::uint8_t market_distance = 0;
    std::uint8_t market = 0;
    std::uint8_t needs_met = 0;
    std::uint64_t services = 0;  // bits 0-1: a running disaster; higher bits: services reaching the house

    friend bool operator==(const House&, const House&) = default;
};

// A production building's record in a numbered slot that keeps its position
// for life; a free slot (in_use 0) keeps its cell and has every other field 0.
struct Production {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t in_use = 0;
    std::uint8_t on = 0;
    std::uint8_t rate = 0;
    std::uint8_t phase = 0;
    std::uint8_t wait = 0;
    std::uint8_t flags = 0;  // bit 7: halted by a fire or plague
    std::uint16_t countdown = 0;
    std::uint16_t input1 = 0;
    std::uint16_t input2 = 0;
    std::uint16_t output = 0;
    std::uint16_t work = 0;
    std::uint16_t time = 0;
    std::uint16_t promised = 0;

    friend bool operator==(const Production&, const Production&) = default;
};

}  // namespace tavro::sim
