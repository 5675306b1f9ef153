#pragma once

// Where ships may be: one byte per world cell, and the sailable water cut
// into regions (pieces connected through the four straight neighbours inside
// one 16 x 16 block) that the route planner searches before it searches cells.
// Derived from the World and never saved.

#include <cstdint>
#include <optional>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;

struct SeaMap {
    static constexpr std::uint32_t kBlock = 16;
    static constexpr std::uint32_t kBlockShift = 4;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> sailable;  // width * height, 1 where a ship may be
    std::uint32_t blocks_x = 0;
    std::uint32_t blocks_y = 0;
    // Per cell: the number (from 1) of its region within its block; 0 where
    // no ship may be.
    std::vector<std::uint8_t> labels;
    std::vector<std::uint8_t> region_count;   // per block
    std::vector<std::uint32_t> first_region;  // per block: global number of its first region
    std::vector<std::uint32_t> region_block;  // per region: its block
    std::vector<std::uint16_t> fill_stack;    // block-local cells row * 16 + column

    void rebuild(const World& world, const assets::BuildingTable& buildings);
    // The whole island, then the blocks it covers.
    void update_island(const World& world, const assets::BuildingTable& buildings, std::uint16_t island);
    // An inclusive rectangle of the island's own cells, clipped to the island.
    void update_island(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                       std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    // Refreshes the island's cells of an inclusive rectangle already clipped
    // to the island.
    void set_island_cells(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                          std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    // Relabels an inclusive rectangle of blocks; renumbers the regions when a
    // block's count changed.
    void label_blocks(std::uint32_t bx0, std::uint32_t by0, std::uint32_t bx1, std::uint32_t by1);

    bool inside(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::size_t index(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
    }
    std::uint32_t block_of(std::int64_t x, std::int64_t y) const {
        return static_cast<std::uint32_t>(y >> kBlockShift) * blocks_x +
               static_cast<std::uint32_t>(x >> kBlockShift);
    }
    // The global region of a cell inside the map; none where no ship may be.
    std::optional<std::uint32_t> region_at(std::int64_t x, std::int64_t y) const {
        const std::uint8_t label = labels[index(x, y)];
        if (label == 0) return std::nullopt;
        return first_region[block_of(x, y)] + label - 1u;
    }
    std::uint32_t regions() const { return static_cast<std::uint32_t>(region_block.size()); }

    // Everything but the scratch stack.
    friend bool operator==(const SeaMap& a, const SeaMap& b) {
        return a.width == b.width && a.height == b.height && a.sailable == b.sailable &&
               a.blocks_x == b.blocks_x && a.blocks_y == b.blocks_y && a.labels == b.labels &&
               a.region_count == b.region_count && a.first_region == b.first_region &&
               a.region_block == b.region_block;
    }

private:
    // Fills one block's labels and answers its count of regions.
    std::uint8_t label_block(std::uint32_t bx, std::uint32_t by);
    void renumber();
};

}  // namespace tavro::sim
