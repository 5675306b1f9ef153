#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/startup/data_folder.h"
#include "halvkit/core/files.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/editor_panel/form_probe.h"
#include "ui/catalogue.h"
#include "ui/form.h"

namespace {

namespace fs = std::filesystem;
namespace tu = tavro::ui;
using ScenarioHandPage = tavro::app::EditorPanel::Page;
using tavro::app::EditorChrome;
using tavro::app::EditorCommand;
using tavro::app::Hud;
using ScenarioHandPoint = std::pair<std::int32_t, std::int32_t>;

// A press and a release of the left button at a point of the screen.
void scenario_hand_click(Hud& hud, ScenarioHandPoint at) {
    ASSERT_GE(at.first, 0);
    hud.mouse(at.first, at.second, true, tu::MouseButton::left);
    hud.mouse(at.first, at.second, false, tu::MouseButton::left);
}

ScenarioHandPoint scenario_chrome_point(Hud& hud, std::int32_t id) {
    EditorChrome& chrome = *hud.editor_chrome;
    chrome.layout(hud.editor_model, hud.chrome_model, std::nullopt);
    const tu::Form::Widget* w = tavro_test::editor_panel::widget(chrome.form, id);
    if (w == nullptr) return {-1, -1};
    return tavro_test::editor_panel::centre(chrome.form, w->rect);
}

// The panel's widget as the panel shows it now; none when it is missing.
const tu::Form::Widget* scenario_panel_widget(Hud& hud, std::int32_t id) {
    hud.place_editor_panel();
    hud.editor_panel->layout(hud.editor_model);
    return tavro_test::editor_panel::widget(hud.editor_panel->form, id);
}

ScenarioHandPoint scenario_panel_point(Hud& hud, const tu::Form::Widget* w) {
    if (w == nullptr) return {-1, -1};
    const auto [x, y] = tavro_test::editor_panel::centre(hud.editor_panel->form, w->rect);
    return {x + hud.regions.side_panel.x, y + hud.regions.side_panel.y};
}

ScenarioHandPoint scenario_panel_point(Hud& hud, std::int32_t id) {
    return scenario_panel_point(hud, scenario_panel_widget(hud, id));
}

// The row under the label with that text, as on the open page.
ScenarioHandPoint scenario_row_point(Hud& hud, const std::string& label) {
    hud.place_editor_panel();
    hud.editor_panel->layout(hud.editor_model);
    const tu::Form::Widget* row = nullptr;
    for (const tu::Form::Widget& w : hud.editor_panel->form.widgets) {
        if (w.kind == tu::Form::Widget::Kind::row) row = &w;
        if (w.kind == tu::Form::Widget::Kind::label && w.text == label && row != nullptr) {
            return scenario_panel_point(hud, row);
        }
    }
    return {-1, -1};
}

// A command through its menu: the menu's title, then its entry.
void scenario_hand_command(Hud& hud, EditorCommand command) {
    for (std::size_t m = 0; m < EditorChrome::kMenus; ++m) {
        const std::vector<EditorChrome::Entry> entries = hud.editor_chrome->entries(m, hud.editor_model);
        for (std::size_t j = 0; j < entries.size(); ++j) {
            if (entries[j].first != command) continue;
            ASSERT_TRUE(entries[j].second) << "the entry can be chosen";
            scenario_hand_click(hud, scenario_chrome_point(hud, static_cast<std::int32_t>(m) + 1));
            ASSERT_TRUE(hud.editor_chrome->menu_open);
            scenario_hand_click(
                hud, scenario_chrome_point(hud, EditorChrome::kFirstEntry + static_cast<std::int32_t>(j)));
            return;
        }
    }
    FAIL() << "no menu holds the command";
}

// The first goal row of the chosen mission that can be stepped.
std::int32_t scenario_first_live_goal(Hud& hud) {
    for (std::int32_t id = 100; id <= 119; ++id) {
        const tu::Form::Widget* w = scenario_panel_widget(hud, id);
        if (w != nullptr && w->enabled) return id;
    }
    return -1;
}

}  // namespace

