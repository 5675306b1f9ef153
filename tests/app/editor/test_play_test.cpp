#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/hud/options_panel.h"
#include "halvkit/core/files.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/sim/world_compare.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;

// The editor on the sample game as a map that no longer runs, with a change,
// a selection, a notice and a moved view; the making of game states can be
// made to fail.
struct Tested {
    std::shared_ptr<bool> failing = std::make_shared<bool>(false);
    EditorScreen e{seams()};
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;

    tapp::MapViewer::Seams seams() const {
        tapp::MapViewer::Seams made;
        made.making_state = [failing = failing] {
            if (*failing) throw std::bad_alloc();
        };
        return made;
    }

    bool open() {
        if (!e.viewer) return false;
        ts::World map = e.game_world();
        map.simulation_state.clear();
        if (!e.enter(std::move(map)).ok()) return false;
        e.change(applied, reverted);
        e.session().selection = tapp::EditorPick{tapp::EditorPick::sea, 0, 3, 4, 0};
        e.session().notice = "before";
        e.viewer->camera.center_on({20, 30});
        return true;
    }
    // A test play asked for as the panel asks: 0 the map's humans, else the
    // slot + 1.
    void play(std::uint64_t index = 0) {
        EditorRequest request(Kind::test_play);
        request.index = index;
        e.frame({request});
    }
    std::string back(const std::function<void()>& action) {
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    }
};

// What the live tables hold of the values a world's balance changes.
std::vector<std::int64_t> table_values(const tapp::MapViewer& viewer) {
    std::vector<std::int64_t> values;
    for (const auto& type : viewer.buildings.types) values.push_back(type.produce_amount);
    for (const auto& type : viewer.figures.types) values.push_back(type.speed);
    return values;
}

std::uint8_t first_of_kind(const ts::World& world, ts::PlayerKind kind) {
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        if (world.players[i].kind == kind) return static_cast<std::uint8_t>(i);
    }
    return ts::kNoPlayer;
}

// The map is played as its own humans with the test notice, never
// autosaved, and the quick save key brings the editor back as it was.
TEST(TestPlay, AsTheMapsHumansAndBackByTheQuickSaveKey) {
    Tested t;
    ASSERT_TRUE(t.open());
    tapp::MapViewer& viewer = *t.e.viewer;
    const ts::World* map = t.e.session().document.world;
    const ts::World before = *map;
    const std::size_t steps = t.e.session().document.history.undo_list().size();
    const tavro::render::Camera camera = viewer.camera;
    const std::vector<std::int64_t> tables = table_values(viewer);

    t.play();
    ASSERT_TRUE(viewer.in_test_game()) << t.e.log;
    EXPECT_NE(t.e.log.find("editor: test game started\n"), std::string::npos) << t.e.log;
    EXPECT_FALSE(viewer.editor_session);
    EXPECT_FALSE(viewer.options.editor);
    EXPECT_FALSE(viewer.input->editor_open);
    EXPECT_FALSE(viewer.hud->editing);
    EXPECT_NE(&viewer.state->world, map);
    EXPECT_EQ(viewer.local_player, ts::first_human_player(before));
    std::string key = viewer.input->key_of(tavro::ui::KeyAction::quick_save);
    if (key.empty()) key = "F5";
    EXPECT_EQ(viewer.presenter.notice(), tavro::ui::tr("notice.test_play", {key}));
    EXPECT_TRUE(fs::exists(viewer.editor_recovery_file())) << "a changed map is kept at once";

    viewer.hud->menu_open = false;
    viewer.settings.display.autosave = 1;
    viewer.autosave_if_due();
    viewer.state->simulation.clock_ms += 120000;
    viewer.autosave_if_due();
    EXPECT_FALSE(viewer.autosave_job) << "no autosave of a test game";

    viewer.view_switches[2] = true;
    const std::string log = t.back([&] { viewer.quick_save(); });
    EXPECT_EQ(log, "editor: back from the test game\n");
    EXPECT_FALSE(viewer.test_play);
    ASSERT_TRUE(viewer.editor_session);
    EXPECT_EQ(t.e.session().document.world, map);
    EXPECT_EQ(&viewer.state->world, map);
    EXPECT_TRUE(ts::fixture::world_differences(*map, before).empty());
    EXPECT_EQ(t.e.session().document.history.undo_list().size(), steps);
    EXPECT_TRUE(viewer.editor_map_changed());
    EXPECT_EQ(t.e.session().selection, (tapp::EditorPick{tapp::EditorPick::sea, 0, 3, 4, 0}));
    EXPECT_EQ(t.e.session().notice, tavro::ui::tr("editor.test_play.back"));
    EXPECT_EQ(viewer.camera.center_x, camera.center_x);
    EXPECT_EQ(viewer.camera.center_y, camera.center_y);
    EXPECT_EQ(table_values(viewer), tables);
    EXPECT_FALSE(viewer.view_switches[2]) << "the frame rate is off";
    EXPECT_TRUE(viewer.options.editor);
    EXPECT_TRUE(viewer.input->editor_open);
    EXPECT_TRUE(viewer.hud->editing);
    EXPECT_FALSE(fs::exists(viewer.quick_save_path()));
}

