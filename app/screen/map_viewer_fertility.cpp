/*
 * Chooses the crop whose fertility the map shows and adds the tile marks for it, while
 * view_switches[5] is on. In play the crop comes from fertility_view_crop, which both the toggle
 * and the marking ask. An editor session takes its own branch: the crop of the object in hand, or
 * ground marks on all islands.
 */
#include "app/screen/map_viewer.h"
#include "ui/catalogue.h"

namespace tavro::app {

void MapViewer::toggle_fertility() {
    bool& on = view_switches[5];
    on = !on;
    if (editor_session) {
        notify(ui::tr(on ? "overlay.ground_on" : "overlay.ground_off"), "editor ground view");
        return;
    }
    // Asked only after the switch is set, because fertility_view_crop returns no crop while it is
    // off. Without a crop the switch goes back off.
    if (on && fertility_view_crop().crop == 0) {
        on = false;
        notify(ui::tr("overlay.fertility_none"), "overlay.fertility_none");
    }
}

FertilityViewCrop MapViewer::fertility_view_crop() const {
    if (!view_switches[5]) return {};
    // The building in hand comes before the selected one; if it has no crop, the selection still
    // decides.
    if (build_tool.mode == BuildTool::Mode::build) {
        if (const assets::BuildingType* type = build_tool.selected()) {
            if (const std::uint8_t crop = fertility_crop(buildings, *type); crop != 0)
                return {crop, false, 0};
        }
    }
    const sim::World& world = state->world;
    if (!hud || hud->selection.kind != Selection::Kind::building) return {};
    const Selection& selected = hud->selection;
    if (selected.island >= world.islands.size()) return {};
    // The island is set even when the crop stays 0, so callers must test the crop first.
    FertilityViewCrop view{0, true, selected.island};
    const sim::IslandMap& map = world.islands[selected.island].map;
    if (selected.x < map.width && selected.y < map.height) {
        const sim::SubTile covering = map.sub_tile(buildings, selected.x, selected.y);
        if (covering.type != nullptr) view.crop = fertility_crop(buildings, *covering.type);
    }
    return view;
}

std::uint8_t MapViewer::editor_object_crop() const {
    if (!editor_session || editor_session->objects.tool != EditorObjects::Tool::build) return 0;
    const assets::BuildingType* in_hand = editor_object_piece();
    return in_hand != nullptr ? fertility_crop(buildings, *in_hand) : 0;
}

void MapViewer::add_fertility_marks() {
    if (!view_switches[5]) return;
    const sim::World& world = state->world;
    if (editor_session) {
        const std::uint8_t crop = editor_object_crop();
        const std::optional<BuildTool::Spot> spot =
            crop != 0 && input ? input->spot_at_mouse() : std::nullopt;
        if (spot) {
            fertility_marks(world, buildings, local_player, spot->island, crop, tile_marks, true);
            return;
        }
        for (std::size_t island = 0; island < world.islands.size(); ++island)
            ground_marks(world, buildings, static_cast<std::uint16_t>(island), tile_marks);
        return;
    }
    const FertilityViewCrop view = fertility_view_crop();
    if (view.crop == 0) return;
    std::optional<std::uint16_t> island;
    // The island under the mouse wins over the selected building's island. With neither, no marks
    // are added.
    if (const std::optional<BuildTool::Spot> spot = input ? input->spot_at_mouse() : std::nullopt) {
        island = spot->island;
    } else if (view.has_island) {
        island = view.island;
    }
    if (island) fertility_marks(world, buildings, local_player, *island, view.crop, tile_marks, false);
}

}  // namespace tavro::app
