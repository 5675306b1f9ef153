#include "sim/fleet/sea_planner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "halvkit/core/inline_calls.h"
#include "halvkit/core/untraced.h"
#include "sim/fleet/sea_map.h"
#include "sim/world/tile_pos.h"

namespace tavro::sim {

namespace {

constexpr std::uint32_t kStraight = 64;
constexpr std::uint32_t kDiagonal = 91;
// Step costs out of a cell by its penalty: straight, then diagonal.
constexpr std::uint32_t kStepCost[3][2] = {{kStraight, kDiagonal}, {500, 711}, {504, 716}};
constexpr std::uint32_t kRegionStraight = 1024;
constexpr std::uint32_t kRegionDiagonal = 1456;
constexpr std::uint8_t kSoftPenalty = 1;
constexpr std::uint8_t kDangerPenalty = 2;

// The distance the search heads by: the longer side and a quarter of the shorter.
std::int64_t distance(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const std::int64_t dx = x0 > x1 ? x0 - x1 : x1 - x0;
    const std::int64_t dy = y0 > y1 ? y0 - y1 : y1 - y0;
    return std::max(dx, dy) + std::min(dx, dy) / 4;
}

// A winding route over millions of regions must not wrap round and reorder the heap.
std::uint32_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(a + b, std::numeric_limits<std::uint32_t>::max()));
}

// Offers each neighbour of a cell on the window's edge that lies inside the
// window, is open and not done, and for a diagonal has both cells beside the
// step open, to `offer(next, direction)` in the order of `kOrder`.
template <typename Offer>
void relax_edge(std::int64_t cell, std::int64_t side, const SeaPlanner::Cell* cells, Offer&& offer) {
    const std::int64_t col = cell % side;
    const std::int64_t row = cell / side;
    for (const std::uint8_t d : SeaPlanner::kOrder) {
        const DirectionStep& step = kByDirection[d];
        const std::int64_t ncol = col + step.dx;
        const std::int64_t nrow = row + step.dy;
        if (ncol < 0 || nrow < 0 || ncol >= side || nrow >= side) continue;
        const std::int64_t next = nrow * side + ncol;
        if ((cells[next].state & (SeaPlanner::kClosed | SeaPlanner::kDone)) != 0) continue;
        if (is_diagonal(d) &&
            ((cells[row * side + ncol].state | cells[nrow * side + col].state) & SeaPlanner::kClosed) != 0) {
            continue;
        }
        offer(next, d);
    }
}

// The same for a cell off the edge, whose neighbours all lie inside the
// window: no bounds to check, each direction's offsets fixed. A closed cell
// costs 0 and a done one no more than the cell at hand, so `file` turns both
// away by their cost alone; only a diagonal needs the two cells beside it
// open, and one past a closed corner is offered at the infinite cost that
// nothing is cheaper than.
template <std::uint8_t D, typename File>
void relax_inner_one(std::int64_t cell, std::int64_t side, const std::uint8_t (&closed)[3][3],
                     std::uint32_t straight, std::uint32_t diagonal, File& file) {
    constexpr DirectionStep step = kByDirection[D];
    std::uint32_t reached = straight;
    if constexpr (is_diagonal(D)) {
        reached = (closed[1][step.dx + 1] | closed[step.dy + 1][1]) != 0 ? SeaPlanner::kInfinite : diagonal;
    }
    file(cell + step.dy * side + step.dx, D, reached);
}

template <typename File>
void relax_inner(std::int64_t cell, std::int64_t side, const SeaPlanner::Cell* cells, std::uint32_t straight,
                 std::uint32_t diagonal, File&& file) {
    // Only the four straight neighbours stand beside a diagonal step.
    std::uint8_t closed[3][3] = {};
    closed[0][1] = cells[cell - side].state & SeaPlanner::kClosed;
    closed[1][0] = cells[cell - 1].state & SeaPlanner::kClosed;
    closed[1][2] = cells[cell + 1].state & SeaPlanner::kClosed;
    closed[2][1] = cells[cell + side].state & SeaPlanner::kClosed;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (relax_inner_one<SeaPlanner::kOrder[K]>(cell, side, closed, straight, diagonal, file), ...);
    }
    (std::make_index_sequence<SeaPlanner::kOrder.size()>{});
}

