/*
 * Tests the life of an editor session: entering with a world, the requests and checks of a frame,
 * edits through the history, and leaving. Entering makes the world the viewer's game state and
 * points the session's document at it, so an edit changes the game's own world. A frame serves the
 * queued requests and drops a selection, a placing or a patrol picking that no longer fits the
 * page or the unit. Leaving ends the session but keeps the world. A failed enter must leave the
 * old state, the live tables and the interface as they were, so several tests compare them before
 * and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/startup/save_slots.h"
#include "halvkit/core/files.h"
#include "net/session.h"
#include "sim/generation/new_game.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/sim/world_compare.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorPanel;
using tapp::EditorPick;
using tapp::EditorRequest;
using tavro_test::editing::CountingEdit;
using tavro_test::editing::EditorScreen;

using Page = EditorPanel::Page;

// A multiplayer session that does nothing.
class IdleSession : public tavro::net::Session {
public:
    // The base gets no connection and the overrides do nothing: being set as the viewer's
    // net_session is the whole use of this class.
    IdleSession() : Session(nullptr, {}) {}
    void submit(ts::Command) override {}
    void update(std::uint32_t, const std::function<bool()>&) override {}
    void say(std::string, std::vector<std::uint8_t>) override {}
};

// What the live tables hold of the values a world's balance changes.
std::vector<std::int64_t> live_values(const tapp::MapViewer& viewer) {
    // Takes one number for each building type and each figure type. Comparing the list from before
    // with the one from after shows whether a world's values were left in the tables.
    std::vector<std::int64_t> values;
    for (const auto& type : viewer.buildings.types) values.push_back(type.produce_amount);
    for (const auto& type : viewer.figures.types) values.push_back(type.speed);
    return values;
}

// The first city of the first human with a position on an island, as a
// world tile.
std::optional<tavro::render::TilePos> home_city(const ts::World& world) {
    const std::uint8_t human = ts::first_human_player(world);
    for (const ts::City& city : world.cities) {
        // A city counts only with both coordinates present and an island index inside the list,
        // since the index is used next. The coordinates are tested for presence and not for their
        // value, so 0 is a valid one.
        if (city.owner != human || !city.kontor_x || !city.kontor_y || city.island >= world.islands.size())
            continue;
        const ts::WorldIsland& island = world.islands[city.island];
        // The city's position is relative to its island. On an island at 100, 50 a position of 3,
        // 4 is the world tile 103, 54.
        return tavro::render::TilePos{island.x + *city.kontor_x, island.y + *city.kontor_y};
    }
    return std::nullopt;
}

TEST(EnterEditor, RefusedWhileAMultiplayerGameRuns) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    // The address is enough to tell later that the refused enter did not put another state in
    // place.
    const tapp::GameState* before = e.viewer->state.get();
    e.viewer->net_session = std::make_unique<IdleSession>();
    const auto entered = e.enter(e.sea());
    ASSERT_FALSE(entered.ok());
    EXPECT_EQ(entered.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(entered.error().message, "no editor while a multiplayer game runs");
    EXPECT_EQ(e.viewer->state.get(), before);
    EXPECT_FALSE(e.viewer->editor_session);
    EXPECT_FALSE(e.viewer->state->editing);
    EXPECT_FALSE(e.viewer->input->editor_open);
    // The refusal comes back as the error alone; logging it is left to the caller.
    EXPECT_TRUE(e.log.empty()) << e.log;
}

TEST(EnterEditor, ANewMapOpensTheEditorLayout) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    // Leftovers from before the editor: a waiting request, a running recovery count and an open
    // menu. Without setting them here the checks below would pass even if entering reset nothing.
    e.viewer->pending_request = EditorRequest(EditorRequest::Kind::leave);
    e.viewer->recovery_since = 5;
    e.viewer->recovery_written = true;
    e.viewer->hud->menu_open = true;
    ASSERT_TRUE(e.enter(e.viewer->sea_world(500, 350)).ok());
    EXPECT_EQ(e.log, "editor: new map, 500x350, 0 islands\n");
    ASSERT_TRUE(e.viewer->editor_session);
    const tapp::MapViewer::EditorSession& session = e.session();
    EXPECT_TRUE(session.file.empty());
    EXPECT_TRUE(session.name.empty());
    EXPECT_FALSE(session.slot);
    EXPECT_EQ(session.document.world, &e.viewer->state->world) << "the document edits the game's world";
    EXPECT_EQ(session.document.history.limit(), 268435456u);
    EXPECT_EQ(session.terrain, tapp::EditorTerrain{});
    EXPECT_EQ(session.terrain.shape, 1u) << "round brushes";
    // Entering and adding the empty description are not edits, so the map starts out unchanged.
    EXPECT_FALSE(e.viewer->editor_map_changed());
    EXPECT_TRUE(e.viewer->state->editing);
    // The description is present but has nothing filled in, which is not the same as having none.
    EXPECT_EQ(e.viewer->state->world.scenario_info, ts::ScenarioInfo{}) << "an empty description";
    EXPECT_FALSE(e.viewer->pending_request);
    EXPECT_EQ(e.viewer->recovery_since, 0u);
    EXPECT_FALSE(e.viewer->recovery_written);
    EXPECT_TRUE(e.viewer->input->editor_open);
    EXPECT_TRUE(e.viewer->hud->editing);
    EXPECT_FALSE(e.viewer->hud->menu_open);
}

// The name and the bound file by where the map came from.
TEST(EnterEditor, FileAndNameByOrigin) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    const ts::World game = e.game_world();
    const fs::path saves = e.viewer->save_folder();
    // Five names give the slots 0 to 4 an entry. Slot 3 gets a name, slot 4 stays empty, and slot
    // 40 lies past the end of the list.
    e.viewer->slots.names.resize(5);
    e.viewer->slots.names[3] = "Slot three";
    struct Case {
        const char* what;
        fs::path path;
        std::optional<std::uint64_t> slot;
        fs::path file;
        std::string name;
        bool described;
    };
    // Only the file with the ending ".tavro", in capitals here, is bound to the session; the
    // ".szs" scenario and the slots leave the bound file empty. A slot takes its name from the
    // list and falls back on the name shown for its file when the entry is empty, as for 4, or
    // missing, as for 40.
    const std::vector<Case> cases = {
        {"own file", "maps/Isles.TAVRO", std::nullopt, "maps/Isles.TAVRO", "Isles", true},
        {"scenario of the game", "Szenes/Isles.szs", std::nullopt, {}, "Isles", true},
        {"named slot", tapp::slot_file(saves, 3), 3, {}, "Slot three", false},
        {"slot without a name",
         tapp::slot_file(saves, 4),
         4,
         {},
         tapp::shown_name(tapp::slot_file(saves, 4)),
         false},
        {"slot past the list", "saves/far.tavro", 40, {}, "far", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts::World world = game;
        // Cleared so that a description found afterwards was added by entering. That happens for
        // the two maps and not for the slots.
        world.scenario_info.reset();
        ASSERT_TRUE(e.enter(std::move(world), c.path, c.slot).ok()) << e.log;
        const tapp::MapViewer::EditorSession& session = e.session();
        EXPECT_EQ(session.file, c.file);
        EXPECT_EQ(session.name, c.name);
        EXPECT_EQ(session.slot, c.slot);
        EXPECT_EQ(e.viewer->state->world.scenario_info.has_value(), c.described);
        // The log gives the path as it was passed in, even where the session binds no file.
        EXPECT_EQ(e.log, "editor: " + hc::path_to_utf8(c.path) + ", " + std::to_string(game.width) + "x" +
                             std::to_string(game.height) + ", " + std::to_string(game.islands.size()) +
                             " islands\n");
    }
}

// A map from a slot is looked at from the first human's city; another map
// keeps the view.
TEST(EnterEditor, ASlotCentresOnTheFirstHumansCity) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    const ts::World game = e.game_world();
    const std::optional<tavro::render::TilePos> home = home_city(game);
    ASSERT_TRUE(home) << "the sample has no city of a human";
    // Worked out on a copy of the viewer's camera, so that its other settings are the same. It
    // gets the size of the world before it is centred, because the camera still holds the size of
    // the map before.
    tavro::render::Camera expected = e.viewer->camera;
    expected.set_world_size(game.width, game.height);
    expected.center_on(*home);
    ASSERT_TRUE(e.enter(game, tapp::slot_file(e.viewer->save_folder(), 1), 1).ok());
    EXPECT_EQ(e.viewer->camera.center_x, expected.center_x);
    EXPECT_EQ(e.viewer->camera.center_y, expected.center_y);

    // Moves the view off the city, so that a second centring would show. The enter that follows
    // names a file but no slot.
    e.viewer->camera.center_on({2, 2});
    const tavro::render::Camera kept = e.viewer->camera;
    ASSERT_TRUE(e.enter(game, "maps/a.tavro").ok());
    EXPECT_EQ(e.viewer->camera.center_x, kept.center_x);
    EXPECT_EQ(e.viewer->camera.center_y, kept.center_y);
}

// Memory running out while the game state is made leaves the game and the
// tables as they were.
TEST(EnterEditor, OutOfMemoryKeepsTheGame) {
    tapp::MapViewer::Seams seams;
    // The flag is captured by reference and stays off while the screen is built, so the viewer
    // gets its first state. It is declared before the screen, and so outlives the seam that reads
    // it.
    bool throwing = false;
    seams.making_state = [&throwing] {
        if (throwing) throw std::bad_alloc();
    };
    EditorScreen e(std::move(seams));
    ASSERT_TRUE(e.viewer);
    const tapp::GameState* before = e.viewer->state.get();
    const std::vector<std::int64_t> values = live_values(*e.viewer);
    ts::World world = e.sea();
    ASSERT_FALSE(e.viewer->buildings.types.empty());
    // The world brings balance values of its own, for a building type that exists and for a
    // figure, so that the failing enter has something it could leave behind in the live tables.
    world.balance.building_values = {{e.viewer->buildings.types.front().id, 0, 5}};
    world.balance.figure_values = {{3, 0, 77}};
    throwing = true;
    const auto entered = e.enter(std::move(world));
    ASSERT_FALSE(entered.ok());
    // The bad_alloc does not pass through enter; it comes back as an ordinary error result.
    EXPECT_EQ(entered.error().kind, hc::ErrorKind::platform);
    EXPECT_EQ(entered.error().message, "not enough memory for the map");
    EXPECT_EQ(e.viewer->state.get(), before);
    EXPECT_EQ(live_values(*e.viewer), values);
    EXPECT_FALSE(e.viewer->editor_session);
    EXPECT_FALSE(e.viewer->hud->editing);
}

TEST(StartEditor, FallsBackToTheSeaMap) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    e.viewer->options.editor_file = e.data.path / "no such map.tavro";
    testing::internal::CaptureStderr();
    e.viewer->start_editor();
    const std::string log = testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = tavro_test::viewer::lines_of(log);
    ASSERT_EQ(lines.size(), 2u) << log;
    // A search from the end that may start only at 0 tests for a prefix. The reason after the path
    // is left open, as it comes from the attempt to read the file.
    EXPECT_EQ(lines[0].rfind("error: --editor " + hc::path_to_utf8(e.viewer->options.editor_file) + ": ", 0),
              0u);
    EXPECT_EQ(lines[1], "editor: new map, 500x350, 0 islands");
    ASSERT_TRUE(e.viewer->editor_session);
    EXPECT_EQ(e.viewer->state->world.width, 500u);
    EXPECT_EQ(e.viewer->state->world.height, 350u);
}

TEST(LeaveEditor, BackToTheMenuOrTheEndOfTheRun) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    e.viewer->pending_request = EditorRequest(EditorRequest::Kind::new_map);
    // Kept as an address and compared as one, because leaving must neither copy nor replace the
    // world.
    const ts::World* edited = &e.viewer->state->world;
    testing::internal::CaptureStderr();
    e.viewer->leave_editor();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "editor: left\n");
    EXPECT_FALSE(e.viewer->editor_session);
    EXPECT_FALSE(e.viewer->pending_request);
    EXPECT_FALSE(e.viewer->input->editor_open);
    EXPECT_FALSE(e.viewer->hud->editing);
    EXPECT_TRUE(e.viewer->running);
    EXPECT_EQ(&e.viewer->state->world, edited) << "the edited world stays the game";

    // Without an interface the run ends.
    ASSERT_TRUE(e.enter(e.sea()).ok());
    // Taken away after entering, so that only the leaving runs without an interface. There is then
    // no menu to go back to, and the run stops.
    e.viewer->hud.reset();
    testing::internal::CaptureStderr();
    e.viewer->leave_editor();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "editor: left\n");
    EXPECT_FALSE(e.viewer->running);
}

TEST(ApplyEditor, RequestsStopWhenTheSessionEnds) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    // The first leave ends the session in the middle of the list. The log shows a single "left",
    // and the queue is empty afterwards, so the second leave does not wait for the next session.
    e.frame({EditorRequest(EditorRequest::Kind::view_toggle), EditorRequest(EditorRequest::Kind::leave),
             EditorRequest(EditorRequest::Kind::leave)});
    EXPECT_EQ(e.log, "editor: left\n") << "the second leave is not served";
    EXPECT_FALSE(e.viewer->editor_session);
    EXPECT_TRUE(e.viewer->hud->editor_requests.empty());

    // Without a session nothing is taken.
    e.viewer->hud->editor_requests.push_back(EditorRequest(EditorRequest::Kind::leave));
    e.frame();
    EXPECT_EQ(e.viewer->hud->editor_requests.size(), 1u);
    EXPECT_TRUE(e.log.empty());
}

// The selection stays only on the pages that show it.
TEST(ApplyEditor, SelectionFollowsThePage) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    const std::vector<Page> keeping = {Page::selection,  Page::fertility, Page::city_name,  Page::city_goods,
                                       Page::city_trade, Page::city_ware, Page::ship_cargo, Page::ship_route};
    // A pick of the sea needs no island, city or unit in the map, so it is the page that decides
    // whether it stays.
    const EditorPick picked{EditorPick::sea, 0, 12, 7, 0};
    // Goes through the pages by number, from 0 up to test_as. A page placed after test_as would
    // not be covered and needs the bound moved.
    for (std::uint8_t value = 0; value <= static_cast<std::uint8_t>(Page::test_as); ++value) {
        const Page page = static_cast<Page>(value);
        SCOPED_TRACE(int{value});
        // Set again in each round, because the page before may have cleared it.
        e.session().selection = picked;
        e.panel().page = page;
        e.frame();
        const bool kept = std::find(keeping.begin(), keeping.end(), page) != keeping.end();
        EXPECT_EQ(e.session().selection, kept ? picked : EditorPick{});
    }
}

TEST(ApplyEditor, PatrolPickingFollowsTheSelectedUnit) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    e.panel().page = Page::selection;
    struct Case {
        EditorPick selection;
        bool picking;
    };
    // The unit being given a patrol is 7. Picking goes on only while a unit with that id is
    // selected: unit 8 has another id, ship 7 is another kind, and an empty pick is neither.
    const Case cases[] = {
        {{EditorPick::unit, 0, 0, 0, 7}, true},
        {{EditorPick::unit, 0, 0, 0, 8}, false},
        {{EditorPick::ship, 0, 0, 0, 7}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection.id * 10 + c.selection.kind);
        e.session().patrol_unit = 7;
        e.session().picking_patrol = true;
        e.session().selection = c.selection;
        e.frame();
        EXPECT_EQ(e.session().picking_patrol, c.picking);
    }
}

TEST(ApplyEditor, APlacingEndsOnAnotherPage) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    tapp::IslandPlacing placing;
    placing.mode = tapp::IslandPlacing::Mode::new_placeholder;
    // The placing remembers the page it was begun on. It lives through frames on that page and
    // ends in the first frame on another.
    placing.page = Page::islands;
    e.session().placing = placing;
    e.panel().page = Page::islands;
    e.frame();
    EXPECT_TRUE(e.session().placing);
    e.panel().page = Page::terrain;
    e.frame();
    EXPECT_FALSE(e.session().placing);

    // Without a panel no page is the placing's.
    e.session().placing = placing;
    e.panel().page = Page::islands;
    // Held aside and not destroyed, so that the interface gets its panel back at the end.
    std::unique_ptr<EditorPanel> panel = std::move(e.viewer->hud->editor_panel);
    e.frame();
    EXPECT_FALSE(e.session().placing);
    EXPECT_EQ(e.session().selection, EditorPick{});
    e.viewer->hud->editor_panel = std::move(panel);
}

// An edit goes through the history and brings the screen in step; a refusal
// shows as a failure and changes nothing.
TEST(EditorPerform, SuccessAndRefusal) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea(80, 60)).ok());
    tapp::MapViewer::EditorSession& session = e.session();
    // Sets up what the edit must put right: a pick of island 3 on a map without islands, a placing
    // that moves it, a minimap not marked for rebuilding, and a camera sized for another map.
    session.selection = EditorPick{EditorPick::island, 3, 1, 1, 0};
    tapp::IslandPlacing moving;
    moving.mode = tapp::IslandPlacing::Mode::moving_island;
    moving.page = Page::selection;
    session.placing = moving;
    e.viewer->hud->minimap_rebuild = false;
    e.viewer->camera.set_world_size(10, 10);

    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    const ts::World before = *session.document.world;
    // The edit moves into the history, so the test learns what happened to it through the two
    // counters it was given by reference.
    EXPECT_TRUE(e.viewer->editor_perform(
        std::unique_ptr<tavro::editor::Operation>(std::make_unique<CountingEdit>(applied, reverted))));
    EXPECT_EQ(applied, 1u);
    EXPECT_EQ(reverted, 0u);
    // The counting edit moves the clock on by one, which shows that it ran once and on the
    // document's own world.
    EXPECT_EQ(session.document.world->time_ms, before.time_ms + 1);
    EXPECT_EQ(session.document.history.next_undo(), "counting");
    EXPECT_TRUE(e.viewer->editor_map_changed());
    EXPECT_EQ(session.selection, EditorPick{}) << "an island past the list is no selection";
    EXPECT_FALSE(session.placing) << "nor is moving it";
    EXPECT_TRUE(e.viewer->hud->minimap_rebuild);
    // A camera that already has the right size is not changed by setting it again. The two views
    // differ only if the edit left the size at 10 by 10.
    tavro::render::Camera sized = e.viewer->camera;
    sized.set_world_size(80, 60);
    EXPECT_EQ(e.viewer->camera.view.width, sized.view.width);
    EXPECT_EQ(e.viewer->camera.view.height, sized.view.height);
    EXPECT_TRUE(session.notice.empty());

    const ts::World edited = *session.document.world;
    testing::internal::CaptureStderr();
    // Passes an error where an edit would stand, as an edit function returns it when it refuses.
    // Its message goes to the log, and the session shows a notice marked as a problem.
    EXPECT_FALSE(e.viewer->editor_perform(hc::Error{hc::ErrorKind::unsupported, "no room there"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "editor: no room there\n");
    EXPECT_FALSE(session.notice.empty());
    EXPECT_TRUE(session.notice_problem);
    EXPECT_TRUE(ts::fixture::world_differences(*session.document.world, edited).empty());
    // Still the one step from the edit above: a refusal adds nothing to the history.
    EXPECT_EQ(session.document.history.undo_list().size(), 1u);

    // Undone back to the saved state the map is unchanged.
    ASSERT_TRUE(session.document.history.undo(*session.document.world));
    EXPECT_EQ(reverted, 1u);
    EXPECT_FALSE(e.viewer->editor_map_changed());
}

TEST(EditorNotice, LogsAlsoWithoutASession) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    testing::internal::CaptureStderr();
    // There is no session yet to hold the text, so the log line is all that remains of this
    // notice.
    e.viewer->editor_notice("Text", true, "what happened");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "editor: what happened\n");
    ASSERT_TRUE(e.enter(e.sea()).ok());
    e.viewer->editor_notice("First", true, "one");
    // A new notice replaces the one before as a whole. The mark of a problem goes with the old
    // text, or "Second" would look like a failure.
    e.viewer->editor_notice("Second", false, "two");
    EXPECT_EQ(e.session().notice, "Second");
    EXPECT_FALSE(e.session().notice_problem);
}

// An all-sea world with the empty plan of the first endless game.
TEST(SeaWorld, CarriesTheBlankPlan) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    // A size other than the 500 by 350 of the editor's new map, so that fixed measures would be
    // noticed.
    const ts::World world = e.viewer->sea_world(120, 90);
    EXPECT_EQ(world.width, 120u);
    EXPECT_EQ(world.height, 90u);
    EXPECT_TRUE(world.islands.empty());
    EXPECT_TRUE(world.cities.empty());
    EXPECT_EQ(world.planned_islands, std::optional(ts::blank_plan(e.viewer->directory)));
    const bool all_sea =
        std::all_of(world.cells.begin(), world.cells.end(),
                    [&](const ts::World::Cell& cell) { return cell.island >= world.islands.size(); });
    EXPECT_TRUE(all_sea);
}

}  // namespace
