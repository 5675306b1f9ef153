#pragma once

#include <vector>

#include "render/effect_figure.h"

namespace tavro::render {

// The flashes, hits and smoke of fights. None is made yet.
class CombatEffects {
public:
    const std::vector<EffectFigure>& figures() const { return figures_; }

private:
    std::vector<EffectFigure> figures_;
};

}  // namespace tavro::render