// Stores `cell` into `count` cells from `at`: the first one, then copies of
// what is stored in doubling blocks. A window reaching far off a small map
// is mostly shut cells, and a store per cell was most of a plan there.
// Untraced like `close_cells`, its one caller: its blocks follow the count.
HALVKIT_UNTRACED void fill_cells(SeaPlanner::Cell* at, std::int64_t count, const SeaPlanner::Cell& cell) {
    if (count <= 0) return;
    at[0] = cell;
    for (std::int64_t done = 1; done < count;) {
        const std::int64_t block = std::min(done, count - done);
        std::memcpy(static_cast<void*>(at + done), at,
                    static_cast<std::size_t>(block) * sizeof(SeaPlanner::Cell));
        done += block;
    }
}

}  // namespace

SeaPath SeaPlanner::plan(const SeaMap& map, const SeaPlan& request) {
    SeaPath path;
    plan(map, request, path);
    return path;
}

void SeaPlanner::plan(const SeaMap& map, const SeaPlan& request, SeaPath& path) {
    path.steps.clear();
    path.reached = false;
    path.end_x = 0;
    path.end_y = 0;
    if (request.radius <= 0) return;
    Window window;
    window.left = std::int64_t{request.x} + request.offset_x - request.radius;
    window.top = std::int64_t{request.y} + request.offset_y - request.radius;
    window.side = 2 * std::int64_t{request.radius} + 1;
    // Never shrunk: growing back after a smaller window would fill every
    // new cell twice, here and again in `close_cells`.
    const auto window_cells = static_cast<std::size_t>(window.side * window.side);
    if (cells.size() < window_cells) cells.resize(window_cells);
    if (!window.contains(request.x, request.y)) return;
    window.ship = window.at(request.x, request.y);
    close_cells(map, window);
    mark_dangers(request, window);
    mark_obstacles(request, window);
    Cell& ship = cells[static_cast<std::size_t>(window.ship)];
    ship.state &= kEdge;  // the ship's own cell is always open
    ship.cost = kInfinite;
    if (request.goal && request.goal(request.x, request.y)) {
        path.reached = true;
        path.end_x = request.x;
        path.end_y = request.y;
        return;
    }
    // A goal the window cannot hold leaves the coarse route to head along:
    // known before the search, the route's farthest region there lets the
    // search stop at its cheapest cell instead of costing the whole window.
    const bool route_first = request.long_range && !goal_in_window(request, window);
    const bool routed = route_first && plan_route(map, request);
    if (routed) (void)mark_heading(map, window);
    const Found found = search(request, window);
    std::int64_t target = found.goal;
    if (target < 0) target = found.heading;
    if (target < 0) {
        if (routed) {
            target = route_cell(map, window);
        } else if (request.long_range && !route_first && plan_route(map, request)) {
            target = route_cell(map, window);
            clear_route();
        }
        if (target < 0) target = found.border;
    }
    if (routed) clear_route();
    if (target < 0 || !trace(window, target)) return;
    pack(window, found.goal >= 0, path);
}

