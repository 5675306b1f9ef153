/*
 * Turns SDL window events into actions on the map, the interface, the map editor and the build
 * tool. A press is offered to the HUD first, then to a pending HUD pick, the open editor, the map
 * drag and the build tool, and what is left becomes a unit selection or an order. A press records
 * what it started, and the matching release reads that record to tell a click from a drag. Orders
 * pass through submit, which either hands the batch to the command sink or parks it until answer
 * is called. Changes of the unit selection are mirrored into the HUD by selection_changed.
 */
#include "app/input/map_input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/hud/hud.h"
#include "app/input/command_sink.h"
#include "app/input/order_question.h"
#include "app/screen/game_state.h"
#include "app/sound/game_sound.h"
#include "halvkit/core/saturate.h"
#include "halvkit/core/text_encoding.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

// Whether any unit order of the batch attacks.
bool batch_attacks(const std::vector<sim::Command>& orders) {
    for (const sim::Command& order : orders) {
        // std::get_if gives null for the other alternatives, so commands that are neither ship nor
        // soldier orders are passed over. One attacking order is enough to make the whole batch
        // count as an attack.
        if (const auto* ship = std::get_if<sim::ShipOrder>(&order); ship != nullptr && ship->attack)
            return true;
        if (const auto* unit = std::get_if<sim::SoldierOrder>(&order); unit != nullptr && unit->attack)
            return true;
    }
    return false;
}

}  // namespace

// Compares squared distances, so 25.0 means 5 pixels: a motion of 3 across and 4 down gives 9 + 16
// = 25 and already counts. Once set, moved stays set, so going back to the start point does not
// turn the rectangle into a click again.
void MapInput::LeftPress::move(double to_x, double to_y) {
    if (!active || moved) return;
    const double dx = to_x - x;
    const double dy = to_y - y;
    moved = dx * dx + dy * dy >= 25.0;
}

// Sums the path, not the distance from the start: 2 pixels right and 2 back give 4, which
// button_up already takes for a drag. The result tells the caller whether this motion should
// scroll the map.
bool MapInput::MapDrag::move(double dx, double dy) {
    if (active) travelled += std::abs(dx) + std::abs(dy);
    return active;
}

const sim::World* MapInput::world() const {
    return parts.state != nullptr ? &parts.state->world : nullptr;
}

void MapInput::apply(const std::optional<Hud::Action>& action) {
    if (action) parts.host.apply_hud(*action);
}

void MapInput::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_WINDOW_FOCUS_LOST:
            left_down = false;
            // Without the release the map would follow every later motion.
            drag.active = false;
            if (parts.hud != nullptr && parts.hud->goods_window) parts.hud->goods_window->cancel_press();
            break;
        case SDL_EVENT_KEY_DOWN:
            key_down(event.key);
            break;
        case SDL_EVENT_TEXT_INPUT:
            if (parts.hud != nullptr && parts.hud->takes_text() && event.text.text != nullptr) {
                parts.hud->type_text(halvkit::core::utf8_to_cp1252(event.text.text));
            }
            break;
        case SDL_EVENT_MOUSE_MOTION: {
            mouse_x = event.motion.x;
            mouse_y = event.motion.y;
            // The HUD hears of every motion, over the map too, with left_down telling it whether
            // this is a hover or a drag.
            if (parts.hud != nullptr) {
                apply(parts.hud->mouse(static_cast<std::int32_t>(event.motion.x),
                                       static_cast<std::int32_t>(event.motion.y), left_down,
                                       ui::MouseButton::left));
            }
            if (left_down) press.move(mouse_x, mouse_y);
            // Strokes are extended only over the map itself; crossing the panel leaves the stroke
            // open, and it goes on when the mouse returns.
            if ((left_down || right_stroke) && editor_open &&
                (parts.hud == nullptr || !parts.hud->covers(mouse_x, mouse_y))) {
                if (const auto tile = tile_at_mouse())
                    (void)parts.host.editor_stroke(*tile, Host::Stroke::extend, right_stroke);
            }
            // The camera moves against the mouse so that the ground stays under it: a motion of 10
            // to the right scrolls by -10.
            if (drag.move(event.motion.xrel, event.motion.yrel)) {
                parts.camera.scroll(-static_cast<double>(event.motion.xrel),
                                    -static_cast<double>(event.motion.yrel));
            }
            break;
        }
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            button_down(event.button);
            break;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            button_up(event.button);
            break;
        case SDL_EVENT_MOUSE_WHEEL:
            wheel(event.wheel);
            break;
        default:
            break;
    }
}

