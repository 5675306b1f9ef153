/*
 * Shows the display settings as rows and changes them in the caller's model. Drawing and mouse
 * handling both begin with layout(), which rebuilds the form from the model, so the widgets match
 * the current values. A mouse step then asks the form which widget was used: a cycle button goes
 * through choose(), a slider writes its value straight into the settings. The model is only
 * changed here; applying and saving it is up to the caller, who learns from the result whether
 * anything changed.
 */
#include "app/startup/display_menu.h"

#include <algorithm>

#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Tone = ui::Form::Tone;

const std::string& on_off(bool on) {
    return ui::tr(on ? "display.on" : "display.off");
}

// Decides the widget in layout() and the branch in mouse(). A new slider row must be added here
// and in slider_value_at, and both of those methods tell only edge_speed and autosave apart.
bool is_slider(int item) {
    return item == DisplayMenu::edge_speed || item == DisplayMenu::autosave;
}

// The slider row's value at a knob position.
std::int32_t slider_value_at(int item, double position) {
    return item == DisplayMenu::edge_speed ? edge_speed_at(position) : autosave_at(position);
}

// Takes the number instead of the model, as autosave_text does, so that layout() can also show a
// value that is still being dragged.
std::string speed_text(std::int32_t speed) {
    return ui::tr("display.percent", {std::to_string(speed)});
}

std::string autosave_text(std::int32_t minutes) {
    if (minutes <= 0) return ui::tr("display.off");
    return ui::tr("display.minutes", {std::to_string(minutes)});
}

}  // namespace

// A row is off while another setting makes it pointless: the window size in full screen, the
// drawing of the free zoom without it, the edge speed without edge scrolling. choose() refuses the
// same three rows itself, so a change to one of these conditions belongs in both places.
bool DisplayMenu::enabled(const DisplayModel& model, int item) {
    const DisplaySettings& s = model.settings;
    switch (item) {
        case size:
            return !s.fullscreen;
        case zoom_drawing:
            return s.free_zoom;
        case edge_speed:
            return s.edge_scroll;
        default:
            return true;
    }
}

std::string DisplayMenu::value_text(const DisplayModel& model, int item) {
    const DisplaySettings& s = model.settings;
    switch (item) {
        case mode:
            return ui::tr(s.fullscreen ? "display.fullscreen" : "display.window");
        case size:
            // In full screen the window's numbers say nothing about the picture, so the row names
            // the desktop instead.
            if (s.fullscreen) return ui::tr("display.size_desktop");
            return ui::tr("display.size_value", {std::to_string(model.width), std::to_string(model.height)});
        case ui_scale:
            if (s.ui_scale <= 0) return ui::tr("display.ui_auto");
            return ui::tr("display.percent", {std::to_string(s.ui_scale)});
        case zoom:
            return ui::tr(s.free_zoom ? "display.zoom_free" : "display.zoom_steps");
        case zoom_drawing:
            return ui::tr(s.smooth_zoom ? "display.zoom_smooth" : "display.zoom_pixels");
        case vsync:
            return on_off(s.vsync);
        case edge_scroll:
            return on_off(s.edge_scroll);
        case edge_speed:
            return speed_text(s.edge_speed);
        case grab_mouse:
            return on_off(s.grab_mouse);
        case goods_trend:
            return on_off(s.goods_trend);
        case rival_wars:
            return on_off(s.rival_wars);
        case event_speed: {
            static constexpr const char* kNames[3] = {
                "display.event_speed.normal", "display.event_speed.attacks", "display.event_speed.keep"};
            // The limit keeps a value beyond the three names inside the array; it shows as the
            // last one.
            return ui::tr(kNames[std::min<std::size_t>(static_cast<std::size_t>(s.event_speed), 2)]);
        }
        case plant_fields:
            return on_off(s.plant_fields);
        case graphics:
            return ui::tr(s.graphics == 1 ? "display.graphics_classic" : "display.graphics_modern");
        case autosave:
            return autosave_text(s.autosave);
        default:
            return {};
    }
}

