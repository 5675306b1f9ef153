#pragma once

// The terrain page's tools beside the brush, and the tiles a brush and a
// drag cover.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "editor/operation.h"
#include "editor/terrain_pieces.h"
#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::editor {

enum class BrushShape : std::uint8_t { square = 0, round = 1, diamond = 2 };

// The world tiles under a brush of `size` tiles centred on (x, y), on the
// map, row by row; an even brush's centre lies right of and below its middle.
// Size 0 counts as 1, and a shape value not listed as square.
std::vector<std::pair<std::uint32_t, std::uint32_t>> brush_tiles(std::int64_t x, std::int64_t y,
                                                                 std::uint32_t size, std::uint32_t map_width,
                                                                 std::uint32_t map_height, BrushShape shape);

// The tiles from (x0, y0) to (x1, y1), both included, each a side neighbour
// of the one before, so that a fast drag leaves no gap.
std::vector<std::pair<std::int64_t, std::int64_t>> line_tiles(std::int64_t x0, std::int64_t y0,
                                                              std::int64_t x1, std::int64_t y1);

// Fills the tiles joined to the world tile (x, y) by their sides that hold
// its piece in its rotation with a one-tile piece. The world holds the change
// when the Operation is returned; a refusal leaves it as it was.
halvkit::core::Result<std::unique_ptr<Operation>> fill_terrain(sim::World& world,
                                                               const assets::BuildingTable& table,
                                                               std::uint32_t x, std::uint32_t y,
                                                               TerrainPiece piece);

// Replaces every tile of the island that holds the piece of the world tile
// (x, y), in any rotation, by a one-tile piece; a piece that turns keeps each
// tile's rotation, and every tile keeps its animation phase.
halvkit::core::Result<std::unique_ptr<Operation>> replace_terrain(sim::World& world,
                                                                  const assets::BuildingTable& table,
                                                                  std::uint32_t x, std::uint32_t y,
                                                                  TerrainPiece piece);

}  // namespace tavro::editor
