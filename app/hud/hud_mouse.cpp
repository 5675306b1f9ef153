/*
 * Hands mouse, wheel and back steps to the topmost part of the interface that wants them. mouse()
 * asks the windows one after another and stops at the first that uses the step; what is left
 * reaches the side page, the control bars and the minimap. Steps that concern the map come back as
 * an Action, while other results go into the Hud's flags and queues for the caller to collect. The
 * page in mode and the current selection decide which side panel is asked, and the functions
 * further down change both.
 */
#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "app/menus/multiplayer_menu.h"
#include "halvkit/core/saturate.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

// Gadget numbers of the layouts, compared with the ids in the panels' click events.
constexpr std::int32_t kButtonRotateLeft = 30001;
constexpr std::int32_t kButtonRotateRight = 30002;
constexpr std::int32_t kZoomIn = 30003;
constexpr std::int32_t kZoomOut = 30004;
// These ids double as page numbers: set_mode() stores the clicked gadget's id as the mode.
constexpr std::int32_t kFirstPageGadget = 30011;
constexpr std::int32_t kLastPageGadget = 30014;
// The distance from the first id is the index in the list: 100013 is the third message, 100103 the
// third offer.
constexpr std::int32_t kFirstMessageGadget = 100011;
constexpr std::int32_t kFirstOfferGadget = 100101;
constexpr std::int32_t kOfferGadgets = 11;
constexpr std::int32_t kStripClose = 110001;
// Five ids turn the page back, 110022 to 110026, and five turn it on, 110032 to 110036.
constexpr std::int32_t kFirstScrollBack = 110022;
constexpr std::int32_t kLastScrollBack = 110026;
constexpr std::int32_t kFirstScrollOn = 110032;
constexpr std::int32_t kLastScrollOn = 110036;

// The left and top edges belong to the rectangle, the right and bottom ones do not, so an empty
// rectangle holds no point. The 64-bit sums keep far edges from overflowing.
bool lies_in(const ui::Rect& r, std::int32_t x, std::int32_t y) {
    return x >= r.x && y >= r.y && std::int64_t{x} < std::int64_t{r.x} + r.w &&
           std::int64_t{y} < std::int64_t{r.y} + r.h;
}

// Turns a screen coordinate into one relative to a window. The difference is clamped, since two
// 32-bit values can lie further apart than 32 bits hold.
std::int32_t from_origin(std::int32_t v, std::int32_t origin) {
    return hc::clamp_i32(std::int64_t{v} - origin);
}

Hud::Action plain(Hud::Action::Kind kind) {
    Hud::Action action;
    action.kind = kind;
    return action;
}

Hud::Action action_at(Hud::Action::Kind kind, double x, double y) {
    Hud::Action action = plain(kind);
    action.x = x;
    action.y = y;
    return action;
}

// The selections that back() clears once their panel has no step left to take back.
bool list_kind(Selection::Kind kind) {
    return kind == Selection::Kind::ship_list || kind == Selection::Kind::city_list ||
           kind == Selection::Kind::diplomacy;
}

}  // namespace

