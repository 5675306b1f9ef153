// Smoothing an island's tile map until a coast piece shows every tile, and
// carving lakes that survive it.

#include <algorithm>
#include <cstring>
#include <utility>

#include "halvkit/core/untraced.h"
#include "sim/generation/shapes/shape_steps.h"

namespace tavro::sim::shapes {

namespace {

constexpr int kSmoothPasses = 64;
constexpr int kLakeTries = 40;
// A lake's radii are drawn from 3 up, and its centre lies at least 10 tiles
// beyond them from water.
constexpr std::int32_t kLeastRadius = 3;
constexpr std::int32_t kLakeMargin = 10;

// The rectangle a smoothing pass scans, exclusive at its high ends.
struct Region {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The box round a set of cells, grown by one and clipped to the map.
Region grown_box(const LandMap& map, std::int32_t min_x, std::int32_t min_y, std::int32_t max_x,
                 std::int32_t max_y) {
    return Region{std::max(min_x - 1, 0), std::max(min_y - 1, 0), std::min(max_x + 1, map.width),
                  std::min(max_y + 1, map.height)};
}

// The box round both lists, grown by one and clipped: every tile whose
// smoothing the flips of those cells can change, and every tile that asked.
Region listed_region(const LandMap& map, const std::vector<Cell>& a, const std::vector<Cell>& b) {
    std::int32_t min_x = map.width;
    std::int32_t min_y = map.height;
    std::int32_t max_x = -1;
    std::int32_t max_y = -1;
    for (const std::vector<Cell>* list : {&a, &b}) {
        for (const Cell& c : *list) {
            min_x = std::min(min_x, c.x);
            min_y = std::min(min_y, c.y);
            max_x = std::max(max_x, c.x);
            max_y = std::max(max_y, c.y);
        }
    }
    if (max_x < 0) return Region{};
    return grown_box(map, min_x, min_y, max_x + 1, max_y + 1);
}

bool has_coast_pieces(const LandMap& map, const Region& region) {
    // The pieces off their table: coast_tile would be a traced call a tile.
    const std::array<std::uint8_t, 512>& pieces = coast_piece_codes();
    return each_mask(map, region.x0, region.y0, region.x1, region.y1,
                     [&pieces](std::int32_t, std::int32_t, std::size_t, bool land, std::uint8_t mask) {
                         return pieces[(land ? 256u : 0u) | mask] != kNoCoastPiece;
                     });
}

// The tiles of the region that smoothing asks something of, in scan order:
// land on the two outer rows and columns, and tiles no coast piece shows;
// each as its index × 512 + its land × 256 + its mask. The same steps for
// every tile: nothing for a fuzzer to trace, at every tile of every pass.
HALVKIT_UNTRACED void asking_tiles(const LandMap& map, const Region& region,
                                   std::vector<std::uint64_t>& asking) {
    const std::array<std::uint8_t, 512>& pieces = coast_piece_codes();
    const std::int32_t w = map.width;
    const std::int32_t h = map.height;
    // The visit inlined, as a call of its own would be traced.
    each_mask(
        map, region.x0, region.y0, region.x1, region.y1,
        [&](std::int32_t x, std::int32_t y, std::size_t i, bool land, std::uint8_t mask)
            __attribute__((always_inline)) {
                const std::uint32_t value = land ? 256u : 0u;
                const bool rim = land && (y < 2 || y >= h - 2 || x < 2 || x >= w - 2);
                if (rim || pieces[value | mask] == kNoCoastPiece)
                    asking.push_back(std::uint64_t{i} << 9 | value | mask);
                return true;
            });
}

// What smooth_tile asks for each tile of the region, in scan order.
void smooth_region(const LandMap& map, const Region& region, std::vector<Cell>& to_water,
                   std::vector<Cell>& to_land, std::vector<std::uint64_t>& asking) {
    const std::int32_t w = map.width;
    const std::int32_t h = map.height;
    asking.clear();
    asking_tiles(map, region, asking);
    for (const std::uint64_t tile : asking) {
        const auto i = static_cast<std::int32_t>(tile >> 9);
        const std::int32_t x = i % w;
        const std::int32_t y = i / w;
        const bool land = ((tile >> 8) & 1) != 0;
        if (land && (x < 2 || y < 2 || x >= w - 2 || y >= h - 2)) {
            to_water.push_back(Cell{x, y});
        } else {
            ask_for_piece(x, y, land, static_cast<std::uint8_t>(tile & 255), to_water, to_land);
        }
    }
}

bool map_is_smooth(const LandMap& map) {
    std::vector<Cell> to_water;
    std::vector<Cell> to_land;
    std::vector<std::uint64_t> asking;
    smooth_region(map, Region{0, 0, map.width, map.height}, to_water, to_land, asking);
    return to_water.empty() && to_land.empty();
}

// Cuts the lake's blocks of 2 × 2 tiles into the land, the ragged rim at random.
void carve(LandMap& map, std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, Changes& changes,
           Random& random) {
    const auto rx2 = static_cast<std::uint32_t>(rx * rx);
    const auto ry2 = static_cast<std::uint32_t>(ry * ry);
    for (std::int32_t j = -(ry / 2) - 1; j <= ry / 2 + 1; ++j) {
        for (std::int32_t i = -(rx / 2) - 1; i <= rx / 2 + 1; ++i) {
            const auto ei = static_cast<std::uint32_t>((2 * i + 1) * (2 * i + 1));
            const auto ej = static_cast<std::uint32_t>((2 * j + 1) * (2 * j + 1));
            const std::uint32_t e = (ei * 1024u) / rx2 + (ej * 1024u) / ry2;
            if (e > 1024) continue;
            if (e > 600 && random.below(3) == 0) continue;
            const std::int32_t bx = cx + 2 * i;
            const std::int32_t by = cy + 2 * j;
            if (bx < 0 || by < 0) continue;
            for (const auto& [dx, dy] :
                 {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
                if (!map.land(bx + dx, by + dy)) continue;
                map.set(bx + dx, by + dy, false);
                changes.record(bx + dx, by + dy);
            }
        }
    }
}

// Enough water round the lake's centre after smoothing: at least 12 tiles.
bool large_enough(const LandMap& map, std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry) {
    const std::int32_t xl = std::max(cx - rx, 2);
    const std::int32_t xh = std::min(cx + rx + 2, map.width - 1);
    const std::int32_t yl = std::max(cy - ry, 2);
    const std::int32_t yh = std::min(cy + ry + 2, map.height - 1);
    if (xh < xl - 2 || yh < yl - 2) return false;
    std::uint32_t water = 0;
    for (std::int32_t y = yl - 2; y <= yh; ++y) {
        for (std::int32_t x = xl - 2; x <= xh; ++x) water += map.land(x, y) ? 0 : 1;
    }
    return water >= 12;
}

}  // namespace

void Changes::record(std::int32_t x, std::int32_t y) {
    cells.push_back(Cell{x, y});
    if (empty_box()) {
        min_x = x;
        min_y = y;
        max_x = x + 1;
        max_y = y + 1;
        return;
    }
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x + 1);
    max_y = std::max(max_y, y + 1);
}

void Changes::clear() {
    cells.clear();
    min_x = min_y = max_x = max_y = 0;
}

void smooth_tile(const LandMap& map, std::int32_t x, std::int32_t y, std::vector<Cell>& to_water,
                 std::vector<Cell>& to_land) {
    const bool land = map.land(x, y);
    if (land && (x < 2 || y < 2 || x >= map.width - 2 || y >= map.height - 2)) {
        to_water.push_back(Cell{x, y});
        return;
    }
    ask_for_piece(x, y, land, map.neighbours(x, y), to_water, to_land);
}

void ask_for_piece(std::int32_t x, std::int32_t y, bool land, std::uint8_t mask, std::vector<Cell>& to_water,
                   std::vector<Cell>& to_land) {
    if (coast_tile(land, mask)) return;
    if (!land) {
        to_land.push_back(Cell{x, y});
        return;
    }
    if ((mask & 0x55) != 0x55) {
        to_water.push_back(Cell{x, y});
        return;
    }
    if ((mask & 0x02) == 0) to_land.push_back(Cell{x + 1, y - 1});
    if ((mask & 0x08) == 0) to_land.push_back(Cell{x + 1, y + 1});
    if ((mask & 0x20) == 0) to_land.push_back(Cell{x - 1, y + 1});
    if ((mask & 0x80) == 0) to_land.push_back(Cell{x - 1, y - 1});
}

bool smooth(LandMap& map, Changes* changes) {
    Region region{0, 0, map.width, map.height};
    if (changes != nullptr) {
        if (changes->empty_box()) return true;
        region = grown_box(map, changes->min_x, changes->min_y, changes->max_x, changes->max_y);
        if (region.empty()) return true;
    }
    std::vector<Cell> to_water;
    std::vector<Cell> to_land;
    std::vector<std::uint64_t> asking;
    for (int pass = 0; pass < kSmoothPasses; ++pass) {
        to_water.clear();
        to_land.clear();
        smooth_region(map, region, to_water, to_land, asking);
        if (to_water.empty() && to_land.empty()) return true;
        if (changes == nullptr) {
            for (const Cell& c : to_water) map.set(c.x, c.y, false);
            for (const Cell& c : to_land) map.set(c.x, c.y, true);
            // Tiles away from the flips ask as they asked before, for nothing.
            region = listed_region(map, to_water, to_land);
            continue;
        }
        for (const Cell& c : to_water) {
            if (!map.land(c.x, c.y)) continue;
            map.set(c.x, c.y, false);
            changes->record(c.x, c.y);
        }
        for (const Cell& c : to_land) {
            if (!map.inside(c.x, c.y) || map.land(c.x, c.y)) continue;
            map.set(c.x, c.y, true);
            changes->record(c.x, c.y);
        }
        region = listed_region(map, to_water, to_land);
    }
    return false;
}

// Ring by ring, the same steps wherever the rings lie: nothing for a fuzzer
// to trace.
HALVKIT_UNTRACED void spread_distance(const LandMap& map, std::vector<std::uint8_t>& distance,
                                      std::vector<std::int32_t> ring, std::uint8_t last_level) {
    std::vector<std::int32_t> next;
    for (std::uint32_t level = 1; level <= last_level && !ring.empty(); ++level) {
        next.clear();
        for (const std::int32_t i : ring) {
            const std::int32_t x = i % map.width;
            const std::int32_t y = i / map.width;
            for (int d = 0; d < 8; ++d) {
                const std::int32_t nx = x + kDirX[d];
                const std::int32_t ny = y + kDirY[d];
                if (!map.inside(nx, ny)) continue;
                std::uint8_t& value = distance[map.at(nx, ny)];
                if (value > level) {
                    value = static_cast<std::uint8_t>(level);
                    next.push_back(static_cast<std::int32_t>(map.at(nx, ny)));
                }
            }
        }
        std::swap(ring, next);
    }
}

// The smaller by value: std::min's references keep the sweeps' values in
// memory, checked at every step, in the sanitizer builds.
namespace {
constexpr std::uint32_t least(std::uint32_t a, std::uint32_t b) {
    return a < b ? a : b;
}
}  // namespace

// Its sweeps run alike on every map of a size: nothing for a fuzzer to trace.
HALVKIT_UNTRACED std::vector<std::uint8_t> chessboard_distance(const LandMap& map, bool from_land,
                                                               std::uint8_t cap) {
    const std::int32_t w = map.width;
    const std::int32_t h = map.height;
    std::vector<std::uint8_t> distance(map.cells.size(), 0);
    if (distance.empty()) return distance;
    // Two sweeps, each taking one more than the neighbours it has passed: the
    // first from above and the left, the second from below and the right. A
    // value never rises above its cap, so the cap needs no test of its own.
    // The row passed is copied between two caps, which stand for outside.
    const std::uint32_t source = from_land ? 1 : 0;
    const std::uint32_t edge = cap;
    const auto width = static_cast<std::size_t>(w);
    std::vector<std::uint8_t> passed(width + 2, cap);
    std::uint8_t* const around = passed.data();
    std::uint8_t* const out = distance.data();
    const std::uint8_t* const cells = map.cells.data();
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* const row = out + map.at(0, y);
        const std::uint8_t* const land = cells + map.at(0, y);
        std::uint32_t before = edge;
        std::uint32_t back = around[0];
        std::uint32_t over = around[1];
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t ahead = around[x + 2];
            std::uint32_t v = cap * (land[x] ^ source);
            v = least(least(v, before + 1), least(least(back, over), ahead) + 1);
            row[x] = static_cast<std::uint8_t>(v);
            before = v;
            back = over;
            over = ahead;
        }
        std::memcpy(around + 1, row, width);
    }
    std::memset(around, cap, width + 2);
    for (std::int32_t y = h - 1; y >= 0; --y) {
        std::uint8_t* const row = out + map.at(0, y);
        std::uint32_t before = edge;
        std::uint32_t back = around[width + 1];
        std::uint32_t over = around[width];
        for (std::size_t x = width; x-- > 0;) {
            const std::uint32_t ahead = around[x];
            std::uint32_t v = row[x];
            v = least(least(v, before + 1), least(least(back, over), ahead) + 1);
            row[x] = static_cast<std::uint8_t>(v);
            before = v;
            back = over;
            over = ahead;
        }
        std::memcpy(around + 1, row, width);
    }
    return distance;
}

