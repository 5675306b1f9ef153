#pragma once

// The route search of land units: Dijkstra over the half-tile cells of a
// window around the unit. The visiting order and the tie-breaks decide which
// of several equal routes is taken, and every peer must take the same one.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/paths/search_heap.h"
#include "sim/world/tile_pos.h"

namespace tavro::sim {

struct LandMap;

struct LandPlan {
    TilePos start;              // the cell the route starts from
    std::int32_t range = 0;     // half width of the window in cells; above 1,024 counts as 1,024
    std::int32_t offset_x = 0;  // shift of the window's centre from the start
    std::int32_t offset_y = 0;
    std::uint8_t speed_class = 0;   // which walk factor of a building type applies (modulo 4)
    std::uint8_t max_run = 0;       // longest run of equal steps in one move: 0 means 1, above 15 means 15
    std::uint8_t player = 255;      // whose own gates stay open; 255 none
    std::vector<TilePos> occupied;  // cells the route must not enter
    std::function<bool(std::int32_t, std::int32_t)> is_goal;  // may be empty
    bool first_goal = false;  // take the first goal found rather than the one nearest the aim
    TilePos aim;
};

// The moves of a route, held inline: each byte is a direction (high nibble)
// and a number of steps (low nibble, 1 to 15).
class LandMoves {
public:
    static constexpr std::size_t kCapacity = 128;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kCapacity; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    const std::uint8_t* begin() const { return bytes_.data(); }
    const std::uint8_t* end() const { return bytes_.data() + count_; }
    void push_back(std::uint8_t move) {
        if (count_ < kCapacity) {
            bytes_[count_++] = move;
        }
    }
    void clear() { count_ = 0; }

    friend bool operator==(const LandMoves& a, const LandMoves& b) {
        return a.count_ == b.count_ && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::array<std::uint8_t, kCapacity> bytes_{};
    std::uint8_t count_ = 0;
};

struct LandRoute {
    LandMoves moves;
    bool complete = false;  // the route ends on a cell the goal test accepted
    TilePos end;            // the cell reached after all moves
    friend bool operator==(const LandRoute&, const LandRoute&) = default;
};

// The working memory of the search. Each plan resets it; only the capacity
// of its arrays is kept, so plans of a size seen before allocate nothing.
class LandPlanner {
public:
    using Node = SearchHeap::Entry;  // cost, sequence, grid index

    static constexpr std::uint32_t kInfinite = 0xFFFFFFFF;
    static constexpr std::int32_t kMaxRange = 1024;

    LandRoute plan(const LandMap& map, const LandPlan& plan);

private:
    static constexpr std::uint8_t kBlockedBit = 1;
    static constexpr std::uint8_t kClosedBit = 4;
    static constexpr std::uint8_t kEvaluatedBit = 8;

    std::size_t index(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>((y - min_y_ + 1) * side_ + (x - min_x_ + 1));
    }
    bool in_window(std::int64_t x, std::int64_t y) const {
        return x >= min_x_ && x <= max_x_ && y >= min_y_ && y <= max_y_;
    }
    void evaluate(std::int64_t x, std::int64_t y);
    void push(std::uint32_t cost, std::size_t at);
    bool pop(std::size_t& at);

    std::vector<std::uint32_t> costs_;
    std::vector<std::uint8_t>
        flags_;  // bit 0 blocked, bit 2 closed, bit 3 evaluated, high nibble 1 + direction
    std::vector<std::uint8_t> factors_;
    SearchHeap heap_;
    std::vector<std::uint8_t> steps_;

    // The current plan's window (inclusive bounds) and what its tiles are read with.
    const LandMap* map_ = nullptr;
    std::int64_t min_x_ = 0;
    std::int64_t min_y_ = 0;
    std::int64_t max_x_ = 0;
    std::int64_t max_y_ = 0;
    std::int64_t side_ = 0;
    std::uint32_t next_sequence_ = 0;
    std::uint8_t speed_class_ = 0;
    std::uint8_t player_ = 255;
};

}  // namespace tavro::sim