// Without a text field the key goes on to handle_key. With one, it ends here, even when the switch
// has no case for it, so typing a letter cannot also trigger a binding.
void MapInput::key_down(const SDL_KeyboardEvent& key) {
    Hud* hud = parts.hud;
    if (hud == nullptr || !hud->takes_text()) {
        handle_key(static_cast<std::int32_t>(key.key), static_cast<std::int32_t>(key.scancode), key.mod);
        return;
    }
    // Keys the key actions would run are not run while a text field types.
    const bool shift = (key.mod & SDL_KMOD_SHIFT) != 0;
    const bool ctrl = (key.mod & SDL_KMOD_CTRL) != 0;
    // Printable characters arrive separately as SDL_EVENT_TEXT_INPUT, so just the editing keys are
    // translated here. Shift with Enter sends 10 instead of 13, which lets the HUD tell the two
    // apart.
    switch (key.key) {
        case SDLK_BACKSPACE:
            hud->type_key(8);
            break;
        case SDLK_TAB:
            hud->type_key(9);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            hud->type_key(shift ? 10 : 13);
            break;
        case SDLK_ESCAPE:
            hud->type_key(27);
            break;
        case SDLK_A:
            if (ctrl) hud->type_key(1);
            break;
        default:
            break;
    }
}

// Returns true when the press is used up and must go no further. A modal window uses up every
// button wherever the press lies, though just left and right are passed on to it.
bool MapInput::hud_down(std::uint8_t button, double x, double y) {
    Hud* hud = parts.hud;
    if (hud == nullptr) return false;
    const auto ix = static_cast<std::int32_t>(x);
    const auto iy = static_cast<std::int32_t>(y);
    if (hud->modal()) {
        if (button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT) {
            (void)hud->mouse(ix, iy, true,
                             button == SDL_BUTTON_LEFT ? ui::MouseButton::left : ui::MouseButton::right);
        }
        return true;
    }
    if (!hud->covers(x, y)) return false;
    // A press on the panel never reaches the map.
    if (button == SDL_BUTTON_RIGHT) {
        // The cases form a ladder, and each is tried only when those before it did not apply: the
        // open menu or editor, an order through the minimap, leaving a build category, one step
        // back, and last the return to the information page. The calls in the conditions do the
        // work themselves, so their order matters.
        if (hud->menu_open || editor_open) {
            (void)hud->mouse(ix, iy, true, ui::MouseButton::right);
        } else if (const auto tile = hud->minimap_tile(ix, iy)) {
            order_to_tile(tile->first, tile->second, (SDL_GetModState() & SDL_KMOD_SHIFT) != 0);
        } else if (hud->deselect_build_category()) {
            parts.build_tool.set_mode(BuildTool::Mode::none);
        } else if (!hud->step_back()) {
            (void)back_to_status();
        }
    } else if (button == SDL_BUTTON_LEFT) {
        if (parts.sound != nullptr) parts.sound->click();
        apply(hud->mouse(ix, iy, true, ui::MouseButton::left));
    }
    return true;
}

// Returns false to let button_down go on, which for a right press means starting a map drag. A
// left press always ends here while the editor is open.
bool MapInput::editor_down(std::uint8_t button) {
    if (!editor_open) return false;
    const std::optional<render::TilePos> tile = tile_at_mouse();
    if (button == SDL_BUTTON_RIGHT) {
        // A right stroke cannot begin while the left button is held, so the two strokes do not
        // overlap.
        if (left_down) return false;
        right_stroke = tile && parts.host.editor_stroke(*tile, Host::Stroke::begin, true);
        return right_stroke;
    }
    if (button != SDL_BUTTON_LEFT) return false;
    // Placing comes before painting, and picking what lies under the mouse is the last resort,
    // when the host took neither.
    if (tile && parts.host.editor_place(*tile)) return true;
    if (!parts.host.editor_stroke(tile, Host::Stroke::begin, false)) editor_pick_at_mouse();
    return true;
}

