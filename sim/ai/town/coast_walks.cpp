// The straight counts that steer the road task: how far a road could run
// from a point over land the city may take, and how much field ground lies
// round a point.
#include <algorithm>
#include <cstdint>

#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr int kLongestRun = 64;
constexpr int kShortestRun = 2;

bool free_for(const Tile& t, std::uint8_t city) {
    return t.type != nullptr && (t.city == city || t.city == 255);
}

// Grass, trees, or a ruin that bears nothing.
bool field_ground(const Tile& t) {
    return t.ware == town_ware::kGrass || t.ware == town_ware::kTrees ||
           (t.kind == town_kind::kRuin && t.ware == 0);
}

}  // namespace

int Engine::free_run(std::uint16_t island, std::uint8_t city, int x, int y, std::uint8_t direction) const {
    const IslandTiles& cells = island_tiles(island);
    const Step step = kStep[direction & 3];
    int count = 0;
    bool after_river = false;
    std::int32_t cx = x;
    std::int32_t cy = y;
    while (count < kLongestRun) {
        if (!inside(island, cx, cy)) break;
        const Tile& t =
            cells.tiles[static_cast<std::size_t>(cy) * cells.width + static_cast<std::size_t>(cx)];
        if (!free_for(t, city)) break;
        // A river one tile wide is bridged; a wider one ends the run.
        if (t.kind == town_kind::kRiver) {
            if (after_river) break;
            after_river = true;
        } else if (t.kind == town_kind::kRoad || t.kind == town_kind::kWall ||
                   town_kind::open_ground(t.kind) || t.kind == town_kind::kBridge) {
            after_river = false;
        } else {
            break;
        }
        ++count;
        cx += step.dx;
        cy += step.dy;
    }
    return count < kShortestRun ? 0 : count;
}

int Engine::open_land(std::uint16_t island, std::uint8_t city, int x, int y, int r) const {
    if (r < 0 || island >= world.islands.size()) return 0;
    const IslandMap& map = world.islands[island].map;
    // Cells off the grid hold nothing: the square is cut to the map.
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{x} - r, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + r, std::int64_t{map.width} - 1);
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{y} - r, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + r, std::int64_t{map.height} - 1);
    const IslandTiles& cells = island_tiles(island);
    int count = 0;
    for (std::int64_t cy = y0; cy <= y1; ++cy) {
        for (std::int64_t cx = x0; cx <= x1; ++cx) {
            const Tile& t = cells.tiles[static_cast<std::size_t>(cy * map.width + cx)];
            if (free_for(t, city) && field_ground(t)) ++count;
        }
    }
    return count;
}

}  // namespace tavro::sim::ai
