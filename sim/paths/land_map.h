#pragma once

// What the world map is for land units: where they may walk, where walls and
// closed gates stop them, and where tall buildings stop shots and sight.
// Land units move on cells, the half tiles of the world map: cell (cx, cy)
// lies on world tile (floor(cx / 2), floor(cy / 2)).

#include <cstdint>

#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct MapCell;
struct World;

// Whether land units walk on pieces of that type (every piece of a gate among
// them, unlike walkers).
bool soldiers_walk_on(const assets::BuildingType& type);

// A view of a World for land units. It only borrows the World and the table,
// so it must not outlive them.
struct LandMap {
    // What a world tile is for land units.
    static constexpr std::uint8_t kOffIsland = 0;  // outside the world, or sea
    static constexpr std::uint8_t kWalkable = 1;
    static constexpr std::uint8_t kBlocked = 2;
    static constexpr std::uint8_t kBlocksShots = 3;

    const World* world = nullptr;
    const assets::BuildingTable* table = nullptr;

    LandMap() = default;
    LandMap(const World& w, const assets::BuildingTable& t) : world(&w), table(&t) {}

    void rebuild(const World& w, const assets::BuildingTable& t) {
        world = &w;
        table = &t;
    }
    // Nothing is cached, so an edited island needs nothing but the view.
    void update_island(const World& w, const assets::BuildingTable& t, std::uint16_t /*island*/) {
        rebuild(w, t);
    }

    // World tiles.
    std::uint16_t island_at(std::int32_t x, std::int32_t y) const;
    const assets::BuildingType* building(std::int32_t x, std::int32_t y) const;
    std::uint8_t tile(std::int32_t x, std::int32_t y, std::uint8_t speed_class, std::uint8_t* factor,
                      std::uint8_t player) const;
    bool closed_to(const assets::BuildingType& type, const MapCell& cell, std::uint8_t player) const;

    // Cells.
    std::uint8_t cell(std::int32_t cx, std::int32_t cy, std::uint8_t speed_class, std::uint8_t* factor) const;
    // Whether a wall of another player (of anyone for player 255) stands on
    // the straight line between two cells, the end cell left out.
    bool wall_between(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      std::uint8_t player) const;
};

// An inclusive rectangle of cells.
struct CellRect {
    std::int32_t min_x = 0;
    std::int32_t min_y = 0;
    std::int32_t max_x = 0;
    std::int32_t max_y = 0;

    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= min_x && x <= max_x && y >= min_y && y <= max_y;
    }
    // The larger axis distance plus a quarter of the smaller; 0 inside.
    std::uint32_t distance(std::int32_t x, std::int32_t y) const;
    TilePos nearest(std::int32_t x, std::int32_t y) const;
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

// The distance rule of land combat for two axis distances, in 64 bits.
inline std::int64_t land_distance(std::int64_t dx, std::int64_t dy) {
    return dx > dy ? dx + dy / 4 : dy + dx / 4;
}

// Whether a shot or a look from one cell reaches the other: false when a
// building that stops shots stands between them, outside `ignored`.
bool line_of_sight(const LandMap& map, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   const CellRect& ignored);

// The direction number of a vector; the horizontal and vertical bands are
// 5:12 wide.
std::uint8_t direction_to(std::int32_t dx, std::int32_t dy);

}  // namespace tavro::sim
