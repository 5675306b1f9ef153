#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup/display_settings.h"
#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::app {

// The display settings window: a row per setting with a cycle button or a
// slider, a hint, the keys button and the close button, laid out anew from
// the model on every draw and mouse step. The owner sets the form's scale;
// mouse points are pixels from the menu's origin.
class DisplayMenu {
public:
    // Rows from top to bottom; the widget id of row n is n + 1.
    enum Item : int {
        mode = 0,
        size,
        ui_scale,
        zoom,
        zoom_drawing,
        vsync,
        edge_scroll,
        edge_speed,
        grab_mouse,
        goods_trend,
        rival_wars,
        event_speed,
        plant_fields,
        graphics,
        autosave,
    };
    static constexpr int kItemCount = 15;
    static constexpr std::int32_t kClose = 20;
    static constexpr std::int32_t kKeys = 21;

    // What a mouse step did.
    enum Result : std::uint8_t { nothing = 0, changed = 1, close = 2, open_keys = 3 };

    static constexpr std::array<std::string_view, kItemCount> kLabels = {
        "display.mode",         "display.size",        "display.ui_scale",    "display.zoom",
        "display.zoom_drawing", "display.vsync",       "display.edge_scroll", "display.edge_speed",
        "display.grab_mouse",   "display.goods_trend", "display.rival_wars",  "display.event_speed",
        "display.plant_fields", "display.graphics",    "display.autosave"};

    explicit DisplayMenu(ui::FormStyle style) : form(style) {}

    ui::Form form;

    static std::string value_text(const DisplayModel& model, int item);
    // Steps one row's value on (forward) or back; true when something changed.
    static bool choose(DisplayModel& model, int item, bool forward);
    static bool enabled(const DisplayModel& model, int item);

    void layout(const DisplayModel& model);
    std::vector<ui::DrawItem> draw(const DisplayModel& model, const ui::Fonts& fonts);
    std::uint8_t mouse(std::int32_t x, std::int32_t y, bool pressed, DisplayModel& model,
                       ui::MouseButton button);
};

}  // namespace tavro::app