// Untraced: its loops follow the window's size and place alone, the cells'
// values picked without a branch, and every plan stores a whole window.
HALVKIT_UNTRACED void SeaPlanner::close_cells(const SeaMap& map, const Window& window) {
    static_assert(sizeof(Cell) == sizeof(std::uint64_t) && std::is_trivially_copyable_v<Cell>);
    constexpr Cell kShut{0, kClosed, 0, 0};
    constexpr auto kShutBits = std::bit_cast<std::uint64_t>(kShut);
    constexpr auto kOpenBits = std::bit_cast<std::uint64_t>(Cell{kInfinite, 0, 0, 0});
    const std::int64_t side = window.side;
    // The window's columns that lie on the map.
    const std::int64_t first = std::clamp<std::int64_t>(-window.left, 0, side);
    const std::int64_t end = std::clamp<std::int64_t>(std::int64_t{map.width} - window.left, first, side);
    for (std::int64_t row = 0; row < side; ++row) {
        const std::int64_t y = window.top + row;
        Cell* row_cells = &cells[static_cast<std::size_t>(row * side)];
        const bool on_map = y >= 0 && y < map.height;
        const std::int64_t water_end = on_map ? end : first;
        fill_cells(row_cells, first, kShut);
        if (first < water_end) {
            const std::uint8_t* water = &map.sailable[map.index(window.left + first, y)];
            // A whole cell as one word, picked without a branch: stored field
            // by field, the compiler shuffles bytes round the stack.
            for (std::int64_t col = first; col < water_end; ++col) {
                const std::uint64_t open = 0 - std::uint64_t{water[col - first] != 0};
                const std::uint64_t bits = kShutBits ^ ((kShutBits ^ kOpenBits) & open);
                std::memcpy(static_cast<void*>(&row_cells[col]), &bits, sizeof bits);
            }
        }
        fill_cells(row_cells + water_end, side - water_end, kShut);
    }
    // The edge cells, whose neighbours may lie outside the window.
    Cell* top = cells.data();
    Cell* bottom = top + (side - 1) * side;
    for (std::int64_t col = 0; col < side; ++col) {
        top[col].state |= kEdge;
        bottom[col].state |= kEdge;
    }
    for (std::int64_t row = 1; row + 1 < side; ++row) {
        top[row * side].state |= kEdge;
        top[row * side + side - 1].state |= kEdge;
    }
}

void SeaPlanner::mark_dangers(const SeaPlan& request, const Window& window) {
    for (const SeaPlan::Danger& danger : request.dangers) {
        const std::int64_t x0 = std::max<std::int64_t>(danger.x0, window.left);
        const std::int64_t y0 = std::max<std::int64_t>(danger.y0, window.top);
        const std::int64_t x1 = std::min<std::int64_t>(danger.x1, window.left + window.side - 1);
        const std::int64_t y1 = std::min<std::int64_t>(danger.y1, window.top + window.side - 1);
        for (std::int64_t y = y0; y <= y1; ++y) {
            for (std::int64_t x = x0; x <= x1; ++x) {
                cells[static_cast<std::size_t>(window.at(x, y))].penalty = kDangerPenalty;
            }
        }
    }
}

void SeaPlanner::mark_obstacles(const SeaPlan& request, const Window& window) {
    for (const SeaPlan::Obstacle& obstacle : request.obstacles) {
        if (obstacle.x == request.x && obstacle.y == request.y) continue;
        const bool soft = request.soft_obstacles && !obstacle.hard;
        for (std::int64_t y = std::int64_t{obstacle.y} - 1; y <= std::int64_t{obstacle.y} + 1; ++y) {
            for (std::int64_t x = std::int64_t{obstacle.x} - 1; x <= std::int64_t{obstacle.x} + 1; ++x) {
                if (!window.contains(x, y)) continue;
                const auto at = static_cast<std::size_t>(window.at(x, y));
                if (soft) {
                    cells[at].penalty = kSoftPenalty;
                } else {
                    cells[at].state |= kClosed;
                    cells[at].cost = 0;
                }
            }
        }
    }
}

