#include "editor/terrain_tools.h"

#include <cstdlib>

namespace tavro::editor {

namespace {

// dx and dy are twice a tile's offset from the brush's middle.
bool admits(BrushShape shape, std::uint32_t size, std::int64_t b, std::int64_t dx, std::int64_t dy) {
    if (size < 3) return true;
    switch (shape) {
        case BrushShape::round:
            return dx * dx + dy * dy <= b * (b + 1);
        case BrushShape::diamond:
            return std::llabs(dx) + std::llabs(dy) <= b;
        case BrushShape::square:
            break;
    }
    return true;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::uint32_t>> brush_tiles(std::int64_t x, std::int64_t y,
                                                                 std::uint32_t size, std::uint32_t map_width,
                                                                 std::uint32_t map_height, BrushShape shape) {
    const std::int64_t b = size == 0 ? 1 : size;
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

}  // namespace tavro::editor
