#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/hud/hud.h"
#include "tests/app/editor/by_hand.h"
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

using namespace tavro_test::by_hand;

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
