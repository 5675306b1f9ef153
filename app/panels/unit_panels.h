#pragma once

// The military tab's panels: one selected ship, one selected land unit, and
// a group of either.

#include <memory>

#include "app/panels/selection_panel.h"
#include "assets/gadget_layout.h"

namespace tavro::app {

// Over "SKSHIP.GAD".
std::unique_ptr<SelectionPanel> make_ship_unit_panel(assets::GadgetLayout layout);
// Over "SKSOLDAT.GAD".
std::unique_ptr<SelectionPanel> make_soldier_unit_panel(assets::GadgetLayout layout);
// Over "MKSHIP.GAD" (ships) or "MKSOLDAT.GAD".
std::unique_ptr<SelectionPanel> make_group_panel(assets::GadgetLayout layout, bool ships);

}  // namespace tavro::app