// A chosen computer is the human of the test game and a computer again in the
// map; a slot the map does not have falls back to its humans; a map without
// humans is refused.
TEST(TestPlay, AsAChosenSlot) {
    Tested t;
    ASSERT_TRUE(t.open());
    tapp::MapViewer& viewer = *t.e.viewer;
    const ts::World& map = *t.e.session().document.world;
    const std::uint8_t computer = first_of_kind(map, ts::PlayerKind::computer);
    const std::uint8_t human = first_of_kind(map, ts::PlayerKind::human);
    ASSERT_NE(computer, ts::kNoPlayer) << "the sample has a computer player";
    ASSERT_NE(human, ts::kNoPlayer);

    t.play(computer + 1u);
    ASSERT_TRUE(viewer.in_test_game()) << t.e.log;
    EXPECT_EQ(viewer.state->world.players[computer].kind, ts::PlayerKind::human);
    EXPECT_EQ(viewer.state->world.players[human].kind, ts::PlayerKind::computer);
    EXPECT_EQ(viewer.local_player, computer);
    t.back([&] { viewer.editor_end_test_play(); });
    ASSERT_TRUE(viewer.editor_session);
    EXPECT_EQ(t.e.world().players[computer].kind, ts::PlayerKind::computer);
    EXPECT_EQ(t.e.world().players[human].kind, ts::PlayerKind::human);

    t.play(200);
    ASSERT_TRUE(viewer.in_test_game()) << t.e.log;
    EXPECT_EQ(viewer.local_player, human) << "a slot not in the map falls back";
    t.back([&] { viewer.editor_end_test_play(); });

    for (ts::Player& player : t.e.world().players) {
        if (player.kind == ts::PlayerKind::human) player.kind = ts::PlayerKind::computer;
    }
    t.play();
    EXPECT_FALSE(viewer.test_play);
    ASSERT_TRUE(viewer.editor_session);
    EXPECT_EQ(t.e.session().notice, tavro::ui::tr("editor.test_play.no_human"));
    EXPECT_TRUE(t.e.session().notice_problem);
    EXPECT_EQ(t.e.log, "editor: no human player to test with\n");
}

