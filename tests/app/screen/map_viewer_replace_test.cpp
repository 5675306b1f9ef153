/*
 * Tests what happens when a running viewer takes on another world: by replace_world, by load_game,
 * or by adopt_state with a state from make_state. A test builds a bare or sample viewer, sets
 * values that the change must undo, does the change, then checks which pointers, tables and
 * interface parts belong to the new game. Hooks in viewer->seams let a test fail the start, record
 * the order of steps or stand in for autosave output. Further tests cover reading a world file,
 * the choice of seat and the game identity. Tests that depend on frame or tick timing hold a
 * ReplaceClock, since the fixed clock is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/screen/map_viewer.h"
#include "halvkit/platform/clock.h"
#include "net/identity.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/seat_games.h"

namespace replace_tests {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ts = tavro::sim;
using tavro::app::GameState;
using tavro::app::MapViewer;
using tavro_test::viewer::bare_viewer;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_viewer;

// Fixes the platform clock at 16 for one scope and passes 0 when it ends. The destructor does this
// because a failed ASSERT returns from the test at once, and a plain call at the end would be
// skipped.
struct ReplaceClock {
    ReplaceClock() { halvkit::platform::use_fixed_clock(16); }
    ~ReplaceClock() { halvkit::platform::use_fixed_clock(0); }
};

// What the live tables hold of the values a game's balance changes.
std::vector<std::int64_t> table_digest(const MapViewer& viewer) {
    // Building outputs come first, then figure speeds, both in table order, so two digests are
    // equal only if no output and no speed differs. Other columns of the tables are not watched: a
    // balance change to one of them would go unseen here.
    std::vector<std::int64_t> digest;
    for (const auto& type : viewer.buildings.types) digest.push_back(type.produce_amount);
    for (const auto& type : viewer.figures.types) digest.push_back(type.speed);
    return digest;
}

// A game whose balance changes the bakery's output and figure 3's speed.
ts::World rebalanced_world() {
    ts::World world = tavro_test::viewer::small_world();
    world.balance.building_values = {{20503, 0, 5}};
    world.balance.figure_values = {{3, 0, 77}};
    return world;
}

// A start that throws while the state is being made must come back as a platform error and leave
// the viewer as it was. Both kinds of exception are tried: bad_alloc gets a fixed message, while a
// runtime_error has its own text appended to a prefix.
TEST(ReplaceWorld, AFailedStartKeepsTheRunningGameAndItsTables) {
    const struct {
        const char* name;
        std::function<void()> thrown;
        const char* message;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "not enough memory for the game"},
        {"another failure", [] { throw std::runtime_error("no room at sea"); },
         "the game could not start: no room at sea"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = bare_viewer();
        // Kept only for its address: the same pointer afterwards shows that the old state was
        // neither replaced nor rebuilt.
        const GameState* before = viewer->state.get();
        const std::vector<std::int64_t> tables = table_digest(*viewer);
        bool changed = false;
        // The hook runs while the new state is being made. It compares the tables before throwing,
        // because once they are restored nothing shows that they had ever changed, and a start
        // that failed too early would pass unnoticed.
        viewer->seams.making_state = [&] {
            changed = table_digest(*viewer) != tables;
            c.thrown();
        };
        const auto replaced = viewer->replace_world(rebalanced_world(), "new.szs", nullptr);
        ASSERT_FALSE(replaced.ok());
        EXPECT_EQ(replaced.error().kind, hc::ErrorKind::platform);
        EXPECT_EQ(replaced.error().message, c.message);
        EXPECT_TRUE(changed) << "the new game's values were in the tables when it failed";
        EXPECT_EQ(table_digest(*viewer), tables);
        EXPECT_EQ(viewer->state.get(), before);
        // The commands hold a raw pointer into the state, so after a failure it must still point
        // at the simulation of the kept state.
        EXPECT_EQ(viewer->commands.simulation, &viewer->state->simulation);
        EXPECT_NE(viewer->options.game_file, fs::path("new.szs"));
    }
    // Without the failure the new values stand.
    auto viewer = bare_viewer();
    // A second, fresh viewer without the hook shows the other side: the same world does change the
    // digest, and the game file is taken over only on success.
    const std::vector<std::int64_t> tables = table_digest(*viewer);
    ASSERT_TRUE(viewer->replace_world(rebalanced_world(), "new.szs", nullptr).ok());
    EXPECT_NE(table_digest(*viewer), tables);
    EXPECT_EQ(viewer->options.game_file, fs::path("new.szs"));
}

// The count of warnings is an optional output of read_world. The log must carry the warning
// whether or not the caller asks for the count, and a failed read must leave the caller's variable
// alone.
TEST(ReadWorld, WarningsAreLoggedAlsoWithoutACount) {
    DataFolder data;
    tavro_test::TempFolder folder{"read_world"};
    const fs::path file = folder.path / "warned.szs";
    const halvwrite::Bytes bytes = halvwrite::game_bytes(halvwrite::sample_game_on_template(), true);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // read_world opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted);
        // 99 is a value the read would not produce by itself. With a pointer it must become 1,
        // which also shows that the count is assigned and not added, as that would give 100;
        // without a pointer it stays 99.
        std::size_t warnings = 99;
        testing::internal::CaptureStderr();
        const auto read = viewer->read_world(file, counted ? &warnings : nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(read.ok());
        EXPECT_NE(log.find("warning: island template not found or invalid: "), std::string::npos) << log;
        EXPECT_EQ(warnings, counted ? 1u : 99u);
    }
    std::size_t warnings = 99;
    EXPECT_FALSE(viewer->read_world(folder.path / "none.szs", &warnings).ok());
    EXPECT_EQ(warnings, 99u) << "no read, no count";
}

// player_choice returns the indexes of the human seats a person may pick from, or an empty list
// when there is nothing to ask.
TEST(PlayerChoice, ListsTheSeatsOnlyOfAGameThatDoesNotKnowThePerson) {
    constexpr std::uint64_t kId = 77;
    // A seat stores the verifier made from the person's id, not the id itself, so a seat known to
    // the person is one whose player_id equals this value.
    const std::uint64_t own = tavro::net::player_verifier(kId);
    using K = ts::PlayerKind;
    const struct {
        const char* name;
        std::uint64_t id;
        std::vector<std::pair<K, std::uint64_t>> seats;
        // The results are positions in world.players, not a count of humans: with human, computer,
        // human the choice is 0 and 2. A computer seat with the person's verifier does not count
        // as known, so that case still lists 0 and 2. One human alone, or a person whose id is 0,
        // gives no choice.
        std::vector<std::uint8_t> choice;
    } cases[] = {
        {"two unknown", kId, {{K::human, 0}, {K::computer, 0}, {K::human, 5}}, {0, 2}},
        {"three unknown", kId, {{K::human, 1}, {K::human, 2}, {K::human, 3}}, {0, 1, 2}},
        {"one known", kId, {{K::human, 0}, {K::human, own}}, {}},
        {"known computer seat only", kId, {{K::human, 0}, {K::computer, own}, {K::human, 0}}, {0, 2}},
        {"no id of one's own", 0, {{K::human, 0}, {K::human, 0}}, {}},
        {"one human", kId, {{K::human, 9}, {K::computer, 0}}, {}},
        {"none", kId, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = bare_viewer();
        viewer->settings.player_id = c.id;
        ts::World world(8, 8);
        for (const auto& [kind, id] : c.seats) {
            ts::Player player;
            player.kind = kind;
            player.player_id = id;
            world.players.push_back(player);
        }
        EXPECT_EQ(viewer->player_choice(world), c.choice);
    }
}

// The ordered outside calls of an adoption.
TEST(AdoptState, TheStepsComeInTheirOrder) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer && viewer->hud);
    std::vector<std::string> steps;
    // The hook is set after the viewer is built, so the list holds only the steps of the load
    // below. Each step arrives as a string_view and is copied into a string, so the list does not
    // depend on how long the view stays valid.
    viewer->seams.adopting = [&](std::string_view step) { steps.emplace_back(step); };
    // The tool mode, the quit request and the end screen are all set away from their resting
    // values; otherwise the checks below would pass even if the adoption reset nothing.
    viewer->build_tool.set_mode(tavro::app::BuildTool::Mode::demolish);
    viewer->quit_asked = true;
    viewer->presenter.end_screen_shown = true;
    // The log of the load is captured and dropped to keep the test output readable. GoogleTest
    // allows one stderr capture at a time, so each has to be ended before the next begins.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->load_game(Sample::get().root / halvwrite::kBareTutorialScenarioPath, nullptr).ok());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(steps,
              (std::vector<std::string>{"video reset", "presenter cleared", "input reset_game", "tool mode 0",
                                        "hud new game and reset_game", "camera size and centre"}));
    EXPECT_EQ(viewer->build_tool.mode, tavro::app::BuildTool::Mode::none);
    EXPECT_FALSE(viewer->quit_asked);
    EXPECT_FALSE(viewer->presenter.end_screen_shown);
    // Input, hud and commands each keep a raw pointer to the state or its simulation. The old
    // state is gone after the load, so any of them not set again would dangle.
    EXPECT_EQ(viewer->input->parts.state, viewer->state.get());
    EXPECT_EQ(viewer->hud->simulation, &viewer->state->simulation);
    EXPECT_EQ(viewer->commands.simulation, &viewer->state->simulation);
}

// The new game's ambient life follows every tick.
TEST(AdoptState, TheAmbientLifeTicksWithTheNewGame) {
    DataFolder data;
    ReplaceClock clock;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->load_game(Sample::get().scenario(), nullptr).ok());
    testing::internal::GetCapturedStderr();
    for (int tick = 0; tick < 5; ++tick) {
        // The simulation is advanced directly, without viewer->update, so last_time can keep up
        // only if the ambient life is tied to the new simulation's own ticks.
        viewer->state->simulation.advance(50, [] { return true; });
        EXPECT_EQ(viewer->ambient.last_time, viewer->state->world.time_ms);
    }
}

// An editor's state keeps the editor open; a game's closes it.
TEST(AdoptState, OnlyAnEditorStateKeepsTheEditor) {
    DataFolder data;
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing);
        auto viewer = sample_viewer();
        ASSERT_TRUE(viewer && viewer->input && viewer->hud);
        // Session, input flag, hud flag and test play are set up alike in both runs, so the only
        // difference is the editing flag of the adopted state.
        tavro_test::viewer::open_session(*viewer);
        viewer->input->editor_open = true;
        viewer->hud->set_editing(true);
        viewer->test_play.emplace(tavro_test::viewer::bare_test_play(true));
        auto next = viewer->make_state(tavro_test::viewer::small_world(), viewer->options.rules, false);
        // Must be set before the adoption, which reads it to decide what becomes of the editor and
        // whether there is a local player: kNoPlayer for an editor's state, seat 0 for a game's.
        next->editing = editing;
        testing::internal::CaptureStderr();
        viewer->adopt_state(std::move(next), {});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(viewer->editor_session.has_value(), editing);
        EXPECT_EQ(viewer->input->editor_open, editing);
        EXPECT_EQ(viewer->hud->editing, editing);
        ASSERT_TRUE(viewer->test_play);
        EXPECT_FALSE(viewer->test_play->in_test_game) << "the test play's game ended";
        EXPECT_EQ(viewer->local_player, editing ? ts::kNoPlayer : 0);
    }
}

// The first autosave of an adopted game comes a whole interval after it,
// however far its clock has run.
TEST(AdoptState, TheFirstAutosaveComesAWholeIntervalLater) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer && viewer->hud);
    viewer->hud->menu_open = false;
    viewer->settings.display.autosave = 2;
    std::vector<std::uint64_t> encoded;
    viewer->seams.autosave.encode =
        [&](const ts::World&, const tavro::assets::BuildingTable&,
            const ts::Simulation* simulation) -> hc::Result<std::vector<std::uint8_t>> {
        encoded.push_back(simulation->clock_ms);
        return std::vector<std::uint8_t>{1};
    };
    viewer->seams.autosave.pack = [](const std::vector<std::uint8_t>& raw, const ts::SaveOptions&) {
        return hc::Result<std::vector<std::uint8_t>>(raw);
    };
    viewer->seams.autosave.write = [](const fs::path&, std::span<const std::uint8_t>) {
        return hc::Result<hc::Ok>(hc::Ok{});
    };
    // A check before the adoption gives the autosave a chance to note the old game's time. It must
    // start no save, as the expected list holds a single entry.
    viewer->autosave_if_due();
    // 50 hours in milliseconds, 180000000. If the interval were still counted from the old game's
    // clock, the first check at kFar would save at once.
    constexpr std::uint64_t kFar = 50ull * 3600 * 1000;
    auto next = viewer->make_state(tavro_test::viewer::small_world(), viewer->options.rules, false);
    next->simulation.clock_ms = kFar;
    testing::internal::CaptureStderr();
    viewer->adopt_state(std::move(next), {});
    // With the setting at 2 the interval is two minutes, 120000 ms. The checks at 0, 60000 and
    // 119950 ms after the adoption start nothing; the one at exactly 120000 does, so the limit
    // itself counts as due.
    for (const std::uint64_t at : {kFar, kFar + 60000, kFar + 119950, kFar + 120000}) {
        viewer->state->simulation.clock_ms = at;
        viewer->autosave_if_due();
        viewer->finish_autosave(true);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(encoded, (std::vector<std::uint64_t>{kFar + 120000}));
}

// The selection's unit groups come from the world's entry for the local
// player only.
TEST(AdoptState, UnitGroupsAreRestoredForASeatTheWorldKeeps) {
    DataFolder data;
    // A game's local player is seat 0, so one entry is enough to restore the groups. With no
    // entries, seat 0 lies beyond the list and must not be read. In an editor's state there is no
    // local player, so the existing entry 0 is not used.
    const struct {
        const char* name;
        bool editing;
        std::size_t entries;
        bool restored;
    } cases[] = {
        {"the player's entry", false, 1, true},
        {"beyond the list", false, 0, false},
        {"no local player", true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = sample_viewer();
        ASSERT_TRUE(viewer && viewer->input);
        ts::World world = tavro_test::viewer::small_world();
        world.unit_groups.resize(c.entries);
        // Without an entry unit_groups[0] does not exist, so the group is added only when the list
        // has one.
        if (c.entries > 0)
            world.unit_groups[0][3].push_back(ts::GroupMember{ts::GroupMember::Kind::ship, 9, 0, 0});
        auto next = viewer->make_state(std::move(world), viewer->options.rules, false);
        next->editing = c.editing;
        testing::internal::CaptureStderr();
        viewer->adopt_state(std::move(next), {});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(viewer->input->selection.saved_groups()[3].empty(), !c.restored);
    }
}

// A tutorial world starts the tutorial at the settings' chapter, with the
// mission strip open, and the camera over the player's ship.
TEST(AdoptState, ATutorialWorldStartsTheTutorial) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer && viewer->hud);
    viewer->settings.tutorial_chapter = 2;
    // Closed beforehand, so that finding it open later is the work of the load.
    viewer->hud->options_model.mission_window = false;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->load_game(Sample::get().root / halvwrite::kBareTutorialScenarioPath, nullptr).ok());
    testing::internal::GetCapturedStderr();
    const ts::World& world = viewer->state->world;
    EXPECT_EQ(world.tutorial, 1);
    EXPECT_TRUE(world.cities.empty());
    ASSERT_TRUE(viewer->hud->tutorial);
    EXPECT_EQ(viewer->hud->tutorial->chapter, 2);
    EXPECT_TRUE(viewer->hud->options_model.mission_window);
    ASSERT_FALSE(world.ships.empty());
    // With no cities in this world, home_tile falls back to a ship, here the first in the list.
    EXPECT_EQ(viewer->home_tile(), (tavro::render::TilePos{world.ships[0].x, world.ships[0].y}));

    // Another game ends it.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->load_game(Sample::get().scenario(), nullptr).ok());
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(viewer->hud->tutorial);
}

// The chapter's scenario given on the command line starts the tutorial as
// a loaded one does; the sample scenario does not.
TEST(AdoptState, ATutorialWorldOnTheCommandLineStartsTheTutorial) {
    for (const bool tutorial : {true, false}) {
        SCOPED_TRACE(tutorial ? "tutorial scenario" : "sample scenario");
        // Each run has its own data folder, declared before the viewer and so destroyed after it.
        DataFolder data;
        tavro::app::ViewerOptions options = tavro_test::viewer::sample_options();
        if (tutorial) options.game_file = Sample::get().root / halvwrite::kTutorialScenarioPath;
        // The game file is in the options, so the world is taken on while the viewer is built and
        // load_game is never called.
        auto viewer = sample_viewer(options);
        ASSERT_TRUE(viewer && viewer->hud);
        EXPECT_EQ(viewer->state->world.tutorial, tutorial ? 1 : 0);
        EXPECT_EQ(viewer->hud->tutorial.has_value(), tutorial);
        if (tutorial) {
            EXPECT_EQ(viewer->hud->tutorial->chapter, viewer->settings.tutorial_chapter);
        }
        EXPECT_EQ(viewer->hud->options_model.mission_window, tutorial);
    }
}

// game_identity starts from the world's own identity. The override counts only for a game that
// belongs to a campaign, and the presence of a test play sets no_scores.
TEST(GameIdentity, TakesTheCampaignPartAndMarksATestPlay) {
    auto viewer = bare_viewer();
    const ts::GameIdentity plain = viewer->game_identity();
    EXPECT_EQ(plain, ts::game_identity(viewer->state->world));
    // 255 stands for no campaign. The check below needs such a game, as otherwise the override of
    // 3 and 4 would rightly change the identity.
    ASSERT_EQ(plain.campaign, 255);

    viewer->identity_override = std::make_pair(3u, 4u);
    EXPECT_EQ(viewer->game_identity(), plain) << "a game of no campaign stays so";

    viewer->test_play.emplace(tavro_test::viewer::bare_test_play(false));
    ts::GameIdentity tested = plain;
    tested.no_scores = true;
    EXPECT_EQ(viewer->game_identity(), tested);
}

// A game of a campaign takes the part that its file has in its folder's
// campaign group; a file of no campaign keeps its own numbers.
TEST(GameIdentity, ACampaignGameTakesThePartOfItsFile) {
    DataFolder data;
    tavro_test::TempFolder folder{"campaign_identity"};
    const auto write_game = [&](const std::string& name, std::uint32_t campaign) {
        halvwrite::SampleGame game = halvwrite::sample_game();
        game.header.campaign = campaign;
        // All three files carry the same mission number, so the parts 1 and 2 expected below
        // cannot come from the header.
        game.header.mission_number = 255;
        const fs::path file = folder.path / name;
        const halvwrite::Bytes bytes = halvwrite::game_bytes(game, true);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    };
    // All the files are written before the first load, because a part's number depends on which
    // other files of its campaign are in the folder.
    const fs::path first = write_game("Part1.szs", 1);
    const fs::path second = write_game("Part2.szs", 1);
    const fs::path free = write_game("Free.szs", 255);
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    const auto load = [&](const fs::path& file) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(viewer->load_game(file, nullptr).ok());
        testing::internal::GetCapturedStderr();
    };
    // The second part is loaded first, so its number 2 cannot be a count of loads.
    load(second);
    EXPECT_EQ(viewer->identity_override, std::make_pair(1u, 2u));
    ts::GameIdentity part = ts::game_identity(viewer->state->world);
    // Only campaign and mission are replaced; the other fields stay those of the loaded world.
    part.campaign = 1;
    part.mission = 2;
    EXPECT_EQ(viewer->game_identity(), part);
    load(first);
    EXPECT_EQ(viewer->identity_override, std::make_pair(1u, 1u));
    // Loaded after a campaign game, so that an override left over from it would show.
    load(free);
    EXPECT_FALSE(viewer->identity_override) << "no campaign knows the file";
    EXPECT_EQ(viewer->game_identity(), ts::game_identity(viewer->state->world));
}

// The frame after an adoption draws nothing of the game before.
TEST(AdoptState, TheFirstFrameDrawsOnlyTheNewGame) {
    DataFolder data;
    ReplaceClock clock;
    auto fresh = sample_viewer();
    auto played = sample_viewer();
    ASSERT_TRUE(fresh && played);
    // Sixteen frames of play give the ship trail some points, which the check after the loop makes
    // sure of. The figure lists are then filled by hand, so that there is surely something to
    // clear.
    for (int frame = 0; frame < 16; ++frame) {
        played->update(16);
        played->render();
    }
    ASSERT_FALSE(played->ship_trail.trail.points.empty());
    played->walker_figures.instances.resize(2);
    played->cart_figures.instances.resize(2);
    played->effect_figures.resize(2);
    const fs::path file = Sample::get().root / halvwrite::kBareTutorialScenarioPath;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(played->load_game(file, nullptr).ok());
    ASSERT_TRUE(fresh->load_game(file, nullptr).ok());
    testing::internal::GetCapturedStderr();
    // The played viewer has run sixteen updates more than the fresh one. The clocks are made equal
    // so that a different animation phase is not mistaken for remains of the old game.
    played->animation_clock = fresh->animation_clock;
    played->render();
    fresh->render();
    EXPECT_TRUE(played->ship_trail.trail.points.empty());
    EXPECT_TRUE(played->walker_figures.instances.empty());
    EXPECT_TRUE(played->cart_figures.instances.empty());
    EXPECT_TRUE(played->effect_figures.empty());
    // Two empty lists would also be equal, so the fresh viewer must have drawn something for the
    // comparison to mean anything.
    ASSERT_FALSE(fresh->draw_list.empty());
    const auto drawn = [](const MapViewer& viewer) {
        // Sprite and position are compared in drawing order, so a change in the order of the
        // commands fails as well as a missing or extra one.
        std::vector<std::tuple<std::uint32_t, std::int32_t, std::int32_t>> list;
        for (const auto& command : viewer.draw_list) list.emplace_back(command.sprite, command.x, command.y);
        return list;
    };
    EXPECT_EQ(drawn(*played), drawn(*fresh));
}

// The same file loaded twice runs alike.
TEST(LoadGame, TheSameFileLoadedTwiceRunsAlike) {
    DataFolder data;
    ReplaceClock clock;
    std::vector<std::uint64_t> hashes;
    std::vector<std::vector<std::tuple<std::uint32_t, std::int32_t, std::int32_t>>> lists;
    for (int run = 0; run < 2; ++run) {
        // Each run builds a new viewer, so nothing is carried over in it. With the clock fixed and
        // the same ten steps of 16, the two runs have equal input.
        auto viewer = sample_viewer();
        ASSERT_TRUE(viewer);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(viewer->load_game(Sample::get().scenario(), nullptr).ok());
        for (int frame = 0; frame < 10; ++frame) {
            viewer->update(16);
            viewer->render();
        }
        testing::internal::GetCapturedStderr();
        // The hash compares the simulation, the list below what was on screen after the tenth
        // frame. Both are needed, since drawing could differ while the simulation agrees.
        hashes.push_back(viewer->state->simulation.state_hash());
        lists.emplace_back();
        for (const auto& command : viewer->draw_list)
            lists.back().emplace_back(command.sprite, command.x, command.y);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_FALSE(lists[0].empty());
    EXPECT_EQ(lists[0], lists[1]);
}

}  // namespace replace_tests
