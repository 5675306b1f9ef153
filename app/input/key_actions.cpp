/*
 * Turns a key press into one effect by offering it to a chain of takers until one reports it as
 * used. handle_key asks the dialogs of the HUD first, then the cheat entry, then Escape on an open
 * window, and last the key bindings. A binding goes to run_action, which tries the view, window,
 * build, unit and host groups in turn. The world is read here but not written: changes to the game
 * leave as orders, while camera, selection, tool and HUD are changed directly.
 */
#include <SDL3/SDL.h>

#include <cmath>
#include <limits>

#include "app/hud/hud.h"
#include "app/input/command_sink.h"
#include "app/input/map_input.h"
#include "app/screen/game_state.h"
#include "halvkit/platform/clock.h"
#include "halvkit/platform/window.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using ui::KeyAction;
using ui::KeyContext;
using ui::KeyPress;

// Soldier activities that next_idle_unit passes over.
constexpr std::uint8_t kSoldierDying = 3;
constexpr std::uint8_t kSoldierDead = 4;
// Kinds that white_flag and delete_units write into their commands.
constexpr std::uint8_t kShipWhiteFlag = 7;
constexpr std::uint8_t kShipScuttle = 8;
constexpr std::uint8_t kSoldierDisband = 1;

// Each SDL mask covers the left and the right key, so either side counts.
KeyPress press_of(std::int32_t key, std::int32_t scancode, std::uint16_t modifiers) {
    KeyPress press;
    press.key = key;
    press.scan = scancode;
    press.ctrl = (modifiers & SDL_KMOD_CTRL) != 0;
    press.shift = (modifiers & SDL_KMOD_SHIFT) != 0;
    press.alt = (modifiers & SDL_KMOD_ALT) != 0;
    return press;
}

// Lets the keys menu wait while a modifier is held down on the way to a full chord.
bool modifier_key(std::int32_t key) {
    switch (static_cast<SDL_Keycode>(key)) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
            return true;
        default:
            return false;
    }
}

