/*
 * Keeps the tables that tell where ships may be and how the water of each block falls into
 * regions. A full build opens the cells that belong to no island, lets each island settle its own
 * cells, then labels the blocks; an island update repeats the last two steps for one island or a
 * part of it, in tables already sized by a build. Cells must be written before their blocks are
 * labelled, because the labelling reads nothing but `sailable`. Since no region crosses a block's
 * border, a changed cell affects labels in its own block only, while the global region numbers
 * depend on the counts of all blocks.
 */
#include "sim/fleet/sea_map.h"

#include <algorithm>

#include "sim/world/island_map.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// An island cell floats a ship when it shows a piece of open sea.
std::uint8_t island_cell_sailable(const assets::BuildingTable& buildings, const MapCell& cell) {
    if (cell.graphic == MapCell::kEmpty) return 0;
    const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
    // A graphic without a building type counts as closed, like an empty cell.
    return type != nullptr && sailable_building(*type) ? 1 : 0;
}

}  // namespace

void SeaMap::rebuild(const World& world, const assets::BuildingTable& buildings) {
    width = world.width;
    height = world.height;
    const std::size_t cells = static_cast<std::size_t>(width) * height;
    sailable.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        // Island cells start closed, so one that its island's map does not cover stays closed.
        sailable[i] = world.cells[i].island == kNoIsland ? 1 : 0;
    }
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const IslandMap& map = world.islands[i].map;
        // An empty map has no last column or row to pass as an inclusive corner.
        if (map.width == 0 || map.height == 0) continue;
        set_island_cells(world, buildings, static_cast<std::uint16_t>(i), 0, 0,
                         static_cast<std::int32_t>(map.width - 1), static_cast<std::int32_t>(map.height - 1));
    }
    // Rounds up, so a partial block at the edge counts: a width of 40 gives 55 >> 4 = 3 blocks,
    // the last 8 columns wide.
    blocks_x = (width + kBlock - 1) >> kBlockShift;
    blocks_y = (height + kBlock - 1) >> kBlockShift;
    labels.assign(cells, 0);
    region_count.assign(static_cast<std::size_t>(blocks_x) * blocks_y, 0);
    first_region.assign(region_count.size(), 0);
    // Left empty, this makes `label_blocks` renumber whatever counts it finds.
    region_block.clear();
    // With no blocks, the unsigned `blocks_x - 1` would wrap to a huge last block.
    if (blocks_x != 0 && blocks_y != 0) {
        label_blocks(0, 0, blocks_x - 1, blocks_y - 1);
    }
}

void SeaMap::update_island(const World& world, const assets::BuildingTable& buildings, std::uint16_t island) {
    if (island >= world.islands.size()) return;
    const WorldIsland& home = world.islands[island];
    const std::int64_t w = home.map.width;
    const std::int64_t h = home.map.height;
    if (w == 0 || h == 0) return;
    set_island_cells(world, buildings, island, 0, 0, static_cast<std::int32_t>(w - 1),
                     static_cast<std::int32_t>(h - 1));
    const std::int64_t x = home.x;
    const std::int64_t y = home.y;
    if (!inside(x, y)) return;
    // The last cell, not the width, picks the last block: an island at x = 30 and 20 wide ends at
    // 49 and covers blocks 1 to 3.
    label_blocks(static_cast<std::uint32_t>(x >> kBlockShift), static_cast<std::uint32_t>(y >> kBlockShift),
                 static_cast<std::uint32_t>(std::min<std::int64_t>(x + w - 1, width - 1) >> kBlockShift),
                 static_cast<std::uint32_t>(std::min<std::int64_t>(y + h - 1, height - 1) >> kBlockShift));
}

void SeaMap::update_island(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                           std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    if (island >= world.islands.size()) return;
    const WorldIsland& home = world.islands[island];
    const std::int64_t cx0 = std::max<std::int64_t>(x0, 0);
    const std::int64_t cy0 = std::max<std::int64_t>(y0, 0);
    const std::int64_t cx1 = std::min<std::int64_t>(x1, std::int64_t{home.map.width} - 1);
    const std::int64_t cy1 = std::min<std::int64_t>(y1, std::int64_t{home.map.height} - 1);
    // Also catches an island with an empty map, whose last column or row is -1.
    if (cx0 > cx1 || cy0 > cy1) return;
    set_island_cells(world, buildings, island, static_cast<std::int32_t>(cx0), static_cast<std::int32_t>(cy0),
                     static_cast<std::int32_t>(cx1), static_cast<std::int32_t>(cy1));
    const std::int64_t x = home.x;
    const std::int64_t y = home.y;
    if (!inside(x + cx0, y + cy0)) return;
    label_blocks(static_cast<std::uint32_t>((x + cx0) >> kBlockShift),
                 static_cast<std::uint32_t>((y + cy0) >> kBlockShift),
                 static_cast<std::uint32_t>(std::min<std::int64_t>(x + cx1, width - 1) >> kBlockShift),
                 static_cast<std::uint32_t>(std::min<std::int64_t>(y + cy1, height - 1) >> kBlockShift));
}