// The order of the calls is the order in which things lie over each other, so a new window has to
// be put in at its own depth. Both presses and releases come through here, and the handlers return
// true when the step is used up.
std::optional<Hud::Action> Hud::mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button) {
    if (display_mouse(x, y, down, button)) return std::nullopt;
    // A used step can still carry an Action, here the jump to a ship chosen in the goods window.
    if (std::optional<Action> jump; window_mouse(x, y, down, button, jump)) return jump;
    if (blueprint_mouse(x, y, down, button)) return std::nullopt;
    if (template_mouse(x, y, down, button)) return std::nullopt;
    if (chat_mouse(x, y, down, button)) return std::nullopt;
    // While one of these is shown, the editor under it gets no step.
    const bool covered = help_pages.has_value() || question.has_value() || end_screen_open;
    const bool editor_shown = editing && !menu_open && !covered;
    if (button == ui::MouseButton::left) {
        if (editor_shown && editor_chrome && editor_chrome_mouse(x, y, down)) return std::nullopt;
    } else {
        // A right step on the chrome is used up; elsewhere in the editor it
        // is the panel's, and in the game it reaches only the main menu.
        if (editor_shown && editor_chrome && editor_chrome->covers(x, y)) return std::nullopt;
        if (editor_shown && editor_panel) {
            editor_panel_mouse(x, y, down, button);
            return std::nullopt;
        }
        // A right step goes on from here only to an open main menu with nothing over it.
        if (covered || !menu_open || !main_menu) return std::nullopt;
    }
    // Help lies over the strip and the question, so it is asked before both.
    if (help_pages) {
        help_mouse(x, y, down);
        return std::nullopt;
    }
    if (std::optional<Action> strip_action; strip_mouse(x, y, down, strip_action)) return strip_action;
    if (question) return question_mouse(x, y, down);
    // The end screen takes every step while it is shown.
    if (end_screen_open) {
        end_screen_mouse(x, y, down);
        return std::nullopt;
    }
    if (menu_mouse(x, y, down, button)) return std::nullopt;
    // From here on the result is passed along: a later handler may replace the Action of an
    // earlier one, and the minimap has the last word. Only build_page_mouse() can end the chain
    // early.
    std::optional<Action> result = side_page_mouse(x, y, down);
    if (build_page_mouse(x, y, down, result)) return result;
    result = control_mouse(x, y, down, result);
    return minimap_mouse(x, y, down, result);
}

bool Hud::display_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button) {
    // The display window belongs to the main menu; over the multiplayer
    // menu it takes no steps.
    if (!display_open || end_screen_open || multiplayer_shown() || question || help_pages) return false;
    // The keys window lies over the display window and takes the steps alone while it is shown.
    if (keys_open && keys_menu) {
        const ui::Rect r = keys_rect();
        const int result =
            keys_menu->mouse(from_origin(x, r.x), from_origin(y, r.y), down, keys_model, button);
        // The keys window answers 2 to be closed and 1 when a key assignment has changed.
        if (result == 2) keys_open = false;
        if (result == 1) keys_changed = true;
        return true;
    }
    // Returning true even without a menu object keeps the steps from what lies below while the
    // window counts as open.
    if (!display_menu) return true;
    const ui::Rect r = display_rect();
    switch (display_menu->mouse(from_origin(x, r.x), from_origin(y, r.y), down, display_model, button)) {
        case DisplayMenu::changed:
            display_changed = true;
            break;
        case DisplayMenu::close:
            display_open = false;
            break;
        case DisplayMenu::open_keys:
            keys_requested = true;
            // This only leaves a request; keys_open is not set here.
            break;
        default:
            break;
    }
    return true;
}

bool Hud::window_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button,
                       std::optional<Action>& result) {
    // While open, the goods window takes every step; the windows over the
    // map below it route their own steps where they exist.
    if (!goods_open || menu_open || question || help_pages) return false;
    if (!goods_window) return true;
    const ui::Rect r = goods_rect();
    const GoodsAction action = goods_window->mouse(from_origin(x, r.x), from_origin(y, r.y), down, button);
    if (action == kGoodsClose) goods_open = false;
    if (action == kGoodsGoToShip && goods_window->chosen_ship) {
        // Taking the ship out of the window makes the jump happen once; otherwise the next step
        // would find it again.
        const GoodsWindow::ShipTarget ship = *std::exchange(goods_window->chosen_ship, std::nullopt);
        goods_open = false;
        result = action_at(Action::Kind::go_to_ship, ship.x, ship.y);
        result->id = ship.ship;
    }
    return true;
}

// Handles left steps only, so right steps pass on to the handlers below.
bool Hud::blueprint_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button) {
    if (!blueprint_open || menu_open || question || button != ui::MouseButton::left || help_pages)
        return false;
    const ui::Rect r = blueprint_rect();
    // The window is told of steps outside its rectangle too, though these are not used up.
    const BlueprintWindow::Result result =
        blueprint_window.mouse(from_origin(x, r.x), from_origin(y, r.y), down, blueprint_model);
    if (result == BlueprintWindow::Result::close) {
        blueprint_open = false;
    } else if (result != BlueprintWindow::Result::none) {
        // Results other than none and close are queued for the caller.
        blueprint_requests.push_back(result);
    }
    // Outside its rectangle the step goes on to what lies below.
    return lies_in(r, x, y);
}

