#pragma once

// Tiles and the eight directions every walker, cart and land unit moves in.

#include <array>
#include <cstdint>

namespace tavro::sim {

// A tile of one island's grid (x grows to the east, y to the south); the land
// units use the same pair for the half-tile cells of the world map.
struct TilePos {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const TilePos&, const TilePos&) = default;
};

// One step: its unit vector and its direction number (0 north, clockwise).
struct DirectionStep {
    std::int8_t dx = 0;
    std::int8_t dy = 0;
    std::uint8_t direction = 0;
};

// Indexed by direction number.
inline constexpr std::array<DirectionStep, 8> kByDirection = {{
    {0, -1, 0},
    {1, -1, 1},
    {1, 0, 2},
    {1, 1, 3},
    {0, 1, 4},
    {-1, 1, 5},
    {-1, 0, 6},
    {-1, -1, 7},
}};

// The order in which a search visits the neighbours of a cell: the four
// diagonals first, then north, south, west, east. Which of several equal paths
// a search keeps depends on it, so every peer must use this order.
inline constexpr std::array<DirectionStep, 8> kSteps = {{
    {-1, -1, 7},
    {1, -1, 1},
    {-1, 1, 5},
    {1, 1, 3},
    {0, -1, 0},
    {0, 1, 4},
    {-1, 0, 6},
    {1, 0, 2},
}};

inline constexpr bool is_diagonal(std::uint8_t direction) {
    return (direction & 1) != 0;
}

// The direction of the step from `from` toward `to` (by the signs of the
// difference); the same tile gives 0.
inline std::uint8_t direction_between(TilePos from, TilePos to) {
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    for (const DirectionStep& step : kByDirection) {
        if (step.dx == sx && step.dy == sy) {
            return step.direction;
        }
    }
    return 0;
}

}  // namespace tavro::sim
