/*
 * Finds cheapest walks with Dijkstra's algorithm inside a rectangular window of tiles around a
 * catchment. begin() lays out the window and fills the arrays of cell states and speed factors
 * from the map; set() and open_footprint() may then change cells of the shape. start_search()
 * wipes the costs of an earlier search but keeps those cells, and from there pop() and expand()
 * feed each other through the heap until it runs dry. path_to() follows the recorded step
 * directions back from a tile to the start. The arrays share one index, row times width plus
 * column, so an index is good only until the next begin().
 */
#include "sim/paths/path_finder.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "sim/world/island_map.h"

namespace tavro::sim {

namespace {

// The ends of the 32-bit tile coordinates, held in 64 bits so that adding a radius or taking one
// away cannot overflow.
constexpr std::int64_t kMinTile = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxTile = std::numeric_limits<std::int32_t>::max();

// A null type is no ground piece, so open_footprint() leaves a tile without a known ground type as
// it was.
bool ground_piece(const assets::BuildingType* type) {
    return type != nullptr &&
           (type->kind == building_kind::kForest || type->kind == building_kind::kBareGround ||
            type->kind == building_kind::kRuin);
}

}  // namespace

void PathFinder::begin(const IslandMap& map, const assets::BuildingTable& table, const Catchment& catchment,
                       WalkClass walk_class, std::uint8_t speed_class, bool circle) {
    // Kept as plain pointers for open_footprint(): the map and the table must outlive its later
    // calls.
    map_ = &map;
    table_ = &table;
    const std::int64_t r = catchment.radius;
    // An even footprint has two middle columns or rows. The centre is the first of them, and the
    // second adds one tile on the far side.
    const std::int64_t even_x = catchment.even_x != 0 ? 1 : 0;
    const std::int64_t even_y = catchment.even_y != 0 ? 1 : 0;
    // A centre so near the ends of the number range that the window's tiles
    // could not be named is moved inward; no island lies out there.
    const std::int64_t cx = std::clamp<std::int64_t>(catchment.centre.x, kMinTile + r, kMaxTile - r - even_x);
    const std::int64_t cy = std::clamp<std::int64_t>(catchment.centre.y, kMinTile + r, kMaxTile - r - even_y);
    origin_ = TilePos{static_cast<std::int32_t>(cx - r), static_cast<std::int32_t>(cy - r)};
    // With radius 3 and an even x the window is 1 + 6 + 1 = 8 tiles wide, from cx - 3 to cx + 4.
    width_ = static_cast<std::uint32_t>(even_x + 2 * r + 1);
    height_ = static_cast<std::uint32_t>(even_y + 2 * r + 1);
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    // One bit a cell, rounded up to whole words: 65 cells take (65 + 63) / 64 = 2 words.
    const std::size_t words = (n + 63) / 64;

    // Cells outside the shape are not touched below, so they stay blocked with a clear shape bit,
    // and set() cannot open them later.
    cells_.assign(n, Cell::blocked);
    in_shape_.assign(words, 0);
    factors_.assign(n, kNeutralFactor);
    costs_.assign(n, kUnreached);
    directions_.assign(n, 0);
    closed_.assign(words, 0);
    heap_.clear();
    next_sequence_ = 0;
    start_.reset();

    const std::vector<std::uint8_t>& row = circle_table(catchment.radius);
    half_widths_.assign(row.begin(), row.end());
    // The square is the same shape with every row at full width, so the loop below serves both. It
    // looks up row distances 0 to r, and the table's row must have that many entries.
    if (!(r >= 2 && circle)) {
        std::fill(half_widths_.begin(), half_widths_.end(), catchment.radius);
    }

    const bool land = walk_class != WalkClass::water;
    // walk_speed is read at places 0 to 3; a higher speed class counts as 3.
    const std::size_t speed = std::min<std::size_t>(speed_class, 3);
    const std::int64_t grid_w = map.width;
    const std::int64_t grid_h = map.height;
    for (std::int64_t wy = 0; wy < height_; ++wy) {
        const std::int64_t y = origin_.y + wy;
        // For land walkers a row off the map gets no shape bits either, so inside() is false there
        // and set() does nothing.
        if (land && (y < 0 || y >= grid_h)) {
            continue;
        }
        std::int64_t dy = y - cy;
        // Both middle rows of an even footprint count as distance 0: with even_y set, dy 1 becomes
        // 0 and dy r + 1 becomes r, which keeps the lookup within the table.
        if (dy > 0) {
            dy -= even_y;
        }
        const std::int64_t half = half_widths_[static_cast<std::size_t>(dy < 0 ? -dy : dy)];
        // The shape's row runs from cx - half to cx + half, widened by the
        // middle column of an even footprint.
        std::int64_t first = cx - half;
        std::int64_t last = cx + half + even_x;
        if (land) {
            first = std::max<std::int64_t>(first, 0);
            last = std::min<std::int64_t>(last, grid_w - 1);
        }
        for (std::int64_t x = first; x <= last; ++x) {
            const auto index = static_cast<std::uint32_t>(wy * width_ + (x - origin_.x));
            // The bit is set before the cell is judged: a building's tile is blocked yet belongs
            // to the shape, which is what lets a caller open it afterwards.
            in_shape_[index >> 6] |= std::uint64_t{1} << (index & 63);
            if (x < 0 || y < 0 || x >= grid_w || y >= grid_h) {
                cells_[index] = Cell::open;  // open water around the island
                continue;
            }
            const MapCell& piece = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const assets::BuildingType* type = type_of_cell(table, piece);
            if (type != nullptr && walkable(*type, piece, walk_class)) {
                cells_[index] = Cell::open;
                factors_[index] = type->walk_speed[speed];
            }
        }
    }
}

// Tests the window, not the shape. The differences are taken in 64 bits, so tiles at opposite ends
// of the number range do not wrap into the window.
std::optional<std::uint32_t> PathFinder::index_of(TilePos tile) const {
    const std::int64_t col = static_cast<std::int64_t>(tile.x) - origin_.x;
    const std::int64_t row = static_cast<std::int64_t>(tile.y) - origin_.y;
    if (col < 0 || row < 0 || col >= width_ || row >= height_) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(row * width_ + col);
}

TilePos PathFinder::tile_of(std::uint32_t index) const {
    return TilePos{static_cast<std::int32_t>(origin_.x + static_cast<std::int64_t>(index % width_)),
                   static_cast<std::int32_t>(origin_.y + static_cast<std::int64_t>(index / width_))};
}

// The stricter lookup for whatever writes cells or starts a search. The readers can do with
// index_of(), as cells outside the shape are blocked and neutral anyway.
std::optional<std::uint32_t> PathFinder::shape_index(TilePos tile) const {
    const auto index = index_of(tile);
    if (!index || !shape_bit(*index)) {
        return std::nullopt;
    }
    return index;
}

bool PathFinder::inside(TilePos tile) const {
    return shape_index(tile).has_value();
}

PathFinder::Cell PathFinder::cell(TilePos tile) const {
    const auto index = index_of(tile);
    return index ? cells_[*index] : Cell::blocked;
}

std::uint8_t PathFinder::factor(TilePos tile) const {
    const auto index = index_of(tile);
    return index ? factors_[*index] : kNeutralFactor;
}

// Leaves the factor alone: a tile that begin() found blocked is opened at the neutral 32 unless a
// factor was set for it before.
void PathFinder::set(TilePos tile, Cell state) {
    if (const auto index = shape_index(tile)) {
        cells_[*index] = state;
    }
}

void PathFinder::set(TilePos tile, Cell state, std::uint8_t factor) {
    if (const auto index = shape_index(tile)) {
        cells_[*index] = state;
        factors_[*index] = factor;
    }
}

// Needs an earlier begin(); before one, or for an empty footprint, it does nothing. The building
// standing at the origin decides for the whole footprint whether every tile opens or just the
// openings.
void PathFinder::open_footprint(TilePos origin, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || map_ == nullptr || table_ == nullptr) {
        return;
    }
    const IslandMap& map = *map_;
    const auto on_grid = [&map](std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < static_cast<std::int64_t>(map.width) &&
               y < static_cast<std::int64_t>(map.height);
    };
    const assets::BuildingType* type = nullptr;
    if (on_grid(origin.x, origin.y)) {
        type = type_of_cell(
            *table_, map.cell(static_cast<std::uint32_t>(origin.x), static_cast<std::uint32_t>(origin.y)));
    }
    const bool openings_only = type != nullptr && type->ground_flag;
    // Only the part of the footprint inside the window can change, so a huge
    // footprint costs no more than the window.
    const std::int64_t x0 = std::max<std::int64_t>(origin.x, origin_.x);
    const std::int64_t y0 = std::max<std::int64_t>(origin.y, origin_.y);
    // The ends are exclusive, and the sums are made in 64 bits because origin plus width may pass
    // the 32-bit range. A footprint beside the window gives x1 <= x0 and no turns of the loop.
    const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(origin.x) + width,
                                                   static_cast<std::int64_t>(origin_.x) + width_);
    const std::int64_t y1 = std::min<std::int64_t>(static_cast<std::int64_t>(origin.y) + height,
                                                   static_cast<std::int64_t>(origin_.y) + height_);
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            // The ground layer is asked here, not the layer that gave the type above, since it
            // tells what lies beneath the building. Tiles off the map have no ground cell and skip
            // this test.
            if (openings_only && on_grid(x, y) &&
                !ground_piece(type_of_cell(*table_, map.ground_cell(static_cast<std::uint32_t>(x),
                                                                    static_cast<std::uint32_t>(y))))) {
                continue;
            }
            set(TilePos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, Cell::open,
                kFootprintFactor);
        }
    }
}