// Switches flip whatever the direction; only rows with more than two values look at `forward`. A
// false result means the model is as it was, because the row is off, its value is at an end or the
// item is unknown.
bool DisplayMenu::choose(DisplayModel& model, int item, bool forward) {
    DisplaySettings& s = model.settings;
    switch (item) {
        case mode:
            s.fullscreen = !s.fullscreen;
            return true;
        case size: {
            if (s.fullscreen) return false;
            const WindowSize current{model.width, model.height};
            const WindowSize next =
                forward ? next_window_size(model.sizes, current) : previous_window_size(model.sizes, current);
            // The size goes to two places: the settings keep it for the file, while the model's
            // width and height are what value_text shows and what the next step starts from.
            s.window = next;
            model.width = next.width;
            model.height = next.height;
            return true;
        }
        case ui_scale:
            s.ui_scale = forward ? next_ui_scale(s.ui_scale) : previous_ui_scale(s.ui_scale);
            return true;
        case zoom:
            s.free_zoom = !s.free_zoom;
            return true;
        case zoom_drawing:
            if (!s.free_zoom) return false;
            s.smooth_zoom = !s.smooth_zoom;
            return true;
        case vsync:
            s.vsync = !s.vsync;
            return true;
        case edge_scroll:
            s.edge_scroll = !s.edge_scroll;
            return true;
        case edge_speed: {
            if (!s.edge_scroll) return false;
            const std::int32_t before = s.edge_speed;
            // Stops at both ends instead of wrapping: from 300 a step forward gives 325, is cut
            // back to 300 and counts as no change.
            s.edge_speed = std::clamp(before + (forward ? 25 : -25), 25, 300);
            return s.edge_speed != before;
        }
        case grab_mouse:
            s.grab_mouse = !s.grab_mouse;
            return true;
        case goods_trend:
            s.goods_trend = !s.goods_trend;
            return true;
        case rival_wars:
            s.rival_wars = !s.rival_wars;
            return true;
        case event_speed: {
            const int now = std::min(static_cast<int>(s.event_speed), 2);
            // Adding 2 modulo 3 is one step back without a negative remainder: from 0 back gives
            // 2, from 2 forward gives 3 % 3 = 0.
            s.event_speed = static_cast<EventSpeed>((now + (forward ? 1 : 2)) % 3);
            return true;
        }
        case plant_fields:
            s.plant_fields = !s.plant_fields;
            return true;
        case graphics:
            s.graphics = s.graphics == 1 ? 0 : 1;
            return true;
        case autosave: {
            const std::int32_t before = s.autosave;
            s.autosave = next_autosave(before, forward);
            return s.autosave != before;
        }
        default:
            return false;
    }
}

void DisplayMenu::layout(const DisplayModel& model) {
    form.clear();
    form.panel(ui::Rect{0, 0, 640, 756});
    form.label(ui::Rect{24, 14, 592, 40}, ui::tr("display.title"), ui::Align::left, Tone::highlight);
    for (int n = 0; n < kItemCount; ++n) {
        // Rows are 36 apart, so the fifteenth starts at 64 + 36 * 14 = 568 and ends at 600, just
        // above the hint at 608. One more row needs the hint, the buttons and the panel moved
        // down.
        const std::int32_t y = 64 + 36 * n;
        const bool on = enabled(model, n);
        const Tone tone = on ? Tone::normal : Tone::muted;
        form.label(ui::Rect{24, y, 310, 32}, ui::tr(kLabels[static_cast<std::size_t>(n)]), ui::Align::left,
                   tone);
        if (!is_slider(n)) {
            // The id is the row plus one, which mouse() undoes. Row ids run from 1 to 15 and must
            // stay below kClose at 20.
            form.cycle_button(n + 1, ui::Rect{350, y, 266, 30}, value_text(model, n), on);
            continue;
        }
        const double position = n == edge_speed ? edge_speed_position(model.settings.edge_speed)
                                                : autosave_position(model.settings.autosave);
        form.slider(n + 1, ui::Rect{350, y, 170, 30}, position, on);
        // While its knob is dragged, the row shows the value it would set.
        const bool dragged =
            form.pressing && form.press_button == ui::MouseButton::left && form.pressed == n + 1;
        // The model still holds the old value during a drag, so the text is replaced by the one
        // for the knob's position. The press state is read after form.clear(), so this works only
        // as long as clear() leaves it alone.
        std::string text = value_text(model, n);
        if (dragged) {
            const std::int32_t held = slider_value_at(n, form.slider_value);
            text = n == edge_speed ? speed_text(held) : autosave_text(held);
        }
        form.label(ui::Rect{520, y, 96, 30}, std::move(text), ui::Align::right, tone);
    }
    form.paragraph(ui::Rect{24, 608, 592, 88}, ui::tr("display.hint"), Tone::muted, 22, {});
    form.button(kKeys, ui::Rect{24, 702, 260, 40}, ui::tr("display.keys"), true, false);
    form.button(kClose, ui::Rect{436, 702, 180, 40}, ui::tr("display.close"), true, false);
}

std::vector<ui::DrawItem> DisplayMenu::draw(const DisplayModel& model, const ui::Fonts& fonts) {
    layout(model);
    return form.draw(fonts);
}

std::uint8_t DisplayMenu::mouse(std::int32_t x, std::int32_t y, bool pressed, DisplayModel& model,
                                ui::MouseButton button) {
    // The form must hold the rows of the current model before it is asked what the mouse hit.
    layout(model);
    const std::optional<std::int32_t> id = form.mouse(x, y, pressed, button);
    if (!id) return nothing;
    if (*id == kClose) return close;
    if (*id == kKeys) return open_keys;
    // Rejects other ids before one is used as a row number.
    if (*id < 1 || *id > kItemCount) return nothing;
    const int item = *id - 1;
    if (is_slider(item)) {
        std::int32_t& value = item == edge_speed ? model.settings.edge_speed : model.settings.autosave;
        const std::int32_t now = slider_value_at(item, form.slider_value);
        // Many knob positions round to the same step: at speed 100, position 0.27 gives 100 again,
        // and the caller is not told of a change.
        if (now == value) return nothing;
        value = now;
        return changed;
    }
    // The left button steps forward, another one back.
    return choose(model, item, form.click_button == ui::MouseButton::left) ? changed : nothing;
}

}  // namespace tavro::app