void MapInput::button_down(const SDL_MouseButtonEvent& button) {
    // The press acts where it happened: one that comes without a motion
    // before it (a scripted click, a tablet's tap) must not act at the
    // point of the last motion.
    mouse_x = button.x;
    mouse_y = button.y;
    const std::uint8_t which = button.button;
    // Set before the HUD is asked, so that later motions are reported as held even when the press
    // landed on the panel.
    if (which == SDL_BUTTON_LEFT) left_down = true;
    if (hud_down(which, button.x, button.y)) return;
    Hud* hud = parts.hud;
    // While the HUD waits for a place on the map, the click belongs to it; one that hits no tile
    // is swallowed instead of changing the selection.
    if (which == SDL_BUTTON_LEFT && hud != nullptr && hud->picking()) {
        if (const auto tile = tile_at_mouse()) hud->map_click(tile->x, tile->y);
        return;
    }
    if (editor_down(which)) return;
    if (which == SDL_BUTTON_RIGHT || which == SDL_BUTTON_MIDDLE) {
        drag = MapDrag{true, 0.0};
        return;
    }
    if (which != SDL_BUTTON_LEFT || editor_open) return;
    // With a tool active no LeftPress is started, so the release runs place_with_tool and leaves
    // the unit selection alone.
    if (parts.build_tool.mode != BuildTool::Mode::none) {
        if (const std::optional<BuildTool::Spot> spot = spot_at_mouse()) parts.build_tool.press(*spot);
        return;
    }
    press = LeftPress{button.x, button.y, true, false};
}

// Returns true when the right click was spent on undoing something; on false, button_up gives a
// map order instead.
bool MapInput::right_click_steps_back() {
    if (parts.build_tool.drop_held()) return true;
    if (parts.hud != nullptr && parts.hud->picking() && parts.hud->step_back()) return true;
    if (!selection.units.empty()) {
        // With units selected, a click that finds no build step to undo must stay an order.
        // Otherwise the first call undoes one step and the loop undoes the rest, ending when
        // cancel_build_step returns false.
        if (!cancel_build_step()) return false;
        while (cancel_build_step()) {
        }
        return true;
    }
    return back_to_status();
}

void MapInput::button_up(const SDL_MouseButtonEvent& button) {
    const double x = button.x;
    const double y = button.y;
    const std::uint8_t which = button.button;
    Hud* hud = parts.hud;
    if (which == SDL_BUTTON_LEFT) {
        left_down = false;
        if (editor_open) (void)parts.host.editor_stroke(std::nullopt, Host::Stroke::end, false);
        if (hud != nullptr)
            apply(hud->mouse(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), false,
                             ui::MouseButton::left));
        // The press is cleared after map_left_up, which still needs its start point and its moved
        // flag. Presses that went to the HUD, the editor or a tool never set it active.
        if (press.active) {
            map_left_up(x, y, static_cast<std::uint16_t>(SDL_GetModState()), button.clicks);
            press = LeftPress{};
        }
        if (parts.build_tool.pressed) place_with_tool();
        return;
    }
    if (which == SDL_BUTTON_RIGHT && hud != nullptr) {
        (void)hud->mouse(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), false,
                         ui::MouseButton::right);
    }
    if (which == SDL_BUTTON_RIGHT && right_stroke) {
        right_stroke = false;
        (void)parts.host.editor_stroke(std::nullopt, Host::Stroke::end, true);
        return;
    }
    if (which != SDL_BUTTON_RIGHT && which != SDL_BUTTON_MIDDLE) return;
    // No active drag means that the press was taken elsewhere or the window lost focus since, so
    // the release must not become an order.
    if (!drag.active) return;
    drag.active = false;
    // A path of 4 pixels or more was a drag. The middle button only drags, so its release never
    // steps back or orders.
    if (drag.travelled >= 4.0 || which == SDL_BUTTON_MIDDLE) return;
    if (editor_open) {
        (void)parts.host.editor_cancel_place();
        return;
    }
    if (hud != nullptr && (hud->modal() || hud->menu_open)) return;
    // In this mode the right button cancels, and orders to selected units are given with the left
    // button in map_left_up.
    if (parts.original_mouse) {
        cancel_action();
        return;
    }
    if (right_click_steps_back()) return;
    const SDL_Keymod mods = SDL_GetModState();
    map_order(x, y, (mods & SDL_KMOD_SHIFT) != 0, (mods & SDL_KMOD_CTRL) != 0);
}

