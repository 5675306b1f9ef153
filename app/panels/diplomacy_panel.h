#pragma once

#include <memory>

#include "app/panels/selection_panel.h"

namespace tavro::app {

// The treaty window over VERTRAG.GAD and TRIBUT.GAD: the other players with
// their treaties and mood, and the tribute page of one of them.
std::unique_ptr<SelectionPanel> make_diplomacy_panel(assets::GadgetLayout treaty,
                                                     assets::GadgetLayout tribute);

// The layout with the alliance button below the partner's name and
// treaties; the gadgets under it make room. Unchanged without 64002.
assets::GadgetLayout with_alliance(assets::GadgetLayout layout);

}  // namespace tavro::app
