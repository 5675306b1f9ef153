/*
 * Ties the build panel to the Hud: panel choices become Hud actions, mouse steps reach the panel
 * in side-panel coordinates, and the page is refreshed and drawn once its state is current. All of
 * it hangs on build_panel, which stays empty until a layout has loaded, so the methods that use
 * the panel test it first. The same availability predicate goes to mouse handling, to the current
 * tool and to drawing, so the three agree on which buildings may be chosen.
 */
#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "halvkit/core/saturate.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/world/world.h"
#include "ui/build_menu.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

Hud::Action plain_action(Hud::Action::Kind kind) {
    Hud::Action action;
    action.kind = kind;
    return action;
}

// Only rotate and build_flag carry an amount into value, and only building fills the building
// field. The other kinds leave both at their defaults.
Hud::Action action_of(const BuildPanel::Choice& choice) {
    using Kind = Hud::Action::Kind;
    Hud::Action action;
    switch (choice.kind) {
        case BuildPanel::Choice::Kind::building:
            action.kind = Kind::choose_building;
            action.building = choice.building;
            break;
        case BuildPanel::Choice::Kind::demolish:
            action.kind = Kind::demolish_tool;
            break;
        case BuildPanel::Choice::Kind::rotate:
            action.kind = Kind::rotate_building;
            action.value = choice.amount;
            break;
        case BuildPanel::Choice::Kind::build_flag:
            action.kind = Kind::set_plant_fields;
            action.value = choice.amount;
            break;
        case BuildPanel::Choice::Kind::copy:
            action.kind = Kind::copy_tool;
            break;
        case BuildPanel::Choice::Kind::blueprint:
            action.kind = Kind::blueprint_tool;
            break;
        case BuildPanel::Choice::Kind::move:
            action.kind = Kind::move_tool;
            break;
        case BuildPanel::Choice::Kind::templates:
            action.kind = Kind::templates;
            break;
        // An empty choice is still an action: it switches the tool off. That differs from the
        // panel returning no choice at all, where build_page_mouse leaves its result untouched.
        case BuildPanel::Choice::Kind::nothing:
            action.kind = Kind::tool_off;
            break;
    }
    return action;
}

}  // namespace

void Hud::make_build_panel() {
    if (!directory) return;
    auto layout = assets::load_gad(*directory, "BAU.GAD");
    // A layout that fails to load leaves build_panel as it was, and the build page then simply
    // does not appear if there was none.
    if (!layout.ok()) return;
    build_panel = std::make_unique<BuildPanel>(std::move(layout.value()), ui::build_menu(), texts);
}

// With no predicate set, every building counts as available.
BuildPanel::Available Hud::availability() const {
    if (available) return available;
    return [](std::uint32_t) { return true; };
}

// The return value and result are independent: a choice can be written to result while the method
// returns false. Callers must look at result either way.
bool Hud::build_page_mouse(std::int32_t x, std::int32_t y, bool down, std::optional<Action>& result) {
    if (editing || mode != kBuildPage || !build_panel) return false;
    const ui::Rect& side = regions.side_panel;
    // Read before the step is passed on, because the answer depends on whether a popup was open
    // when the step arrived, not on what the step left behind.
    const bool was_open = build_panel->popup.has_value();
    bool consumed = false;
    const std::optional<BuildPanel::Choice> choice =
        build_panel->mouse(hc::clamp_i32(std::int64_t{x} - side.x), hc::clamp_i32(std::int64_t{y} - side.y),
                           down, availability(), consumed);
    if (choice) {
        result = action_of(*choice);
        // Picking a building ends the founding state; tools and other choices leave it in force.
        if (choice->kind == BuildPanel::Choice::Kind::building) founding_kontor = false;
    }
    return was_open && consumed;
}

// Demolish, copy and move are asked before the current building, so an active tool wins over a
// building. Without a panel there is no action, which is not the same as the tool_off returned
// when nothing is active.
std::optional<Hud::Action> Hud::build_tool_action() {
    if (!build_panel) return std::nullopt;
    if (build_panel->demolish()) return plain_action(Action::Kind::demolish_tool);
    if (build_panel->copy()) return plain_action(Action::Kind::copy_tool);
    if (build_panel->moving()) return plain_action(Action::Kind::move_tool);
    if (const std::optional<std::uint32_t> building = build_panel->current(availability())) {
        Action action = plain_action(Action::Kind::choose_building);
        action.building = *building;
        return action;
    }
    return plain_action(Action::Kind::tool_off);
}

void Hud::found_kontor(std::uint32_t ship, std::uint32_t kontor_type) {
    show_tab(kBuildPage);
    if (build_panel) {
        build_panel->close_popup();
        (void)build_panel->show(kontor_type);
    }
    // The ship and the founding flag are recorded even when no panel exists to show the kontor
    // type.
    kontor_ship = ship;
    founding_kontor = true;
}

// Refuses while a kontor is being founded, so its building stays selected until a building choice
// clears the flag.
bool Hud::deselect_build_category() {
    if (menu_open || mode != kBuildPage || !build_panel || founding_kontor) return false;
    return build_panel->deselect();
}

void Hud::draw_build_page(const ui::Fonts& fonts, std::string& status, const assets::BuildingTable& table) {
    if (editing || mode != kBuildPage || !build_panel || !ui) return;
    static const assets::Goods kTradeGoods;
    const render::SdlUiRenderer& renderer_ui = *ui;
    // A sprite the sheet lacks measures (0, 0): its picture stays at the
    // box's corner.
    const BuildPanel::SpriteSize sprite_size =
        [&renderer_ui](int sheet, int index) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
        const std::pair<std::int32_t, std::int32_t> size = renderer_ui.sprite_size(sheet, index);
        if (size.first == 0 && size.second == 0) return std::nullopt;
        return size;
    };
    // The two rotations add up and wrap to 0 to 3: a view at 3 with a tool at 2 gives 5, which
    // becomes 1. Goods come from the world if there is one, else from the static default table.
    build_panel->refresh(table, availability(),
                         static_cast<std::uint8_t>((view_rotation + tool_rotation) & 3), sprite_size,
                         world != nullptr ? world->goods : kTradeGoods);
    const ui::Rect& side = regions.side_panel;
    ui->draw(build_panel->panel.draw(fonts), side.x, side.y, regions.scale);
    // Drawn after the panel so that the popup lies on top of it.
    if (build_panel->popup) ui->draw(build_panel->popup->draw(fonts), side.x, side.y, regions.scale);
    if (std::optional<std::string> help = build_panel->help(bar_texts)) status = std::move(*help);
}

}  // namespace tavro::app
