#pragma once

#include <cstdint>

namespace tavro::sim {

// A tile of one island's grid (x grows to the east, y to the south).
struct TilePos {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const TilePos&, const TilePos&) = default;
};

}  // namespace tavro::sim
