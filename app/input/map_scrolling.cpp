/*
 * Scrolls the camera from held keys and from a pointer at the window's edge, and holds small
 * helpers for stepping through lists, spotting double presses and choosing the speed to build on.
 * Both scroll methods turn a direction of -1, 0 or 1 per axis into a distance by the time passed,
 * so the pace doesn't depend on how often they are called.
 */
#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>

#include "app/hud/hud.h"
#include "app/input/map_input.h"
#include "app/screen/game_state.h"
#include "halvkit/platform/clock.h"
#include "halvkit/platform/window.h"

namespace tavro::app {
namespace {

using ui::KeyAction;
using ui::KeyContext;

// Screen pixels a second, three times that with Shift.
constexpr double kScrollSpeed = 900.0;
constexpr double kFastScroll = 3.0;
// How long a speed ordered with the keys is the base of the next one.
constexpr std::uint64_t kPendingSpeedMs = 1500;

// Steps to the following entry and wraps: in a list of three, index 2 leads to (2 + 1) % 3 = 0.
// Without a current entry, or with one no longer listed, it starts at 0. The empty check also
// keeps the remainder from dividing by zero.
template <typename T>
std::optional<std::size_t> next_after(const std::vector<T>& list, const std::optional<T>& current) {
    if (list.empty()) return std::nullopt;
    if (!current) return 0;
    const auto found = std::find(list.begin(), list.end(), *current);
    if (found == list.end()) return 0;
    return (static_cast<std::size_t>(found - list.begin()) + 1) % list.size();
}

// Whether one of the scroll action's keys is down now, as a key of its own.
bool scroll_key_held(const ui::KeyBindings& bindings, KeyAction action, KeyContext context, const bool* state,
                     int count) {
    for (const ui::KeyChord& chord : bindings.keys(KeyContext::general, action, 0)) {
        // A chord with place set holds a physical key position; otherwise its key code is
        // translated through the current layout.
        const SDL_Scancode scan = chord.place
                                      ? static_cast<SDL_Scancode>(chord.key)
                                      : SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(chord.key), nullptr);
        if (scan <= SDL_SCANCODE_UNKNOWN || static_cast<int>(scan) >= count) continue;
        ui::KeyPress press;
        // The key is looked up again as a press in the current context. If it means another action
        // there, that action keeps it and the map doesn't scroll.
        press.key = static_cast<std::int32_t>(SDL_GetKeyFromScancode(scan, SDL_KMOD_NONE, true));
        press.scan = static_cast<std::int32_t>(scan);
        const std::optional<ui::KeyBinding> other = bindings.find_pressed(context, press);
        if (other && other->action != action) continue;
        if (state[scan]) return true;
    }
    return false;
}

}  // namespace

// The time is stored on each press, so a quick third press of the same key counts as a double
// again.
bool MapInput::GroupKey::press(std::uint64_t pressed, std::uint64_t now_ms) {
    const bool twice = key == pressed && now_ms - time < kDoublePressMs;
    key = pressed;
    time = now_ms;
    return twice;
}

std::optional<std::size_t> next_idle(const std::vector<ui::UnitRef>& idle,
                                     std::optional<ui::UnitRef> current) {
    return next_after(idle, current);
}

std::optional<std::size_t> next_in_cycle(const std::vector<std::uint64_t>& entries,
                                         std::optional<std::uint64_t> current) {
    return next_after(entries, current);
}

// With width 800 and margin 2, x below 2 gives -1 and x from 798 gives 1. A window without area
// gives no direction.
std::pair<int, int> edge_scroll_at(double x, double y, int width, int height, double margin) {
    if (width < 1 || height < 1) return {0, 0};
    const auto along = [margin](double at, int size) {
        if (at < margin) return -1;
        return at >= size - margin ? 1 : 0;
    };
    return {along(x, width), along(y, height)};
}

bool MapInput::edge_scroll_paused() const {
    const Hud* hud = parts.hud;
    if (hud == nullptr) return false;
    return hud->modal() || hud->menu_open || hud->takes_text();
}

void MapInput::scroll_with_keys(std::uint32_t dt_ms) {
    if (parts.hud != nullptr && (parts.hud->modal() || parts.hud->takes_text())) return;
    int count = 0;
    const bool* state = keyboard ? keyboard(&count) : nullptr;
    if (state == nullptr) return;
    const SDL_Keymod mods = SDL_GetModState();
    if ((mods & SDL_KMOD_CTRL) != 0) return;
    const KeyContext context = key_context();
    const auto held = [&](KeyAction action) {
        return scroll_key_held(bindings, action, context, state, count) ? 1 : 0;
    };
    // Opposite keys held together cancel out.
    const int dx = held(KeyAction::scroll_right) - held(KeyAction::scroll_left);
    const int dy = held(KeyAction::scroll_down) - held(KeyAction::scroll_up);
    if (dx == 0 && dy == 0) return;
    const double speed = (mods & SDL_KMOD_SHIFT) != 0 ? kScrollSpeed * kFastScroll : kScrollSpeed;
    // 16 ms make 14.4 pixels, or 43.2 with Shift.
    const double d = dt_ms * speed / 1000.0;
    parts.camera.scroll(dx * d, dy * d);
}

void MapInput::scroll_at_edges(std::uint32_t dt_ms, int speed_percent) {
    halvkit::platform::Window* window = parts.window;
    if (edge_scroll_paused() || drag.active || window == nullptr || !window->mouse_confined()) return;
    // Two pixels per unit of density, rounded, and at least one: density 1.25 gives 2.5 and so 3.
    const double margin = std::max(1.0, std::round(static_cast<double>(window->pixel_density()) * 2.0));
    int width = 0;
    int height = 0;
    window->output_size(width, height);
    const auto [dx, dy] = edge_scroll_at(mouse_x, mouse_y, width, height, margin);
    if (dx == 0 && dy == 0) return;
    const double fast = (SDL_GetModState() & SDL_KMOD_SHIFT) != 0 ? kFastScroll : 1.0;
    const double d = dt_ms * (speed_percent * kScrollSpeed / 100.0 * fast) / 1000.0;
    parts.camera.scroll(dx * d, dy * d);
}

std::int32_t MapInput::speed_base() {
    const auto current =
        static_cast<std::int32_t>(parts.state != nullptr ? parts.state->simulation.speed : 1);
    // An ordered speed takes a while to show in the simulation. Until it does, or 1500 ms pass,
    // the next step builds on the order: at speed 2 with 4 ordered, the base is 4. Zero means no
    // order is pending.
    if (pending_speed != 0 && pending_speed != current &&
        halvkit::platform::ticks_ms() <= pending_speed_time + kPendingSpeedMs) {
        return pending_speed;
    }
    pending_speed = 0;
    return current;
}

}  // namespace tavro::app