// Works like blueprint_mouse(): the window sees the step wherever it falls, but uses it up only
// inside its rectangle.
bool Hud::template_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button) {
    if (menu_open || !template_window.is_open() || question || button != ui::MouseButton::left || help_pages)
        return false;
    const ui::Rect r = templates_rect();
    if (std::optional<TemplateRequest> request =
            template_window.mouse(from_origin(x, r.x), from_origin(y, r.y), down, templates_model))
        template_requests.push_back(std::move(*request));
    return lies_in(r, x, y);
}

// Acts on the release, and only after a press that was also made over the help. The release of the
// click that opened the help therefore does not close it again.
void Hud::help_mouse(std::int32_t x, std::int32_t y, bool down) {
    if (down) {
        overlay_pressed = true;
        return;
    }
    if (!overlay_pressed) return;
    overlay_pressed = false;
    const ui::Rect box = help_box();
    // The tabs are tried before the box, so a click on a tab changes the page and can never close
    // the help.
    for (std::size_t i = 0; i < kKeyHelpPageCount; ++i) {
        if (lies_in(help_tab(box, i), x, y)) {
            help_page = static_cast<std::uint8_t>(i);
            return;
        }
    }
    // A click inside the box but beside the tabs does nothing; one outside closes the help.
    if (!lies_in(box, x, y)) help_pages.reset();
}

// Serves the strip along the upper bar, which shows the tutorial or the mission text. A step that
// lies in it is used up whether or not it hits a button.
bool Hud::strip_mouse(std::int32_t x, std::int32_t y, bool down, std::optional<Action>& result) {
    const ui::Rect& strip = regions.upper_bar;
    if (menu_open || editing || !options_model.mission_window || !tutor_panel || !lies_in(strip, x, y))
        return false;
    for (const ui::PanelEvent& event :
         tutor_panel->mouse(from_origin(x, strip.x), from_origin(y, strip.y), down)) {
        if (event.kind != ui::PanelEvent::Kind::click) continue;
        // In a tutorial the close button does not close the strip but asks for the
        // tutorial_chapter action with the current chapter. Pages turn forward only.
        if (tutorial) {
            if (event.id == kStripClose) {
                Action next;
                next.kind = Action::Kind::tutorial_chapter;
                next.value = tutorial->chapter;
                result = next;
                return true;
            }
            if (event.id >= kFirstScrollOn && event.id <= kLastScrollOn) tutorial->page_forward();
            continue;
        }
        if (event.id == kStripClose) {
            // The option is changed at once, so the strip stops taking steps, and the event
            // reports the change to the caller.
            options_model.mission_window = false;
            options_events.push_back(OptionsEvent{OptionsEvent::mission_window, 0, {}});
        } else if (event.id >= kFirstScrollBack && event.id <= kLastScrollBack) {
            // Raising the page to at least 1 before subtracting holds it at 0: page 3 becomes 2,
            // page 0 stays 0.
            mission_page = std::max(mission_page, 1) - 1;
        } else if (event.id >= kFirstScrollOn && event.id <= kLastScrollOn) {
            mission_page = hc::clamp_i32(std::int64_t{mission_page} + 1);
        }
    }
    return true;
}

void Hud::end_screen_mouse(std::int32_t x, std::int32_t y, bool down) {
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    menu_origin(ox, oy);
    // A step without a choice leaves an earlier choice in place until it is collected.
    if (const auto choice = end_screen.mouse(from_origin(x, ox), from_origin(y, oy), down))
        end_choice = choice;
}

bool Hud::menu_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button) {
    // The main menu takes the steps where it exists; without one the side
    // pages stay usable.
    if (!menu_open || !main_menu) return false;
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    menu_origin(ox, oy);
    // The multiplayer menu is shown in place of the main menu and is asked before it, with the
    // same origin.
    if (multiplayer_shown()) {
        std::vector<MultiplayerEvent> asked =
            multiplayer_menu->mouse(*multiplayer_model, from_origin(x, ox), from_origin(y, oy), down, button);
        multiplayer_events.insert(multiplayer_events.end(), std::make_move_iterator(asked.begin()),
                                  std::make_move_iterator(asked.end()));
        return true;
    }
    std::vector<MenuEvent> asked = main_menu->mouse(from_origin(x, ox), from_origin(y, oy), down, button);
    menu_events.insert(menu_events.end(), std::make_move_iterator(asked.begin()),
                       std::make_move_iterator(asked.end()));
    return true;
}

