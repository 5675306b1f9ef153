#pragma once

namespace tavro::render {

// One effect to draw: a hit, a flash, smoke or a sea creature. It holds
// nothing yet, so the draw list has no effects.
struct EffectFigure {};

}  // namespace tavro::render
