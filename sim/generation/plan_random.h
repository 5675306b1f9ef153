#pragma once

#include <array>
#include <cstdint>

#include "assets/scenario_chunks.h"

namespace tavro::sim {

// The random source of island generation: a PCG32 stream from a seed, or the
// replay of a scenario's stored random table. The same seed, or the same
// scenario file, gives the same draws on every machine, so peers generate
// equal worlds on their own.
struct PlanRandom {
    static constexpr std::uint64_t kStreamSequence = 0x17195eed;

    bool uses_stream = true;
    std::array<std::int16_t, 512> table{};  // replayed numbers; zero in stream mode
    std::uint32_t next = 0;                 // next table entry, 0 to 511
    std::uint64_t state = 0;
    std::uint64_t increment = 1;  // always odd
    std::uint32_t draws = 0;      // below() calls so far, those with n = 0 included

    static PlanRandom from_seed(std::uint64_t seed);
    // Starts at entry seed & 511; the stored u16 entries count as signed.
    static PlanRandom replay(const assets::RandomTable& table, std::uint64_t seed);

    // 0 to n - 1, 0 for n = 0; every call counts as a draw.
    std::uint32_t below(std::uint32_t n);

    friend bool operator==(const PlanRandom&, const PlanRandom&) = default;
};

}  // namespace tavro::sim
