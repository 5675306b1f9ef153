#pragma once

#include <cstdint>

namespace tavro::render {

// The lift of a figure that stands on the ground, in half tile widths.
inline constexpr double kLandHeight = 0.56;

// One figure walking on land: a walker, soldier, cart or animal, placed in
// world tiles (blended between ticks) with the frame it shows.
struct FigureInstance {
    double x = 0.0;
    double y = 0.0;
    std::uint16_t figure = 0;
    std::uint8_t anim = 0;
    std::uint8_t frame = 0;
    std::uint8_t direction = 0;
    double height = 0.0;            // lift above the ground, in half tile widths
    std::uint16_t crop_cut = 0;     // 1/256 of the figure hidden from the bottom; 256 or more: all
    std::uint8_t owner = 255;       // whose banner tints it; 255 none
    std::uint8_t sheet = 0;         // the sheet to draw from when `has_sheet` is set
    bool has_sheet = false;         // false: the figure type's own sheet
    std::uint16_t island = 0xFFFF;  // hidden with its island while the viewer has not found it; 0xFFFF none

    friend bool operator==(const FigureInstance&, const FigureInstance&) = default;
};

}  // namespace tavro::render
