#include "sim/paths/land_map.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace bk = building_kind;

namespace {

// The building-layer cell of a world tile and the type of its piece; null when
// the tile is sea, off the world, or shows no piece of a known type.
const assets::BuildingType* piece_at(const LandMap& map, std::int64_t x, std::int64_t y,
                                     const MapCell** cell) {
    const World* world = map.world;
    if (world == nullptr || map.table == nullptr || x < 0 || y < 0 || x >= world->width ||
        y >= world->height) {
        return nullptr;
    }
    const std::size_t at = static_cast<std::size_t>(y) * world->width + static_cast<std::size_t>(x);
    if (at >= world->cells.size()) {
        return nullptr;
    }
    const World::Cell& where = world->cells[at];
    if (where.island == kNoIsland || where.island >= world->islands.size()) {
        return nullptr;
    }
    const IslandMap& island = world->islands[where.island].map;
    if (where.x >= island.width || where.y >= island.height) {
        return nullptr;
    }
    const MapCell& found = island.cell(where.x, where.y);
    if (cell != nullptr) {
        *cell = &found;
    }
    return type_of_cell(*map.table, found);
}

std::int64_t magnitude(std::int64_t v) {
    return v < 0 ? -v : v;
}

// The minor axis's steps after k steps of a Bresenham line whose axis
// distances are `major` >= `minor` (k <= major): k * minor / major rounded
// half up, computed without overflowing 64 bits.
std::uint64_t minor_steps(std::uint64_t k, std::uint64_t minor, std::uint64_t major) {
    const std::uint64_t product = k * minor;
    return product / major + (2 * (product % major) + major) / (2 * major);
}

// Calls `visit` for the cells of Bresenham's line from (x0, y0) to (x1, y1)
// strictly between its two ends that lie on [0, cols) x [0, rows), in the
// order the line reaches them, and returns true as soon as `visit` does. Off
// that rectangle no cell can hold anything, so the walk starts at the line's
// first cell on it and stops where the line leaves it: its cost is bounded by
// the rectangle, not by the line's length.
template <typename Visit>
bool any_cell_between(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t cols,
                      std::int64_t rows, Visit&& visit) {
    const std::int64_t dx = magnitude(x1 - x0);
    const std::int64_t dy = magnitude(y1 - y0);
    const std::int64_t sx = x1 > x0 ? 1 : -1;
    const std::int64_t sy = y1 > y0 ? 1 : -1;
    const std::int64_t steps = std::max(dx, dy);  // the step that reaches the end cell
    std::int64_t first = 1;
    std::int64_t last = steps - 1;
    if (first > last || cols <= 0 || rows <= 0) {
        return false;
    }
    const bool x_major = dx >= dy;
    // Where the line is after k steps: the major axis moves every step, the
    // minor one rounds k * minor / major.
    const auto at = [&](std::int64_t k, std::int64_t& x, std::int64_t& y, std::int64_t& err) {
        const auto ku = static_cast<std::uint64_t>(k);
        const std::uint64_t a = x_major ? ku : minor_steps(ku, dx, dy);
        const std::uint64_t b = x_major ? minor_steps(ku, dy, dx) : ku;
        x = x0 + sx * static_cast<std::int64_t>(a);
        y = y0 + sy * static_cast<std::int64_t>(b);
        // err = dx (1 + b) - dy (1 + a): both products may pass 2^63, the
        // difference never does, so it is taken modulo 2^64.
        err = static_cast<std::int64_t>(static_cast<std::uint64_t>(dx) * (1 + b) -
                                        static_cast<std::uint64_t>(dy) * (1 + a));
    };
    const bool ends_inside =
        x0 >= 0 && x0 < cols && y0 >= 0 && y0 < rows && x1 >= 0 && x1 < cols && y1 >= 0 && y1 < rows;
    if (!ends_inside) {
        // The major axis is linear in k: clip it directly.
        const std::int64_t m0 = x_major ? x0 : y0;
        const std::int64_t sm = x_major ? sx : sy;
        const std::int64_t m_size = x_major ? cols : rows;
        if (sm > 0) {
            first = std::max(first, -m0);
            last = std::min(last, m_size - 1 - m0);
        } else {
            first = std::max(first, m0 - (m_size - 1));
            last = std::min(last, m0);
        }
        if (first > last) {
            return false;
        }
        // The minor axis moves monotonically with k: search for the bounds.
        const auto minor_of = [&](std::int64_t k) {
            std::int64_t x = 0;
            std::int64_t y = 0;
            std::int64_t err = 0;
            at(k, x, y, err);
            return x_major ? y : x;
        };
        const std::int64_t n_size = x_major ? rows : cols;
        const std::int64_t sn = x_major ? sy : sx;
        const auto below = [&](std::int64_t k) {  // not yet on the rectangle
            const std::int64_t n = minor_of(k);
            return sn > 0 ? n < 0 : n >= n_size;
        };
        const auto beyond = [&](std::int64_t k) {  // past the rectangle for good
            const std::int64_t n = minor_of(k);
            return sn > 0 ? n >= n_size : n < 0;
        };
        std::int64_t lo = first;
        std::int64_t hi = last + 1;
        while (lo < hi) {  // the first k that is not below
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (below(mid)) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        first = lo;
        lo = first;
        hi = last + 1;
        while (lo < hi) {  // the first k that is beyond
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (beyond(mid)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        last = lo - 1;
        if (first > last) {
            return false;
        }
    }
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t err = 0;
    at(first, x, y, err);
    for (std::int64_t k = first;; ++k) {
        if (visit(x, y)) {
            return true;
        }
        if (k == last) {
            return false;
        }
        const std::int64_t e = 2 * err;
        if (e >= -dy) {
            x += sx;
            err -= dy;
        }
        if (e <= dx) {
            y += sy;
            err += dx;
        }
    }
}

}  // namespace

bool soldiers_walk_on(const assets::BuildingType& type) {
    switch (type.kind) {
        case bk::kRoad:
        case bk::kGate:
        case bk::kBareGround:
        case bk::kRuin:
        case bk::kSquare:
        case bk::kBridge:
        case bk::kShoreRuin:
        case bk::kPier:
            return true;
        default:
            return false;
    }
}

std::uint16_t LandMap::island_at(std::int32_t x, std::int32_t y) const {
    if (world == nullptr || x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= world->width ||
        static_cast<std::uint32_t>(y) >= world->height) {
        return sim::kNoIsland;
    }
    const std::size_t at = static_cast<std::size_t>(y) * world->width + static_cast<std::size_t>(x);
    return at < world->cells.size() ? world->cells[at].island : sim::kNoIsland;
}

const assets::BuildingType* LandMap::building(std::int32_t x, std::int32_t y) const {
    return piece_at(*this, x, y, nullptr);
}

std::uint8_t LandMap::tile(std::int32_t x, std::int32_t y, std::uint8_t speed_class, std::uint8_t* factor,
                           std::uint8_t player) const {
    if (island_at(x, y) == sim::kNoIsland) {
        return kOffIsland;
    }
    const MapCell* cell = nullptr;
    const assets::BuildingType* type = piece_at(*this, x, y, &cell);
    if (type == nullptr) {
        return kBlocked;
    }
    if (!soldiers_walk_on(*type) || closed_to(*type, *cell, player)) {
        return type->no_shot_flag ? kBlocksShots : kBlocked;
    }
    if (factor != nullptr) {
        *factor = type->walk_speed[speed_class % 4];
    }
    return kWalkable;
}

bool LandMap::closed_to(const assets::BuildingType& type, const MapCell& cell, std::uint8_t player) const {
    if (player == kNoPlayer || type.kind != bk::kGate || cell.owner == player || world == nullptr) {
        return false;
    }
    if (cell.owner >= world->players.size()) {
        return false;
    }
    return world->players[cell.owner].gates_closed() != 0;
}

std::uint8_t LandMap::cell(std::int32_t cx, std::int32_t cy, std::uint8_t speed_class,
                           std::uint8_t* factor) const {
    if (cx < 0 || cy < 0) {
        return kOffIsland;
    }
    return tile(cx / 2, cy / 2, speed_class, factor, kNoPlayer);
}

bool LandMap::wall_between(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           std::uint8_t player) const {
    if ((x0 == x1 && y0 == y1) || world == nullptr) {
        return false;
    }
    const std::int64_t cols = std::int64_t{2} * world->width;
    const std::int64_t rows = std::int64_t{2} * world->height;
    return any_cell_between(x0, y0, x1, y1, cols, rows, [this, player](std::int64_t cx, std::int64_t cy) {
        const MapCell* cell = nullptr;
        const assets::BuildingType* type = piece_at(*this, cx / 2, cy / 2, &cell);
        return type != nullptr && (type->kind == bk::kWall || type->kind == bk::kShoreWall) &&
               (player == kNoPlayer || cell->owner != player);
    });
}

std::uint32_t CellRect::distance(std::int32_t x, std::int32_t y) const {
    const TilePos near = nearest(x, y);
    const std::int64_t d = land_distance(magnitude(static_cast<std::int64_t>(near.x) - x),
                                         magnitude(static_cast<std::int64_t>(near.y) - y));
    return static_cast<std::uint32_t>(std::min<std::int64_t>(d, std::numeric_limits<std::uint32_t>::max()));
}

TilePos CellRect::nearest(std::int32_t x, std::int32_t y) const {
    // Below the minimum takes the minimum, above the maximum the maximum, in
    // that order: a rectangle whose bounds are crossed still gives one answer.
    const auto fit = [](std::int32_t v, std::int32_t lo, std::int32_t hi) {
        return v < lo ? lo : (v > hi ? hi : v);
    };
    return TilePos{fit(x, min_x, max_x), fit(y, min_y, max_y)};
}

bool line_of_sight(const LandMap& map, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   const CellRect& ignored) {
    if ((x0 == x1 && y0 == y1) || map.world == nullptr) {
        return true;
    }
    const std::int64_t cols = std::int64_t{2} * map.world->width;
    const std::int64_t rows = std::int64_t{2} * map.world->height;
    const bool blocked = any_cell_between(x0, y0, x1, y1, cols, rows, [&](std::int64_t cx, std::int64_t cy) {
        return !ignored.contains(cx, cy) &&
               map.tile(static_cast<std::int32_t>(cx / 2), static_cast<std::int32_t>(cy / 2), 0, nullptr,
                        kNoPlayer) == LandMap::kBlocksShots;
    });
    return !blocked;
}

std::uint8_t direction_to(std::int32_t dx, std::int32_t dy) {
    if (dx == 0 && dy == 0) {
        return 0;
    }
    const std::int64_t ax = magnitude(dx);
    const std::int64_t ay = magnitude(dy);
    if (12 * ay <= 5 * ax) {
        return dx > 0 ? 2 : 6;
    }
    if (12 * ax <= 5 * ay) {
        return dy > 0 ? 4 : 0;
    }
    if (dx > 0) {
        return dy > 0 ? 3 : 1;
    }
    return dy > 0 ? 5 : 7;
}

}  // namespace tavro::sim
