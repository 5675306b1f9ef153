#pragma once

namespace tavro::render {

// One small figure a building carries: a flag, smoke, a sign or an ore
// mountain. It holds nothing yet, so the draw list has no building figures.
struct BuildingFigure {};

}  // namespace tavro::render
