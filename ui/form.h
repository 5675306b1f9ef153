#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/draw_item.h"
#include "ui/font.h"

namespace tavro::ui {

// The look of the program's own windows: palette indices and text colours.
struct FormStyle {
    std::uint8_t frame = 0;   // frames, check marks, slider knobs, progress bars, tooltip borders
    std::uint8_t face = 0;    // panel and button faces, tooltip insides
    std::uint8_t well = 0;    // fields, check boxes, slider tracks, progress backgrounds
    std::uint8_t hot = 0;     // a hovered button, check box or row
    std::uint8_t active = 0;  // a pressed or switched-on button, a selected row, a selected field
    std::uint32_t font = 0;   // 0 to 3; larger numbers mean no font
    std::array<std::uint32_t, 4> tone_colours{};  // text colour numbers of the four tones
    std::uint8_t translucent = 0;
};

// The program's own widgets for windows and menus, in immediate mode: the
// owner adds the widgets from its model before every draw and every mouse
// step; only the mouse state stays between rebuilds, by widget id.
class Form {
public:
    enum class Tone : std::uint8_t { normal = 0, highlight = 1, muted = 2, warning = 3 };

    struct Widget {
        enum class Kind : std::uint8_t {
            panel = 0,
            swatch = 1,
            label = 2,
            speech = 3,
            entry = 4,
            paragraph = 5,
            button = 6,
            field = 7,
            check = 8,
            row = 9,
            slider = 10,
            progress = 11,
            tooltip = 12,
        };
        Kind kind = Kind::panel;
        std::int32_t id = -1;  // below 0: takes no mouse
        Rect rect;             // UI units
        std::string text;
        std::string detail;  // speech message, entry value, paragraph alternative
        Align align = Align::left;
        Tone tone = Tone::normal;
        Tone detail_tone = Tone::normal;
        std::int32_t colour = 0;        // swatch, as a fill item's colour
        std::int32_t name_colour = -1;  // speech
        std::int32_t line_height = 0;   // paragraph
        double value = 0.0;             // slider, progress: 0 to 1
        bool enabled = true;
        bool on = false;
        bool right_click = false;
    };

    explicit Form(FormStyle form_style = {}) : style(form_style) {}

    FormStyle style;
    double scale = 1.0;  // pixels per UI unit
    std::vector<Widget> widgets;
    std::int32_t pressed = -1;  // the widget under the mouse when the press began
    bool pressing = false;
    MouseButton press_button = MouseButton::left;
    MouseButton click_button = MouseButton::left;
    std::optional<std::int32_t> hovered;
    std::optional<std::int32_t> focus;  // set by the owner
    bool focus_selected = false;        // set by the owner
    bool just_released = false;
    double slider_value = 0.0;
    // The 1024 × 768 screen in this form's units, which a tooltip's box keeps
    // inside; an owner whose form does not start at the screen's corner
    // moves it.
    Rect screen{0, 0, 1024, 768};

    // Empties the widget list before the owner adds it anew.
    void clear() { widgets.clear(); }

    Widget* panel(Rect rect);
    void swatch(Rect rect, std::int32_t colour);
    void label(Rect rect, std::string text, Align align, Tone tone);
    void speech(Rect rect, std::string name, std::int32_t name_colour, std::string message, Tone tone);
    void entry(Rect rect, std::string label, std::string value, Tone tone, Tone value_tone);
    void paragraph(Rect rect, std::string text, Tone tone, std::int32_t line_height, std::string alternative);
    Widget* button(std::int32_t id, Rect rect, std::string text, bool enabled, bool on);
    void cycle_button(std::int32_t id, Rect rect, std::string text, bool enabled);
    void field(std::int32_t id, Rect rect, std::string text, bool masked);
    void check(std::int32_t id, Rect rect, std::string text, bool ticked, bool enabled);
    void row(std::int32_t id, Rect rect, bool selected);
    void slider(std::int32_t id, Rect rect, double value, bool enabled);
    void progress(Rect rect, double fraction);
    void tooltip(Rect rect, std::string text);

    // One mouse step in pixels; `down` is whether the button is down after
    // it. Gives the id of a widget clicked, or of a slider let go.
    std::optional<std::int32_t> mouse(std::int32_t x, std::int32_t y, bool down, MouseButton button);
    // The topmost widget that takes this button at the point in pixels.
    std::optional<std::int32_t> hit(std::int32_t x, std::int32_t y, MouseButton button) const;
    // The slider being dragged with the left button.
    const Widget* held_slider() const;
    // Where on the slider's track the point x in pixels lies, 0 to 1.
    double slider_position(const Widget& widget, std::int32_t x) const;
    std::uint32_t colour_of(Tone tone) const;
    const Font* font(const Fonts& fonts) const;

    std::vector<DrawItem> draw(const Fonts& fonts) const;

private:
    Widget& add(Widget::Kind kind, Rect rect);
    // A pixel as UI units; with no usable scale the point is taken as it is.
    double units(std::int32_t v) const;
    const Widget* topmost(std::int32_t x, std::int32_t y) const;
};

}  // namespace tavro::ui
