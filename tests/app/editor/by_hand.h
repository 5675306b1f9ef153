#pragma once

// What a user does on the editor's screen by hand: clicks at the points
// where the chrome and the panel show their widgets, and the File menu.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/hud/hud.h"
#include "app/screen/map_viewer.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/input/mouse_aim.h"
#include "ui/form.h"

namespace tavro_test::by_hand {

// What a user does with the mouse: a press and a release at a point.
inline void click_screen(tavro::app::Hud& hud, std::pair<std::int32_t, std::int32_t> at) {
    ASSERT_GE(at.first, 0);
    hud.mouse(at.first, at.second, true, tavro::ui::MouseButton::left);
    hud.mouse(at.first, at.second, false, tavro::ui::MouseButton::left);
}

// A press and a release of the left button at a window point, as the
// window sends them.
inline void click_window(tavro::app::MapInput& input, std::pair<double, double> at) {
    SDL_Event event{};
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = static_cast<float>(at.first);
    event.button.y = static_cast<float>(at.second);
    event.button.clicks = 1;
    for (const Uint32 type : {SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_EVENT_MOUSE_BUTTON_UP}) {
        event.type = type;
        event.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
        input.handle_event(event);
    }
}

// A click on the world tile where the map shows it: true when the mouse
// could be put over it outside the interface.
inline bool click_map_tile(tavro::app::MapViewer& viewer, std::uint32_t x, std::uint32_t y) {
    viewer.camera.center_on({x, y});
    if (!tavro_test::viewer::aim_at_tile(*viewer.input, tavro::render::TilePos{x, y})) return false;
    if (viewer.hud->covers(viewer.input->mouse_x, viewer.input->mouse_y)) return false;
    click_window(*viewer.input, {viewer.input->mouse_x, viewer.input->mouse_y});
    return true;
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
