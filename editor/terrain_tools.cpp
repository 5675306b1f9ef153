/*
 * Turns brush positions, drags and clicks into sets of tiles, and for fill and replace lays a
 * one-tile piece on such a set. Both edits resolve the piece and the clicked island tile first,
 * then open a TerrainStroke, which writes into the world as it goes, stamp it tile by tile and
 * close it in finish_painting. Tiles the stroke refuses are passed over; the edit fails when
 * nothing has changed in the end. The brush and line functions are plain integer geometry and
 * touch no world.
 */
#include "editor/terrain_tools.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "assets/building_table.h"
#include "editor/terrain_stroke.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::editor {

namespace {

// dx and dy are twice a tile's offset from the brush's middle.
bool admits(BrushShape shape, std::uint32_t size, std::int64_t b, std::int64_t dx, std::int64_t dy) {
    // Brushes of one or two tiles keep their full square in every shape.
    if (size < 3) return true;
    switch (shape) {
        case BrushShape::round:
            // The bound b * (b + 1) lies a little outside the circle of diameter b. Size 5 allows
            // 30: a corner gives 16 + 16 = 32 and is cut, its neighbour gives 16 + 4 = 20 and
            // stays. Size 3 allows 12 and keeps even its corners at 8.
            return dx * dx + dy * dy <= b * (b + 1);
        case BrushShape::diamond:
            // Size 3 leaves a plus: a corner gives 2 + 2 = 4, more than 3, and a side's middle
            // gives 2.
            return std::llabs(dx) + std::llabs(dy) <= b;
        case BrushShape::square:
            break;
    }
    return true;
}

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using Painted = halvkit::core::Result<std::unique_ptr<Operation>>;

// The island and island-local tile of a world tile.
struct IslandTile {
    std::uint16_t island = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

std::optional<IslandTile> island_tile(const sim::World& world, std::uint32_t x, std::uint32_t y) {
    if (x >= world.width || y >= world.height) return std::nullopt;
    const sim::World::Cell& cell = world.cell(x, y);
    // An index beyond the island list means that the tile belongs to no island.
    if (cell.island >= world.islands.size()) return std::nullopt;
    return IslandTile{cell.island, cell.x, cell.y};
}

Error no_island() {
    return Error{ErrorKind::not_found, "no island there"};
}

Error cannot_paint() {
    return Error{ErrorKind::unsupported, "the tiles cannot be painted"};
}

// The stroke's Operation, or why there is none.
Painted finish_painting(TerrainStroke& stroke, std::string_view kind) {
    // Read before finish, which empties the stroke. A refusal counts only when no edit comes out,
    // so a stroke that was refused on some tiles still succeeds with the others.
    const bool refused = stroke.first_refusal != TerrainStroke::Refusal::none;
    std::unique_ptr<Operation> edit = stroke.finish(kind);
    if (edit) return edit;
    if (refused) return cannot_paint();
    return Error{ErrorKind::damaged, "nothing changes"};
}

// The tiles joined by their sides to the start that hold its graphic in its
// rotation and may be painted, in the order a breadth-first walk reaches
// them.
std::vector<std::uint32_t> flood(TerrainStroke& stroke, const sim::IslandMap& map, std::uint16_t island,
                                 std::uint32_t sx, std::uint32_t sy) {
    const sim::MapCell& start = map.cell(sx, sy);
    const std::uint16_t graphic = start.graphic;
    const std::uint8_t rotation = start.rotation & 3;
    const std::uint32_t width = map.width;
    // A tile is marked when it is queued, not when it is taken up, so none enters the queue twice.
    std::vector<bool> visited(static_cast<std::size_t>(width) * map.height);
    std::vector<std::uint32_t> queue;
    queue.push_back(sy * width + sx);
    visited[queue.back()] = true;
    const auto visit = [&](std::int64_t x, std::int64_t y) {
        // The coordinates are signed so that the step left of column 0 arrives as -1 and is turned
        // away here instead of wrapping into another row.
        if (x < 0 || y < 0 || x >= width || y >= map.height) return;
        const auto at = static_cast<std::uint32_t>(y * width + x);
        if (visited[at]) return;
        const sim::MapCell& cell = map.cells[at];
        if (cell.graphic != graphic || (cell.rotation & 3) != rotation) return;
        // A refused tile also stops the walk: what lies behind it is reached only by another way
        // round.
        if (stroke.refusal(island, x, y) != TerrainStroke::Refusal::none) return;
        visited[at] = true;
        queue.push_back(at);
    };
    // The queue keeps every tile it held: its order is the order of reaching.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::int64_t x = queue[next] % width;
        const std::int64_t y = queue[next] / width;
        visit(x + 1, y);
        visit(x - 1, y);
        visit(x, y + 1);
        visit(x, y - 1);
    }
    return queue;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::uint32_t>> brush_tiles(std::int64_t x, std::int64_t y,
                                                                 std::uint32_t size, std::uint32_t map_width,
                                                                 std::uint32_t map_height, BrushShape shape) {
    const std::int64_t b = size == 0 ? 1 : size;
    // Size 4 at x = 10 gives left = 10 - 3 / 2 = 9 and covers 9 to 12; size 5 covers 8 to 12.
    const std::int64_t left = x - (b - 1) / 2;
    const std::int64_t top = y - (b - 1) / 2;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
    tiles.reserve(static_cast<std::size_t>(b * b));
    for (std::int64_t row = 0; row < b; ++row) {
        const std::int64_t ty = top + row;
        if (ty < 0 || ty >= map_height) continue;
        for (std::int64_t column = 0; column < b; ++column) {
            const std::int64_t tx = left + column;
            if (tx < 0 || tx >= map_width) continue;
            // Doubling the offsets keeps them whole for even sizes too: the columns of size 4 give
            // -3, -1, 1 and 3.
            if (!admits(shape, size, b, 2 * column - b + 1, 2 * row - b + 1)) continue;
            tiles.emplace_back(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
        }
    }
    return tiles;
}

std::vector<std::pair<std::int64_t, std::int64_t>> line_tiles(std::int64_t x0, std::int64_t y0,
                                                              std::int64_t x1, std::int64_t y1) {
    std::vector<std::pair<std::int64_t, std::int64_t>> tiles{{x0, y0}};
    const std::int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const std::int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const std::int64_t step_x = x1 > x0 ? 1 : -1;
    const std::int64_t step_y = y1 > y0 ? 1 : -1;
    tiles.reserve(static_cast<std::size_t>(dx + dy + 1));
    std::int64_t x = x0;
    std::int64_t y = y0;
    std::int64_t j = 0;
    std::int64_t i = 0;
    // The step goes where the line's exact course is further away; a tie
    // steps in y.
    while (j < dx || i < dy) {
        // Compares, without dividing, where the line crosses the next column and row borders. From
        // (0, 0) to (2, 1) the tests are 1 < 2, 3 < 2 and 3 < 6, giving (1, 0), (1, 1) and (2, 1).
        // Once one axis is used up the test always picks the other, so neither overshoots.
        if (dy * (2 * j + 1) < dx * (2 * i + 1)) {
            x += step_x;
            ++j;
        } else {
            y += step_y;
            ++i;
        }
        tiles.emplace_back(x, y);
    }
    return tiles;
}

Painted fill_terrain(sim::World& world, const assets::BuildingTable& table, std::uint32_t x, std::uint32_t y,
                     TerrainPiece piece) {
    HALVKIT_TRY(const assets::BuildingType* type, single_piece(table, piece));
    const std::optional<IslandTile> start = island_tile(world, x, y);
    if (!start) return no_island();
    TerrainStroke stroke(world, table);
    const sim::IslandMap& map = world.islands[start->island].map;
    if (stroke.refusal(start->island, start->x, start->y) != TerrainStroke::Refusal::none) {
        // The stamp writes nothing here; it is called so that the stroke notes the refusal and
        // finish_painting reports tiles that cannot be painted.
        stroke.stamp(start->island, start->x, start->y, *type, piece.rotation, 0);
        return finish_painting(stroke, "terrain_fill");
    }
    // The whole set is gathered before the first stamp. The walk compares graphics in the same map
    // the stamps write to, so stamping during it would change what it matches.
    for (const std::uint32_t at : flood(stroke, map, start->island, start->x, start->y)) {
        stroke.stamp(start->island, at % map.width, at / map.width, *type, piece.rotation, 0);
    }
    return finish_painting(stroke, "terrain_fill");
}

Painted replace_terrain(sim::World& world, const assets::BuildingTable& table, std::uint32_t x,
                        std::uint32_t y, TerrainPiece piece) {
    HALVKIT_TRY(const assets::BuildingType* type, single_piece(table, piece));
    const std::optional<IslandTile> clicked = island_tile(world, x, y);
    if (!clicked) return no_island();
    const sim::IslandMap& map = world.islands[clicked->island].map;
    const std::uint16_t graphic = map.cell(clicked->x, clicked->y).graphic;
    const assets::BuildingType* old =
        graphic == sim::MapCell::kEmpty ? nullptr : sim::type_of_graphic(table, graphic);
    // An empty cell has no type and ends here as well, before any stroke is opened.
    if (old == nullptr || !is_terrain(table, *old)) return cannot_paint();
    if (old->size_x != 1 || old->size_y != 1) {
        return Error{ErrorKind::unsupported, "only a piece of one tile is replaced"};
    }
    TerrainStroke stroke(world, table);
    const bool turns = type->rotations != 0;
    for (std::uint32_t ty = 0; ty < map.height; ++ty) {
        for (std::uint32_t tx = 0; tx < map.width; ++tx) {
            const sim::MapCell& cell = map.cell(tx, ty);
            if (cell.graphic != graphic) continue;
            // Taken from the cell before the stamp overwrites it. A piece without rotations gets
            // the requested one on every tile.
            const std::uint8_t rotation = turns ? cell.rotation : piece.rotation;
            stroke.stamp(clicked->island, tx, ty, *type, rotation, cell.stage);
        }
    }
    return finish_painting(stroke, "terrain_replace");
}

}  // namespace tavro::editor