// A blocked start is opened and stays open for later searches. A start that is a goal is expanded
// here and closed, so next_goal() never reports the start itself.
bool PathFinder::start_search(TilePos tile) {
    const auto index = shape_index(tile);
    if (!index) {
        return false;
    }
    if (cells_[*index] == Cell::blocked) {
        cells_[*index] = Cell::open;
    }
    std::fill(costs_.begin(), costs_.end(), kUnreached);
    std::fill(directions_.begin(), directions_.end(), std::uint8_t{0});
    std::fill(closed_.begin(), closed_.end(), std::uint64_t{0});
    heap_.clear();
    // Numbering anew from 0 gives equal searches equal sequence numbers, and with them the same
    // order among equal costs.
    next_sequence_ = 0;
    start_ = *index;
    costs_[*index] = 0;
    close(*index);
    expand(*index);
    return true;
}

// The factor of the cell being left sets the price of the step, not that of the cell entered.
// Blocked neighbours are passed over; goals may be entered by any step that cuts no corner.
void PathFinder::expand(std::uint32_t index) {
    if (index >= cells_.size() || costs_[index] == kUnreached) {
        return;
    }
    const std::uint32_t f = factors_[index];
    // A factor below 32 counts as 32. Neutral ground costs 64 straight and 91 diagonally, about 64
    // times the root of 2; factor 40 gives 80 and 91 * 40 / 32 = 113. The sums are 64-bit, so one
    // beyond 32 bits does not wrap to a cheap cost: relax() refuses it, being no less than
    // kUnreached.
    const std::uint64_t straight = costs_[index] + std::uint64_t{f < kNeutralFactor ? 64 : 2 * f};
    const std::uint64_t diagonal = costs_[index] + std::uint64_t{f < kNeutralFactor ? 91 : 91 * f / 32};
    const std::uint32_t w = width_;
    const std::uint32_t col = index % w;
    const std::uint32_t row = index / w;
    const bool west = col > 0;
    const bool east = col + 1 < w;
    const bool north = row > 0;
    const bool south = row + 1 < height_;
    const Cell* cells = cells_.data();
#pragma GCC unroll 8
    for (const DirectionStep& step : kSteps) {
        if ((step.dx < 0 && !west) || (step.dx > 0 && !east) || (step.dy < 0 && !north) ||
            (step.dy > 0 && !south)) {
            continue;
        }
        // A step of -1 turns into the largest unsigned value, and the sum wraps round to index - 1
        // or index - w. The border tests above keep the result inside the window.
        const std::uint32_t across = index + static_cast<std::uint32_t>(step.dx);
        const std::uint32_t down = index + static_cast<std::uint32_t>(step.dy) * w;
        const std::uint32_t next = down + static_cast<std::uint32_t>(step.dx);
        if (cells[next] == Cell::blocked) {
            continue;
        }
        const bool diagonal_step = step.dx != 0 && step.dy != 0;
        // No cutting a corner: both tiles beside a diagonal step must be open
        // ground, not a wall and not a goal.
        if (diagonal_step && (cells[across] != Cell::open || cells[down] != Cell::open)) {
            continue;
        }
        // relax() takes strictly cheaper ways only, so among equal ones the first found stays; the
        // order of kSteps is therefore part of the result.
        relax(next, diagonal_step ? diagonal : straight, step.direction);
    }
}

