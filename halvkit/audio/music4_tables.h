#pragma once

#include <array>
#include <cstdint>

namespace halvkit::audio {

// The published IMA ADPCM tables, which the installation's 4-bit music uses
// with a difference rule of its own: the step sizes by step index, and how a
// code moves the index.
inline constexpr std::array<std::int32_t, 89> kMusic4Steps = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr std::array<std::int32_t, 16> kMusic4IndexMoves = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                                   -1, -1, -1, -1, 2, 4, 6, 8};
inline constexpr std::int32_t kMusic4LastIndex = 88;

// How far one 4-bit code moves the predictor at a step size: the bits 2, 1
// and 0 weigh 4, 2 and 1 steps, the sum is shifted right once at the end, and
// bit 3 makes it negative.
constexpr std::int32_t music4_difference(std::int32_t step, unsigned code) {
    std::int32_t sum = 0;
    if ((code & 4u) != 0) sum += 4 * step;
    if ((code & 2u) != 0) sum += 2 * step;
    if ((code & 1u) != 0) sum += step;
    sum >>= 2;
    return (code & 8u) != 0 ? -sum : sum;
}

}  // namespace halvkit::audio
