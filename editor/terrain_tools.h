#pragma once

// The terrain page's tools beside the brush, and the tiles a brush and a
// drag cover.

#include <cstdint>
#include <utility>
#include <vector>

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

}  // namespace tavro::editor