// Its buckets' push_back inlined: ships plan their ways every few ticks, and
// filing cells is most of a search.
HALVKIT_INLINE_CALLS SeaPlanner::Found SeaPlanner::search(const SeaPlan& request, const Window& window) {
    buckets.resize(kBuckets);
    const auto ship = static_cast<std::uint32_t>(window.ship);
    const bool goal_inside = window.contains(request.goal_x, request.goal_y);
    std::int64_t best = distance(request.x, request.y, request.goal_x, request.goal_y);
    // The window's columns and rows where the goal test is asked.
    const std::int64_t goal_col0 = std::max<std::int64_t>(request.goal_x0, window.left) - window.left;
    const std::int64_t goal_row0 = std::max<std::int64_t>(request.goal_y0, window.top) - window.top;
    const std::int64_t goal_col1 =
        std::min<std::int64_t>(request.goal_x1, window.left + window.side - 1) - window.left;
    const std::int64_t goal_row1 =
        std::min<std::int64_t>(request.goal_y1, window.top + window.side - 1) - window.top;
    const bool ask_goal = goal_in_window(request, window);

    Found found;
    const std::int64_t side = window.side;
    Cell* const grid = cells.data();
    std::vector<std::uint32_t>* const lists = buckets.data();
    // Files `next`, reached in direction `d` at cost `reached`, unless it is
    // already that cheap. Always inlined: the fuzzing build's clang kept it a
    // call of its own at each of a cell's eight neighbours, and the call's
    // entry and exit were a fifth of its time.
    bool grew = false;
    const auto file = [&](std::int64_t next, std::uint8_t d, std::uint32_t reached)
        __attribute__((always_inline)) {
        Cell& to = grid[next];
        if (reached >= to.cost) return;
        to.cost = reached;
        to.state = static_cast<std::uint8_t>((to.state & 0x0F) | (d + 1) << 4);
        const std::uint32_t k = reached % kBuckets;
        grew |= lists[k].size() == lists[k].capacity();
        lists[k].push_back(static_cast<std::uint32_t>(next));
        filled[k / 64] |= std::uint64_t{1} << (k % 64);
    };
    grid[ship].cost = 0;
    lists[0].push_back(ship);
    filled[0] |= 1;
    std::uint32_t c = 0;
    std::size_t cursor = 0;
    while (true) {
        std::vector<std::uint32_t>& list = lists[c % kBuckets];
        if (cursor == list.size()) {
            list.clear();
            cursor = 0;
            const std::uint32_t k = c % kBuckets;
            filled[k / 64] &= ~(std::uint64_t{1} << (k % 64));
            // Every filed cost lies less than a whole ring ahead, so the
            // next filled bucket round the ring holds the next cost.
            const std::optional<std::uint32_t> ahead = next_filled(k);
            if (!ahead) break;
            c += *ahead;
            continue;
        }
        const std::uint32_t cell = list[cursor++];
        Cell& here = grid[cell];
        const std::uint8_t state = here.state;
        if ((state & kDone) != 0) continue;
        here.state = state | kDone;
        if ((state & kHeading) != 0) {
            // The heading region's other cells of this cost are all still
            // in this list; the first of them row by row is the one taken.
            std::uint32_t first = cell;
            for (std::size_t i = cursor; i < list.size(); ++i) {
                const std::uint32_t other = list[i];
                if (other < first && (grid[other].state & kHeading) != 0 && grid[other].cost == c)
                    first = other;
            }
            found.heading = first;
            break;
        }
        const bool edge = (state & kEdge) != 0;
        if (ask_goal || (edge && !goal_inside)) {
            const auto row = static_cast<std::uint32_t>(cell / static_cast<std::uint32_t>(side));
            const std::int64_t col = cell - row * side;
            const std::int64_t x = window.left + col;
            const std::int64_t y = window.top + row;
            if (cell != ship && ask_goal && col >= goal_col0 && col <= goal_col1 && row >= goal_row0 &&
                row <= goal_row1 &&
                request.goal(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
                found.goal = cell;
                break;
            }
            if (edge && !goal_inside) {
                const std::int64_t d = distance(x, y, request.goal_x, request.goal_y);
                if (d < best) {
                    best = d;
                    found.border = cell;
                }
            }
        }
        const std::uint32_t* steps = kStepCost[here.penalty];
        if (edge) {
            relax_edge(cell, side, grid, [&](std::int64_t next, std::uint8_t d) {
                file(next, d, c + steps[is_diagonal(d) ? 1 : 0]);
            });
        } else {
            relax_inner(cell, side, grid, c + steps[0], c + steps[1], file);
        }
    }
    // Leave every bucket empty for the next search.
    for (std::size_t word = 0; word < filled.size(); ++word) {
        for (std::uint64_t bits = filled[word]; bits != 0; bits &= bits - 1) {
            lists[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))].clear();
        }
        filled[word] = 0;
    }
    if (grew) even_out_buckets();
    return found;
}

