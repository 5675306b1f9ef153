#pragma once

// The search of walkers, carts and carriers: Dijkstra over one island's tiles,
// confined to a catchment. The visiting order and the tie-breaks decide which
// of several equal paths is taken, and every peer must take the same one.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/paths/catchment.h"
#include "sim/paths/search_heap.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct IslandMap;

class PathFinder {
public:
    enum class Cell : std::uint8_t {
        blocked = 0,  // never entered
        open = 1,     // entered and expanded
        goal = 2,     // entered, handed to the caller, never expanded
    };

    using Entry = SearchHeap::Entry;  // cost, sequence, index of the window cell

    static constexpr std::uint32_t kUnreached = 0xFFFFFFFF;
    static constexpr std::uint8_t kNeutralFactor = 32;
    static constexpr std::uint8_t kFootprintFactor = 40;

    // Prepares the window of the catchment: every tile of its shape that the
    // class may walk on is open. Without `circle`, or for radius 0 and 1, the
    // shape is the full square.
    void begin(const IslandMap& map, const assets::BuildingTable& table, const Catchment& catchment,
               WalkClass walk_class, std::uint8_t speed_class, bool circle);

    std::optional<std::uint32_t> index_of(TilePos tile) const;
    TilePos tile_of(std::uint32_t index) const;
    bool inside(TilePos tile) const;
    Cell cell(TilePos tile) const;
    std::uint8_t factor(TilePos tile) const;

    // Change a cell of the shape; tiles outside it are left alone.
    void set(TilePos tile, Cell state);
    void set(TilePos tile, Cell state, std::uint8_t factor);
    // Opens the footprint of the building at `origin` (only its ground
    // openings when the building stands on ground pieces).
    void open_footprint(TilePos origin, std::uint32_t width, std::uint32_t height);

    // Starts a new search from a tile of the shape, keeping the cells' states
    // and factors. A tile outside the shape changes nothing and gives false.
    bool start_search(TilePos tile);
    void expand(std::uint32_t index);
    bool pop(std::uint32_t& index);
    void push(std::uint32_t index, std::uint32_t cost, std::uint8_t direction);

    std::optional<std::uint32_t> cost(TilePos tile) const;
    bool reached(TilePos tile) const;
    // The tiles from the first step after the start to `tile`; empty for the
    // start itself. False (and `out` empty) when there is no such path.
    bool path_to(TilePos tile, std::vector<TilePos>& out) const;

    // Pops cells, expanding all but goals, until a goal cell comes: its tile
    // is `tile`. False when the search has nothing left.
    bool next_goal(TilePos& tile) {
        std::uint32_t index = 0;
        while (pop(index)) {
            if (cells_[index] == Cell::goal) {
                tile = tile_of(index);
                return true;
            }
            expand(index);
        }
        return false;
    }

    // Runs the search: each popped goal cell is offered to `accept`, the first
    // accepted one is the result; other cells are expanded.
    template <typename Accept>
    std::optional<TilePos> search(TilePos from, Accept&& accept) {
        if (!start_search(from)) {
            return std::nullopt;
        }
        TilePos tile;
        while (next_goal(tile)) {
            if (accept(tile)) {
                return tile;
            }
        }
        return std::nullopt;
    }

    TilePos origin() const { return origin_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

private:
    bool shape_bit(std::uint32_t index) const { return (in_shape_[index >> 6] >> (index & 63) & 1) != 0; }
    bool closed_bit(std::uint32_t index) const { return (closed_[index >> 6] >> (index & 63) & 1) != 0; }
    void close(std::uint32_t index) { closed_[index >> 6] |= std::uint64_t{1} << (index & 63); }
    std::optional<std::uint32_t> shape_index(TilePos tile) const;
    // Records a cheaper way into a cell that is not yet final and queues it.
    void relax(std::uint32_t index, std::uint64_t cost, std::uint8_t direction) {
        if (cost >= costs_[index] || closed_bit(index)) {
            return;
        }
        costs_[index] = static_cast<std::uint32_t>(cost);
        directions_[index] = static_cast<std::uint8_t>((direction & 7) + 1);
        heap_.push(Entry{static_cast<std::uint32_t>(cost), next_sequence_++, index});
    }

    const IslandMap* map_ = nullptr;
    const assets::BuildingTable* table_ = nullptr;
    TilePos origin_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> half_widths_;
    std::vector<std::uint64_t> in_shape_;
    std::vector<std::uint8_t> factors_;
    std::vector<std::uint32_t> costs_;
    std::vector<std::uint8_t> directions_;  // 0 none, else 1 + the direction of the step into the cell
    std::vector<std::uint64_t> closed_;
    SearchHeap heap_;
    std::uint32_t next_sequence_ = 0;
    std::optional<std::uint32_t> start_;
};

}  // namespace tavro::sim
