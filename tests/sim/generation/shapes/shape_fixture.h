#pragma once

// Small land maps drawn as text for the island shape tests, and what an
// island's records describe.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "assets/island_file.h"
#include "sim/generation/shapes/shape_steps.h"

namespace tavro::sim::shapes::fixture {

// '#' is land, anything else water; every row as wide as the first.
inline LandMap land_map(std::initializer_list<std::string_view> rows) {
    const auto height = static_cast<std::int32_t>(rows.size());
    const auto width = height == 0 ? 0 : static_cast<std::int32_t>(rows.begin()->size());
    LandMap map(width, height);
    std::int32_t y = 0;
    for (const std::string_view row : rows) {
        for (std::int32_t x = 0; x < width && x < static_cast<std::int32_t>(row.size()); ++x)
            map.set(x, y, row[static_cast<std::size_t>(x)] == '#');
        ++y;
    }
    return map;
}

inline std::vector<std::string> rows_of(const LandMap& map) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < map.height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < map.width; ++x) row += map.land(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// A width × height map with land everywhere but a margin of water.
inline LandMap land_block(std::int32_t width, std::int32_t height, std::int32_t margin) {
    LandMap map(width, height);
    for (std::int32_t y = margin; y < height - margin; ++y) {
        for (std::int32_t x = margin; x < width - margin; ++x) map.set(x, y, true);
    }
    return map;
}

// The side of the square a piece of that building id covers.
inline std::int32_t footprint(std::uint32_t id) {
    namespace ids = assets::id::island_shape;
    if (id == ids::kVolcano || id == ids::kBigMountain[0]) return 4;
    for (const std::uint32_t small : ids::kSmallMountain) {
        if (id == small) return 3;
    }
    for (const std::uint32_t bend : ids::kRiverBend) {
        if (id == bend) return 2;
    }
    return 1;
}

// Whether a piece of that id lies on the water.
inline bool water_piece(std::uint32_t id) {
    namespace ids = assets::id::island_shape;
    for (const std::uint32_t w : ids::kSurf) {
        if (id == w) return true;
    }
    for (const std::uint32_t w : ids::kSurfBay) {
        if (id == w) return true;
    }
    return id == ids::kSurfCorner[0] || id == ids::kShallowWater || id == ids::kMiddleWater ||
           id == ids::kMiddleWaterEdge || id == ids::kDeepWater || id == ids::kDeepWaterEdge ||
           id == ids::kSurfMouth;
}

inline std::uint32_t full_id(const assets::IslandTile& tile) {
    return std::uint32_t{tile.id} + 20000;
}

inline std::uint8_t rotation_of(const assets::IslandTile& tile) {
    return static_cast<std::uint8_t>(tile.bits & 3);
}
inline std::uint8_t animation_of(const assets::IslandTile& tile) {
    return static_cast<std::uint8_t>((tile.bits >> 2) & 15);
}

}  // namespace tavro::sim::shapes::fixture