void SeaPlanner::even_out_buckets() {
    // A search's busiest costs fall in any of the buckets, so each one would
    // grow on its own for a long time: once one grew, all take its room.
    std::size_t room = 0;
    for (const std::vector<std::uint32_t>& list : buckets) room = std::max(room, list.capacity());
    for (std::vector<std::uint32_t>& list : buckets) list.reserve(room);
}

bool SeaPlanner::goal_in_window(const SeaPlan& request, const Window& window) {
    return request.goal &&
           std::max<std::int64_t>(request.goal_x0, window.left) <=
               std::min<std::int64_t>(request.goal_x1, window.left + window.side - 1) &&
           std::max<std::int64_t>(request.goal_y0, window.top) <=
               std::min<std::int64_t>(request.goal_y1, window.top + window.side - 1);
}

bool SeaPlanner::mark_heading(const SeaMap& map, const Window& window) {
    // The window's part on the map, and the blocks under it.
    const std::int64_t x0 = std::max<std::int64_t>(window.left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(window.top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(window.left + window.side, map.width) - 1;
    const std::int64_t y1 = std::min<std::int64_t>(window.top + window.side, map.height) - 1;
    if (x0 > x1 || y0 > y1) return false;
    const std::int64_t bx0 = x0 >> SeaMap::kBlockShift;
    const std::int64_t by0 = y0 >> SeaMap::kBlockShift;
    const std::int64_t bx1 = x1 >> SeaMap::kBlockShift;
    const std::int64_t by1 = y1 >> SeaMap::kBlockShift;
    // The farthest region along the route first; one whose cells all lie
    // outside the window gives way to the next.
    std::uint32_t below = kInfinite;
    while (true) {
        std::uint32_t best_index = 1;
        std::uint32_t best = 0;
        for (std::int64_t by = by0; by <= by1; ++by) {
            for (std::int64_t bx = bx0; bx <= bx1; ++bx) {
                const auto block = static_cast<std::size_t>(by * map.blocks_x + bx);
                const std::uint32_t first = map.first_region[block];
                for (std::uint32_t region = first; region < first + map.region_count[block]; ++region) {
                    const std::uint32_t index = route_index[region];
                    if (index > best_index && index < below) {
                        best_index = index;
                        best = region;
                    }
                }
            }
        }
        if (best_index == 1) return false;
        const std::uint32_t block = map.region_block[best];
        const auto label = static_cast<std::uint8_t>(best - map.first_region[block] + 1);
        const std::int64_t left =
            std::max<std::int64_t>(std::int64_t{block % map.blocks_x} << SeaMap::kBlockShift, x0);
        const std::int64_t top =
            std::max<std::int64_t>(std::int64_t{block / map.blocks_x} << SeaMap::kBlockShift, y0);
        const std::int64_t right = std::min<std::int64_t>(
            (std::int64_t{block % map.blocks_x} << SeaMap::kBlockShift) + SeaMap::kBlock - 1, x1);
        const std::int64_t bottom = std::min<std::int64_t>(
            (std::int64_t{block / map.blocks_x} << SeaMap::kBlockShift) + SeaMap::kBlock - 1, y1);
        bool any = false;
        for (std::int64_t y = top; y <= bottom; ++y) {
            for (std::int64_t x = left; x <= right; ++x) {
                if (map.labels[map.index(x, y)] != label) continue;
                cells[static_cast<std::size_t>(window.at(x, y))].state |= kHeading;
                any = true;
            }
        }
        if (any) return true;
        below = best_index;
    }
}

std::optional<std::uint32_t> SeaPlanner::next_filled(std::uint32_t k) const {
    constexpr std::uint32_t kWords = kBuckets / 64;
    // The rest of k's own word above k, the other words in ring order, then
    // the part of k's word below it.
    const std::uint32_t word = k / 64;
    const std::uint32_t bit = k % 64;
    const std::uint64_t above = bit == 63 ? 0 : filled[word] >> (bit + 1) << (bit + 1);
    if (above != 0) return static_cast<std::uint32_t>(std::countr_zero(above)) - bit;
    for (std::uint32_t step = 1; step <= kWords; ++step) {
        const std::uint32_t w = (word + step) % kWords;
        const std::uint64_t bits = filled[w];
        if (bits == 0) continue;
        const std::uint32_t at = w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits));
        return (at + kBuckets - k) % kBuckets;
    }
    return std::nullopt;
}

