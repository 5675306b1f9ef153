#pragma once

// A look at the widgets a form holds, by id, and clicks on them.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "ui/draw_item.h"
#include "ui/form.h"

namespace tavro_test::editor_panel {

// The first widget with that id; null for none.
inline const tavro::ui::Form::Widget* widget(const tavro::ui::Form& form, std::int32_t id) {
    for (const tavro::ui::Form::Widget& w : form.widgets) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

// The first widget of that kind whose text is `text`; null for none.
inline const tavro::ui::Form::Widget* widget_with(const tavro::ui::Form& form,
                                                  tavro::ui::Form::Widget::Kind kind,
                                                  const std::string& text) {
    for (const tavro::ui::Form::Widget& w : form.widgets) {
        if (w.kind == kind && w.text == text) return &w;
    }
    return nullptr;
}

// What a test asks of one widget; everything empty when it is not there.
struct Probe {
    bool found = false;
    tavro::ui::Rect rect;
    bool enabled = false;
    bool selected = false;
    tavro::ui::Form::Tone tone = tavro::ui::Form::Tone::normal;
    std::string text;
};

inline Probe probe(const tavro::ui::Form& form, std::int32_t id) {
    const tavro::ui::Form::Widget* w = widget(form, id);
    if (w == nullptr) return {};
    return {true, w->rect, w->enabled, w->on, w->tone, w->text};
}

// The widget's centre in pixels at the form's scale.
inline std::pair<std::int32_t, std::int32_t> centre(const tavro::ui::Form& form, const tavro::ui::Rect& r) {
    const double s = form.scale > 0.0 ? form.scale : 1.0;
    return {static_cast<std::int32_t>(std::floor((r.x + r.w / 2.0) * s)),
            static_cast<std::int32_t>(std::floor((r.y + r.h / 2.0) * s))};
}

// A press and a release at the centre of the widget the panel lays out
// with that id, with either button; none also when the page has no such
// widget (the test sees that through the page and the request).
inline std::optional<tavro::app::EditorRequest> click(
    tavro::app::EditorPanel& panel, const tavro::app::EditorModel& model, std::int32_t id,
    tavro::ui::MouseButton button = tavro::ui::MouseButton::left) {
    panel.layout(model);
    const tavro::ui::Form::Widget* w = widget(panel.form, id);
    if (w == nullptr) return std::nullopt;
    const auto [x, y] = centre(panel.form, w->rect);
    if (auto down = panel.mouse(x, y, true, model, button)) return down;
    return panel.mouse(x, y, false, model, button);
}

}  // namespace tavro_test::editor_panel