void SeaMap::set_island_cells(const World& world, const assets::BuildingTable& buildings,
                              std::uint16_t island, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                              std::int32_t y1) {
    const WorldIsland& home = world.islands[island];
    const IslandMap& map = home.map;
    // Only the part that lies inside the world: columns and rows off it are
    // never written.
    const std::int64_t col0 = std::max<std::int64_t>(x0, -std::int64_t{home.x});
    // The bounds are in the island's own columns: in a world 100 wide, an island at x = 90 is
    // written up to column 9.
    const std::int64_t col1 = std::min<std::int64_t>(x1, std::int64_t{width} - 1 - home.x);
    const std::int64_t row0 = std::max<std::int64_t>(y0, -std::int64_t{home.y});
    const std::int64_t row1 = std::min<std::int64_t>(y1, std::int64_t{height} - 1 - home.y);
    for (std::int64_t row = row0; row <= row1; ++row) {
        // For a negative `home.x` this may wrap below zero; adding a `col` of at least `-home.x`
        // brings it back into range.
        const std::size_t line = index(home.x, home.y + row);
        const MapCell* cells = &map.cells[static_cast<std::size_t>(row) * map.width];
        for (std::int64_t col = col0; col <= col1; ++col) {
            const std::size_t at = line + static_cast<std::size_t>(col);
            // Where island rectangles overlap, only the island that owns the cell decides it, and
            // cells of no island stay open.
            if (world.cells[at].island != island) continue;
            sailable[at] = island_cell_sailable(buildings, cells[col]);
        }
    }
}

void SeaMap::label_blocks(std::uint32_t bx0, std::uint32_t by0, std::uint32_t bx1, std::uint32_t by1) {
    bool changed = false;
    for (std::uint32_t by = by0; by <= by1; ++by) {
        for (std::uint32_t bx = bx0; bx <= bx1; ++bx) {
            const std::uint8_t count = label_block(bx, by);
            std::uint8_t& stored = region_count[static_cast<std::size_t>(by) * blocks_x + bx];
            // Equal counts leave every block's first number as it was, so labels may move within a
            // block without a renumbering.
            changed = changed || count != stored;
            stored = count;
        }
    }
    if (changed || region_block.empty()) {
        renumber();
    }
}

std::uint8_t SeaMap::label_block(std::uint32_t bx, std::uint32_t by) {
    const std::uint32_t x = bx << kBlockShift;
    const std::uint32_t y = by << kBlockShift;
    const std::uint32_t w = std::min(kBlock, width - x);
    const std::uint32_t h = std::min(kBlock, height - y);
    const std::size_t origin = index(x, y);
    // Old labels must go first, because the scan below takes a nonzero label as already visited.
    for (std::uint32_t row = 0; row < h; ++row) {
        std::fill_n(labels.begin() + static_cast<std::ptrdiff_t>(origin + std::size_t{row} * width), w, 0);
    }
    // Fits a byte: with straight neighbours only, a full block splits into at most 128 regions, as
    // on a chessboard.
    std::uint8_t count = 0;
    // Row in the high bits, column in the low four: 53 is row 3, column 5.
    const auto cell = [&](std::uint32_t local) {
        return origin + std::size_t{local >> 4} * width + (local & 15);
    };
    for (std::uint32_t row = 0; row < h; ++row) {
        for (std::uint32_t col = 0; col < w; ++col) {
            const std::size_t at = origin + std::size_t{row} * width + col;
            if (sailable[at] == 0 || labels[at] != 0) continue;
            ++count;
            // Labelled before it is pushed, here and in `visit`, so no cell enters the stack
            // twice.
            labels[at] = count;
            fill_stack.push_back(static_cast<std::uint16_t>(row << 4 | col));
            while (!fill_stack.empty()) {
                const std::uint32_t local = fill_stack.back();
                fill_stack.pop_back();
                const std::uint32_t c = local & 15;
                const std::uint32_t r = local >> 4;
                const auto visit = [&](std::uint32_t next) {
                    const std::size_t n = cell(next);
                    if (sailable[n] != 0 && labels[n] == 0) {
                        labels[n] = count;
                        fill_stack.push_back(static_cast<std::uint16_t>(next));
                    }
                };
                // Without these bounds a step left from column 0 would land in the row above, and
                // a partial block would reach past the map.
                if (c > 0) visit(local - 1);
                if (c + 1 < w) visit(local + 1);
                if (r > 0) visit(local - 16);
                if (r + 1 < h) visit(local + 16);
            }
        }
    }
    return count;
}

void SeaMap::renumber() {
    region_block.clear();
    for (std::size_t b = 0; b < region_count.size(); ++b) {
        // A running sum of the counts: 2, 0 and 3 give first regions 0, 2 and 2, and
        // `region_block` becomes 0, 0, 2, 2, 2.
        first_region[b] = static_cast<std::uint32_t>(region_block.size());
        region_block.insert(region_block.end(), region_count[b], static_cast<std::uint32_t>(b));
    }
}

}  // namespace tavro::sim