std::int64_t SeaPlanner::route_cell(const SeaMap& map, const Window& window) {
    std::int64_t picked = -1;
    std::uint32_t best_index = 1;
    std::uint32_t best_cost = kInfinite;
    // Only the window's part on the map holds regions.
    const std::int64_t first = std::clamp<std::int64_t>(-window.left, 0, window.side);
    const std::int64_t end =
        std::clamp<std::int64_t>(std::int64_t{map.width} - window.left, first, window.side);
    for (std::int64_t row = 0; row < window.side; ++row) {
        const std::int64_t y = window.top + row;
        if (y < 0 || y >= map.height || first == end) continue;
        const Cell* row_cells = &cells[static_cast<std::size_t>(row * window.side)];
        const std::uint8_t* labels = &map.labels[map.index(0, y)];
        const std::uint32_t* block_regions =
            &map.first_region[static_cast<std::size_t>(y >> SeaMap::kBlockShift) * map.blocks_x];
        for (std::int64_t col = first; col < end; ++col) {
            const Cell& cell = row_cells[col];
            if ((cell.state & kDone) == 0) continue;
            const std::int64_t x = window.left + col;
            const std::uint8_t label = labels[x];
            if (label == 0) continue;
            const std::uint32_t region = block_regions[x >> SeaMap::kBlockShift] + label - 1u;
            const std::uint32_t index = route_index[region];
            if (index > best_index || (index == best_index && index > 1 && cell.cost < best_cost)) {
                picked = row * window.side + col;
                best_index = index;
                best_cost = cell.cost;
            }
        }
    }
    return picked;
}

bool SeaPlanner::trace(const Window& window, std::int64_t target) {
    directions_.clear();
    std::int64_t cell = target;
    while (cell != window.ship) {
        const std::uint8_t arrival = cells[static_cast<std::size_t>(cell)].state >> 4;
        if (arrival == 0) return false;
        const std::uint8_t d = static_cast<std::uint8_t>(arrival - 1);
        directions_.push_back(d);
        cell -= kByDirection[d].dy * window.side + kByDirection[d].dx;
    }
    std::reverse(directions_.begin(), directions_.end());
    return true;
}

void SeaPlanner::pack(const Window& window, bool reached, SeaPath& path) const {
    std::int64_t cell = window.ship;
    std::size_t i = 0;
    const auto next_of = [&](std::int64_t from, std::uint8_t d) {
        return from + kByDirection[d].dy * window.side + kByDirection[d].dx;
    };
    while (i < directions_.size() && path.steps.size() < kMaxStepBytes) {
        const std::uint8_t d = directions_[i];
        const std::int64_t first = next_of(cell, d);
        std::uint8_t count = 1;
        if (i + 1 < directions_.size() && directions_[i + 1] == d &&
            cells[static_cast<std::size_t>(first)].penalty == cells[static_cast<std::size_t>(cell)].penalty) {
            count = 2;
        }
        path.steps.push_back(static_cast<std::uint8_t>(d << 4 | count));
        cell = count == 2 ? next_of(first, d) : first;
        i += count;
    }
    path.reached = reached && i == directions_.size();
    if (path.steps.empty() && !path.reached) return;
    path.end_x = static_cast<std::int32_t>(window.left + cell % window.side);
    path.end_y = static_cast<std::int32_t>(window.top + cell / window.side);
}

// --- the coarse search over regions ----------------------------------------------

