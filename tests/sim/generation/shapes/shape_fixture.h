#pragma once

// Small land maps drawn as text for the island shape tests, and what an
// island's records describe.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "assets/island_file.h"
#include "halvkit/core/untraced.h"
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

// The footprint and the water of every id a record can hold, worked out once:
// the fuzz target checks every island it makes.
struct PieceLook {
    std::uint8_t side = 1;
    bool water = false;
};
inline const std::vector<PieceLook>& piece_looks() {
    static const std::vector<PieceLook> looks = [] {
        std::vector<PieceLook> all(std::size_t{1} << 16);
        for (std::uint32_t id = 0; id < all.size(); ++id)
            all[id] = PieceLook{static_cast<std::uint8_t>(footprint(id + 20000)), water_piece(id + 20000)};
        return all;
    }();
    return looks;
}

inline std::uint8_t rotation_of(const assets::IslandTile& tile) {
    return static_cast<std::uint8_t>(tile.bits & 3);
}
inline std::uint8_t animation_of(const assets::IslandTile& tile) {
    return static_cast<std::uint8_t>((tile.bits >> 2) & 15);
}

// Every tile of the island covered by exactly one record's footprint, the
// records' bits as made, and a coast piece for every tile of the land they
// describe; a fault found, or empty. The fuzz target checks every island it
// makes, and the check's own branches tell the fuzzer nothing of the shapes.
HALVKIT_UNTRACED inline std::string island_fault(const ShapeRequest& request, const assets::Island& island) {
    const assets::IslandHeader& h = island.header;
    const auto side = [](std::uint16_t s) { return std::clamp<std::uint16_t>(s, 16, 1000); };
    if (h.chunk != "INSEL5" || h.number != request.number || h.width != side(request.width) ||
        h.height != side(request.height) || h.template_number != 0xFFFF ||
        h.size_class != std::min<std::uint16_t>(request.size_class, 4) || h.climate != request.climate ||
        !h.no_template || !h.deposits.empty()) {
        return "header";
    }
    if (island.layers.size() != 1) return "layers";
    const std::int32_t w = h.width;
    const std::int32_t ht = h.height;
    // Each tile counts the footprints on it (modulo 256); with every count 1
    // and the footprints' areas adding up to the island's, no tile has two.
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(w) * static_cast<std::size_t>(ht), 0);
    std::uint64_t area = 0;
    // The land the records describe, in a rim of water a tile wide: outside
    // the island is water, and every tile's neighbours lie in the grid.
    LandMap land(w + 2, ht + 2);
    const std::vector<PieceLook>& looks = piece_looks();
    const std::uint32_t expected_bits = std::uint32_t{request.number} << 6 | 7u << 14 | 7u << 22;
    for (const assets::IslandTile& tile : island.layers[0]) {
        if ((tile.bits & ~(3u | 15u << 2 | 31u << 17)) != expected_bits) return "bits";
        const PieceLook look = looks[tile.id];
        const std::int32_t s = look.side;
        if (tile.x + s > w || tile.y + s > ht) return "outside";
        area += static_cast<std::uint64_t>(s * s);
        const std::uint8_t value = look.water ? 0 : 1;
        for (std::int32_t dy = 0; dy < s; ++dy) {
            const std::size_t at =
                static_cast<std::size_t>(tile.y + dy) * static_cast<std::size_t>(w) + std::size_t{tile.x};
            const std::size_t on_land = land.at(tile.x + 1, tile.y + 1 + dy);
            for (std::int32_t dx = 0; dx < s; ++dx) {
                covered[at + static_cast<std::size_t>(dx)] += 1;
                land.cells[on_land + static_cast<std::size_t>(dx)] = value;
            }
        }
    }
    for (const std::uint8_t c : covered) {
        if (c != 1) return c == 0 ? "uncovered" : "covered twice";
    }
    if (area != covered.size()) return "covered twice";
    // The pieces off their table: coast_tile would be traced as a function of
    // its own. The island's tiles are the inner ones of the rimmed land.
    const std::array<std::uint8_t, 512>& pieces = coast_piece_codes();
    const bool coasts =
        each_mask(land, 1, 1, w + 1, ht + 1,
                  [&pieces](std::int32_t, std::int32_t, std::size_t, bool value, std::uint8_t mask) {
                      return pieces[(value ? 256u : 0u) | mask] != kNoCoastPiece;
                  });
    if (!coasts) return "no coast piece";
    return {};
}

}  // namespace tavro::sim::shapes::fixture