// A scenario written by mouse and keyboard alone on the sample game: two
// missions with holders and a goal stepped each, the English and German
// names, a marker set on the map and renamed, a script loaded from the
// user's scripts folder; the saved map opens again with all of it.
TEST(EditorByHandScenario, MissionsNamesMarkerAndScriptSavedAndOpenedAgain) {
    tavro_test::editing::EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok()) << e.log;
    e.frame();
    Hud& hud = *e.viewer->hud;
    ASSERT_NE(hud.editor_chrome, nullptr);
    ASSERT_NE(hud.editor_panel, nullptr);

    // File ▸ New map ▸ Create: islands and four players.
    scenario_hand_command(hud, EditorCommand::new_map);
    ASSERT_EQ(e.panel().page, ScenarioHandPage::new_map);
    scenario_hand_click(hud, scenario_panel_point(hud, 11));
    e.frame();
    ASSERT_FALSE(e.world().islands.empty());
    ASSERT_GE(hud.editor_model.players.size(), 2U);

    // Goals: "+" twice, each mission held by one player and a goal stepped.
    scenario_hand_command(hud, EditorCommand::goals);
    ASSERT_EQ(e.panel().page, ScenarioHandPage::goals);
    for (std::uint64_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        scenario_hand_click(hud, scenario_panel_point(hud, 201));
        e.frame();
        ASSERT_EQ(e.world().missions.size(), m + 1) << e.log;
        EXPECT_EQ(e.panel().goal_choice, m);
        scenario_hand_click(hud, scenario_panel_point(hud, 230 + static_cast<std::int32_t>(m)));
        e.frame();
        const tavro::sim::Mission before = e.world().missions[m];
        const std::int32_t goal = scenario_first_live_goal(hud);
        ASSERT_GE(goal, 100);
        scenario_hand_click(hud, scenario_panel_point(hud, goal));
        e.frame();
        EXPECT_NE(e.world().missions[m], before) << "the goal was stepped";
        ASSERT_TRUE(scenario_panel_widget(hud, 230 + static_cast<std::int32_t>(m))->on);
    }
    const std::vector<tavro::sim::Mission> missions = e.world().missions;
    const std::uint8_t first_holder = e.world().players[hud.editor_model.players[0].slot].mission;
    const std::uint8_t second_holder = e.world().players[hud.editor_model.players[1].slot].mission;
    EXPECT_EQ(first_holder, 0);
    EXPECT_EQ(second_holder, 1);
    scenario_hand_click(hud, scenario_panel_point(hud, 20));
    ASSERT_EQ(e.panel().page, ScenarioHandPage::document);

    // The description: the German and English names typed on the text page.
    scenario_hand_command(hud, EditorCommand::scenario);
    ASSERT_EQ(e.panel().page, ScenarioHandPage::scenario);
    const std::pair<std::int32_t, const char*> names[] = {{100, "Nordsee"}, {101, "North Sea"}};
    for (const auto& [row, name] : names) {
        scenario_hand_click(hud, scenario_panel_point(hud, row));
        ASSERT_EQ(e.panel().page, ScenarioHandPage::scenario_text);
        ASSERT_TRUE(hud.takes_text());
        hud.type_text(name);
        scenario_hand_click(hud, scenario_panel_point(hud, 17));
        e.frame();
        EXPECT_EQ(e.panel().page, ScenarioHandPage::scenario);
    }
    ASSERT_TRUE(e.world().scenario_info.has_value()) << e.log;
    const tavro::sim::ScenarioInfo info = *e.world().scenario_info;
    EXPECT_EQ(info.names.size(), 2U);
    scenario_hand_click(hud, scenario_panel_point(hud, 20));

    // The marker tool, a click on open map, the marker renamed.
    scenario_hand_click(
        hud, scenario_chrome_point(
                 hud, EditorChrome::kFirstTool + static_cast<std::int32_t>(tavro::app::EditorTool::marker)));
    ASSERT_EQ(e.panel().page, ScenarioHandPage::markers);
    tavro::app::MapInput& input = *e.viewer->input;
    const auto mouse = [&](Uint32 type, float x, float y) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_EVENT_MOUSE_MOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
            event.button.clicks = 1;
        }
        testing::internal::CaptureStderr();
        input.handle_event(event);
        e.log = testing::internal::GetCapturedStderr();
    };
    bool on_map = false;
    float x = 0;
    float y = 0;
    for (float ty = 200; ty < 500 && !on_map; ty += 20) {
        for (float tx = 200; tx < 700 && !on_map; tx += 20) {
            if (hud.covers(static_cast<double>(tx), static_cast<double>(ty))) continue;
            mouse(SDL_EVENT_MOUSE_MOTION, tx, ty);
            on_map = input.tile_at_mouse().has_value();
            x = tx;
            y = ty;
        }
    }
    ASSERT_TRUE(on_map);
    mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, x, y);
    mouse(SDL_EVENT_MOUSE_BUTTON_UP, x, y);
    e.frame();
    ASSERT_EQ(e.world().markers.size(), 1U) << e.log;
    ASSERT_EQ(hud.editor_model.selected_marker, std::optional<std::uint64_t>(0));
    scenario_hand_click(hud, scenario_panel_point(hud, 260));
    ASSERT_EQ(e.panel().page, ScenarioHandPage::marker_name);
    hud.type_text("harbour_1");
    hud.type_key(13);
    e.frame();
    EXPECT_EQ(e.panel().page, ScenarioHandPage::markers);
    EXPECT_EQ(e.world().markers.front().name, "harbour_1") << e.log;
    const std::vector<tavro::sim::ScenarioMarker> markers = e.world().markers;

    // The script from the user's scripts folder: Load lists it, a click
    // on its row loads it.
    const std::string script = "-- the coast\nlocal harbour = game.marker(\"harbour_1\")\n";
    const fs::path scripts = tavro::app::data_folder() / "scripts";
    fs::create_directories(scripts);
    ASSERT_TRUE(halvkit::core::write_file(scripts / "coast.lua",
                                          std::vector<std::uint8_t>(script.begin(), script.end()))
                    .ok());
    scenario_hand_command(hud, EditorCommand::script);
    ASSERT_EQ(e.panel().page, ScenarioHandPage::script);
    scenario_hand_click(hud, scenario_panel_point(hud, 263));
    e.frame();
    ASSERT_EQ(e.panel().page, ScenarioHandPage::open_script);
    scenario_hand_click(hud, scenario_row_point(hud, "coast.lua"));
    e.frame();
    EXPECT_EQ(e.panel().page, ScenarioHandPage::script);
    EXPECT_EQ(e.world().scenario_script, script) << e.log;
    EXPECT_EQ(hud.editor_model.script_file_name, "coast.lua");
    scenario_hand_click(hud, scenario_panel_point(hud, 20));

    // File ▸ Save as under a typed name; then taken from the world behind
    // the editor's back and brought back by File ▸ Open.
    scenario_hand_command(hud, EditorCommand::save_as);
    ASSERT_EQ(e.panel().page, ScenarioHandPage::save);
    hud.type_text("Coast Trip");
    hud.type_key(13);
    e.frame();
    const fs::path saved = e.viewer->own_scenario_folder() / "Coast Trip.tavro";
    ASSERT_TRUE(fs::is_regular_file(saved)) << e.log;
    e.world().missions.clear();
    e.world().markers.clear();
    e.world().scenario_script.clear();
    e.world().scenario_info.reset();
    scenario_hand_command(hud, EditorCommand::open);
    e.frame();
    ASSERT_EQ(e.panel().page, ScenarioHandPage::open);
    scenario_hand_click(hud, scenario_row_point(hud, "Coast Trip"));
    e.frame();
    ASSERT_TRUE(fs::equivalent(e.session().file, saved)) << e.log;
    EXPECT_EQ(e.world().missions, missions);
    EXPECT_EQ(e.world().players[hud.editor_model.players[0].slot].mission, first_holder);
    EXPECT_EQ(e.world().players[hud.editor_model.players[1].slot].mission, second_holder);
    ASSERT_TRUE(e.world().scenario_info.has_value());
    EXPECT_EQ(e.world().scenario_info->names, info.names);
    EXPECT_EQ(e.world().markers, markers);
    EXPECT_EQ(e.world().scenario_script, script);

    // The description dialog shows the names again.
    scenario_hand_command(hud, EditorCommand::scenario);
    EXPECT_EQ(scenario_panel_widget(hud, 100)->text, "Nordsee");
    EXPECT_EQ(scenario_panel_widget(hud, 101)->text, "North Sea");
}