// The first taker wins: the goods window, the brush size with Ctrl in the editor, the panel under
// the mouse, then the zoom. The first three count whole notches, while the zoom takes fractions as
// they come.
void MapInput::wheel(const SDL_MouseWheelEvent& event) {
    float notches = event.y;
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // An infinite or NaN value would stay in wheel_rest and spoil every later sum.
    if (!std::isfinite(notches)) return;
    // The whole notches of what came so far, the rest kept for the next event.
    const auto split = [this](float more) {
        // With a rest of 0.5 and 0.75 more, the sum is 1.25: whole is 1 and 0.25 is kept.
        // Truncation works alike downwards, -1.25 giving -1 and -0.25. The clamp keeps the cast to
        // 32 bits defined for huge values.
        const double sum = static_cast<double>(wheel_rest) + more;
        const double whole = std::trunc(sum);
        const double clamped =
            std::clamp(whole, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                       static_cast<double>(std::numeric_limits<std::int32_t>::max()));
        return std::pair<std::int32_t, float>{static_cast<std::int32_t>(clamped),
                                              static_cast<float>(sum - whole)};
    };
    Hud* hud = parts.hud;
    if (hud != nullptr && hud->goods_open) {
        const auto [whole, rest] = split(notches);
        wheel_rest = rest;
        if (hud->goods_window) hud->goods_window->wheel(whole);
        return;
    }
    if (editor_open && (SDL_GetModState() & SDL_KMOD_CTRL) != 0) {
        const auto [whole, rest] = split(notches);
        wheel_rest = rest;
        // A whole of 0 names the smaller brush here, but the loop below then runs zero times.
        const ui::KeyAction action =
            whole > 0 ? ui::KeyAction::editor_brush_bigger : ui::KeyAction::editor_brush_smaller;
        // The brush has eight sizes: more steps than that change nothing.
        const std::int64_t times = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(whole)), 8);
        for (std::int64_t i = 0; i < times; ++i) parts.host.editor_key(action, 0);
        return;
    }
    if (hud != nullptr && hud->covers(event.mouse_x, event.mouse_y)) {
        const auto [whole, rest] = split(notches);
        // The new rest is stored only if the panel took the wheel; otherwise wheel_rest stays as
        // it was and the unsplit notches go on to the zoom.
        if (hud->panel_wheel(halvkit::core::saturate_i32(std::floor(event.mouse_x)),
                             halvkit::core::saturate_i32(std::floor(event.mouse_y)), whole)) {
            wheel_rest = rest;
            return;
        }
    }
    // An event without vertical movement, such as a sideways scroll, does not zoom.
    if (event.y == 0.0f) return;
    // A notch up zooms in, which makes the map larger.
    parts.host.zoom_by(-static_cast<double>(notches), event.mouse_x, event.mouse_y);
}

