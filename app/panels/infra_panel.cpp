/*
 * Fills the gadgets of a layout from the selected building each time refresh runs. The town name
 * comes from the city at the selection, the cost from the building type, and the picture from the
 * button the build menu has for that type, drawn from the sheet number the constructor took from
 * the layout.
 */
#include "app/panels/infra_panel.h"

#include <utility>

#include "app/windows/display_names.h"
#include "assets/building_table.h"
#include "sim/world/world.h"
#include "ui/build_menu.h"

namespace tavro::app {
namespace {

constexpr std::int32_t kInfraTown = 62002, kInfraCostLabel = 62003, kInfraCost = 62004, kInfraName = 62006,
                       kInfraPicture = 62021;

// The build menu's button of the building, or null when no category lists it.
const ui::BuildButton* menu_button(const assets::BuildingType& type) {
    const ui::BuildCategory* category = ui::build_menu().category_of(type.id);
    if (category == nullptr) return nullptr;
    // A type its category gives no index for falls back to button 0.
    return category->button_at(category->index_of(type.id).value_or(0));
}

}  // namespace

InfraPanel::InfraPanel(assets::GadgetLayout layout) : SimplePanel(std::move(layout)) {
    build_sheet = panel().layout().constant("GFXBAUHAUS").value_or(81);
}

void InfraPanel::refresh(const Selection& selection, const PanelContext& context) {
    const panel_detail::SelectedBuilding at = panel_detail::selected_building(selection, context);
    // Without a building type nothing is touched, so the gadgets keep their last contents.
    if (at.type == nullptr) return;
    const sim::City* city = panel_detail::city_at(selection, context);
    panel().set_text(kInfraTown, city != nullptr ? city_name(*city) : std::string());
    panel().set_text(kInfraName, building_name(*at.type, context));
    panel().set_text(kInfraCostLabel, context.text("GAME", 18));
    panel().set_text(kInfraCost, std::to_string(at.type->running_costs[0]));
    const ui::BuildButton* button = menu_button(*at.type);
    // Set on every refresh, so a picture hidden for one building comes back for the next that has
    // a button.
    panel().set_visible(kInfraPicture, button != nullptr);
    if (button != nullptr) panel().set_graphic(kInfraPicture, button->sprite(build_sheet), 0, std::nullopt);
}

std::optional<std::string> InfraPanel::help(std::int32_t gadget, const Selection&,
                                            const PanelContext& context) const {
    if (gadget == kInfraTown) return panel_detail::bar_line(context, 11);
    return std::nullopt;
}

}  // namespace tavro::app
