#pragma once

// The ring scan and the segment walk of the site searches, as templates over
// the rule that weighs a tile and the step that weighs a position, so that
// a search inlines its rules and allocates nothing.

#include <cstdint>

#include "sim/ai/engine.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

// Positions a search weighs in one call when none of them is placeable.
inline constexpr int kPositionsPerCall = 32;

template <typename Rule>
void Engine::rings(const AiPlayer& p, RingFilter filter, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                   std::int32_t y1, std::int32_t n, Rule&& rule) const {
    if (p.city_island >= world.islands.size()) return;
    const IslandTiles& island = island_tiles(p.city_island);
    const std::int64_t width = island.width;
    const std::int64_t height = width == 0 ? 0 : static_cast<std::int64_t>(island.tiles.size()) / width;
    const std::uint8_t number = p.city_number;
    const auto visit = [&](std::int64_t x, std::int64_t y, std::int32_t j) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const Tile& t = island.tiles[static_cast<std::size_t>(y * width + x)];
        if (filter == RingFilter::city && t.city != number) return;
        if (filter == RingFilter::city_or_sea && t.city != number && t.kind != town_kind::kSea) return;
        rule(t, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), j);
    };
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int64_t left = std::int64_t{x0} - 1 - j;
        const std::int64_t right = std::int64_t{x1} + 1 + j;
        const std::int64_t top = std::int64_t{y0} - 1 - j;
        const std::int64_t bottom = std::int64_t{y1} + 1 + j;
        for (std::int64_t x = left; x <= right; ++x) visit(x, top, j);
        for (std::int64_t y = top + 1; y < bottom; ++y) {
            visit(left, y, j);
            visit(right, y, j);
        }
        for (std::int64_t x = left; x <= right; ++x) visit(x, bottom, j);
    }
}

template <typename AtPosition>
bool Engine::walk_sites(AiPlayer& p, std::int32_t min_steps, AtPosition&& at) {
    for (int position = 1;; ++position) {
        const bool placed = at();
        if (!advance_cursor(p, min_steps)) return true;
        if (placed || position == kPositionsPerCall) return false;
    }
}

}  // namespace tavro::sim::ai