// The quit question, the end screen and the main menu's editor action lead
// back; the quit key asks about the changed map first.
TEST(TestPlay, TheWaysBack) {
    Tested t;
    ASSERT_TRUE(t.open());
    tapp::MapViewer& viewer = *t.e.viewer;

    t.play();
    ASSERT_TRUE(viewer.in_test_game());
    viewer.options.confirm = true;
    viewer.apply_options_event(tapp::OptionsEvent{tapp::OptionsEvent::quit, 0, {}});
    EXPECT_EQ(viewer.hud->question, tavro::ui::tr("dialog.quit_test_game"));
    t.back([&] { viewer.answer_question(1); });
    EXPECT_FALSE(viewer.test_play);
    EXPECT_TRUE(viewer.editor_session);
    EXPECT_TRUE(viewer.running);

    t.play();
    ASSERT_TRUE(viewer.in_test_game());
    viewer.hud->end_choice = tapp::EndScreen::Choice::main_menu;
    t.back([&] { viewer.answer_end_screen(); });
    EXPECT_FALSE(viewer.test_play);
    EXPECT_TRUE(viewer.editor_session);

    t.play();
    ASSERT_TRUE(viewer.in_test_game());
    t.back([&] { viewer.quit(); });
    EXPECT_EQ(viewer.hud->question, tavro::ui::tr("editor.discard")) << "the stashed map is changed";
    EXPECT_TRUE(viewer.running);
    ASSERT_TRUE(viewer.pending_request);
    EXPECT_TRUE(viewer.pending_request->is(Kind::leave));
    viewer.pending_request.reset();
    viewer.hud->question.reset();

    // A game loaded meanwhile is no test game: the quick save key saves it,
    // and the editor action still returns.
    ts::World loaded = t.e.game_world();
    ASSERT_TRUE(viewer.replace_world(std::move(loaded), {}, nullptr).ok());
    EXPECT_TRUE(viewer.test_play);
    EXPECT_FALSE(viewer.in_test_game());
    t.back([&] { viewer.quick_save(); });
    EXPECT_TRUE(fs::exists(viewer.quick_save_path()));
    t.back([&] { EXPECT_TRUE(viewer.open_menu_editor()); });
    EXPECT_FALSE(viewer.test_play);
    ASSERT_TRUE(viewer.editor_session);
    EXPECT_TRUE(viewer.editor_map_changed());
}

// A game that cannot be made leaves the game state, the session, the tables,
// the view and the waiting request exactly as they were.
TEST(TestPlay, AFailureRestoresTheEditor) {
    Tested t;
    ASSERT_TRUE(t.open());
    tapp::MapViewer& viewer = *t.e.viewer;
    const tapp::GameState* state = viewer.state.get();
    const ts::World* map = t.e.session().document.world;
    const std::vector<std::int64_t> tables = table_values(viewer);
    const tavro::render::Camera camera = viewer.camera;
    viewer.pending_request = EditorRequest(Kind::leave);
    *t.failing = true;
    testing::internal::CaptureStderr();
    viewer.editor_test_play(std::nullopt);
    const std::string log = testing::internal::GetCapturedStderr();
    *t.failing = false;
    EXPECT_FALSE(viewer.test_play);
    EXPECT_EQ(viewer.state.get(), state);
    ASSERT_TRUE(viewer.editor_session);
    EXPECT_EQ(t.e.session().document.world, map);
    EXPECT_EQ(t.e.session().document.history.undo_list().size(), 1u);
    EXPECT_EQ(t.e.session().selection, (tapp::EditorPick{tapp::EditorPick::sea, 0, 3, 4, 0}));
    EXPECT_EQ(table_values(viewer), tables);
    EXPECT_EQ(viewer.camera.center_x, camera.center_x);
    EXPECT_EQ(viewer.camera.center_y, camera.center_y);
    ASSERT_TRUE(viewer.pending_request) << "dropped only when the test game starts";
    EXPECT_EQ(
        t.e.session().notice,
        tavro::ui::tr("editor.test_play.failed",
                      {tavro::ui::error_text(
                          hc::Error{hc::ErrorKind::platform, "not enough memory for the game"}, "editor")}));
    EXPECT_TRUE(t.e.session().notice_problem);
    EXPECT_NE(log.find("editor: not enough memory for the game\n"), std::string::npos) << log;
    EXPECT_TRUE(viewer.options.editor);
    EXPECT_TRUE(viewer.hud->editing);
}

}  // namespace
