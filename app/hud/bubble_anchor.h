#pragma once

// Where each tutorial bubble hangs: the layout places a bubble's gadgets
// relative to one of a few points of the screen, and both the interface and
// the sample installation's layout must agree on which.

#include <cstdint>

namespace tavro::app {

enum class BubbleAnchor : std::uint8_t {
    side_panel,  // 768 units left of the side region's top
    map,         // the map's top-left corner
    strip,       // 594 units above the strip's left end
    strip_end,   // the same, moved right by the strip's widening
};

constexpr BubbleAnchor bubble_anchor(std::uint32_t n) {
    switch (n) {
        case 17:
        case 18:
        case 19:
        case 22:
        case 27:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 37:
        case 41:
        case 45:
        case 47:
        case 50:
        case 51:
        case 52:
        case 54:
        case 55:
        case 57:
        case 59:
        case 60:
        case 61:
            return BubbleAnchor::map;
        case 38:
            return BubbleAnchor::strip;
        case 39:
        case 63:
            return BubbleAnchor::strip_end;
        default:
            return BubbleAnchor::side_panel;
    }
}

}  // namespace tavro::app