bool confirm_key(std::int32_t key) {
    return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

// A position in tiles as the tile the camera centres on: negative and NaN
// as 0, beyond the range of tiles as its end.
std::uint32_t tile_coordinate(double at) {
    // Written as a negated test because a comparison with NaN is false, which sends NaN to 0 as
    // well.
    if (!(at > 0.0)) return 0;
    constexpr double kMost = std::numeric_limits<std::uint32_t>::max();
    // Casting a double beyond the range of the integer is undefined, so the limit is tested first.
    // Inside it the fraction is cut off: 12.9 gives 12.
    return at >= kMost ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(at);
}

render::TilePos tile_of(double x, double y) {
    return {tile_coordinate(x), tile_coordinate(y)};
}

// The digit a key means to the cheat entry, by the layout's key or the
// keypad; 0 when none.
char cheat_digit(SDL_Keycode layout, SDL_Keycode key, bool ctrl_or_alt) {
    if (!ctrl_or_alt && layout >= SDLK_0 && layout <= SDLK_9)
        return static_cast<char>('0' + (layout - SDLK_0));
    // SDL numbers the keypad's 0 after its 9, so 0 needs a test of its own.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<char>('1' + (key - SDLK_KP_1));
    if (key == SDLK_KP_0) return '0';
    return 0;
}

// Names what a key would mean to the entry without knowing whether it is open; CheatConsole::key
// decides that. The layout key is the one without modifiers, so a letter is recognised whatever
// Shift makes of it. An empty result means the key has no part in cheats.
std::optional<CheatConsole::Key> cheat_class(SDL_Keycode layout, SDL_Keycode key, const KeyPress& press,
                                             char& digit) {
    using K = CheatConsole::Key;
    digit = 0;
    if (press.ctrl && press.shift && press.alt && layout == SDLK_W) return K::open;
    // Shift is not asked about, so a digit typed with Shift held still counts.
    if (!press.ctrl && !press.alt && layout >= SDLK_0 && layout <= SDLK_9) {
        digit = cheat_digit(layout, key, false);
        return K::digit;
    }
    if (key == SDLK_BACKSPACE) return K::erase;
    if (confirm_key(key)) return K::close;
    if (key == SDLK_ESCAPE) return K::cancel;
    if ((key >= SDLK_KP_1 && key <= SDLK_KP_9) || key == SDLK_KP_0) {
        // An unknown layout and a true flag leave just the keypad tests to answer.
        digit = cheat_digit(SDLK_UNKNOWN, key, true);
        return K::digit;
    }
    if (!press.shift && !press.ctrl && !press.alt) {
        if (layout == SDLK_A) return K::apply;
        if (layout == SDLK_V) return K::eruption;
    }
    if (press.shift && !press.ctrl && !press.alt) {
        switch (layout) {
            case SDLK_H:
                return K::wood;
            case SDLK_K:
                return K::cannons;
            case SDLK_M:
                return K::money;
            case SDLK_T:
                return K::tools;
            case SDLK_Z:
                return K::bricks;
            default:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace

// The camera's screen size stands in when there is no window. Halving as doubles keeps the half
// pixel of an odd size: 1025 gives 512.5.
std::pair<double, double> MapInput::window_centre() const {
    int width = parts.camera.screen_width;
    int height = parts.camera.screen_height;
    if (parts.window != nullptr) parts.window->output_size(width, height);
    return {width / 2.0, height / 2.0};
}

// The order decides who wins when several could use the key, so a taker that returns true hides it
// from those below.
void MapInput::handle_key(std::int32_t key, std::int32_t scancode, std::uint16_t modifiers) {
    const KeyPress press = press_of(key, scancode, modifiers);
    // The takers inside read the HUD without testing it, so they depend on this check.
    if (parts.hud != nullptr) {
        if (keys_menu_key(press)) return;
        if (parts.hud->end_screen_open && (key == SDLK_LEFT || key == SDLK_RIGHT)) {
            parts.hud->end_screen.step(key == SDLK_LEFT ? -1 : 1);
            return;
        }
        if (main_menu_key(press) || help_overlay_key(press) || question_key(press)) return;
    }
    if (cheat_key(key, scancode, modifiers)) return;
    // Comes ahead of the bindings so that Escape closes one window without also running an action
    // bound to it.
    if (escape_closes_window(press)) return;
    if (const std::optional<ui::KeyBinding> binding = bindings.find_pressed(key_context(), press))
        run_action(*binding);
}

// While the keys menu shows, every key ends here, so a chord being assigned does not also run its
// action.
bool MapInput::keys_menu_key(const KeyPress& press) {
    Hud& hud = *parts.hud;
    if (!hud.keys_open || !hud.display_open || !hud.keys_menu) return false;
    KeysMenu::KeyKind kind = KeysMenu::KeyKind::bind;
    if (press.key == SDLK_BACKSPACE) {
        kind = KeysMenu::KeyKind::clear;
    } else if (press.key == SDLK_ESCAPE) {
        kind = KeysMenu::KeyKind::cancel;
    } else if (modifier_key(press.key)) {
        kind = KeysMenu::KeyKind::ignore;
    }
    const int result = hud.keys_menu->key(press, kind, hud.keys_model);
    // Result 2 closes the menu and 1 sets keys_changed; the key counts as used with other results
    // too.
    if (result == 2) hud.keys_open = false;
    if (result == 1) hud.keys_changed = true;
    return true;
}

// Steps aside while a question or the help pages are up, as those have their own takers later in
// the chain. Otherwise the open menu swallows the key, apart from Escape, which goes back, and the
// four general actions let through below.
bool MapInput::main_menu_key(const KeyPress& press) {
    Hud& hud = *parts.hud;
    if (!hud.menu_open || hud.question || hud.help_pages) return false;
    if (press.key == SDLK_ESCAPE) {
        hud.back();
        return true;
    }
    const std::optional<ui::KeyBinding> binding = bindings.find_pressed(KeyContext::general, press);
    if (binding && (binding->action == KeyAction::screenshot || binding->action == KeyAction::help ||
                    binding->action == KeyAction::fullscreen || binding->action == KeyAction::quit)) {
        run_action(*binding);
    }
    return true;
}

bool MapInput::help_overlay_key(const KeyPress& press) {
    Hud& hud = *parts.hud;
    if (!hud.help_pages) return false;
    int step = 0;
    if (press.key == SDLK_LEFT || (press.key == SDLK_TAB && press.shift)) {
        step = -1;
    } else if (press.key == SDLK_RIGHT || press.key == SDLK_TAB) {
        step = 1;
    } else if (press.key == SDLK_LSHIFT || press.key == SDLK_RSHIFT) {
        // Shift alone must not close the pages, or Shift+Tab could not be used to page back.
        return true;
    } else {
        hud.help_pages.reset();
        return true;
    }
    constexpr int kPages = static_cast<int>(kKeyHelpPageCount);
    // The addition keeps the page from going negative: with 5 pages, a step back from page 0 gives
    // (-1 % 5 + 5) % 5 = 4.
    hud.help_page = static_cast<std::uint8_t>(((hud.help_page + step) % kPages + kPages) % kPages);
    return true;
}

// A plain question answers 1 for Enter and 0 for Escape. One with choices answers with the
// choice's position: Enter and Escape give 0, the first, and key 2 gives 1. Other keys, and digits
// past the last choice, are swallowed and leave the question up.
bool MapInput::question_key(const KeyPress& press) {
    Hud& hud = *parts.hud;
    if (!hud.question) return false;
    std::optional<std::int32_t> value;
    if (hud.choices.empty()) {
        if (confirm_key(static_cast<SDL_Keycode>(press.key))) value = 1;
        if (press.key == SDLK_ESCAPE) value = 0;
    } else if (confirm_key(static_cast<SDL_Keycode>(press.key)) || press.key == SDLK_ESCAPE) {
        value = 0;
    } else if (const auto digit = static_cast<SDL_Keycode>(press.key); digit >= SDLK_1 && digit <= SDLK_9) {
        const auto index = static_cast<std::size_t>(digit - SDLK_1);
        if (index < hud.choices.size()) value = static_cast<std::int32_t>(index);
    }
    if (!value) return true;
    // The question is cleared before the answer is applied, so that a new question raised by the
    // answer is not wiped.
    hud.question.reset();
    hud.choices.clear();
    hud.overlay_pressed = false;
    Hud::Action answer;
    answer.kind = Hud::Action::Kind::answer;
    answer.value = *value;
    parts.host.apply_hud(answer);
    return true;
}

// One press closes one layer: the display window first, and the goods window on a later press.
bool MapInput::escape_closes_window(const KeyPress& press) {
    Hud* hud = parts.hud;
    if (press.key != SDLK_ESCAPE || hud == nullptr) return false;
    if (hud->display_open) {
        hud->display_open = false;
        return true;
    }
    if (!hud->goods_open) return false;
    hud->goods_back();
    return true;
}

bool MapInput::cheat_key(std::int32_t key, std::int32_t scancode, std::uint16_t modifiers) {
    const KeyPress press = press_of(key, scancode, modifiers);
    // The scancode is looked up without modifiers, so Shift and M still yield the letter's own
    // key. Values outside SDL's range leave the layout unknown, and the key code alone decides.
    const SDL_Keycode layout =
        scancode > 0 && scancode < SDL_SCANCODE_COUNT
            ? SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode), SDL_KMOD_NONE, true)
            : SDLK_UNKNOWN;
    char digit = 0;
    std::optional<CheatConsole::Key> kind = cheat_class(layout, static_cast<SDL_Keycode>(key), press, digit);
    if (!kind) {
        // A closed entry lets a key it does not know pass on. An open one gets it as other, which
        // is swallowed, so blind typing does not set off actions.
        if (!cheats.open) return false;
        kind = CheatConsole::Key::other;
    }
    CheatConsole::Target target;
    if (const sim::World* w = world()) {
        for (const ui::UnitRef& unit : selection.units) {
            // The first selected ship that the world still knows becomes the target; an id without
            // a ship is skipped.
            if (unit.kind == ui::UnitRef::kShip && w->ship(unit.id) != nullptr) {
                target.ship = unit.id;
                break;
            }
        }
    }
    // With no tile under the mouse the target stays at 0, 0.
    if (const std::optional<render::TilePos> tile = tile_at_mouse()) {
        target.x = tile->x;
        target.y = tile->y;
    }
    const bool allowed = parts.state != nullptr && parts.state->simulation.cheats_allowed(player());
    CheatConsole::Result result = cheats.key(*kind, digit, allowed, player(), target);
    if (result.order) submit({sim::Command{*result.order}}, false, false);
    return result.taken;
}

KeyHelpPages MapInput::key_help_for(const ui::KeyBindings& keys, bool editor) {
    std::vector<KeyHelpEntry> entries;
    for (const ui::KeyBinding& binding : keys.list()) {
        // The editor lists what editor_key admits; the game lists all but the bindings of the
        // editor's context.
        if (editor ? !editor_key(binding.action) : binding.context == KeyContext::editor) continue;
        const bool slots =
            binding.action == KeyAction::group_store || binding.action == KeyAction::group_add ||
            binding.action == KeyAction::group_recall || binding.action == KeyAction::editor_bookmark_set ||
            binding.action == KeyAction::editor_bookmark_go;
        std::string label = key_label(binding.chord);
        if (slots) {
            // Such actions are bound once per number. The binding numbered 0 stands for the whole
            // row, and the rest are left out.
            if (binding.number != 0) continue;
            // The digit gives way to the range of digits.
            if (!label.empty()) label.pop_back();
            label += ui::tr("keys.group_digits");
        }
        entries.push_back({binding.action, std::move(label)});
    }
    KeyHelpPages pages = key_help_pages(entries, [](KeyAction action) {
        return ui::tr(std::string("keys.action.") + std::string(ui::KeyBindings::name(action)));
    });
    add_click_lines(pages);
    return pages;
}

void MapInput::show_key_help() {
    Hud* hud = parts.hud;
    if (hud == nullptr) return;
    hud->help_pages = key_help_for(bindings, editor_open);
    hud->help_page = 0;
    hud->overlay_pressed = false;
}

void MapInput::run_action(const ui::KeyBinding& binding) {
    const KeyAction action = binding.action;
    if (editor_open && !editor_key(action)) return;
    // The editor's actions have to stay at the end of KeyAction, from editor_undo on: a game
    // action added behind them would be sent to the editor or dropped here.
    if (static_cast<unsigned>(action) >= static_cast<unsigned>(KeyAction::editor_undo)) {
        if (editor_open) parts.host.editor_key(action, binding.number);
        return;
    }
    // Each group returns true once the action is one of its own, even when nothing could be done,
    // so the next group sees just what was not recognised.
    if (run_view_action(binding)) return;
    if (run_window_action(action)) return;
    if (run_build_action(action)) return;
    if (run_unit_action(binding)) return;
    (void)run_host_action(action);
}

bool MapInput::run_view_action(const ui::KeyBinding& binding) {
    const auto [cx, cy] = window_centre();
    switch (binding.action) {
        case KeyAction::scroll_up:
        case KeyAction::scroll_down:
        case KeyAction::scroll_left:
        case KeyAction::scroll_right:
            // Scrolling reads the held keys every frame.
            return true;
        case KeyAction::rotate_view_left:
        case KeyAction::rotate_view_right: {
            // A turn to the left is three to the right, which keeps the sum from going below zero:
            // from rotation 0, (0 + 3) & 3 = 3.
            const int turn = binding.action == KeyAction::rotate_view_left ? 3 : 1;
            parts.camera.set_rotation(static_cast<std::uint8_t>((parts.camera.view.rotation + turn) & 3), cx,
                                      cy);
            return true;
        }
        case KeyAction::zoom_in:
            parts.host.zoom_by(-2.0, cx, cy);
            return true;
        case KeyAction::zoom_out:
            parts.host.zoom_by(2.0, cx, cy);
            return true;
        case KeyAction::pixel_scale_up:
            parts.host.scale_by(1, cx, cy);
            return true;
        case KeyAction::pixel_scale_down:
            parts.host.scale_by(-1, cx, cy);
            return true;
        case KeyAction::jump_to_message:
            if (parts.hud != nullptr) {
                if (const auto place = parts.hud->last_message_tile())
                    parts.camera.center_on(tile_of(place->first, place->second));
            }
            return true;
        case KeyAction::centre_on_selection:
            centre_on_selection();
            return true;
        case KeyAction::next_city:
            next_city();
            return true;
        case KeyAction::pause:
            toggle_pause();
            return true;
        case KeyAction::speed_up:
        case KeyAction::speed_down:
            change_speed(binding.action == KeyAction::speed_up);
            return true;
        default:
            return false;
    }
}

bool MapInput::run_window_action(KeyAction action) {
    Hud* hud = parts.hud;
    switch (action) {
        case KeyAction::game_menu:
        case KeyAction::mode_options:
            set_mode(kOptionsPage);
            return true;
        case KeyAction::help:
            show_key_help();
            return true;
        case KeyAction::cancel:
            // Cancel works on the game outside the editor, and goes one step back in the HUD
            // inside it.
            if (!editor_open) {
                cancel_action();
            } else if (hud != nullptr) {
                hud->back();
            }
            return true;
        case KeyAction::mode_build:
            if (hud != nullptr) {
                // The key toggles: from the build page it leads to the information page. Without a
                // HUD there are no pages, so the tool's mode is switched instead.
                set_mode(hud->mode == Hud::kBuildPage ? kInformationPage : Hud::kBuildPage);
            } else {
                parts.build_tool.set_mode(parts.build_tool.mode != BuildTool::Mode::build
                                              ? BuildTool::Mode::build
                                              : BuildTool::Mode::none);
            }
            return true;
        case KeyAction::mode_military:
            set_mode(kUnitPage);
            return true;
        case KeyAction::mode_info:
        case KeyAction::trade:
        case KeyAction::edit_route:
            set_mode(kInformationPage);
            return true;
        case KeyAction::ship_list:
        case KeyAction::city_list:
        case KeyAction::diplomacy:
            if (hud != nullptr) {
                const Selection::Kind kind = action == KeyAction::ship_list   ? Selection::Kind::ship_list
                                             : action == KeyAction::city_list ? Selection::Kind::city_list
                                                                              : Selection::Kind::diplomacy;
                apply(hud->toggle_window(kind));
            }
            return true;
        case KeyAction::goods_statistics:
            if (hud != nullptr) hud->toggle_goods();
            return true;
        case KeyAction::chat:
            if (hud != nullptr) hud->open_chat();
            return true;
        default:
            return false;
    }
}

bool MapInput::run_build_action(KeyAction action) {
    BuildTool& tool = parts.build_tool;
    // Spares the page switch when the build page already shows.
    const auto to_build_page = [this] {
        if (parts.hud == nullptr || parts.hud->mode != Hud::kBuildPage) set_mode(Hud::kBuildPage);
    };
    switch (action) {
        case KeyAction::rotate_building:
            tool.rotate(1);
            return true;
        case KeyAction::rotate_building_back:
            tool.rotate(-1);
            return true;
        case KeyAction::pick_building:
            pick_building();
            return true;
        case KeyAction::demolish_tool:
            to_build_page();
            // Set after the page, so the mode chosen here is the one that stands. A second press
            // leaves demolishing again.
            tool.set_mode(tool.mode != BuildTool::Mode::demolish ? BuildTool::Mode::demolish
                                                                 : BuildTool::Mode::none);
            if (tool.mode == BuildTool::Mode::demolish && parts.hud != nullptr && parts.hud->build_panel)
                parts.hud->build_panel->show_tool(BuildPanel::Tool::demolish);
            if (tool.mode != BuildTool::Mode::none) drop_units();
            return true;
        case KeyAction::copy_tool:
            to_build_page();
            // Unlike demolishing this does not toggle: pressing again stays in copy mode, and
            // BuildTool::set_mode drops the held layout so a new piece can be taken.
            tool.set_mode(BuildTool::Mode::copy);
            if (parts.hud != nullptr && parts.hud->build_panel)
                parts.hud->build_panel->show_tool(BuildPanel::Tool::copy);
            if (tool.mode != BuildTool::Mode::none) drop_units();
            return true;
        case KeyAction::blueprint_mode:
            toggle_blueprint();
            return true;
        case KeyAction::build_blueprints:
            build_blueprints();
            return true;
        case KeyAction::plant_fields:
            plant_fields();
            return true;
        case KeyAction::toggle_gates:
            toggle_gates();
            return true;
        default:
            return false;
    }
}

bool MapInput::run_unit_action(const ui::KeyBinding& binding) {
    const sim::World* w = world();
    switch (binding.action) {
        case KeyAction::group_store:
            selection.store_group(binding.number);
            return true;
        case KeyAction::group_add:
            if (w != nullptr) selection.add_to_group(*w, binding.number);
            return true;
        case KeyAction::group_recall: {
            // Counted before the recall can fail, so that each press takes part in the double
            // press that centres the view.
            const bool twice = group_key.press(binding.number, halvkit::platform::ticks_ms());
            if (w == nullptr || !selection.recall_group(*w, binding.number)) return true;
            selection_changed(false);
            // A binding made on the spot, with an empty chord, reuses the centring action.
            if (twice) run_action({KeyContext::general, {}, KeyAction::centre_on_selection, 0});
            return true;
        }
        case KeyAction::next_idle_ship:
        case KeyAction::next_idle_unit:
            next_idle_unit(binding.action == KeyAction::next_idle_ship);
            return true;
        case KeyAction::next_kind_in_selection:
            if (w != nullptr && selection.cycle_types(*w)) selection_changed(false);
            return true;
        case KeyAction::select_infantry:
        case KeyAction::select_musketeers:
        case KeyAction::select_cavalry:
        case KeyAction::select_cannoneers: {
            if (parts.hud == nullptr || w == nullptr) return true;
            static constexpr std::array<int, 4> kKinds = {1, 3, 2, 4};
            // The action's distance from select_infantry is the index, so the four must stay next
            // to each other in KeyAction and in the order of kKinds; a distance of 1 gives kind 3.
            const int kind = kKinds[static_cast<unsigned>(binding.action) -
                                    static_cast<unsigned>(KeyAction::select_infantry)];
            const ui::Rect r = parts.hud->regions.map_view;
            if (selection.select_kind(*w, parts.figures, units_in(r.x, r.y, r.x + r.w, r.y + r.h), player(),
                                      kind))
                selection_changed(false);
            return true;
        }
        case KeyAction::attack_move:
            // No order is sent yet; the choice is kept in order_mode.
            order_mode = kAttackOrder;
            return true;
        case KeyAction::patrol:
            order_mode = kPatrolOrder;
            return true;
        case KeyAction::stop:
        case KeyAction::hold_position:
            if (w != nullptr) {
                submit_orders(binding.action == KeyAction::stop ? selection.stop_orders(*w, player())
                                                                : selection.hold_orders(*w, player()),
                              false);
            }
            return true;
        case KeyAction::formation:
        case KeyAction::scatter:
            arrange_units(binding.action == KeyAction::scatter);
            return true;
        case KeyAction::white_flag:
            white_flag();
            return true;
        case KeyAction::explore:
            // Exploring takes exactly one selected ship; with any other selection the key does
            // nothing.
            if (selection.units.size() == 1 && selection.units[0].kind == ui::UnitRef::kShip)
                parts.commands.submit(sim::ExploreOrder{player(), selection.units[0].id});
            return true;
        case KeyAction::delete_:
            delete_units();
            return true;
        default:
            return false;
    }
}

bool MapInput::run_host_action(KeyAction action) {
    Host& host = parts.host;
    switch (action) {
        case KeyAction::pause_video:
            host.toggle_pause_video();
            break;
        case KeyAction::quick_save:
            host.quick_save();
            break;
        case KeyAction::quick_load:
            host.quick_load();
            break;
        case KeyAction::screenshot:
            host.request_screenshot();
            break;
        case KeyAction::save_template:
            host.save_template();
            break;
        case KeyAction::show_owners:
            host.toggle_owners();
            break;
        case KeyAction::show_fertility:
            host.toggle_fertility();
            break;
        case KeyAction::show_fps:
            host.toggle_fps();
            break;
        case KeyAction::show_coordinates:
            host.toggle_coordinates();
            break;
        case KeyAction::show_unit_arms:
            host.toggle_unit_arms();
            break;
        case KeyAction::reload_packages:
            host.reload_packages();
            break;
        case KeyAction::fullscreen:
            host.toggle_fullscreen();
            break;
        case KeyAction::quit:
            host.quit();
            break;
        default:
            return false;
    }
    return true;
}

// Asks for the change by an order instead of setting the flag, so that it travels the same way as
// other orders. The present speed goes along unchanged.
void MapInput::toggle_pause() {
    if (parts.state == nullptr) return;
    const sim::Simulation& simulation = parts.state->simulation;
    sim::GameSpeedOrder order;
    order.player = player();
    order.kind = simulation.paused != 0 ? sim::GameSpeedOrder::kResume : sim::GameSpeedOrder::kPause;
    order.speed = simulation.speed;
    parts.commands.submit(order);
}

// Doubles or halves the base speed. Going up stops at the limit of the rules: base 8 with a limit
// of 10 gives 10. Going down ends at 1: 4 gives 2, while 3, 2 and 1 all give 1.
void MapInput::change_speed(bool up) {
    if (parts.state == nullptr) return;
    const std::int64_t base = speed_base();
    const std::int64_t most = parts.state->simulation.rules.game_speed;
    std::int64_t next = 0;
    if (up) {
        next = base * 2 < most ? base * 2 : most;
    } else {
        next = base >= 4 ? base / 2 : 1;
    }
    pending_speed = static_cast<std::int32_t>(next);
    pending_speed_time = halvkit::platform::ticks_ms();
    sim::GameSpeedOrder order;
    order.player = player();
    order.kind = sim::GameSpeedOrder::kSpeed;
    // A negative limit would become a huge unsigned speed, so it is raised to 0.
    order.speed = static_cast<std::uint32_t>(std::max<std::int64_t>(next, 0));
    parts.commands.submit(order);
}

void MapInput::pick_building() {
    const sim::World* w = world();
    const std::optional<BuildTool::Spot> spot = spot_at_mouse();
    if (w == nullptr || !spot || spot->x < 0 || spot->y < 0) return;
    const std::optional<sim::BuildingAt> found =
        sim::building_at(*w, parts.buildings, spot->island, {spot->x, spot->y});
    if (!found) return;
    // What stands on the map need not be what is ordered, so the type is mapped to its orderable
    // one; without one nothing changes.
    const assets::BuildingType* type = parts.build_tool.orderable(*found->type);
    if (type == nullptr) return;
    if (parts.hud != nullptr && parts.hud->build_panel) (void)parts.hud->build_panel->show(type->id);
    set_mode(Hud::kBuildPage);
    // The mode is set after the page switch and after the selection, so a type missing from the
    // tool's list does not start building.
    if (!parts.build_tool.select(type->id)) return;
    parts.build_tool.set_mode(BuildTool::Mode::build);
    drop_units();
}

void MapInput::centre_on_selection() {
    const sim::World* w = world();
    const std::optional<ui::WorldPoint> centre = w != nullptr ? selection.centre(*w) : std::nullopt;
    // With nothing to centre on, or no world, the view goes to the home tile.
    parts.camera.center_on(centre ? tile_of(centre->x, centre->y) : parts.host.home_tile());
}

void MapInput::next_city() {
    const sim::World* w = world();
    if (w == nullptr) return;
    std::vector<std::uint64_t> candidates;
    for (std::size_t i = 0; i < w->cities.size(); ++i) {
        const sim::City& city = w->cities[i];
        // Candidates need both kontor coordinates and an island that exists, which makes the
        // lookups at the end valid.
        if (city.owner == player() && city.kontor_x && city.kontor_y && city.island < w->islands.size())
            candidates.push_back(i);
    }
    const std::optional<std::uint64_t> current =
        last_city ? std::optional<std::uint64_t>(*last_city) : std::nullopt;
    const std::optional<std::size_t> next = next_in_cycle(candidates, current);
    if (!next) return;
    // The value in next is a position among the candidates, not a city number: with candidates 2,
    // 5, 7 and next 1, the city is 5.
    last_city = static_cast<std::size_t>(candidates[*next]);
    const sim::City& city = w->cities[*last_city];
    const auto& island = w->islands[city.island];
    // The kontor's coordinates count from the island's corner, so the island's position is added.
    parts.camera.center_on({island.x + *city.kontor_x, island.y + *city.kontor_y});
}

void MapInput::next_idle_unit(bool ships) {
    const sim::World* w = world();
    if (w == nullptr) return;
    std::vector<ui::UnitRef> idle;
    if (ships) {
        for (const sim::Ship& ship : w->ships) {
            // A ship is idle with neither a target nor an active route; for soldiers below, the
            // patrol flag plays the route's part.
            if (ship.owner == player() && !ship.sunk && ship.figure != sim::Ship::kTradeCart &&
                ship.target.kind == sim::Target::kNothing && !ship.route_active)
                idle.push_back({ui::UnitRef::kShip, ship.id});
        }
    } else {
        for (const sim::Soldier& unit : w->soldiers) {
            if (unit.owner == player() && unit.activity != kSoldierDying && unit.activity != kSoldierDead &&
                unit.target.kind == sim::Target::kNothing && unit.patrolling == 0)
                idle.push_back({ui::UnitRef::kSoldier, unit.id});
        }
    }
    // A group gives no single place in the cycle, so the search has a starting point just when one
    // unit is selected.
    const std::optional<ui::UnitRef> current =
        selection.units.size() == 1 ? std::optional<ui::UnitRef>(selection.units[0]) : std::nullopt;
    const std::optional<std::size_t> next = next_idle(idle, current);
    if (!next) return;
    selection.select(*w, idle[*next]);
    selection_changed(false);
    run_action({KeyContext::general, {}, KeyAction::centre_on_selection, 0});
}

// The selection works out the arrangement, and move orders to its own centre then carry it out.
// Each use of formation goes on to the next of three styles: 0, 1, 2 and back to 0.
void MapInput::arrange_units(bool scatter) {
    const sim::World* w = world();
    if (w == nullptr) return;
    if (scatter) {
        selection.scatter(*w);
    } else {
        selection.formation(*w, parts.figures, formation_style);
        formation_style = static_cast<std::uint8_t>((formation_style + 1) % 3);
    }
    if (const std::optional<ui::WorldPoint> centre = selection.centre(*w))
        submit_orders(selection.move_orders(*w, player(), centre->x, centre->y, false, false), true);
}

void MapInput::white_flag() {
    const sim::World* w = world();
    if (w == nullptr) return;
    // One decision holds for all selected ships: if any flies the flag, all lower it, otherwise
    // all hoist it. With one flag among three ships, the key takes that one down and raises none.
    const bool hoist = !selection.any_white_flag(*w);
    std::vector<sim::Command> orders;
    for (const ui::UnitRef& unit : selection.units) {
        if (unit.kind != ui::UnitRef::kShip) continue;
        sim::ShipCommand command;
        command.player = player();
        command.ship = unit.id;
        command.kind = kShipWhiteFlag;
        command.white_flag = hoist;
        orders.emplace_back(std::move(command));
    }
    submit_orders(std::move(orders), false);
}

// A ship gets a scuttle command and any other unit a disband command, so a further kind of unit
// would need a branch of its own here.
void MapInput::delete_units() {
    std::vector<sim::Command> orders;
    for (const ui::UnitRef& unit : selection.units) {
        if (unit.kind == ui::UnitRef::kShip) {
            sim::ShipCommand command;
            command.player = player();
            command.ship = unit.id;
            command.kind = kShipScuttle;
            orders.emplace_back(std::move(command));
        } else {
            sim::SoldierCommand command;
            command.player = player();
            command.unit = unit.id;
            command.kind = kSoldierDisband;
            orders.emplace_back(command);
        }
    }
    submit_orders(std::move(orders), false);
}

}  // namespace tavro::app