// Passes on what the chrome reports, a tool, a command or both, and returns whether the step was
// used up. The tool now active in the panel goes along with the step.
bool Hud::editor_chrome_mouse(std::int32_t x, std::int32_t y, bool down) {
    const std::optional<EditorTool> active =
        editor_panel ? editor_panel->active_tool(editor_model) : std::optional<EditorTool>();
    bool taken = false;
    const auto [tool, command] = editor_chrome->mouse(x, y, down, editor_model, chrome_model, active, taken);
    if (tool) editor_tool(*tool, nullptr);
    if (command) editor_command(*command);
    return taken;
}

void Hud::editor_panel_mouse(std::int32_t x, std::int32_t y, bool down, ui::MouseButton button) {
    // The panel is placed before it gets the step, so that its layout is current when the point is
    // tested.
    place_editor_panel();
    const ui::Rect& side = regions.side_panel;
    if (std::optional<EditorRequest> request =
            editor_panel->mouse(from_origin(x, side.x), from_origin(y, side.y), down, editor_model, button))
        editor_requests.push_back(std::move(*request));
}

// Picks the one page that gets the step. The editor replaces the game's pages, the options page
// comes next, and a selection's panel goes before the general information page.
std::optional<Hud::Action> Hud::side_page_mouse(std::int32_t x, std::int32_t y, bool down) {
    if (editing) {
        if (editor_panel) editor_panel_mouse(x, y, down, ui::MouseButton::left);
        return std::nullopt;
    }
    if (mode == kOptionsPage && options_panel) {
        options_page_mouse(x, y, down);
        return std::nullopt;
    }
    if (mode != kUnitsPage && mode != kInformationPage) return std::nullopt;
    std::optional<PanelContext> context;
    if (selection_panel(context) != nullptr) return selection_page_mouse(x, y, down);
    if (mode == kInformationPage && info_panel) return info_page_mouse(x, y, down);
    return std::nullopt;
}

