#pragma once

#include "ui/form.h"

namespace tavro_test::ui {

// A form style whose five palette colours are 1 to 5 and whose tones are the
// text colours 10 to 13, so that items show which part of it they took.
inline tavro::ui::FormStyle numbered_style(bool translucent = false) {
    tavro::ui::FormStyle s;
    s.frame = 1;
    s.face = 2;
    s.well = 3;
    s.hot = 4;
    s.active = 5;
    s.tone_colours = {10, 11, 12, 13};
    s.translucent = translucent ? 1 : 0;
    return s;
}

}  // namespace tavro_test::ui
