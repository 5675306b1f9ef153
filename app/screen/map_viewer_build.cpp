/*
 * Handles the interface's building actions by setting the mode and choice of the shared
 * build_tool. apply_build_action returns true for an action it knows, even when nothing could be
 * chosen, which stops apply_hud from looking further. Template actions lead on to open_templates.
 */
#include "app/screen/map_viewer.h"

namespace tavro::app {

bool MapViewer::apply_build_action(const Hud::Action& action) {
    using Kind = Hud::Action::Kind;
    // For modes that work on the map with the tool; dropping the units keeps them from staying
    // selected beside it.
    const auto tool_mode = [this](BuildTool::Mode mode) {
        build_tool.set_mode(mode);
        if (input) input->drop_units();
    };
    switch (action.kind) {
        case Kind::choose_building:
            if (build_tool.select(action.building)) {
                tool_mode(BuildTool::Mode::build);
            } else {
                // A building that cannot be selected turns the tool off, so that the former choice
                // is not built by mistake.
                build_tool.set_mode(BuildTool::Mode::none);
            }
            return true;
        case Kind::demolish_tool:
            tool_mode(BuildTool::Mode::demolish);
            return true;
        case Kind::copy_tool:
            tool_mode(BuildTool::Mode::copy);
            return true;
        case Kind::move_tool:
            tool_mode(BuildTool::Mode::move);
            return true;
        case Kind::blueprint_tool:
            if (input) input->toggle_blueprint();
            if (hud) {
                // The page change may answer with an action of its own, which goes through
                // apply_hud like one from the player.
                if (const std::optional<Hud::Action> shown = hud->set_mode(Hud::kBuildPage))
                    apply_hud(*shown);
            }
            return true;
        case Kind::templates:
            tool_mode(BuildTool::Mode::copy);
            open_templates();
            return true;
        case Kind::rotate_building:
            build_tool.rotate(action.value);
            return true;
        case Kind::tool_off:
            build_tool.set_mode(BuildTool::Mode::none);
            return true;
        case Kind::set_plant_fields:
            build_tool.plant_fields = action.value != 0;
            return true;
        case Kind::found_kontor:
            // A refusal still counts as handled and leaves the tool's mode as it was.
            if (!build_tool.select_kontor(action.id)) return true;
            // The mode is set directly, not through tool_mode, so the selected units are kept
            // here.
            build_tool.set_mode(BuildTool::Mode::build);
            if (hud) {
                if (const assets::BuildingType* type = build_tool.selected())
                    hud->found_kontor(action.id, type->id);
            }
            return true;
        default:
            return false;
    }
}

void MapViewer::open_templates() {
    if (!hud) return;
    // The store is read before the list is shown, so the window opens on its current content.
    template_store().load();
    show_templates();
    hud->template_window.open_list();
}

}  // namespace tavro::app
