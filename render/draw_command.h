#pragma once

#include <cstdint>
#include <type_traits>

namespace tavro::render {

// One sprite of the atlas, or one tile diamond, at a position in world
// pixels. A list is drawn in order, later commands over earlier ones.
struct DrawCommand {
    // Tile diamonds of width `size` and height `size` / 2, left corner at x,
    // lowest row just above y, in the command's colour.
    static constexpr std::uint32_t kCheckered = 0xFFFFFFFD;  // the pixels with x + y even
    static constexpr std::uint32_t kOutline = 0xFFFFFFFE;    // dashed edges chosen by `edges`
    static constexpr std::uint32_t kFilled = 0xFFFFFFFF;

    // `edges` bits of an outline.
    static constexpr std::uint8_t kUpperLeft = 1;
    static constexpr std::uint8_t kUpperRight = 2;
    static constexpr std::uint8_t kLowerRight = 4;
    static constexpr std::uint8_t kLowerLeft = 8;

    std::uint32_t sprite = 0;  // atlas number or one of the diamonds above
    std::int32_t x = 0;        // left edge
    std::int32_t y = 0;        // bottom edge: the sprite's top row is y − height
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    std::uint8_t size = 0;  // diamonds only: the width, 64 >> zoom
    // 0 as it is, 1 shape in the colour (dithered), 2 alpha (dithered),
    // 3 dimmed, 4 tinted, 5 checker overlay.
    std::uint8_t mode = 0;
    std::uint16_t clip = 0;  // rows cut off at the bottom
    std::uint8_t edges = 0;
};

static_assert(std::is_trivially_copyable_v<DrawCommand>);
static_assert(sizeof(DrawCommand) == 24);

}  // namespace tavro::render