bool SeaPlanner::plan_route(const SeaMap& map, const SeaPlan& request) {
    if (!map.inside(request.x, request.y)) return false;
    const std::optional<std::uint32_t> ship = map.region_at(request.x, request.y);
    if (!ship) return false;
    start_search(map);
    goal_bx_ = std::int64_t{request.goal_x} >> SeaMap::kBlockShift;
    goal_by_ = std::int64_t{request.goal_y} >> SeaMap::kBlockShift;
    if (!mark_goals(map, request)) return false;

    clear_route();
    open.clear();
    pushes_ = 0;
    push_region(map, *ship, *ship, 0);
    while (!open.empty()) {
        const Node node = open.pop();
        const std::uint32_t region = node.index;
        if (node.cost != saturating_add(region_cost[region], heuristic(map, region))) continue;
        if (region_goal[region] == search_stamp) {
            take_route(region);
            return true;
        }
        expand_region(map, region, region_cost[region]);
    }
    return false;
}

void SeaPlanner::clear_route() {
    for (const std::uint32_t region : route) route_index[region] = 0;
    route.clear();
}

void SeaPlanner::start_search(const SeaMap& map) {
    const std::size_t regions = map.regions();
    if (region_cost.size() != regions) {
        // The numbering changed: the old route's regions mean nothing now.
        route.clear();
        region_cost.assign(regions, 0);
        region_parent.assign(regions, 0);
        region_visit.assign(regions, 0);
        region_goal.assign(regions, 0);
        route_index.assign(regions, 0);
        search_stamp = 1;
        return;
    }
    if (++search_stamp == 0) {
        std::fill(region_visit.begin(), region_visit.end(), 0);
        std::fill(region_goal.begin(), region_goal.end(), 0);
        search_stamp = 1;
    }
}

bool SeaPlanner::mark_goals(const SeaMap& map, const SeaPlan& request) {
    const std::int64_t bx0 = std::max<std::int64_t>(goal_bx_ - 1, 0);
    const std::int64_t by0 = std::max<std::int64_t>(goal_by_ - 1, 0);
    const std::int64_t bx1 = std::min<std::int64_t>(goal_bx_ + 1, std::int64_t{map.blocks_x} - 1);
    const std::int64_t by1 = std::min<std::int64_t>(goal_by_ + 1, std::int64_t{map.blocks_y} - 1);
    if (by0 > by1) return false;
    // Pass 1 asks the goal test; pass 2, when it found nothing, takes every region there.
    bool any = false;
    for (int pass = 1; pass <= 2 && !any; ++pass) {
        if (pass == 1 && !request.goal) continue;
        for (std::int64_t by = by0; by <= by1; ++by) {
            for (std::int64_t bx = bx0; bx <= bx1; ++bx) {
                const std::int64_t x0 = bx << SeaMap::kBlockShift;
                const std::int64_t y0 = by << SeaMap::kBlockShift;
                const std::int64_t xe = std::min<std::int64_t>(x0 + SeaMap::kBlock, map.width);
                const std::int64_t ye = std::min<std::int64_t>(y0 + SeaMap::kBlock, map.height);
                for (std::int64_t y = y0; y < ye; ++y) {
                    for (std::int64_t x = x0; x < xe; ++x) {
                        const std::optional<std::uint32_t> region = map.region_at(x, y);
                        if (!region || region_goal[*region] == search_stamp) continue;
                        if (pass == 2 ||
                            (x >= request.goal_x0 && x <= request.goal_x1 && y >= request.goal_y0 &&
                             y <= request.goal_y1 &&
                             request.goal(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)))) {
                            region_goal[*region] = search_stamp;
                            any = true;
                        }
                    }
                }
            }
        }
    }
    return any;
}

