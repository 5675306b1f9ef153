#pragma once

// The way of one ship over the sea map: a search of the cells in a square
// window round the ship, and, when the goal lies beyond it, a coarse route
// over the map's regions that tells which window cell to head for. Buffers
// stay between requests, so a warm planner allocates nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "sim/paths/search_heap.h"

namespace tavro::sim {

struct SeaMap;

// What a ship asks the planner.
struct SeaPlan {
    struct Obstacle {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool hard = false;
    };
    // An inclusive rectangle of world cells to keep away from.
    struct Danger {
        std::int32_t x0 = 0;
        std::int32_t y0 = 0;
        std::int32_t x1 = 0;
        std::int32_t y1 = 0;
    };

    std::int32_t x = 0;  // the ship's cell
    std::int32_t y = 0;
    std::int32_t radius = 0;    // the window is 2 * radius + 1 cells square
    std::int32_t offset_x = 0;  // of the window's centre from the ship's cell
    std::int32_t offset_y = 0;
    std::int32_t goal_x = 0;  // the point to head for
    std::int32_t goal_y = 0;
    std::function<bool(std::int32_t x, std::int32_t y)> goal;  // may be empty
    // The cells the goal test may answer true for, an inclusive box; the
    // search asks it nowhere else, so a goal beyond the window costs no calls.
    std::int64_t goal_x0 = std::numeric_limits<std::int64_t>::min();
    std::int64_t goal_y0 = std::numeric_limits<std::int64_t>::min();
    std::int64_t goal_x1 = std::numeric_limits<std::int64_t>::max();
    std::int64_t goal_y1 = std::numeric_limits<std::int64_t>::max();
    std::vector<Obstacle> obstacles;  // other ships
    bool soft_obstacles = false;      // obstacles that are not hard only make their cells dear
    std::vector<Danger> dangers;
    bool long_range = false;  // may head along a coarse route over the regions
};

// The planned way: each step byte holds a direction (high four bits) and a
// count of 1 or 2 cells.
struct SeaPath {
    std::vector<std::uint8_t> steps;
    bool reached = false;
    std::int32_t end_x = 0;
    std::int32_t end_y = 0;
    friend bool operator==(const SeaPath&, const SeaPath&) = default;
};

class SeaPlanner {
public:
    static constexpr std::uint32_t kInfinite = 0xFFFFFFFF;
    static constexpr std::uint32_t kBuckets = 1024;
    static constexpr std::size_t kMaxStepBytes = 99;
    // Neighbours are tried diagonals first.
    static constexpr std::array<std::uint8_t, 8> kOrder = {7, 1, 5, 3, 0, 4, 6, 2};
    // Bits of `cell_state`.
    static constexpr std::uint8_t kClosed = 1;
    static constexpr std::uint8_t kEdge = 2;  // on the window's edge
    static constexpr std::uint8_t kDone = 4;
    static constexpr std::uint8_t kHeading = 8;  // in the coarse route's farthest region in the window

    // The coarse search's node: its estimate (cost so far and what is left
    // at least) in `cost`, the push number in `sequence`, the region in
    // `index`; the heap yields the least estimate, the earlier push first.
    using Node = SearchHeap::Entry;

    SeaPath plan(const SeaMap& map, const SeaPlan& request);
    // The same into `path`, whose step buffer is reused.
    void plan(const SeaMap& map, const SeaPlan& request, SeaPath& path);
    // A coarse route from the ship's region to a goal region; leaves `route`
    // and `route_index` filled when it answers true.
    bool plan_route(const SeaMap& map, const SeaPlan& request);
    void clear_route();

    // A window cell: what the search reads of it together, so that a step
    // touches one place.
    // A closed cell costs 0, so that no step into it is ever cheaper.
    struct Cell {
        std::uint32_t cost = kInfinite;
        std::uint8_t state = 0;    // closed, edge, done, heading, arrival direction + 1 in bits 4-7
        std::uint8_t penalty = 0;  // 0, 1 near a soft obstacle, 2 in a danger
        std::uint16_t spare = 0;   // so that a cell is eight bytes with no padding, copied as one word
    };
    std::vector<Cell> cells;  // the window row by row; may be longer than the last window
    std::vector<std::vector<std::uint32_t>> buckets;  // window cells by cost mod 1024
    // One bit per bucket that holds cells, so empty costs are passed at once.
    std::array<std::uint64_t, kBuckets / 64> filled{};
    std::vector<std::uint32_t> region_cost;
    std::vector<std::uint32_t> region_parent;
    std::vector<std::uint32_t> region_visit;  // search stamp of the last search that reached it
    std::vector<std::uint32_t> region_goal;   // search stamp of the last search that made it a goal
    std::vector<std::uint32_t> route_index;   // position from 1 on the current route, 0 off it
    std::vector<std::uint32_t> route;         // the ship's region first
    std::uint32_t search_stamp = 0;
    SearchHeap open;

private:
    // The window of the current request.
    struct Window {
        std::int64_t left = 0;
        std::int64_t top = 0;
        std::int64_t side = 0;
        std::int64_t ship = 0;  // the ship's window cell
        bool contains(std::int64_t x, std::int64_t y) const {
            return x >= left && y >= top && x < left + side && y < top + side;
        }
        std::int64_t at(std::int64_t x, std::int64_t y) const { return (y - top) * side + (x - left); }
    };
    // Where the window search ended: the goal's cell, the cheapest cell of
    // the marked route region, or else the border cell nearest the goal
    // point (-1 for none).
    struct Found {
        std::int64_t goal = -1;
        std::int64_t heading = -1;
        std::int64_t border = -1;
    };

    void close_cells(const SeaMap& map, const Window& window);
    void mark_dangers(const SeaPlan& request, const Window& window);
    void mark_obstacles(const SeaPlan& request, const Window& window);
    // Whether the goal test can hold anywhere in the window.
    static bool goal_in_window(const SeaPlan& request, const Window& window);
    // Marks the window's cells of the farthest region along the current
    // route that has any there; false when no region past the ship's has.
    bool mark_heading(const SeaMap& map, const Window& window);
    Found search(const SeaPlan& request, const Window& window);
    // Gives every bucket the room of the largest.
    void even_out_buckets();
    // How far round the ring from bucket `k` the next filled one lies.
    std::optional<std::uint32_t> next_filled(std::uint32_t k) const;
    std::int64_t route_cell(const SeaMap& map, const Window& window);
    // The directions from the ship to the target into `directions_`; false
    // when the chain of arrivals breaks.
    bool trace(const Window& window, std::int64_t target);
    void pack(const Window& window, bool reached, SeaPath& path) const;

    std::uint32_t heuristic(const SeaMap& map, std::uint32_t region) const;

    void start_search(const SeaMap& map);
    bool mark_goals(const SeaMap& map, const SeaPlan& request);
    void push_region(const SeaMap& map, std::uint32_t region, std::uint32_t parent, std::uint32_t g);
    void expand_region(const SeaMap& map, std::uint32_t region, std::uint32_t g);
    void take_route(std::uint32_t goal);

    std::int64_t goal_bx_ = 0;  // the goal point's block in the current coarse search
    std::int64_t goal_by_ = 0;
    std::uint32_t pushes_ = 0;
    std::vector<std::uint8_t> directions_;  // scratch of `trace`
};

}  // namespace tavro::sim