std::vector<std::uint8_t> water_distance(const LandMap& map) {
    return chessboard_distance(map, false, kFar);
}

void refresh_distance(const LandMap& map, std::vector<std::uint8_t>& distance, const Changes& accepted) {
    std::vector<std::int32_t> ring;
    ring.reserve(accepted.cells.size());
    for (const Cell& c : accepted.cells) {
        if (map.land(c.x, c.y)) {
            distance = water_distance(map);
            return;
        }
        distance[map.at(c.x, c.y)] = 0;
        ring.push_back(static_cast<std::int32_t>(map.at(c.x, c.y)));
    }
    spread_distance(map, distance, std::move(ring), 254);
}

namespace {

// A lake's radii and centre, drawn in that order.
struct LakeDraw {
    std::int32_t rx = 0;
    std::int32_t ry = 0;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

LakeDraw draw_lake(const LandMap& map, Random& random) {
    LakeDraw lake;
    lake.rx = static_cast<std::int32_t>(random.below(5)) + kLeastRadius;
    lake.ry = static_cast<std::int32_t>(random.below(5)) + kLeastRadius;
    lake.cx = 2 * static_cast<std::int32_t>(random.below(static_cast<std::uint32_t>(map.width / 2)));
    lake.cy = 2 * static_cast<std::int32_t>(random.below(static_cast<std::uint32_t>(map.height / 2)));
    return lake;
}

// Without distances no tile is far enough (see too_narrow_for_lakes).
bool far_from_water(const LandMap& map, const std::vector<std::uint8_t>& distance, const LakeDraw& lake) {
    return !distance.empty() &&
           distance[map.at(lake.cx, lake.cy)] >= std::max(lake.rx, lake.ry) + kLakeMargin;
}

// No tile of a map whose outer rows and columns are water lies farther from
// water than from its nearest edge: on such a map too narrow for the least
// lake's distance, no try can pass.
bool too_narrow_for_lakes(const LandMap& map) {
    const std::int32_t w = map.width;
    const std::int32_t h = map.height;
    if (w <= 0 || h <= 0 || std::min(w, h) > 2 * (kLeastRadius + kLakeMargin)) return false;
    const std::uint8_t* cells = map.cells.data();
    for (std::int32_t x = 0; x < w; ++x) {
        if ((cells[map.at(x, 0)] | cells[map.at(x, h - 1)]) != 0) return false;
    }
    for (std::int32_t y = 0; y < h; ++y) {
        if ((cells[map.at(0, y)] | cells[map.at(w - 1, y)]) != 0) return false;
    }
    return true;
}

// The drawn lake carved and smoothed: the lake when it passes, else none with
// the map as it was.
std::optional<Lake> carve_lake(LandMap& map, const LakeDraw& lake, bool smooth_map, Changes& changes,
                               Random& random) {
    const auto [rx, ry, cx, cy] = lake;
    LandMap before;
    if (!smooth_map) before = map;
    changes.clear();
    carve(map, cx, cy, rx, ry, changes, random);
    bool passed = smooth(map, smooth_map ? &changes : nullptr);
    if (passed) {
        const Region region = !smooth_map           ? Region{0, 0, map.width, map.height}
                              : changes.empty_box() ? Region{}
                                                    : grown_box(map, changes.min_x, changes.min_y,
                                                                changes.max_x, changes.max_y);
        passed = has_coast_pieces(map, region) && large_enough(map, cx, cy, rx, ry);
    }
    if (passed) return Lake{cx, cy};
    if (smooth_map) {
        for (auto c = changes.cells.rbegin(); c != changes.cells.rend(); ++c)
            map.set(c->x, c->y, !map.land(c->x, c->y));
    } else {
        map = std::move(before);
    }
    changes.clear();
    return std::nullopt;
}

}  // namespace

std::optional<Lake> lake_try(LandMap& map, const std::vector<std::uint8_t>& distance, bool smooth_map,
                             Changes& changes, Random& random) {
    const LakeDraw lake = draw_lake(map, random);
    if (!far_from_water(map, distance, lake)) return std::nullopt;
    return carve_lake(map, lake, smooth_map, changes, random);
}

std::vector<Lake> carve_lakes(LandMap& map, Random& random, std::uint32_t count, bool smooth) {
    // Only a try far enough from water asks whether the map is smooth, and on
    // most islands none is: the map is looked at on the first such try. Until
    // a lake is accepted the map and its distances stay as they were.
    std::optional<bool> smooth_map;
    if (smooth) smooth_map = true;
    // The tries' draws are made alike on a map where none can pass.
    std::vector<std::uint8_t> distance;
    if (!too_narrow_for_lakes(map)) distance = water_distance(map);
    std::vector<Lake> lakes;
    Changes changes;
    bool accepted = false;
    for (std::uint32_t lake = 0; lake < count; ++lake) {
        if (accepted) {
            if (*smooth_map) {
                refresh_distance(map, distance, changes);
            } else {
                distance = water_distance(map);
            }
        }
        accepted = false;
        changes.clear();
        for (int attempt = 0; attempt < kLakeTries; ++attempt) {
            const LakeDraw draw = draw_lake(map, random);
            if (!far_from_water(map, distance, draw)) continue;
            if (!smooth_map) smooth_map = map_is_smooth(map);
            if (std::optional<Lake> made = carve_lake(map, draw, *smooth_map, changes, random)) {
                lakes.push_back(*made);
                accepted = true;
                break;
            }
        }
    }
    return lakes;
}

}  // namespace tavro::sim::shapes