// Passes the step to the panel of the selection. Orders go into the queue, while wishes that
// concern the view come back as an Action.
std::optional<Hud::Action> Hud::selection_page_mouse(std::int32_t x, std::int32_t y, bool down) {
    std::optional<PanelContext> context;
    SelectionPanel* panel = selection_panel(context);
    if (panel == nullptr) return std::nullopt;
    const ui::Rect& side = regions.side_panel;
    // Marks where this step's orders begin, so that a spectator's can be cut off again without
    // touching those queued earlier.
    const std::size_t before = orders.size();
    for (const ui::PanelEvent& event :
         panel->panel().mouse(from_origin(x, side.x), from_origin(y, side.y), down)) {
        name_edit.started = false;
        panel->clicked(event, selection, *context, orders);
        if (event.kind != ui::PanelEvent::Kind::click) continue;
        // Any click may also end the editing of a name, and a changed name then becomes an order.
        if (std::optional<sim::Command> rename = name_edit.end_click()) orders.push_back(std::move(*rename));
    }
    // A spectator gives no orders.
    if (player == 255 && orders.size() > before)
        orders.erase(orders.begin() + static_cast<std::ptrdiff_t>(before), orders.end());
    // Requests are taken after the orders are cut, so a spectator can still move the view or open
    // the goods window.
    const std::optional<PanelRequest> request = panel->take_request();
    if (!request) return std::nullopt;
    switch (request->kind) {
        case PanelRequest::found_city: {
            Action action = plain(Action::Kind::found_kontor);
            action.id = request->ship;
            return action;
        }
        case PanelRequest::go_to_ship: {
            Action action = action_at(Action::Kind::go_to_ship, request->x, request->y);
            action.id = request->ship;
            return action;
        }
        case PanelRequest::centre_map:
            return action_at(Action::Kind::centre_on, request->x, request->y);
        case PanelRequest::goods_window:
            // The goods window is the Hud's own, so it is opened here and the caller gets no
            // Action.
            open_goods(request->ware, request->island);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void Hud::options_page_mouse(std::int32_t x, std::int32_t y, bool down) {
    const ui::Rect& side = regions.side_panel;
    // This local list hides the Hud's message list of the same name.
    std::vector<OptionsEvent> events =
        options_panel->mouse(from_origin(x, side.x), from_origin(y, side.y), down, options_model);
    for (OptionsEvent& event : events) options_events.push_back(std::move(event));
}

std::optional<Hud::Action> Hud::info_page_mouse(std::int32_t x, std::int32_t y, bool down) {
    const ui::Rect& side = regions.side_panel;
    // A click on one of the lists ends the step here; the two requests below are looked at only
    // without one.
    if (const auto kind = info_panel->mouse(from_origin(x, side.x), from_origin(y, side.y), down))
        return toggle_window(*kind);
    // Both flags are read and cleared in one go, so that one click is answered once.
    if (std::exchange(info_panel->rating_requested, false)) return plain(Action::Kind::end_screen);
    if (std::exchange(info_panel->stats_requested, false)) toggle_goods();
    return std::nullopt;
}

// The incoming result stands unless a click gives a new one; with several clicks the last one
// wins. In the editor these panels take no steps.
std::optional<Hud::Action> Hud::control_mouse(std::int32_t x, std::int32_t y, bool down,
                                              std::optional<Action> result) {
    if (editing || !ctrl_panel || !bar_panel) return result;
    const ui::Rect& side = regions.side_panel;
    const ui::Rect& bottom = regions.bottom_bar;
    const std::vector<ui::PanelEvent> control =
        ctrl_panel->mouse(from_origin(x, side.x), from_origin(y, side.y), down);
    // Both panels get the step before an event is handled, wherever it falls, because handling can
    // change the page.
    const std::vector<ui::PanelEvent> bar =
        bar_panel->mouse(from_origin(x, bottom.x), from_origin(y, bottom.y), down);
    for (const ui::PanelEvent& event : control) {
        if (event.kind != ui::PanelEvent::Kind::click) continue;
        switch (event.id) {
            case kButtonRotateLeft:
                result = plain(Action::Kind::rotate_left);
                break;
            case kButtonRotateRight:
                result = plain(Action::Kind::rotate_right);
                break;
            case kZoomIn:
                result = plain(Action::Kind::zoom_in);
                break;
            case kZoomOut:
                result = plain(Action::Kind::zoom_out);
                break;
            default:
                if (event.id >= kFirstPageGadget && event.id <= kLastPageGadget) result = set_mode(event.id);
                break;
        }
    }
    for (const ui::PanelEvent& event : bar) {
        if (event.kind != ui::PanelEvent::Kind::click) continue;
        const std::int64_t message = std::int64_t{event.id} - kFirstMessageGadget;
        const std::int64_t offer = std::int64_t{event.id} - kFirstOfferGadget;
        if (message >= 0 && message < static_cast<std::int64_t>(kMessages)) {
            const auto i = static_cast<std::size_t>(message);
            // A message without a place cannot be jumped to, so its click does nothing.
            if (i < events.size() && events[i].place)
                result = action_at(Action::Kind::centre_on, events[i].place->first, events[i].place->second);
        } else if (offer >= 0 && offer < kOfferGadgets) {
            const auto i = static_cast<std::size_t>(offer);
            // The bar has 11 offer gadgets however many offers there are; those beyond the list
            // are skipped.
            if (i >= offers.size()) continue;
            // open_diplomacy() gives an Action only when it had to change the page; otherwise an
            // earlier result is kept.
            if (std::optional<Action> action = open_diplomacy(offers[i].player)) result = action;
        }
    }
    return result;
}

// Only a press counts. It replaces whatever the panels returned, as the minimap lies within the
// side panel; a release passes the result through.
std::optional<Hud::Action> Hud::minimap_mouse(std::int32_t x, std::int32_t y, bool down,
                                              std::optional<Action> result) {
    if (!down) return result;
    if (const auto tile = minimap_tile(x, y))
        return action_at(Action::Kind::minimap_centre, tile->first, tile->second);
    return result;
}

// Changes the side page and returns what the map has to do about it: take up the build page's
// tool, or put the tool away. Choosing a page also ends the founding of a kontor.
std::optional<Hud::Action> Hud::set_mode(std::int32_t gadget) {
    if (gadget < kFirstPageGadget || gadget > kLastPageGadget) return std::nullopt;
    founding_kontor = false;
    // Must be tested before show_tab() changes the mode. Clicking the options tab again while it
    // is shown does not open the page anew.
    if (static_cast<std::uint32_t>(gadget) == kOptionsPage && mode != kOptionsPage && options_panel)
        options_panel->opened();
    show_tab(static_cast<std::uint32_t>(gadget));
    if (build_panel) build_panel->close_popup();
    if (mode == kBuildPage) {
        if (build_panel) build_panel->reselect();
        return build_tool_action();
    }
    return plain(Action::Kind::tool_off);
}

void Hud::show_tab(std::uint32_t page) {
    // The old tab is released before the new one is marked, so showing the current page again
    // leaves its tab selected.
    if (ctrl_panel) ctrl_panel->set_selected(static_cast<std::int32_t>(mode), false);
    mode = page;
    if (ctrl_panel) ctrl_panel->set_selected(static_cast<std::int32_t>(mode), true);
}

// Does for the information page what set_mode() does on a click, for callers within the Hud.
std::optional<Hud::Action> Hud::show_information_page() {
    founding_kontor = false;
    show_tab(kInformationPage);
    if (build_panel) build_panel->close_popup();
    return plain(Action::Kind::tool_off);
}

// The selection's serial returns to its default, but selection_serial runs on, so later selections
// still get new numbers.
void Hud::clear_selection() {
    selection = Selection{};
}

// Opens one of the lists on the information page, or closes it if it is already shown there. An
// Action is returned only when the page had to change.
std::optional<Hud::Action> Hud::toggle_window(Selection::Kind kind) {
    std::optional<Action> result;
    if (mode == kInformationPage) {
        if (selection.kind == kind) {
            clear_selection();
            return std::nullopt;
        }
    } else {
        result = show_information_page();
    }
    // True only when coming from another page with this very list still selected, since the case
    // on the information page has returned above. The serial is then kept; otherwise it moves on.
    const bool same = selection.kind == kind && selection.island == 0 && selection.x == 0 &&
                      selection.y == 0 && selection.ship == 0;
    Selection next;
    next.kind = kind;
    next.serial = same ? selection.serial : ++selection_serial;
    selection = next;
    std::optional<PanelContext> context;
    // The panel is looked up after the selection is stored, because it has to be the new one's.
    if (SelectionPanel* panel = selection_panel(context)) panel->opened();
    return result;
}

// Opens diplomacy with the given player. The serial moves on every time, so a change of partner
// counts as a new selection even though the kind stays the same.
std::optional<Hud::Action> Hud::open_diplomacy(std::uint8_t with) {
    std::optional<Action> result;
    if (mode != kInformationPage) result = show_information_page();
    const bool already = selection.kind == Selection::Kind::diplomacy;
    Selection next;
    next.kind = Selection::Kind::diplomacy;
    next.player = with;
    next.serial = ++selection_serial;
    selection = next;
    std::optional<PanelContext> context;
    SelectionPanel* panel = selection_panel(context);
    // A panel that already showed diplomacy is not opened anew, only its partner changes.
    if (panel != nullptr && !already) panel->opened();
    return result;
}

// Tells whether the panel is waiting for a place on the map; map_click() then delivers it.
bool Hud::picking() {
    if (mode != kUnitsPage && mode != kInformationPage) return false;
    std::optional<PanelContext> context;
    const SelectionPanel* panel = selection_panel(context);
    return panel != nullptr && panel->picking();
}

// Returns false when no panel is waiting, which leaves the click to the caller.
bool Hud::map_click(std::uint32_t x, std::uint32_t y) {
    std::optional<PanelContext> context;
    SelectionPanel* panel = selection_panel(context);
    if (panel == nullptr || !panel->picking()) return false;
    panel->picked(x, y, selection, *context, orders);
    return true;
}

// Steps back within the panel only if it says that it works in steps. Unlike back() it closes no
// windows and leaves the selection alone.
bool Hud::step_back() {
    if (menu_open || (mode != kUnitsPage && mode != kInformationPage)) return false;
    std::optional<PanelContext> context;
    SelectionPanel* panel = selection_panel(context);
    return panel != nullptr && panel->steps_back() && panel->back();
}

// Returns true when the wheel step is used up, so that the caller does not use it for the map as
// well.
bool Hud::panel_wheel(std::int32_t x, std::int32_t y, std::int32_t steps) {
    // The wheel in the menu is the menu's, whether it uses the step or not.
    if (menu_open) {
        // Something lies over the menu here: the step is swallowed and the menu does not scroll
        // behind it.
        if (help_pages || question || end_screen_open || display_open) return true;
        if (multiplayer_shown()) {
            multiplayer_menu->wheel(*multiplayer_model, steps);
        } else if (main_menu) {
            main_menu->wheel(steps);
        }
        return true;
    }
    if (options_model.mission_window && tutor_panel && lies_in(regions.upper_bar, x, y)) {
        // Positive steps turn back: one step from page 4 gives 3, minus two gives 6, and three
        // steps from page 1 stop at 0. In a tutorial the wheel is used up without turning a page.
        if (!tutorial)
            mission_page = hc::clamp_i32(std::max<std::int64_t>(0, std::int64_t{mission_page} - steps));
        return true;
    }
    if (!lies_in(regions.side_panel, x, y)) return false;
    if (mode == kOptionsPage) return options_panel && options_panel->wheel(steps, options_model);
    if (mode != kUnitsPage && mode != kInformationPage) return false;
    std::optional<PanelContext> context;
    SelectionPanel* panel = selection_panel(context);
    return panel != nullptr && panel->wheel(steps);
}

// Undoes one layer per call, roughly from the top down, and returns whether something used the
// step. The order matters: a window tested too late would stay open while something beneath it
// closes.
bool Hud::back() {
    if (!menu_open && chat_open()) {
        chat_window->is_open = false;
        return true;
    }
    if (blueprint_open) {
        blueprint_open = false;
        return true;
    }
    if (!menu_open && template_window.is_open()) {
        template_window.close();
        return true;
    }
    // In the editor an open menu closes first, then the panel steps back.
    if (editing && !menu_open) {
        if (editor_chrome && editor_chrome->close_menu()) return true;
        if (editor_panel && editor_panel->back()) return true;
    }
    // Closes the keys window before the display window under it, so leaving both takes two calls.
    if (keys_open && display_open && keys_menu) {
        keys_open = false;
        return true;
    }
    if (display_open) {
        display_open = false;
        return true;
    }
    if (!menu_open && goods_open) {
        // This may only leave the details of a ware; the window itself then closes on the next
        // call.
        goods_back();
        return true;
    }
    // Escape is the end screen's, whether or not it answers.
    if (end_screen_open) {
        if (const auto choice = end_screen.back()) end_choice = choice;
        return true;
    }
    if (multiplayer_shown()) {
        if (std::optional<MultiplayerEvent> event = multiplayer_menu->back())
            multiplayer_events.push_back(std::move(*event));
        return true;
    }
    // Here the menu's own answer counts, so false means that it had nothing to go back to.
    if (menu_open) return main_menu && main_menu->back();
    std::optional<PanelContext> context;
    SelectionPanel* panel = nullptr;
    if (mode == kUnitsPage || mode == kInformationPage) panel = selection_panel(context);
    if (mode == kInformationPage && list_kind(selection.kind)) {
        // The panel may first go back a step of its own; when it has none, the list is closed.
        // Either way the step is used up.
        if (panel == nullptr || !panel->back()) clear_selection();
        return true;
    }
    if (mode == kOptionsPage) return options_panel && options_panel->back();
    return panel != nullptr && panel->back();
}

}  // namespace tavro::app