// Runs while press still holds the start of the click. The order of the tests decides: a pending
// order mode, a rectangle, a click on empty ground, then a click on a unit.
void MapInput::map_left_up(double x, double y, std::uint16_t mods, int clicks) {
    const bool shift = (mods & SDL_KMOD_SHIFT) != 0;
    const bool ctrl = (mods & SDL_KMOD_CTRL & 0xFF) != 0;
    if (order_mode != kNormalOrder) {
        map_order(x, y, shift, ctrl);
        return;
    }
    const sim::World* w = world();
    if (w == nullptr) return;
    if (press.moved) {
        selection.box(*w, units_in(press.x, press.y, x, y), player(), shift);
        selection_changed(true);
        return;
    }
    const std::optional<ui::UnitRef> unit = unit_at(x, y);
    if (!unit) {
        if ((ctrl || parts.original_mouse) && !selection.units.empty() && selection.owner(*w) == player()) {
            map_order(x, y, shift, ctrl);
            return;
        }
        // Copied first because selection_changed overwrites the HUD's selection, and
        // select_building_at_mouse needs the old one to recognise a repeated click on the same
        // building.
        const Selection previous = parts.hud != nullptr ? parts.hud->selection : Selection{};
        if (!selection.units.empty()) {
            selection.clear();
            selection_changed(false);
            if (parts.hud != nullptr && parts.hud->mode == kUnitPage) set_mode(kInformationPage);
        }
        if (!open_blueprint_at_mouse()) select_building_at_mouse(previous);
        return;
    }
    // A plain click takes one unit, and Shift toggles it. Ctrl or a double click instead offers
    // select_alike everything in view except what without_carts removes, with the clicked unit as
    // the pattern.
    if (!ctrl && clicks < 2) {
        if (shift) {
            selection.toggle(*w, *unit);
        } else {
            selection.select(*w, *unit);
        }
    } else {
        const ui::Rect region =
            parts.hud != nullptr ? parts.hud->regions.map_view : ui::Rect{0, 0, 32768, 32768};
        selection.select_alike(
            *w, without_carts(units_in(region.x, region.y, region.x + region.w, region.y + region.h)), *unit);
    }
    selection_changed(false);
}

// The HUD may answer a page change with an action, which has to be carried out like the answer to
// a click.
void MapInput::set_mode(std::uint32_t mode) {
    if (parts.hud != nullptr) apply(parts.hud->set_mode(mode));
}

void MapInput::selection_changed(bool from_rectangle) {
    Hud* hud = parts.hud;
    const sim::World* w = world();
    if (hud == nullptr || w == nullptr) return;
    Selection next;
    // The HUD shows details for exactly one ship; several ships, or soldiers, leave its selection
    // at the default kind.
    if (selection.units.size() == 1 && selection.units[0].kind == ui::UnitRef::kShip) {
        next.kind = Selection::Kind::ship;
        next.ship = selection.units[0].id;
    }
    if (next.kind == Selection::Kind::ship) {
        hud->set_selection(next);
    } else {
        // An empty selection is always a fresh one.
        next.serial = ++hud->selection_serial;
        hud->selection = next;
    }
    // The unit page opens for soldiers or for a rectangle that caught more than one unit, but
    // never pushes the build page aside. A single ship caught by a rectangle does not open it.
    if (!selection.units.empty() && hud->mode != Hud::kBuildPage && hud->mode != kUnitPage &&
        ((from_rectangle && selection.units.size() > 1) || selection.kind() == ui::UnitRef::kSoldier)) {
        set_mode(kUnitPage);
    }
    if (hud->mode == kOptionsPage && !selection.units.empty()) set_mode(kInformationPage);
}

// Handles two sources of change: the flag set on the selection, and units that prune removes
// because they are no longer in the world. The flag is cleared each time so that the next frame
// does not report the same change again.
void MapInput::follow_selection() {
    const sim::World* w = world();
    if (w == nullptr) return;
    if (selection.changed) {
        selection.changed = false;
        selection_changed(false);
    }
    if (!selection.prune(*w)) return;
    selection.changed = false;
    selection_changed(false);
    if (selection.units.empty() && parts.hud != nullptr && parts.hud->mode == kUnitPage)
        set_mode(kInformationPage);
}

// Returns early when nothing is selected, since selection_changed would otherwise replace what the
// HUD shows with a fresh empty selection.
void MapInput::drop_units() {
    if (selection.units.empty()) return;
    selection.clear();
    selection_changed(false);
}

// Each call undoes one layer and returns, so repeated presses work outwards from the order mode to
// the selection.
void MapInput::cancel_action() {
    if (order_mode != kNormalOrder) {
        order_mode = kNormalOrder;
        return;
    }
    Hud* hud = parts.hud;
    // The build page goes before any step of the tool is undone.
    if (hud != nullptr && (hud->step_back() || hud->mode == Hud::kBuildPage)) {
        // On the build page, a step back and the change to the information page happen in the same
        // call.
        if (hud->mode == Hud::kBuildPage) set_mode(kInformationPage);
        return;
    }
    if (parts.build_tool.mode != BuildTool::Mode::none) {
        parts.build_tool.set_mode(BuildTool::Mode::none);
        return;
    }
    if (selection.units.empty()) {
        if (hud == nullptr) return;
        if (hud->selection.kind != Selection::Kind::none) {
            hud->set_selection(Selection{});
        } else if (hud->mode == kUnitPage) {
            set_mode(kInformationPage);
        }
        return;
    }
    selection.clear();
    selection_changed(false);
    if (hud != nullptr && hud->mode == kUnitPage) set_mode(kInformationPage);
}

