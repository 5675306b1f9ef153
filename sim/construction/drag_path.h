#pragma once

// The line of tiles a dragged road or wall takes from one tile to another,
// with the direction each of its pieces faces.

#include <cstdint>
#include <vector>

#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;

// Which kind of line is dragged.
enum class DragLine : std::uint8_t {
    road = 0,  // road pieces
    wall = 1,  // wall pieces, on land and on the beach
};

// One tile of a dragged line.
struct DragStep {
    TilePos tile;
    // The direction of the move from this tile to the next (the last tile:
    // of the move that reached it): 0 towards +x, 1 +y, 2 -x, 3 -y.
    std::uint8_t direction = 0;
    friend bool operator==(const DragStep&, const DragStep&) = default;
};

// The shortest line from `from` to `to` (both included) over tiles the line
// may cross inside the city of `from`, at most 257 steps long; ties are
// settled the same way on every computer. Only (`to`, `rotation`) when the
// island or a tile is off the map, `from` is `to`, or `to` cannot be reached.
std::vector<DragStep> drag_path(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                                DragLine line, TilePos from, TilePos to, std::uint8_t rotation);

// Whether a line may cross a building of that kind; a gate only at its
// middle tile, and only by road.
bool drag_passable(DragLine line, int kind, bool gate_middle);

}  // namespace tavro::sim