// Lets a caller queue a cell by itself. The cell's state is not tested, and the direction must be
// that of a real step into the cell if path_to() is to find its way back.
void PathFinder::push(std::uint32_t index, std::uint32_t cost, std::uint8_t direction) {
    if (index < cells_.size()) {
        relax(index, cost, direction);
    }
}

bool PathFinder::pop(std::uint32_t& index) {
    while (!heap_.empty()) {
        const Entry entry = heap_.pop();
        // A queued entry cannot be lowered, so a cell first reached at 200 and then at 180 lies in
        // the heap twice: 180 is popped and closes the cell, and 200 is dropped here.
        if (closed_bit(entry.index) || entry.cost != costs_[entry.index]) {
            continue;  // stale: the cell was reached more cheaply since
        }
        close(entry.index);
        index = entry.index;
        return true;
    }
    return false;
}

// For a cell reached but not yet popped this is the best cost so far, which the running search may
// still lower.
std::optional<std::uint32_t> PathFinder::cost(TilePos tile) const {
    const auto index = index_of(tile);
    if (!index || costs_[*index] == kUnreached) {
        return std::nullopt;
    }
    return costs_[*index];
}

bool PathFinder::reached(TilePos tile) const {
    return cost(tile).has_value();
}

bool PathFinder::path_to(TilePos tile, std::vector<TilePos>& out) const {
    out.clear();
    const auto index = index_of(tile);
    if (!index || !start_ || costs_[*index] == kUnreached) {
        return false;
    }
    if (*index == *start_) {
        return true;
    }
    // A proper path enters no cell twice, so a longer list means that the directions run in a
    // circle, as pushed ones might.
    const std::size_t limit = cells_.size();
    std::int64_t col = *index % width_;
    std::int64_t row = *index / width_;
    std::uint32_t at = *index;
    while (true) {
        out.push_back(tile_of(at));
        const std::uint8_t d = directions_[at];
        if (d == 0 || out.size() > limit) {
            break;
        }
        // Takes back the step that led into the cell: one entered by dx 1, dy 0 leads to the
        // column before it.
        col -= kByDirection[d - 1].dx;
        row -= kByDirection[d - 1].dy;
        // Column and row are tested apart, since a bare index would slip from the edge of one row
        // into the next.
        if (col < 0 || row < 0 || col >= width_ || row >= height_) {
            break;
        }
        at = static_cast<std::uint32_t>(row * width_ + col);
        if (at == *start_) {
            std::reverse(out.begin(), out.end());
            return true;
        }
    }
    out.clear();
    return false;
}

}  // namespace tavro::sim
