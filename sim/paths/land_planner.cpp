/*
 * Searches outward from the start cell by rising cost, then turns the result into packed moves.
 * `plan` sets the window bounds, `side_`, the map and the per-cell arrays first, because `index`,
 * `in_window` and `evaluate` all work from them. Map tiles are read lazily, when the search first
 * touches one of their cells, and the outcome stays in `flags_` and `factors_` for the rest of
 * that plan. Each improved cell records the direction it was entered by, and following those back
 * from the chosen target yields the steps. All of this is shared member state, so one planner can
 * run only one plan at a time.
 */
#include "sim/paths/land_planner.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "sim/paths/land_map.h"

namespace tavro::sim {

namespace {

// Equals the evaluated bit 8 plus the blocked bit 1; the closed bit 4 is not part of it.
constexpr std::uint8_t kClosedBlocked = 9;  // evaluated and blocked
constexpr std::uint8_t kOpen = 8;           // evaluated, open
constexpr std::uint8_t kNeutralFactor = 32;

// Rounds towards minus infinity, so -1 gives -1 and -3 gives -2. Plain division would put cell -1
// on tile 0 together with cells 0 and 1.
std::int64_t floor_half(std::int64_t v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

std::int64_t abs64(std::int64_t v) {
    return v < 0 ? -v : v;
}

}  // namespace

// Cells with a negative coordinate, or whose tile does not fit 32 bits, become blocked without a
// map read. The factor starts as neutral and is replaced only when the tile is walkable.
void LandPlanner::evaluate(std::int64_t x, std::int64_t y) {
    std::uint8_t flag = kClosedBlocked;
    std::uint8_t factor = kNeutralFactor;
    const std::int64_t tx = floor_half(x);
    const std::int64_t ty = floor_half(y);
    constexpr std::int64_t kMaxTile = std::numeric_limits<std::int32_t>::max();
    if (x >= 0 && y >= 0 && tx <= kMaxTile && ty <= kMaxTile) {
        std::uint8_t found = kNeutralFactor;
        if (map_->tile(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty), speed_class_, &found,
                       player_) == LandMap::kWalkable) {
            flag = kOpen;
            factor = found;
        }
    }
    // One tile read fills its whole 2 x 2 block, so a search reads each tile
    // once; cells settled before (the start, occupied cells) keep their flags.
    for (std::int64_t cy = 2 * ty; cy <= 2 * ty + 1; ++cy) {
        for (std::int64_t cx = 2 * tx; cx <= 2 * tx + 1; ++cx) {
            if (!in_window(cx, cy)) {
                continue;
            }
            const std::size_t at = index(cx, cy);
            if ((flags_[at] & kEvaluatedBit) == 0) {
                flags_[at] = flag;
                factors_[at] = factor;
            }
        }
    }
}

// The sequence number records push order and restarts with each plan, so equal requests on an
// equal map number their entries identically.
void LandPlanner::push(std::uint32_t cost, std::size_t at) {
    heap_.push(Node{cost, next_sequence_++, static_cast<std::uint32_t>(at)});
}

bool LandPlanner::pop(std::size_t& at) {
    if (heap_.empty()) {
        return false;
    }
    at = heap_.pop().index;
    return true;
}

// An empty, incomplete route comes back when the range is not positive, when the offset moves the
// window off the start, or when no target is found.
LandRoute LandPlanner::plan(const LandMap& map, const LandPlan& request) {
    LandRoute route;
    if (request.range <= 0) {
        return route;
    }
    // The range is capped, and the window computed in 64 bits, so no request
    // can make the arrays larger than a window of the capped range.
    const std::int64_t range = std::min(request.range, kMaxRange);
    const std::int64_t sx = request.start.x;
    const std::int64_t sy = request.start.y;
    min_x_ = sx - range + request.offset_x;
    min_y_ = sy - range + request.offset_y;
    max_x_ = min_x_ + 2 * range;
    max_y_ = min_y_ + 2 * range;
    if (!in_window(sx, sy)) {
        return route;
    }
    map_ = &map;
    speed_class_ = request.speed_class;
    player_ = request.player;
    // The window is 2 * range + 1 cells wide, plus one ring cell on either side: range 1 gives 5 x
    // 5 cells, of which the inner 3 x 3 are searched.
    side_ = 2 * range + 3;
    const auto cells = static_cast<std::size_t>(side_ * side_);
    costs_.assign(cells, kInfinite);
    flags_.assign(cells, kClosedBlocked);
    // Old factors may remain here, since `evaluate` writes a cell's factor before the search can
    // enter that cell.
    if (factors_.size() < cells) {
        factors_.resize(cells);
    }
    const auto window_side = static_cast<std::size_t>(2 * range + 1);
    for (std::int64_t y = min_y_; y <= max_y_; ++y) {
        std::memset(&flags_[index(min_x_, y)], 0, window_side);
    }
    heap_.clear();
    steps_.clear();
    next_sequence_ = 0;

    const std::size_t start = index(sx, sy);
    // Must run before the occupied cells are marked: `evaluate` skips settled cells, so a start
    // that is also listed as occupied would otherwise keep a factor from an earlier plan.
    evaluate(sx, sy);
    for (const TilePos& cell : request.occupied) {
        if (in_window(cell.x, cell.y)) {
            flags_[index(cell.x, cell.y)] = kClosedBlocked;
        }
    }
    flags_[start] = kOpen;  // a unit may always leave the cell it stands on
    if (request.is_goal && request.is_goal(request.start.x, request.start.y)) {
        route.complete = true;
        route.end = request.start;
        return route;
    }

    const std::int64_t ax = request.aim.x;
    const std::int64_t ay = request.aim.y;
    const auto aim_distance = [ax, ay](std::int64_t x, std::int64_t y) {
        return land_distance(abs64(ax - x), abs64(ay - y));
    };
    const bool aim_outside = !in_window(ax, ay);
    std::int64_t best_goal = std::numeric_limits<std::int32_t>::max();
    // Starting from the start cell's own distance means an edge cell is chosen only if it brings
    // the unit strictly nearer to the aim.
    std::int64_t nearest_edge = aim_distance(sx, sy);
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t goal = kNone;
    std::size_t edge = kNone;

    costs_[start] = 0;
    push(0, start);
    const auto side = static_cast<std::ptrdiff_t>(side_);
    std::size_t at = 0;
    while (pop(at)) {
        if ((flags_[at] & kClosedBit) != 0) {
            continue;  // reached more cheaply before
        }
        flags_[at] |= kClosedBit;
        // Undoes `index`, whose extra 1 on each axis accounts for the ring.
        const std::int64_t row = static_cast<std::int64_t>(at) / side_;
        const std::int64_t x = min_x_ - 1 + static_cast<std::int64_t>(at) % side_;
        const std::int64_t y = min_y_ - 1 + row;
        // Goals are tested when popped, not when pushed, so their cost is already final. Without
        // `first_goal` the search goes on through every reachable cell, and of goals equally near
        // the aim the one popped first stays.
        if (at != start && request.is_goal &&
            request.is_goal(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
            if (request.first_goal) {
                goal = at;
                break;
            }
            const std::int64_t d = aim_distance(x, y);
            if (d < best_goal) {
                best_goal = d;
                goal = at;
            }
        }
        if (aim_outside && (x == min_x_ || y == min_y_ || x == max_x_ || y == max_y_)) {
            const std::int64_t d = aim_distance(x, y);
            if (d < nearest_edge) {
                nearest_edge = d;
                edge = at;
            }
        }
        // The cell being left sets the price, and factors below 32 cost the same as 32. Factor 32
        // gives 64 straight and 91 diagonal, close to 64 times the root of 2; factor 48 gives 96
        // and 136.
        const std::uint32_t f = factors_[at];
        const std::uint64_t straight = f < kNeutralFactor ? 64 : 2 * f;
        const std::uint64_t diagonal = f < kNeutralFactor ? 91 : 91 * f / 32;
        const std::uint64_t base = costs_[at];
        // The ring of blocked cells around the window keeps every neighbour
        // and side cell inside the arrays.
        for (const DirectionStep& step : kSteps) {
            const std::ptrdiff_t offset = step.dy * side + step.dx;
            // A negative offset wraps when cast, and the unsigned addition wraps back to the right
            // index.
            const std::size_t next = at + static_cast<std::size_t>(offset);
            if ((flags_[next] & kEvaluatedBit) == 0) {
                evaluate(x + step.dx, y + step.dy);
            }
            if ((flags_[next] & (kBlockedBit | kClosedBit)) != 0) {
                continue;
            }
            const bool diagonal_step = step.dx != 0 && step.dy != 0;
            if (diagonal_step) {
                const std::size_t beside_x = at + static_cast<std::size_t>(std::ptrdiff_t{step.dx});
                const std::size_t beside_y = at + static_cast<std::size_t>(step.dy * side);
                if ((flags_[beside_x] & kEvaluatedBit) == 0) {
                    evaluate(x + step.dx, y);
                }
                if ((flags_[beside_y] & kEvaluatedBit) == 0) {
                    evaluate(x, y + step.dy);
                }
                // A closed side cell does not matter, a blocked one does.
                if (((flags_[beside_x] | flags_[beside_y]) & kBlockedBit) != 0) {
                    continue;
                }
            }
            const std::uint64_t cost = base + (diagonal_step ? diagonal : straight);
            if (cost < costs_[next]) {
                // Fits 32 bits: a step costs at most 725 (factor 255, diagonal), and even 2051 x
                // 2051 such steps stay below `kInfinite`.
                costs_[next] = static_cast<std::uint32_t>(cost);
                // The direction is stored plus 1 so that a zero high nibble means none was
                // recorded; the low nibble keeps the state bits.
                flags_[next] = static_cast<std::uint8_t>((flags_[next] & 0x0F) | (step.direction + 1) << 4);
                // The older, dearer entry stays in the heap and is dropped by the closed test when
                // it is popped.
                push(static_cast<std::uint32_t>(cost), next);
            }
        }
    }

    const bool to_goal = goal != kNone;
    // The edge cell is only a fallback for an aim outside the window; any goal found takes
    // precedence.
    const std::size_t target = to_goal ? goal : edge;
    if (target == kNone) {
        return route;
    }
    // Walk back along the recorded directions; a tree of directions reaches
    // the start in fewer steps than there are cells.
    for (std::size_t cell = target; cell != start;) {
        const std::uint8_t d = flags_[cell] >> 4;
        if (d == 0 || steps_.size() >= cells) {
            steps_.clear();
            return route;
        }
        steps_.push_back(static_cast<std::uint8_t>(d - 1));
        const DirectionStep& step = kByDirection[d - 1];
        cell -= static_cast<std::size_t>(step.dy * side + step.dx);
    }
    std::reverse(steps_.begin(), steps_.end());

    // The run length has to fit the low nibble of a move byte, hence the limit of 15.
    const std::size_t longest = request.max_run == 0 ? 1 : std::min<std::size_t>(request.max_run, 15);
    std::int64_t cx = sx;
    std::int64_t cy = sy;
    std::size_t i = 0;
    while (i < steps_.size() && !route.moves.full()) {
        const std::uint8_t d = steps_[i];
        const DirectionStep& step = kByDirection[d];
        const std::uint8_t factor = factors_[index(cx, cy)];
        std::size_t count = 0;
        do {
            cx += step.dx;
            cy += step.dy;
            ++count;
            ++i;
        } while (count < longest && i < steps_.size() && steps_[i] == d && factors_[index(cx, cy)] == factor);
        route.moves.push_back(static_cast<std::uint8_t>(d << 4 | count));
    }
    // A route cut short by the capacity of `moves` is not complete even if a goal was found, and
    // `end` is then the cell where the stored moves stop.
    route.complete = to_goal && i == steps_.size();
    route.end = TilePos{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
    return route;
}

}  // namespace tavro::sim
