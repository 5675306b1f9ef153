#pragma once

#include <cstdint>

#include "assets/figure_table.h"

namespace tavro_test::render {

// A defined animation of `count` frames, one sprite apart, `speed` ms each.
inline tavro::assets::FigureAnim figure_anim(std::uint32_t count, std::uint32_t speed,
                                             std::uint32_t repeat = 1) {
    tavro::assets::FigureAnim a;
    a.count = count;
    a.speed = speed;
    a.repeat = repeat;
    a.add = 1;
    a.present = true;
    return a;
}

}  // namespace tavro_test::render
