#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "tests/app/editor/by_hand.h"
#include "tests/app/editor/editor_fixture.h"

// A scenario written by mouse and keyboard alone on the sample game: two
// missions with holders and a goal stepped each, the English and German
// names, a marker set on the map and renamed, a script loaded from the
// user's scripts folder; the saved map opens again with all of it.
TEST(EditorByHandScenario, MissionsNamesMarkerAndScriptSavedAndOpenedAgain) {
    namespace fs = std::filesystem;
    using namespace tavro_test::by_hand;
    using tavro::app::EditorCommand;
    tavro_test::editing::EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok()) << e.log;
    e.frame();
    tavro::app::Hud& hud = *e.viewer->hud;
    ASSERT_NE(hud.editor_chrome, nullptr);
    ASSERT_NE(hud.editor_panel, nullptr);

    ASSERT_NO_FATAL_FAILURE(create_new_map(e));
    HandMissions made;
    ASSERT_NO_FATAL_FAILURE(add_two_missions(e, made));
    tavro::sim::ScenarioInfo info;
    ASSERT_NO_FATAL_FAILURE(name_in_two_languages(e, info));
    ASSERT_NO_FATAL_FAILURE(set_and_rename_marker(e));
    const std::vector<tavro::sim::ScenarioMarker> markers = e.world().markers;
    const std::string script = "-- the coast\nlocal harbour = game.marker(\"harbour_1\")\n";
    ASSERT_NO_FATAL_FAILURE(load_user_script(e, script));

    // File ▸ Save as under a typed name; then taken from the world behind
    // the editor's back and brought back by File ▸ Open.
    choose_command(hud, EditorCommand::save_as);
    ASSERT_EQ(e.panel().page, HandPage::save);
    hud.type_text("Coast Trip");
    hud.type_key(13);
    e.frame();
    const fs::path saved = e.viewer->own_scenario_folder() / "Coast Trip.tavro";
    ASSERT_TRUE(fs::is_regular_file(saved)) << e.log;
    e.world().missions.clear();
    e.world().markers.clear();
    e.world().scenario_script.clear();
    e.world().scenario_info.reset();
    choose_command(hud, EditorCommand::open);
    e.frame();
    ASSERT_EQ(e.panel().page, HandPage::open);
    click_screen(hud, panel_widget_point(hud, std::nullopt, "Coast Trip"));
    e.frame();
    ASSERT_TRUE(fs::equivalent(e.session().file, saved)) << e.log;
    EXPECT_EQ(e.world().missions, made.missions);
    EXPECT_EQ(e.world().players[hud.editor_model.players[0].slot].mission, made.first_holder);
    EXPECT_EQ(e.world().players[hud.editor_model.players[1].slot].mission, made.second_holder);
    ASSERT_TRUE(e.world().scenario_info.has_value());
    EXPECT_EQ(e.world().scenario_info->names, info.names);
    EXPECT_EQ(e.world().markers, markers);
    EXPECT_EQ(e.world().scenario_script, script);

    // The description dialog shows the names again.
    choose_command(hud, EditorCommand::scenario);
    EXPECT_EQ(panel_widget(hud, 100)->text, "Nordsee");
    EXPECT_EQ(panel_widget(hud, 101)->text, "North Sea");
}