// Unlike cancel_action, this closes all layers in one call. An open menu blocks it, and false then
// tells the caller that nothing was done.
bool MapInput::back_to_status() {
    Hud* hud = parts.hud;
    if (hud == nullptr || hud->menu_open) return false;
    bool changed = false;
    while (cancel_build_step()) changed = true;
    // The bound of eight ends the loop even if step_back keeps returning true.
    for (int i = 0; i < 8 && hud->step_back(); ++i) changed = true;
    if (hud->mode != kInformationPage) {
        set_mode(kInformationPage);
        changed = true;
    }
    if (!selection.units.empty()) {
        selection.clear();
        selection_changed(false);
        changed = true;
    }
    if (hud->selection.kind != Selection::Kind::none) {
        hud->set_selection(Selection{});
        changed = true;
    }
    return changed;
}

void MapInput::submit(std::vector<sim::Command> orders, bool sound, bool ask) {
    if (orders.empty()) return;
    if (ask_first(orders, ask)) return;
    // Read before the loop, which moves the orders out of the batch.
    const bool attack = batch_attacks(orders);
    for (sim::Command& order : orders) parts.commands.submit(std::move(order));
    if (sound) acknowledge(attack);
}

// The batch is moved from only when this returns true; on false the caller still owns it and sends
// it. Without a HUD or a game state nobody could be asked, so the orders go out unquestioned.
bool MapInput::ask_first(std::vector<sim::Command>& orders, bool ask) {
    if (!ask || parts.hud == nullptr || parts.state == nullptr) return false;
    const sim::World& world = parts.state->world;
    for (const sim::Command& order : orders) {
        std::optional<std::string> text =
            order_question(world, parts.buildings, parts.figures, player(), order);
        if (!text) continue;
        // The question text is already a string of its own, so it survives the move of the batch.
        // The search stops at the first question, and one answer decides for the whole batch.
        parked_orders = std::move(orders);
        parts.hud->ask(std::move(*text));
        return true;
    }
    return false;
}

// The sound is placed where the first selected unit stands, so an empty selection or a unit
// without a position stays silent.
void MapInput::acknowledge(bool attack) {
    if (parts.sound == nullptr || parts.state == nullptr || selection.units.empty()) return;
    const sim::World& world = parts.state->world;
    const ui::UnitRef& first = selection.units.front();
    if (first.kind == ui::UnitRef::kShip) {
        const sim::Ship* ship = world.ship(first.id);
        // Trade carts go about their errands without a word.
        if (ship != nullptr && ship->figure == sim::Ship::kTradeCart) return;
    }
    const std::optional<ui::WorldPoint> place = ui::unit_position(world, first);
    if (!place) return;
    parts.sound->order(selection.kind() == ui::UnitRef::kShip, attack, place->x, place->y);
}

void MapInput::submit_orders(std::vector<sim::Command> orders, bool sound) {
    submit(std::move(orders), sound, parts.confirm);
}

// Parked orders are dropped too, or a late yes would send orders of the old game into the new one.
void MapInput::reset_game() {
    selection.reset();
    parked_orders.clear();
    order_mode = kNormalOrder;
    press = LeftPress{};
    drag = MapDrag{};
    group_key = GroupKey{};
    last_city.reset();
}

// The exchange empties parked_orders before anything is sent, so a second answer finds no orders
// and does nothing. Passing false for ask keeps the same question from coming up again; a no
// simply discards the batch.
void MapInput::answer(bool yes) {
    std::vector<sim::Command> orders = std::exchange(parked_orders, {});
    if (yes) submit(std::move(orders), true, false);
}

}  // namespace tavro::app
