/*
 * Feeds interface actions to MapViewer::apply_hud and checks what they leave behind in the viewer.
 * Single actions are judged by twins: two viewers come from action_viewer(), one gets the action
 * and the other the expected calls made directly, and their Seen snapshots must be equal. Answers
 * and tutorial chapters are judged by tables instead, because they reach beyond the snapshot to
 * the log, submitted orders, settings and a replaced game state. The last tests call
 * local_outcome() and show_end_screen() directly and then check that a rating asked for by action
 * lets the game's clock run on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "halvkit/core/files.h"
#include "sim/outcome/score_sheet.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "ui/build_menu.h"

namespace map_viewer_actions_cases {

namespace fs = std::filesystem;
namespace sim = tavro::sim;
namespace ui = tavro::ui;
using tavro::app::BuildPanel;
using tavro::app::BuildTool;
using tavro::app::GameSound;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro_test::viewer::bare_viewer;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::player_input;
using tavro_test::viewer::small_world;
using Kind = Hud::Action::Kind;
using Mode = BuildTool::Mode;

constexpr std::uint32_t kFarm = 22003;  // the first button of Halvoria's first category
// Follows from the rectangle that action_viewer() sets: 10 + 300 / 2 = 160 across and 20 + 200 / 2
// = 120 down. Change the rectangle and these together, or the turning and zooming cases compare
// against the wrong pivot.
constexpr double kCentreX = 160.0;      // the middle of the interface's map rectangle
constexpr double kCentreY = 120.0;

Hud::Action action(Kind kind) {
    Hud::Action made;
    made.kind = kind;
    return made;
}

// What the value means depends on the kind: a turning step for rotate_building, on or off for
// set_plant_fields, yes, no or a seat for answer, and the chapter just played for
// tutorial_chapter.
Hud::Action with_value(Kind kind, std::int32_t value) {
    Hud::Action made = action(kind);
    made.value = value;
    return made;
}

Hud::Action choose(std::uint32_t building) {
    Hud::Action made = action(Kind::choose_building);
    made.building = building;
    return made;
}

// The position stays a double so that cases can hand over fractions, negative numbers, NaN and
// values far beyond the map. The id matters to kinds that name a ship and is 0 otherwise.
Hud::Action at(Kind kind, double x, double y, std::uint32_t id = 0) {
    Hud::Action made = action(kind);
    made.x = x;
    made.y = y;
    made.id = id;
    return made;
}

// A world of the fixture with one ship of the first player.
sim::World world_with_ship() {
    sim::World world = small_world();
    sim::Ship ship;
    ship.owner = 0;
    ship.x = 10;
    ship.y = 11;
    // No id is given here. EveryKind reads it from a separately built world and uses it for the
    // ships of its viewers, so repeated calls have to yield the same id.
    world.add_ship(ship);
    return world;
}

// A game screen with a stand-in interface that has a build page, a map
// rectangle apart from the window's middle, and the map input of player 0.
std::unique_ptr<MapViewer> action_viewer() {
    auto viewer = bare_viewer(world_with_ship());
    viewer->hud = std::make_unique<Hud>();
    viewer->hud->build_panel =
        std::make_unique<BuildPanel>(tavro_test::build_page::sample_bau(), ui::build_menu(), nullptr);
    viewer->hud->regions.map_view = ui::Rect{10, 20, 300, 200};
    viewer->input = player_input(*viewer, viewer->hud.get());
    // A selection that is not empty from the start makes a dropped or replaced selection differ
    // from one left alone.
    viewer->input->selection.units = {{ui::UnitRef::kShip, 77}};
    return viewer;
}

// What an action may change, to compare a screen with its twin.
struct Seen {
    std::uint8_t rotation = 0;
    std::uint8_t zoom = 0;
    double center_x = 0.0;
    double center_y = 0.0;
    double scale = 0.0;
    Mode mode = Mode::none;
    std::uint32_t building = 0;
    std::int32_t tool_rotation = 0;
    bool plant_fields = false;
    bool blueprints = false;
    std::vector<ui::UnitRef> units;
    std::uint32_t page = 0;
    bool templates_open = false;
    std::optional<sim::GameOutcome> end_screen;
    bool end_on_request = false;
    bool running = true;
    // Compares the camera's doubles exactly. That works because both twins reach their position
    // through the same camera calls from the same start; an action that took another route to
    // nearly the same place would fail here.
    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(const MapViewer& viewer) {
    Seen s;
    s.rotation = viewer.camera.view.rotation;
    s.zoom = static_cast<std::uint8_t>(viewer.camera.view.zoom);
    s.center_x = viewer.camera.center_x;
    s.center_y = viewer.camera.center_y;
    s.scale = viewer.camera.scale;
    s.mode = viewer.build_tool.mode;
    if (const auto* type = viewer.build_tool.selected()) s.building = type->id;
    s.tool_rotation = viewer.build_tool.rotation;
    s.plant_fields = viewer.build_tool.plant_fields;
    s.blueprints = viewer.build_tool.blueprints;
    s.units = viewer.input->selection.units;
    s.page = viewer.hud->mode;
    s.templates_open = viewer.hud->template_window.is_open();
    if (viewer.hud->end_screen_open) s.end_screen = viewer.hud->end_screen.summary.outcome;
    s.end_on_request = viewer.hud->end_screen.preview;
    s.running = viewer.running;
    return s;
}

// googletest finds this through the namespace of Seen and uses it for failure messages. The two
// bytes are widened to int, as a stream would write them as characters. Some fields, such as
// blueprints and running, are compared but not printed.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "turn " << int{s.rotation} << " zoom " << int{s.zoom} << " at " << s.center_x << ","
               << s.center_y << " scale " << s.scale << " mode " << int(s.mode) << " building " << s.building
               << " units " << s.units.size() << " page " << s.page;
}

// Every kind against a twin screen that was changed as the kind asks: the
// view about the map's middle, whole tiles from any position, the build
// tool's modes with the units dropped, and nothing for kinds beyond 19.
TEST(ApplyHud, EveryKind) {
    const DataFolder data;
    const std::uint32_t ship = world_with_ship().ships[0].id;
    // The helpers return closures that copy their arguments, because the arguments of the outer
    // call are gone by the time a twin is changed. center_on takes whole tiles, so a case states
    // the tile its position must become.
    const auto centre = [](std::uint32_t x, std::uint32_t y) {
        return [x, y](MapViewer& v) { v.camera.center_on({x, y}); };
    };
    const auto tool = [](Mode mode) {
        return [mode](MapViewer& v) {
            v.build_tool.set_mode(mode);
            v.input->selection.units.clear();
        };
    };
    const auto none = [](MapViewer&) {};
    // NaN compares false with any number, so a plain check against a lower and an upper bound lets
    // it through; it must become 0. The huge row 1e300 must become 4294967295, the largest 32-bit
    // value, since converting such a double directly is undefined in C++. Within range the
    // fraction is cut off: 12.9 becomes 12.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct Case {
        const char* what;
        Hud::Action action;
        std::function<void(MapViewer&)> twin;
    } cases[] = {
        {"0 turns back about the map's middle", action(Kind::rotate_left),
         [](MapViewer& v) { v.camera.set_rotation(3, kCentreX, kCentreY); }},
        {"1 turns on", action(Kind::rotate_right),
         [](MapViewer& v) { v.camera.set_rotation(1, kCentreX, kCentreY); }},
        {"2 zooms in by -2", action(Kind::zoom_in),
         [](MapViewer& v) { v.zoom_by(-2.0, kCentreX, kCentreY); }},
        {"3 zooms out by +2", action(Kind::zoom_out),
         [](MapViewer& v) { v.zoom_by(2.0, kCentreX, kCentreY); }},
        {"4 a negative column is column 0", at(Kind::minimap_centre, -3.7, 12.9), centre(0, 12)},
        {"5 the same", at(Kind::centre_on, -3.7, 12.9), centre(0, 12)},
        {"5 NaN is 0, a huge row the last", at(Kind::centre_on, nan, 1e300), centre(0, 4294967295u)},
        {"6 a building the tool lists", choose(kFarm),
         [](MapViewer& v) {
             // For an unlisted id the next case expects no change at all, so the id must be
             // checked before the mode is set and the units are dropped.
             v.build_tool.select(kFarm);
             v.build_tool.set_mode(Mode::build);
             v.input->selection.units.clear();
         }},
        {"6 a building the tool does not list", choose(29999), none},
        {"7 demolish", action(Kind::demolish_tool), tool(Mode::demolish)},
        {"8 copy", action(Kind::copy_tool), tool(Mode::copy)},
        {"9 move", action(Kind::move_tool), tool(Mode::move)},
        {"10 blueprints, then the build page's choice", action(Kind::blueprint_tool),
         [](MapViewer& v) {
             // The action names no building. The farm comes from the build page's own choice, the
             // first button of its first category, which is why the twin selects kFarm by hand.
             v.input->toggle_blueprint();
             v.hud->mode = Hud::kBuildPage;
             v.build_tool.select(kFarm);
             v.build_tool.set_mode(Mode::build);
             v.input->selection.units.clear();
         }},
        {"11 templates copy and open the list", action(Kind::templates),
         [](MapViewer& v) {
             v.build_tool.set_mode(Mode::copy);
             v.input->selection.units.clear();
             v.hud->template_window.open_list();
         }},
        {"12 turns the building in hand", with_value(Kind::rotate_building, 1),
         [](MapViewer& v) { v.build_tool.rotate(1); }},
        {"13 off", action(Kind::tool_off), none},
        {"14 planting at once", with_value(Kind::set_plant_fields, 1),
         [](MapViewer& v) { v.build_tool.plant_fields = true; }},
        {"15 without a Kontor type nothing changes", at(Kind::found_kontor, 0, 0, ship), none},
        {"16 no question open, no orders parked", with_value(Kind::answer, 1), none},
        {"17 a ship that exists is selected alone", at(Kind::go_to_ship, 30.5, -2, ship),
         [ship](MapViewer& v) {
             // The position is cut to a tile as for kinds 4 and 5, 30.5 to 30 and -2 to 0.
             // Assigning a new list removes unit 77, whereas for a ship that is gone, in the next
             // case, unit 77 stays selected.
             v.camera.center_on({30, 0});
             v.input->selection.units = {{ui::UnitRef::kShip, ship}};
         }},
        {"17 a ship that is gone only moves the view", at(Kind::go_to_ship, 30.5, 8, ship + 5),
         centre(30, 8)},
        {"18 the rating of the game so far", action(Kind::end_screen),
         [](MapViewer& v) {
             // Just the outcome is filled in because the snapshot takes nothing else from the
             // summary. The true marks the screen as asked for, which seen() reads back as
             // preview.
             sim::EndScreenSummary summary;
             summary.outcome = sim::kGameOpen;
             v.hud->open_end_screen(summary, true);
         }},
        {"20 is no kind", action(static_cast<Kind>(20)), none},
        {"255 is no kind", action(static_cast<Kind>(255)), none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto viewer = action_viewer();
        auto twin = action_viewer();
        c.twin(*twin);
        viewer->apply_hud(c.action);
        EXPECT_EQ(seen(*viewer), seen(*twin));
        // This flag is not part of Seen, so it is checked apart. It holds for kind 18 too, since a
        // rating asked for must not count as the game's own end screen.
        EXPECT_FALSE(viewer->presenter.end_screen_shown) << "no kind ends the game";
    }
}

// The answer goes to the first open question that takes it: quitting, a
// load's choice of seat, else the orders parked behind the order question.
// Own saves are refused here (a file stands where the saves' folder
// belongs), so leaving a game logs the failed save of "lastgame" and leaves
// all the same.
TEST(ApplyHud, AnswerRouting) {
    const struct Case {
        const char* what;
        bool quit_asked;
        bool main_menu;  // the interface has one
        bool menu_shown;
        bool choosing_seat;
        std::int32_t value;
        bool running;
        bool menu_after;
        const char* log;
        // One order is parked before each case, and these two counts tell its fate: 0 and 1 means
        // untouched, 1 and 0 sent, 0 and 0 thrown away.
        std::size_t orders;  // the parked ones submitted
        std::size_t parked;  // still parked
    } cases[] = {
        {"quit in the main menu", true, true, true, false, 1, false, true,
         "quit: \"Beenden\" in the main menu\n", 0, 1},
        {"quit a game for the menu", true, true, false, false, 1, true, true, "lastgame: ", 0, 1},
        {"quit a game without a main menu ends the run", true, false, false, false, 1, false, false,
         "lastgame: ", 0, 1},
        {"no to quitting", true, true, false, false, 0, true, false, "", 0, 1},
        {"a load waiting for a seat takes it", false, false, false, true, 3, true, false, "", 0, 1},
        {"yes to the parked orders", false, false, false, false, 1, true, false, "", 1, 0},
        {"no to the parked orders", false, false, false, false, 0, true, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFolder data;
        data.write("saves", "a file where the folder belongs");
        auto viewer = action_viewer();
        Hud& hud = *viewer->hud;
        hud.main_menu.reset();
        // Starting on the games page makes it visible whether leaving a game puts the menu back on
        // its main page.
        if (c.main_menu) tavro_test::main_menu::give_main_menu(hud).page = tavro::app::MainMenu::Page::games;
        hud.menu_open = c.menu_shown;
        hud.ask("Sure?");
        viewer->quit_asked = c.quit_asked;
        // A load waiting for a seat of a world without human seats: the
        // answer ends the wait and installs nothing.
        if (c.choosing_seat) viewer->pending_load.emplace();
        // Arms an end screen that is still to come; leaving the game must cancel it, while
        // staying, even after a no, must keep it.
        viewer->presenter.expect_end_screen(sim::kGameWon, 5000, 0);
        std::vector<sim::Command> submitted;
        viewer->commands.watch = [&submitted](const sim::Command& order) { submitted.push_back(order); };
        viewer->input->parked_orders = {sim::GameSpeedOrder{0, sim::GameSpeedOrder::kSpeed, 2}};

        // Capturing starts after the set-up, because the expected text is compared with the very
        // start of the output.
        testing::internal::CaptureStderr();
        viewer->apply_hud(with_value(Kind::answer, c.value));
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(hud.question) << "the box closes";
        EXPECT_FALSE(viewer->quit_asked);
        EXPECT_EQ(viewer->running, c.running);
        EXPECT_EQ(hud.menu_open, c.menu_after);
        // A game is left by a yes to quitting while no menu is shown. With answer 0 the game goes
        // on; with the menu shown there is no game to leave; and the seat answer 3 does not count
        // because quit_asked is false.
        const bool left = c.quit_asked && c.value != 0 && !c.menu_shown;
        if (c.main_menu) {
            EXPECT_EQ(hud.main_menu->page == tavro::app::MainMenu::Page::main, left) << "opened afresh";
        }
        EXPECT_EQ(viewer->presenter.pending_end.has_value(), !left) << "leaving cancels a pending end screen";
        if (*c.log != '\0') {
            EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
        }
        EXPECT_EQ(log.find("lastgame: ") != std::string::npos, left) << log;
        EXPECT_EQ(submitted.size(), c.orders);
        EXPECT_EQ(viewer->input->parked_orders.size(), c.parked);
        EXPECT_FALSE(viewer->pending_load) << "a waiting load takes the answer";
    }
}

// The chapter just played leads to the next one, whose scenario the menu
// names; the last, an unnamed or unloadable chapter and a screen without a
// main menu go back to the menu (or end the run); the settings keep the
// next chapter in any case.
TEST(ApplyHud, TutorialChapters) {
    const fs::path scenario = tavro_test::viewer::Sample::get().scenario();
    const struct Case {
        const char* what;
        std::int32_t played;
        bool main_menu;
        std::string file;  // of the next chapter
        // The next chapter, played + 1, so 3 gives 4. After the last one, 4, and for -1 it is 0.
        // It is kept even when loading fails: chapter 2 with a bad path still saves 3.
        std::uint8_t saved;
        bool loaded;
        bool running;
        const char* log;
    } cases[] = {
        {"0 loads chapter 1", 0, true, halvkit::core::path_to_utf8(scenario), 1, true, true, ""},
        {"3 loads chapter 4", 3, true, halvkit::core::path_to_utf8(scenario), 4, true, true, ""},
        {"4 was the last", 4, true, halvkit::core::path_to_utf8(scenario), 0, false, true, ""},
        {"a chapter no scenario has", 1, true, "", 2, false, true, "tutorial: no such chapter\n"},
        {"a scenario that does not load", 2, true, "/nowhere/at/all.szs", 3, false, true, "tutorial: "},
        {"no chapter before the first", -1, true, halvkit::core::path_to_utf8(scenario), 0, false, true, ""},
        {"without a main menu the run ends", 0, false, halvkit::core::path_to_utf8(scenario), 1, false, false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFolder data;
        tavro::app::ViewerOptions options = tavro_test::viewer::sample_options();
        MapViewer::Seams seams;
        seams.make_hud = [&c] {
            auto hud = std::make_unique<Hud>();
            if (!c.main_menu) return hud;
            tavro::app::MainMenu& menu = tavro_test::main_menu::give_main_menu(*hud);
            // 9 is no result in the table, so a chapter written by the action can be told from the
            // starting value.
            menu.tutorial_chapter = 9;
            menu.page = tavro::app::MainMenu::Page::games;
            // The tutorial's one entry holds the next chapter's file.
            tavro::app::MenuScenario tutorial;
            tutorial.mission = 0;
            // Chapters 0 to 3 have a successor. For -1, for 4 and for an empty name the list stays
            // empty; with chapter 1 that yields the message that there is no such chapter, while
            // for -1 and 4 nothing is reported.
            if (c.played >= 0 && c.played < 4 && !c.file.empty())
                tutorial.files.push_back(
                    {static_cast<std::uint8_t>(c.played + 1), halvkit::core::path_from_utf8(c.file)});
            menu.scenarios = {tutorial};
            return hud;
        };
        auto viewer = tavro_test::viewer::sample_viewer(options, std::move(seams));
        ASSERT_TRUE(viewer);
        // Kept for its address alone: a loaded chapter replaces the state, so the old object may
        // be gone when the two pointers are compared.
        const tavro::app::GameState* before = viewer->state.get();
        // A speech waiting, which the chapter's start silences.
        ASSERT_TRUE(viewer->sound->voices().queue(282, 1));

        testing::internal::CaptureStderr();
        viewer->apply_hud(with_value(Kind::tutorial_chapter, c.played));
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(viewer->sound->voices().waiting(), 0u);
        EXPECT_EQ(viewer->settings.tutorial_chapter, c.saved);
        EXPECT_NE(data.read("settings.cfg").find("tutorial_chapter = " + std::to_string(c.saved)),
                  std::string::npos);
        EXPECT_EQ(viewer->hud->main_menu != nullptr, c.main_menu);
        if (c.main_menu) {
            EXPECT_EQ(viewer->hud->main_menu->tutorial_chapter, c.saved);
            // A loaded chapter leaves the menu on the games page it had and merely closes it;
            // going back to the menu puts it on the main page and opens it.
            EXPECT_EQ(viewer->hud->main_menu->page == tavro::app::MainMenu::Page::main, !c.loaded)
                << "opened afresh";
        }
        EXPECT_EQ(viewer->state.get() != before, c.loaded);
        EXPECT_EQ(viewer->running, c.running);
        EXPECT_EQ(viewer->hud->menu_open, c.main_menu && !c.loaded);
        if (*c.log != '\0') {
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        }
        if (*c.log == '\0') {
            EXPECT_EQ(log.find("tutorial:"), std::string::npos) << log;
        }
    }
}

// Won, lost, and otherwise open while the game runs and lost once it ended;
// a local player outside the list has only the game's state.
TEST(LocalOutcome, ThreeCases) {
    // The rows follow an order of precedence: a win counts first, then a defeat, then whether the
    // game has ended. So a player who has won and is defeated in an ended game still gets
    // kGameWon.
    const struct Case {
        const char* what;
        std::uint8_t local;
        std::uint8_t won;
        sim::PlayerState state;
        bool over;
        sim::GameOutcome outcome;
    } cases[] = {
        {"won", 0, 1, sim::PlayerState::active, false, sim::kGameWon},
        {"won beats lost", 0, 1, sim::PlayerState::defeated, true, sim::kGameWon},
        {"lost", 0, 0, sim::PlayerState::defeated, false, sim::kGameLost},
        {"playing on", 0, 0, sim::PlayerState::active, false, sim::kGameOpen},
        {"the game ended for another", 0, 0, sim::PlayerState::active, true, sim::kGameLost},
        {"no seat, running", 255, 1, sim::PlayerState::active, false, sim::kGameOpen},
        {"no seat, ended", 255, 1, sim::PlayerState::active, true, sim::kGameLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto viewer = bare_viewer();
        viewer->local_player = c.local;
        sim::World& world = viewer->state->world;
        // Player 0 is changed even when the local player is 255. In those rows won is 1, so
        // reading player 0 in place of the missing seat would give a win and fail the case.
        world.players[0].won = c.won;
        world.players[0].state = c.state;
        if (c.over) world.outcome = sim::World::Outcome{1000, 1};
        EXPECT_EQ(viewer->local_outcome(), c.outcome);
    }
}

// The end screen carries the summary of the local player; asked for during
// the game it leaves the game's own end screen to come.
TEST(EndScreen, TheSummaryAndWhoAskedForIt) {
    auto viewer = bare_viewer();
    viewer->show_end_screen(sim::kGameOpen, true);
    EXPECT_FALSE(viewer->presenter.end_screen_shown) << "without an interface nothing happens";
    viewer->hud = std::make_unique<Hud>();
    viewer->local_player = 2;
    // One viewer serves both passes. The requested screen comes first, while the flag for the
    // game's own end screen is still unset; the second pass then sets it.
    for (const bool on_request : {true, false}) {
        SCOPED_TRACE(on_request);
        viewer->show_end_screen(sim::kGameLost, on_request);
        ASSERT_TRUE(viewer->hud->end_screen_open);
        EXPECT_EQ(viewer->hud->end_screen.summary,
                  sim::end_screen_summary(viewer->state->world, viewer->buildings, 2, sim::kGameLost));
        EXPECT_EQ(viewer->hud->end_screen.preview, on_request);
        EXPECT_EQ(viewer->presenter.end_screen_shown, !on_request);
    }
}

// The rating asked for keeps the game ticking.
TEST(EndScreen, OnRequestTheTicksGoOn) {
    const DataFolder data;
    auto viewer = bare_viewer();
    viewer->hud = std::make_unique<Hud>();
    viewer->apply_hud(action(Kind::end_screen));
    const std::uint64_t before = viewer->state->world.time_ms;
    viewer->update(100);
    EXPECT_GT(viewer->state->world.time_ms, before);
}

}  // namespace map_viewer_actions_cases
