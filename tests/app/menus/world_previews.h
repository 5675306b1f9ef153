/*
 * Builds world previews in memory for tests, with no world generator run. One helper fills a map
 * with a single tile class; the other starts from an all-sea map of that kind and stamps discs on
 * it one after another, so later islands cut into earlier ones. Land is counted only once the last
 * island is drawn.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/generation/world_preview.h"

namespace tavro_test::app {

using PreviewTile = tavro::sim::WorldPreview::Tile;

// A preview of one tile class throughout.
inline tavro::sim::WorldPreview filled_preview(std::uint32_t width, std::uint32_t height, PreviewTile tile) {
    tavro::sim::WorldPreview preview;
    preview.width = width;
    preview.height = height;
    preview.tiles.assign(std::size_t{width} * height, tile);
    return preview;
}

// Round islands strewn over the sea: surf around a beach, ground inside with
// patches of forest, rock and buildings, and a start place on each tenth
// island. The same numbers give the same world.
inline tavro::sim::WorldPreview scattered_islands(std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t islands, std::uint32_t seed = 1) {
    tavro::sim::WorldPreview preview = filled_preview(width, height, PreviewTile::sea);
    std::uint32_t state = seed;
    const auto next = [&state] {
        // The 32-bit state wraps by design. The low bits of such a generator repeat quickly, so
        // the caller gets the upper 24.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // Radii run from 3 to largest + 2: a 400 by 400 map gives 10, so 3 to 12.
    const std::int64_t largest = std::max<std::int64_t>(std::min(width, height) / 40, 4);
    for (std::uint32_t n = 0; n < islands; ++n) {
        const std::int64_t radius =
            3 + static_cast<std::int64_t>(next() % static_cast<std::uint32_t>(largest));
        const std::int64_t cx = next() % width;
        const std::int64_t cy = next() % height;
        for (std::int64_t y = std::max<std::int64_t>(cy - radius - 2, 0);
             y <= std::min<std::int64_t>(cy + radius + 2, std::int64_t{height} - 1); ++y) {
            for (std::int64_t x = std::max<std::int64_t>(cx - radius - 2, 0);
                 x <= std::min<std::int64_t>(cx + radius + 2, std::int64_t{width} - 1); ++x) {
                const std::int64_t d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                auto& tile = preview.tiles[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
                if (d > (radius + 2) * (radius + 2)) continue;
                if (d > radius * radius) {
                    // Surf replaces only sea, so a later island's rim leaves earlier land whole.
                    if (tile == PreviewTile::sea) tile = PreviewTile::surf;
                } else if (d > (radius - 2) * (radius - 2)) {
                    tile = PreviewTile::beach;
                } else {
                    static constexpr PreviewTile kInland[] = {PreviewTile::ground, PreviewTile::ground,
                                                              PreviewTile::ground, PreviewTile::forest,
                                                              PreviewTile::rock,   PreviewTile::buildings};
                    // Dividing by 8 gives patches of 8 by 8 cells. On island 0, x 24 to 31 with y
                    // 0 to 7 gives 93 % 6 = 3, forest.
                    tile = kInland[(static_cast<std::uint64_t>(x / 8) * 31 +
                                    static_cast<std::uint64_t>(y / 8) * 17 + n) %
                                   6];
                }
            }
        }
        if (n % 10 == 0)
            preview.starts.push_back({static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy)});
    }
    preview.islands = islands;
    // Counted from the finished tiles, so overlapping islands do not count a cell twice.
    for (const PreviewTile tile : preview.tiles)
        preview.land += tile != PreviewTile::sea && tile != PreviewTile::surf;
    return preview;
}

}  // namespace tavro_test::app
