#pragma once

// What a user does on the editor's screen by hand: clicks at the points
// where the chrome and the panel show their widgets, and the File menu.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "halvkit/core/files.h"
#include "sim/world/world.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/input/mouse_aim.h"
#include "ui/catalogue.h"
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
// A mouse event as the window sends it: a motion (with the button held when
// `held`) or a press or release of the button at the point.
inline SDL_Event mouse_event(Uint32 type, std::pair<float, float> at, Uint8 button, bool held) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_EVENT_MOUSE_MOTION) {
        event.motion.x = at.first;
        event.motion.y = at.second;
        event.motion.state = held && button != 0 ? SDL_BUTTON_MASK(button) : 0;
    } else {
        event.button.button = button;
        event.button.x = at.first;
        event.button.y = at.second;
        event.button.clicks = 1;
        event.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    }
    return event;
}

inline void click_window(tavro::app::MapInput& input, std::pair<double, double> at) {
    const std::pair<float, float> point{static_cast<float>(at.first), static_cast<float>(at.second)};
    for (const Uint32 type : {SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_EVENT_MOUSE_BUTTON_UP}) {
        input.handle_event(mouse_event(type, point, SDL_BUTTON_LEFT, false));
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

// The panel's widget as the panel shows it now; none when it is missing.
inline const tavro::ui::Form::Widget* panel_widget(tavro::app::Hud& hud, std::int32_t id) {
    hud.place_editor_panel();
    hud.editor_panel->layout(hud.editor_model);
    return tavro_test::editor_panel::widget(hud.editor_panel->form, id);
}

// A command through its menu: the menu's title, then its entry.
inline void choose_command(tavro::app::Hud& hud, tavro::app::EditorCommand command) {
    using tavro::app::EditorChrome;
    for (std::size_t m = 0; m < EditorChrome::kMenus; ++m) {
        const std::vector<EditorChrome::Entry> entries = hud.editor_chrome->entries(m, hud.editor_model);
        for (std::size_t j = 0; j < entries.size(); ++j) {
            if (entries[j].first != command) continue;
            ASSERT_TRUE(entries[j].second) << "the entry can be chosen";
            click_screen(hud, chrome_widget_point(hud, static_cast<std::int32_t>(m) + 1));
            ASSERT_TRUE(hud.editor_chrome->menu_open);
            click_screen(hud,
                         chrome_widget_point(hud, EditorChrome::kFirstEntry + static_cast<std::int32_t>(j)));
            return;
        }
    }
    FAIL() << "no menu holds the command";
}

// --- Steps of a scenario written by hand, each checked as it goes ----------

using HandScreen = tavro_test::editing::EditorScreen;
using HandPage = tavro::app::EditorPanel::Page;

// File ▸ New map ▸ Create: islands and four players.
inline void create_new_map(HandScreen& e) {
    tavro::app::Hud& hud = *e.viewer->hud;
    choose_command(hud, tavro::app::EditorCommand::new_map);
    ASSERT_EQ(e.panel().page, HandPage::new_map);
    click_screen(hud, panel_widget_point(hud, 11));
    e.frame();
    ASSERT_FALSE(e.world().islands.empty()) << e.log;
    ASSERT_EQ(hud.editor_model.players.size(), 4u) << e.log;
}

// The first goal row of the chosen mission that can be stepped.
inline std::int32_t first_live_goal(tavro::app::Hud& hud) {
    for (std::int32_t id = 100; id <= 119; ++id) {
        const tavro::ui::Form::Widget* w = panel_widget(hud, id);
        if (w != nullptr && w->enabled) return id;
    }
    return -1;
}

// The missions the goals page made, and their holders' mission numbers.
struct HandMissions {
    std::vector<tavro::sim::Mission> missions;
    std::uint8_t first_holder = 0;
    std::uint8_t second_holder = 0;
};

// Goals: "+" twice, each mission held by one player and a goal stepped.
inline void add_two_missions(HandScreen& e, HandMissions& made) {
    tavro::app::Hud& hud = *e.viewer->hud;
    choose_command(hud, tavro::app::EditorCommand::goals);
    ASSERT_EQ(e.panel().page, HandPage::goals);
    for (std::uint64_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        click_screen(hud, panel_widget_point(hud, 201));
        e.frame();
        ASSERT_EQ(e.world().missions.size(), m + 1) << e.log;
        EXPECT_EQ(e.panel().goal_choice, m);
        click_screen(hud, panel_widget_point(hud, 230 + static_cast<std::int32_t>(m)));
        e.frame();
        const tavro::sim::Mission before = e.world().missions[m];
        const std::int32_t goal = first_live_goal(hud);
        ASSERT_GE(goal, 100);
        click_screen(hud, panel_widget_point(hud, goal));
        e.frame();
        EXPECT_NE(e.world().missions[m], before) << "the goal was stepped";
        ASSERT_TRUE(panel_widget(hud, 230 + static_cast<std::int32_t>(m))->on);
    }
    made.missions = e.world().missions;
    made.first_holder = e.world().players[hud.editor_model.players[0].slot].mission;
    made.second_holder = e.world().players[hud.editor_model.players[1].slot].mission;
    EXPECT_EQ(made.first_holder, 0);
    EXPECT_EQ(made.second_holder, 1);
    click_screen(hud, panel_widget_point(hud, 20));
    ASSERT_EQ(e.panel().page, HandPage::document);
}

// The description: the German and English names typed on the text page.
inline void name_in_two_languages(HandScreen& e, tavro::sim::ScenarioInfo& named) {
    tavro::app::Hud& hud = *e.viewer->hud;
    choose_command(hud, tavro::app::EditorCommand::scenario);
    ASSERT_EQ(e.panel().page, HandPage::scenario);
    const std::pair<std::int32_t, const char*> names[] = {{100, "Nordsee"}, {101, "North Sea"}};
    for (const auto& [row, name] : names) {
        click_screen(hud, panel_widget_point(hud, row));
        ASSERT_EQ(e.panel().page, HandPage::scenario_text);
        ASSERT_TRUE(hud.takes_text());
        hud.type_text(name);
        click_screen(hud, panel_widget_point(hud, 17));
        e.frame();
        EXPECT_EQ(e.panel().page, HandPage::scenario);
    }
    ASSERT_TRUE(e.world().scenario_info.has_value()) << e.log;
    named = *e.world().scenario_info;
    EXPECT_EQ(named.names.size(), 2U);
    click_screen(hud, panel_widget_point(hud, 20));
}

// The marker tool, a click on open map, the marker renamed "harbour_1".
inline void set_and_rename_marker(HandScreen& e) {
    tavro::app::Hud& hud = *e.viewer->hud;
    click_screen(hud,
                 chrome_widget_point(hud, tavro::app::EditorChrome::kFirstTool +
                                              static_cast<std::int32_t>(tavro::app::EditorTool::marker)));
    ASSERT_EQ(e.panel().page, HandPage::markers);
    tavro::app::MapInput& input = *e.viewer->input;
    const auto mouse = [&](Uint32 type, float x, float y) {
        testing::internal::CaptureStderr();
        input.handle_event(mouse_event(type, {x, y}, SDL_BUTTON_LEFT, false));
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
    click_screen(hud, panel_widget_point(hud, 260));
    ASSERT_EQ(e.panel().page, HandPage::marker_name);
    hud.type_text("harbour_1");
    hud.type_key(13);
    e.frame();
    EXPECT_EQ(e.panel().page, HandPage::markers);
    EXPECT_EQ(e.world().markers.front().name, "harbour_1") << e.log;
}

// The script put into the user's scripts folder as "coast.lua": Load lists
// it, a click on its row loads it.
inline void load_user_script(HandScreen& e, const std::string& script) {
    tavro::app::Hud& hud = *e.viewer->hud;
    const std::filesystem::path scripts = tavro::app::data_folder() / "scripts";
    std::filesystem::create_directories(scripts);
    ASSERT_TRUE(halvkit::core::write_file(scripts / "coast.lua",
                                          std::vector<std::uint8_t>(script.begin(), script.end()))
                    .ok());
    choose_command(hud, tavro::app::EditorCommand::script);
    ASSERT_EQ(e.panel().page, HandPage::script);
    click_screen(hud, panel_widget_point(hud, 263));
    e.frame();
    ASSERT_EQ(e.panel().page, HandPage::open_script);
    click_screen(hud, panel_widget_point(hud, std::nullopt, "coast.lua"));
    e.frame();
    EXPECT_EQ(e.panel().page, HandPage::script);
    EXPECT_EQ(e.world().scenario_script, script) << e.log;
    EXPECT_EQ(hud.editor_model.script_file_name, "coast.lua");
    click_screen(hud, panel_widget_point(hud, 20));
}

// The cell of the relations table where the row player meets the column
// player, both counted from the first shown.
constexpr std::int32_t relations_cell(std::int32_t row, std::int32_t column) {
    return 500 + 16 * row + column;
}

inline std::string panel_text(tavro::app::Hud& hud, std::int32_t id) {
    const tavro::ui::Form::Widget* w = panel_widget(hud, id);
    return w != nullptr ? w->text : std::string();
}

// Players ▸ Add, then Diplomacy: the fifth row's cell towards player 1
// clicked until war, which holds for both sides. Gives the new slot.
inline void add_fifth_player_at_war(HandScreen& e, std::uint8_t& fifth) {
    tavro::app::Hud& hud = *e.viewer->hud;
    // The players command stands alone in its menu: its title gives it.
    click_screen(hud, chrome_widget_point(hud, 5));
    ASSERT_EQ(e.panel().page, HandPage::players);
    ASSERT_TRUE(e.panel().dialog());
    click_screen(hud, panel_widget_point(hud, 98));
    e.frame();
    ASSERT_EQ(hud.editor_model.players.size(), 5u) << e.log;
    EXPECT_EQ(hud.editor_model.notice, tavro::ui::tr("editor.players.added"));
    fifth = hud.editor_model.players[4].slot;
    EXPECT_EQ(fifth, 7u);

    click_screen(hud, panel_widget_point(hud, 181));
    ASSERT_EQ(e.panel().page, HandPage::relations);
    const std::string war = tavro::ui::tr("editor.relations.war");
    for (int i = 0; i < 3 && panel_text(hud, relations_cell(4, 0)) != war; ++i) {
        click_screen(hud, panel_widget_point(hud, relations_cell(4, 0)));
        e.frame();
    }
    ASSERT_EQ(panel_text(hud, relations_cell(4, 0)), war) << e.log;
    EXPECT_EQ(panel_text(hud, relations_cell(0, 4)), war);
    EXPECT_FALSE(hud.editor_model.players[0].standings[4].peace);
    click_screen(hud, panel_widget_point(hud, 20));
}

}  // namespace tavro_test::by_hand
