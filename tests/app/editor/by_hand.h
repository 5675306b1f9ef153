#pragma once

// What a user does on the editor's screen by hand: clicks at the points
// where the chrome and the panel show their widgets, and the File menu.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/hud/hud.h"
#include "tests/app/editor_panel/form_probe.h"
#include "ui/form.h"

namespace tavro_test::by_hand {

// What a user does with the mouse: a press and a release at a point.
inline void click_screen(tavro::app::Hud& hud, std::pair<std::int32_t, std::int32_t> at) {
    ASSERT_GE(at.first, 0);
    hud.mouse(at.first, at.second, true, tavro::ui::MouseButton::left);
    hud.mouse(at.first, at.second, false, tavro::ui::MouseButton::left);
}

// The screen point of a chrome widget as the chrome shows it now.
inline std::pair<std::int32_t, std::int32_t> chrome_widget_point(tavro::app::Hud& hud, std::int32_t id) {
    tavro::app::EditorChrome& chrome = *hud.editor_chrome;
    chrome.layout(hud.editor_model, hud.chrome_model, std::nullopt);
    const tavro::ui::Form::Widget* w = tavro_test::editor_panel::widget(chrome.form, id);
    if (w == nullptr) return {-1, -1};
    return tavro_test::editor_panel::centre(chrome.form, w->rect);
}

// The screen point of the panel's widget with that id, or of the row under
// the label with that text.
inline std::pair<std::int32_t, std::int32_t> panel_widget_point(tavro::app::Hud& hud,
                                                                std::optional<std::int32_t> id,
                                                                const std::string& row_label = {}) {
    hud.place_editor_panel();
    tavro::app::EditorPanel& panel = *hud.editor_panel;
    panel.layout(hud.editor_model);
    const tavro::ui::Form::Widget* found = nullptr;
    const tavro::ui::Form::Widget* row = nullptr;
    for (const tavro::ui::Form::Widget& w : panel.form.widgets) {
        if (w.kind == tavro::ui::Form::Widget::Kind::row) row = &w;
        if (id ? w.id == *id
               : (w.kind == tavro::ui::Form::Widget::Kind::label && w.text == row_label && row)) {
            found = id ? &w : row;
            break;
        }
    }
    if (found == nullptr) return {-1, -1};
    const auto [x, y] = tavro_test::editor_panel::centre(panel.form, found->rect);
    return {x + hud.regions.side_panel.x, y + hud.regions.side_panel.y};
}

// File ▸ an entry of the File menu.
inline void choose_from_file_menu(tavro::app::Hud& hud, std::int32_t entry) {
    click_screen(hud, chrome_widget_point(hud, 1));
    ASSERT_TRUE(hud.editor_chrome->menu_open);
    click_screen(hud, chrome_widget_point(hud, tavro::app::EditorChrome::kFirstEntry + entry));
    EXPECT_FALSE(hud.editor_chrome->menu_open);
}

inline const tavro::ui::Form::Widget* chrome_label(tavro::app::Hud& hud, const std::string& text) {
    hud.editor_chrome->layout(hud.editor_model, hud.chrome_model, std::nullopt);
    return tavro_test::editor_panel::widget_with(hud.editor_chrome->form,
                                                 tavro::ui::Form::Widget::Kind::label, text);
}

}  // namespace tavro_test::by_hand
