#pragma once

// The depth of an island's open water: shallow by the surf, deep towards the
// open sea, with an edge that winds by a smooth noise over the world.

#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// One sea piece to lay at an island-local tile.
struct SeaTile {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t id = 0;
    std::uint8_t rotation = 0;
    std::uint8_t phase = 0;  // 0 to 15
    friend bool operator==(const SeaTile&, const SeaTile&) = default;
};

// The sea pieces that must change in the island-local rectangle from (x0, y0)
// to (x1, y1) inclusive, clipped to the island, in row order. Reads the world
// only; empty for an island index beyond the list or an empty rectangle.
std::vector<SeaTile> sea_depth(const sim::World& world, const assets::BuildingTable& table,
                               std::uint16_t island, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                               std::int64_t y1, std::uint64_t seed);

}  // namespace tavro::editor
