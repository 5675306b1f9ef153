#pragma once

#include <cstdint>

namespace tavro::render {

// One effect to draw: a hit, a flash, smoke or a wreck.
struct EffectFigure {
    double x = 0.0;  // world tiles
    double y = 0.0;
    double height = 0.0;  // lift, in half tile widths
    double ground = 0.0;  // lift of the ground below; the shadow shows only close to it
    std::uint16_t figure = 0;
    std::uint8_t anim = 0;
    std::uint32_t time_offset = 0;  // milliseconds added to the real-time clock
    std::uint8_t sheet = 0;
    std::uint8_t direction = 0;
    std::uint8_t frame = 0;    // shown when `fixed_frame` is set
    bool fixed_frame = false;  // false: the frame follows the animation and the clock
    std::uint16_t island = 0xFFFF;

    friend bool operator==(const EffectFigure&, const EffectFigure&) = default;
};

}  // namespace tavro::render