std::uint32_t SeaPlanner::heuristic(const SeaMap& map, std::uint32_t region) const {
    const std::uint32_t block = map.region_block[region];
    const std::int64_t bx = block % map.blocks_x;
    const std::int64_t by = block / map.blocks_x;
    const std::int64_t dx = bx > goal_bx_ ? bx - goal_bx_ : goal_bx_ - bx;
    const std::int64_t dy = by > goal_by_ ? by - goal_by_ : goal_by_ - by;
    const std::int64_t straight = dx > dy ? dx - dy : dy - dx;
    const std::int64_t h = straight * kRegionStraight + std::min(dx, dy) * kRegionDiagonal;
    return saturating_add(0, static_cast<std::uint64_t>(h));
}

void SeaPlanner::push_region(const SeaMap& map, std::uint32_t region, std::uint32_t parent, std::uint32_t g) {
    if (region_visit[region] == search_stamp && region_cost[region] <= g) return;
    region_visit[region] = search_stamp;
    region_cost[region] = g;
    region_parent[region] = parent;
    open.push(Node{saturating_add(g, heuristic(map, region)), pushes_++, region});
}

void SeaPlanner::expand_region(const SeaMap& map, std::uint32_t region, std::uint32_t g) {
    const std::uint32_t block = map.region_block[region];
    const std::int64_t x0 = std::int64_t{block % map.blocks_x} << SeaMap::kBlockShift;
    const std::int64_t y0 = std::int64_t{block / map.blocks_x} << SeaMap::kBlockShift;
    const std::int64_t xe = std::min<std::int64_t>(x0 + SeaMap::kBlock, map.width) - 1;
    const std::int64_t ye = std::min<std::int64_t>(y0 + SeaMap::kBlock, map.height) - 1;
    const auto label = static_cast<std::uint8_t>(region - map.first_region[block] + 1);
    const auto in_region = [&](std::int64_t x, std::int64_t y) {
        return map.labels[map.index(x, y)] == label;
    };
    const auto sailable = [&](std::int64_t x, std::int64_t y) {
        return map.inside(x, y) && map.sailable[map.index(x, y)] != 0;
    };
    const std::uint32_t straight = saturating_add(g, kRegionStraight);
    const std::uint32_t diagonal = saturating_add(g, kRegionDiagonal);
    const auto cross = [&](std::int64_t fx, std::int64_t fy, std::int64_t tx, std::int64_t ty) {
        if (!in_region(fx, fy) || !sailable(tx, ty)) return;
        if (const std::optional<std::uint32_t> next = map.region_at(tx, ty)) {
            push_region(map, *next, region, straight);
        }
    };
    for (std::int64_t x = x0; x <= xe; ++x) {
        cross(x, y0, x, y0 - 1);
        cross(x, ye, x, ye + 1);
    }
    for (std::int64_t y = y0; y <= ye; ++y) {
        cross(x0, y, x0 - 1, y);
        cross(xe, y, xe + 1, y);
    }
    const std::int64_t corners[4][4] = {{x0, y0, -1, -1}, {xe, y0, 1, -1}, {x0, ye, -1, 1}, {xe, ye, 1, 1}};
    for (const auto& corner : corners) {
        const std::int64_t cx = corner[0];
        const std::int64_t cy = corner[1];
        const std::int64_t tx = cx + corner[2];
        const std::int64_t ty = cy + corner[3];
        if (!in_region(cx, cy) || !sailable(tx, ty) || !sailable(tx, cy) || !sailable(cx, ty)) continue;
        if (const std::optional<std::uint32_t> next = map.region_at(tx, ty)) {
            push_region(map, *next, region, diagonal);
        }
    }
}

void SeaPlanner::take_route(std::uint32_t goal) {
    route.clear();
    std::uint32_t region = goal;
    // Parents lead back to the ship's region, its own parent; the bound only
    // guards against a chain that never gets there.
    for (std::size_t guard = 0; guard <= region_parent.size(); ++guard) {
        route.push_back(region);
        if (region_parent[region] == region) break;
        region = region_parent[region];
    }
    std::reverse(route.begin(), route.end());
    for (std::size_t i = 0; i < route.size(); ++i) {
        route_index[route[i]] = static_cast<std::uint32_t>(i + 1);
    }
}

}  // namespace tavro::sim
