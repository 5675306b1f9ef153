#pragma once

// A copied rectangle of terrain, and the copy turned or mirrored. Copying
// reads the world only; a clip is laid with TerrainStroke::paste.

#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// A copied rectangle of terrain: where it has land, and the land pieces on it.
struct TerrainClip {
    struct Piece {
        std::uint32_t id = 0;
        std::uint8_t rotation = 0;
        std::uint32_t x = 0;  // top-left of the footprint, relative to the clip
        std::uint32_t y = 0;
        friend bool operator==(const Piece&, const Piece&) = default;
    };
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> land;  // width x height, row by row: 1 land
    std::vector<Piece> pieces;       // in row order of their origins
    friend bool operator==(const TerrainClip&, const TerrainClip&) = default;
};

// The island-local rectangle from (x0, y0) to (x1, y1) inclusive, its right
// and bottom edges clipped to the island: its land and the forest, ground,
// rock, river and slope pieces wholly inside it. Empty for an island beyond
// the list or an empty rectangle.
TerrainClip copy_terrain(const sim::World& world, const assets::BuildingTable& table, std::uint16_t island,
                         std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);

// The clip turned by a quarter: the tile at (x, y) moves to (height - 1 - y, x).
TerrainClip turned(const TerrainClip& clip, const assets::BuildingTable& table);

// The clip mirrored left to right; only pieces of one tile that are neither
// slope nor river stay.
TerrainClip mirrored(const TerrainClip& clip, const assets::BuildingTable& table);

}  // namespace tavro::editor
