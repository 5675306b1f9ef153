#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/hud/hud.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/editor_panel/form_probe.h"
#include "ui/catalogue.h"
#include "ui/form.h"

namespace {

namespace fs = std::filesystem;
namespace tu = tavro::ui;
using HandPage = tavro::app::EditorPanel::Page;
using tavro::app::EditorChrome;
using tavro::app::Hud;

// What a user does with the mouse: a press and a release at a point.
void click_screen(Hud& hud, std::pair<std::int32_t, std::int32_t> at) {
    ASSERT_GE(at.first, 0);
    hud.mouse(at.first, at.second, true, tu::MouseButton::left);
    hud.mouse(at.first, at.second, false, tu::MouseButton::left);
}

// The screen point of a chrome widget as the chrome shows it now.
std::pair<std::int32_t, std::int32_t> chrome_widget_point(Hud& hud, std::int32_t id) {
    EditorChrome& chrome = *hud.editor_chrome;
    chrome.layout(hud.editor_model, hud.chrome_model, std::nullopt);
    const tu::Form::Widget* w = tavro_test::editor_panel::widget(chrome.form, id);
    if (w == nullptr) return {-1, -1};
    return tavro_test::editor_panel::centre(chrome.form, w->rect);
}

// The screen point of the panel's widget with that id, or of the row under
// the label with that text.
std::pair<std::int32_t, std::int32_t> panel_widget_point(Hud& hud, std::optional<std::int32_t> id,
                                                         const std::string& row_label = {}) {
    hud.place_editor_panel();
    tavro::app::EditorPanel& panel = *hud.editor_panel;
    panel.layout(hud.editor_model);
    const tu::Form::Widget* found = nullptr;
    const tu::Form::Widget* row = nullptr;
    for (const tu::Form::Widget& w : panel.form.widgets) {
        if (w.kind == tu::Form::Widget::Kind::row) row = &w;
        if (id ? w.id == *id : (w.kind == tu::Form::Widget::Kind::label && w.text == row_label && row)) {
            found = id ? &w : row;
            break;
        }
    }
    if (found == nullptr) return {-1, -1};
    const auto [x, y] = tavro_test::editor_panel::centre(panel.form, found->rect);
    return {x + hud.regions.side_panel.x, y + hud.regions.side_panel.y};
}

// File ▸ an entry of the File menu.
void choose_from_file_menu(Hud& hud, std::int32_t entry) {
    click_screen(hud, chrome_widget_point(hud, 1));
    ASSERT_TRUE(hud.editor_chrome->menu_open);
    click_screen(hud, chrome_widget_point(hud, EditorChrome::kFirstEntry + entry));
    EXPECT_FALSE(hud.editor_chrome->menu_open);
}

const tu::Form::Widget* chrome_label(Hud& hud, const std::string& text) {
    hud.editor_chrome->layout(hud.editor_model, hud.chrome_model, std::nullopt);
    return tavro_test::editor_panel::widget_with(hud.editor_chrome->form, tu::Form::Widget::Kind::label,
                                                 text);
}

}  // namespace

// A map is made, saved under a typed name and opened again by mouse and
// keyboard alone, each frame's requests carried out as the game screen does.
TEST(EditorByHand, NewMapSavedUnderATypedNameAndOpenedAgain) {
    tavro_test::editing::EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok()) << e.log;
    e.frame();
    Hud& hud = *e.viewer->hud;
    ASSERT_NE(hud.editor_chrome, nullptr);
    ASSERT_NE(hud.editor_panel, nullptr);

    // File ▸ New map ▸ Create.
    choose_from_file_menu(hud, 0);
    ASSERT_EQ(e.panel().page, HandPage::new_map);
    click_screen(hud, panel_widget_point(hud, 11));
    ASSERT_EQ(hud.editor_requests.size(), 1u);
    e.frame();
    EXPECT_EQ(e.panel().page, HandPage::document);
    EXPECT_EQ(e.world().width, 500u);
    EXPECT_EQ(e.world().height, 350u);
    EXPECT_FALSE(e.world().islands.empty()) << "islands as in the original";

    // File ▸ Save as, a name typed with what a file name cannot hold, Return.
    choose_from_file_menu(hud, 3);
    ASSERT_EQ(e.panel().page, HandPage::save);
    ASSERT_TRUE(hud.takes_text());
    hud.type_text("  North: Sea?. ");
    hud.type_key(13);
    e.frame();
    const fs::path saved = e.viewer->own_scenario_folder() / "North Sea.tavro";
    EXPECT_TRUE(fs::is_regular_file(saved)) << e.log;
    EXPECT_EQ(e.panel().page, HandPage::document);
    EXPECT_EQ(e.session().name, "North Sea");
    EXPECT_NE(chrome_label(hud, "North Sea"), nullptr) << "the title bar shows the name";
    EXPECT_EQ(chrome_label(hud, "North Sea *"), nullptr) << "and no unsaved changes";

    // File ▸ Open lists it among the own scenarios and opens it again: the
    // islands taken from the world behind the editor's back come back.
    const std::size_t islands = e.world().islands.size();
    e.world().islands.clear();
    choose_from_file_menu(hud, 1);
    ASSERT_EQ(e.panel().page, HandPage::open);
    e.frame();
    ASSERT_FALSE(hud.editor_model.files.empty());
    EXPECT_EQ(hud.editor_model.files.front().group, tu::tr("editor.open.own"));
    const auto row = panel_widget_point(hud, std::nullopt, "North Sea");
    click_screen(hud, row);
    ASSERT_EQ(hud.editor_requests.size(), 1u);
    e.frame();
    EXPECT_EQ(e.panel().page, HandPage::document);
    EXPECT_TRUE(fs::equivalent(e.session().file, saved)) << e.log;
    EXPECT_EQ(e.session().name, "North Sea");
    EXPECT_EQ(e.world().islands.size(), islands);
    EXPECT_FALSE(e.viewer->editor_map_changed());
}
