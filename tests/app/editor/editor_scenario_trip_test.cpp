// A map made a scenario in the editor keeps all of it through a save and an
// open, and a test game of it runs its script on its markers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup/data_folder.h"
#include "editor/mission_goals.h"
#include "editor/players.h"
#include "halvkit/core/files.h"
#include "script/game_scripts.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/sim/world_compare.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ed = tavro::editor;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;
using Stroke = tapp::MapInput::Host::Stroke;

// The script looks the marker up by the name the test gives it below and prints its corner and the
// number of markers. The note expected at the end, "harbour at 10, 10 of 2", therefore needs the
// script, the new name and both markers to have come through the save and the open.
constexpr const char* kTripScript =
    "function on_start()\n"
    "  local m = game.marker('harbour')\n"
    "  print('harbour at ' .. m.x .. ', ' .. m.y .. ' of ' .. #game.markers())\n"
    "end\n";

// A refused edit returns false before value() is taken. An accepted one goes straight to the
// document's history, past the viewer's editor_perform, so no notice or screen update comes with
// it.
bool perform(EditorScreen& e, ed::MissionEdit edit) {
    if (!edit.ok()) return false;
    e.session().document.perform(std::move(edit).value());
    return true;
}

// Plays one drag of the mouse. Equal tiles for `from` and `to` make it a click on one tile. What
// the viewer logs replaces the earlier text in e.log.
void stroke(EditorScreen& e, tavro::render::TilePos from, tavro::render::TilePos to) {
    testing::internal::CaptureStderr();
    e.viewer->editor_stroke(from, Stroke::begin, false);
    e.viewer->editor_stroke(to, Stroke::extend, false);
    e.viewer->editor_stroke(to, Stroke::end, false);
    e.log = testing::internal::GetCapturedStderr();
}

TEST(EditorScenarioTrip, PlayersRulesMissionsMarkersAndScriptComeBackAndPlay) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    tapp::MapViewer& viewer = *e.viewer;
    ts::World map = e.game_world();
    map.simulation_state.clear();
    ASSERT_TRUE(e.enter(std::move(map)).ok()) << e.log;

    e.frame({EditorRequest(Kind::add_player)});
    EditorRequest rules(Kind::rules_source);
    rules.index = 1;
    e.frame({rules});
    ASSERT_TRUE(e.world().scenario_info && e.world().scenario_info->rules) << e.log;

    // Read after the player was added, because the missions below go to two different slots.
    const std::vector<std::uint8_t> slots = ed::player_slots(e.world());
    ASSERT_GE(slots.size(), 2u);
    ts::Mission wealth;
    wealth.balance = 5000;
    wealth.text = "Grow rich";
    ts::Mission towns;
    towns.cities = 3;
    towns.text = "Found three towns";
    // An index equal to the size of the list appends a mission, so the size is read anew for the
    // second one.
    ASSERT_TRUE(perform(e, ed::set_mission(e.world(), e.world().missions.size(), wealth)));
    ASSERT_TRUE(perform(e, ed::set_mission(e.world(), e.world().missions.size(), towns)));
    const auto last = static_cast<std::uint8_t>(e.world().missions.size() - 1);
    // The missions are handed out crosswise: the first slot holds the later one (three towns) and
    // the second slot the earlier one (5000). A trip that fell back on list order would show in
    // the comparison.
    ASSERT_TRUE(perform(e, ed::set_mission_holder(e.world(), slots[0], last)));
    ASSERT_TRUE(perform(e, ed::set_mission_holder(e.world(), slots[1], last - 1)));

    // The page decides what a stroke does, so it must be set before the strokes.
    e.panel().page = tapp::EditorPanel::Page::markers;
    stroke(e, {4, 5}, {4, 5});
    // Both end tiles count, so the drag from 10, 10 to 14, 12 makes an area 14 - 10 + 1 = 5 wide
    // and 12 - 10 + 1 = 3 high.
    stroke(e, {10, 10}, {14, 12});
    EditorRequest rename(Kind::marker_name);
    // The last marker in the list is the one drawn second, the 5 by 3 area.
    rename.index = e.world().markers.size() - 1;
    rename.text = "harbour";
    e.frame({rename});
    ASSERT_EQ(e.world().markers.back(), (ts::ScenarioMarker{"harbour", 1, 10, 10, 5, 3}))
        << e.session().notice;

    // The file has to lie directly in the own scripts folder, since a path elsewhere is ignored
    // when the map is opened again.
    const fs::path script = tapp::data_folder() / "scripts" / "trip.lua";
    fs::create_directories(script.parent_path());
    ASSERT_TRUE(hc::write_file(script, std::vector<std::uint8_t>(
                                           kTripScript, kTripScript + std::string(kTripScript).size()))
                    .ok());
    testing::internal::CaptureStderr();
    const bool loaded = viewer.editor_load_script(script);
    e.log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << e.log;

    EditorRequest as(Kind::save_as);
    as.text = "Trip";
    e.frame({as});
    const fs::path saved_file = viewer.own_scenario_folder() / "Trip.tavro";
    ASSERT_TRUE(fs::exists(saved_file)) << e.log << e.session().notice;
    // The game fits the native villages' goodwill to the players whenever it
    // makes a state of a world, the open too; the added player gets its part.
    ts::World saved = e.world();
    ts::fit_goodwill(saved);
    ASSERT_NE(std::string(saved.editor_state.begin(), saved.editor_state.end()).find("script="),
              std::string::npos);

    testing::internal::CaptureStderr();
    const auto opened = viewer.editor_open(saved_file, std::nullopt);
    e.log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(ts::fixture::saved_world_differences(e.world(), saved), std::vector<std::string>{});
    EXPECT_EQ(e.session().script_file, script) << "found again in the map";

    EditorRequest play(Kind::test_play);
    e.frame({play});
    ASSERT_TRUE(viewer.in_test_game()) << e.log << e.session().notice;
    ASSERT_NE(viewer.state->scripts, nullptr);
    // The test gives the scripts their turn by hand after a tick, so no simulation time has to
    // pass before on_start has printed its note.
    viewer.state->scripts->after_tick(viewer.state->simulation, {});
    EXPECT_EQ(viewer.state->scripts->take_notes(),
              (std::vector<tavro::script::ScriptNote>{{"scenario", "harbour at 10, 10 of 2", false}}));
}

}  // namespace
