/*
 * Drives the map editor through its requests and checks what each one leaves behind. A test builds
 * an EditorScreen, enters a map, hands requests to frame(), then reads the world, the session's
 * notice and history, and the log, which holds the output of the latest frame. Answers to
 * questions and the quit key are called on the viewer directly, so their output is captured from
 * stderr by hand. A request may close the session, so code that goes on checks editor_session
 * before it touches the session or the world.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup/data_folder.h"
#include "halvkit/core/files.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/sim/world_compare.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorPanel;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;

EditorRequest request_of(std::uint8_t kind) {
    // The raw byte goes in without passing through Kind, so that bytes with no enumerator can be
    // sent too.
    EditorRequest request;
    request.kind = kind;
    return request;
}

// The sample game as a map that no longer runs.
ts::World stopped_game(const EditorScreen& e) {
    ts::World world = e.game_world();
    // The size of a map with simulation state cannot be changed, so tests that edit the sample
    // game need this emptied.
    world.simulation_state.clear();
    return world;
}

// While the dice preview shows a roll only the kinds that leave it, roll
// again, show the keys or play sound get past; every other byte is refused
// with a notice, and bytes past the last kind do nothing.
TEST(EditorRequests, TheDicePreviewLetsFewKindsPast) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    // These numbers must follow the numbering of the kinds: a new kind counts as refused here
    // until its number is added.
    const std::vector<std::uint8_t> passing = {0, 1, 6, 47, 48, 49, 72, 73, 74};
    // The counter is wider than the byte it stands for; a uint8_t would wrap from 255 to 0 and the
    // loop would not end.
    for (unsigned kind = 0; kind <= 255; ++kind) {
        SCOPED_TRACE(kind);
        // Some kinds close the session, and the next round then needs a fresh one.
        if (!e.viewer->editor_session) {
            ASSERT_TRUE(e.enter(e.sea()).ok());
        }
        // A plan without placeholders, so that a roll of it succeeds.
        ts::World plan = e.sea();
        plan.planned_islands->plan.islands.clear();
        // A plan set aside is what makes the preview show. It is set anew in each round, as the
        // request before may have ended the preview.
        e.session().plan.emplace(std::move(plan));
        // Emptied so that a notice found after the frame comes from this round's request.
        e.session().notice.clear();
        e.session().notice_problem = false;
        EditorRequest request = request_of(static_cast<std::uint8_t>(kind));
        request.live = true;
        request.new_map.islands = 0;
        e.frame({request});
        // Bytes above kLastKind are missing from the list as well, so the first half of the
        // condition keeps them from being expected as refused.
        const bool refused = kind <= EditorRequest::kLastKind &&
                             std::find(passing.begin(), passing.end(), kind) == passing.end();
        // A kind that got past may have closed the editor, and then there is no session whose
        // notice could be read.
        if (!e.viewer->editor_session) continue;
        EXPECT_EQ(e.session().notice, refused ? tavro::ui::tr("editor.preview.busy") : "");
        EXPECT_EQ(e.session().notice_problem, refused);
        EXPECT_EQ(e.log.find("the dice preview shows a roll") != std::string::npos, refused) << e.log;
    }
}

// Every kind byte on a sea map without a preview: nothing breaks, and the
// kinds past the last do nothing at all.
TEST(EditorRequests, EveryKindByte) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    for (unsigned kind = 0; kind <= 255; ++kind) {
        SCOPED_TRACE(kind);
        if (!e.viewer->editor_session) {
            ASSERT_TRUE(e.enter(e.sea()).ok());
        }
        EditorRequest request = request_of(static_cast<std::uint8_t>(kind));
        request.live = true;
        // A full copy, since the frame works on the world itself and the comparison needs the
        // state from before.
        const ts::World before = e.world();
        e.frame({request});
        if (kind > EditorRequest::kLastKind) {
            ASSERT_TRUE(e.viewer->editor_session);
            EXPECT_TRUE(e.log.empty()) << e.log;
            EXPECT_TRUE(ts::fixture::world_differences(e.world(), before).empty());
        }
    }
}

// New map, open and leave ask before a changed map is thrown away; yes
// carries the request out, no keeps the map.
TEST(EditorRequests, TheDiscardQuestion) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    ASSERT_TRUE(e.enter(e.sea()).ok());

    // Unchanged, leave goes at once.
    e.frame({e.ask(Kind::leave)});
    EXPECT_FALSE(e.viewer->editor_session);
    EXPECT_FALSE(e.viewer->hud->question);

    for (const Kind kind : {Kind::new_map, Kind::open_map, Kind::leave}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Width 40 marks the old map: it tells it apart from the new map, which is 500 wide.
        ASSERT_TRUE(e.enter(e.sea(40, 30)).ok());
        // This test never writes the listed file, so the open that a yes lets through ends in a
        // problem notice and the session stays.
        e.viewer->editor_files = {e.data.path / "listed.tavro"};
        // Without a change the request would be carried out at once, as the leave above was.
        e.change(applied, reverted);
        EditorRequest request = e.ask(kind);
        request.new_map.islands = 0;
        e.frame({request});
        ASSERT_TRUE(e.viewer->pending_request);
        // The request itself is kept whole until the answer, which either carries it out or drops
        // it.
        EXPECT_EQ(e.viewer->pending_request->kind, static_cast<std::uint8_t>(kind));
        EXPECT_EQ(e.viewer->hud->question, tavro::ui::tr("editor.discard"));
        ASSERT_TRUE(e.viewer->editor_session) << "nothing happened yet";
        EXPECT_EQ(e.world().width, 40u);

        // A frame does not run the waiting request again.
        e.frame();
        EXPECT_TRUE(e.viewer->pending_request);

        // Answer 0 is no and 1 is yes.
        e.viewer->answer_question(0);
        EXPECT_FALSE(e.viewer->pending_request);
        ASSERT_TRUE(e.viewer->editor_session) << "no keeps the map";
        EXPECT_EQ(e.world().width, 40u);

        // The no dropped the waiting request, so it is sent again to bring the question back.
        e.frame({request});
        // The request now runs inside answer_question and not in a frame, so e.log would miss what
        // it prints.
        testing::internal::CaptureStderr();
        e.viewer->answer_question(1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(e.viewer->pending_request);
        if (kind == Kind::new_map) {
            ASSERT_TRUE(e.viewer->editor_session);
            EXPECT_EQ(e.world().width, 500u) << "a new map of the first size";
        } else if (kind == Kind::open_map) {
            ASSERT_TRUE(e.viewer->editor_session);
            EXPECT_NE(log.find("editor: "), std::string::npos) << "the open failed with a notice";
            EXPECT_TRUE(e.session().notice_problem);
        } else {
            EXPECT_FALSE(e.viewer->editor_session);
            EXPECT_NE(log.find("editor: left"), std::string::npos);
        }
        // New map and the failed open leave a session behind; it is closed so that the next round
        // starts from its own map.
        if (e.viewer->editor_session) e.viewer->leave_editor();
    }
}

TEST(EditorRequests, ViewTogglesAndSound) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    struct Toggle {
        std::uint64_t index;
        int flipped;  // the switch, or -1 for none
    };
    // The index of a request is not the position of its switch: index 2 flips switch 3. Indices 3
    // and 9 flip nothing.
    for (const Toggle t : {Toggle{0, 0}, Toggle{1, 1}, Toggle{2, 3}, Toggle{3, -1}, Toggle{9, -1}}) {
        SCOPED_TRACE(t.index);
        const std::array<bool, 6> before = e.viewer->view_switches;
        EditorRequest request = e.ask(Kind::view_toggle);
        request.index = t.index;
        e.frame({request});
        std::array<bool, 6> expected = before;
        if (t.flipped >= 0)
            expected[static_cast<std::size_t>(t.flipped)] = !expected[static_cast<std::size_t>(t.flipped)];
        EXPECT_EQ(e.viewer->view_switches, expected);
    }

    struct Volume {
        std::uint64_t index;
        std::uint32_t value;
        std::int32_t music;
        std::int32_t effects;
    };
    // 7 lies outside the range a slider can give, -4000 to 0, so a volume still at 7 was not
    // touched.
    e.viewer->settings.audio.music_volume = 7;
    e.viewer->settings.audio.effect_volume = 7;
    // The volume is the slider's value less 4000, with values above 4000 held at 4000: 3900 gives
    // -100, and 4001 gives 0. Index 0 sets the music, 1 and also 5 the effects. The cases build on
    // each other, so the column not set keeps the result of the case before.
    for (const Volume v : {Volume{0, 0, -4000, 7}, Volume{1, 4000, -4000, 0}, Volume{0, 4001, 0, 0},
                           Volume{5, 3900, 0, -100}}) {
        SCOPED_TRACE(v.value);
        EditorRequest request = e.ask(Kind::sound_volume);
        request.index = v.index;
        request.value = v.value;
        request.live = true;
        e.frame({request});
        EXPECT_EQ(e.viewer->settings.audio.music_volume, v.music);
        EXPECT_EQ(e.viewer->settings.audio.effect_volume, v.effects);
    }
    // Remembered to show that switching the effects leaves the music switch as it was.
    const bool music = e.viewer->settings.audio.music;
    EditorRequest off = e.ask(Kind::sound_switch);
    off.index = 1;
    off.live = true;
    e.frame({off});
    EXPECT_FALSE(e.viewer->settings.audio.effects);
    EXPECT_EQ(e.viewer->settings.audio.music, music);

    // Only a slider let go writes the settings.
    const fs::path file = tapp::data_folder() / "settings.cfg";
    std::error_code ignored;
    // Removed first, so that a file found later was written by the frames below. The error code
    // keeps a failed removal from throwing.
    fs::remove(file, ignored);
    e.frame({off});
    EXPECT_FALSE(fs::exists(file)) << "a live slider";
    // The same request with live off is the slider let go, and that writes the file.
    off.live = false;
    off.value = 1;
    e.frame({off});
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(e.viewer->settings.audio.effects);
}

TEST(EditorRequests, SavingANewMapAsksForAName) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    // A map that has no file yet turns to the save page instead of being written.
    e.frame({e.ask(Kind::save)});
    EXPECT_EQ(e.panel().page, EditorPanel::Page::save);

    EditorRequest blank = e.ask(Kind::save_as);
    blank.text = "  \t ";
    // A marker: a save that went through under the blank name would replace it.
    e.session().package = "pack";
    e.frame({blank});
    EXPECT_EQ(e.session().package, "pack") << "a name of blanks saves nothing";
    // The name a file would get if the blanks were trimmed away and the ending added to nothing.
    EXPECT_FALSE(fs::exists(e.viewer->own_scenario_folder() / ".tavro"));
}

TEST(EditorRequests, IslandFilesAreListedSorted) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    const fs::path folder = tapp::data_folder() / "islands";
    // A folder whose name ends like a map file; it must not be listed.
    fs::create_directories(folder / "x.tavro");
    // The list takes .SCP in capitals as well as .tavro, and leaves out .szs. The last name is a
    // small a with two dots, in UTF-8.
    for (const char* name : {"b.tavro", "A.SCP", "c.szs", "\xc3\xa4.tavro"})
        std::ofstream(folder / name) << "x";
    // An entry from an earlier listing, to show that the list is replaced and not added to.
    e.viewer->editor_files = {"old"};
    e.frame({e.ask(Kind::island_files)});
    std::vector<std::string> names;
    for (const fs::path& path : e.viewer->editor_files) names.push_back(hc::path_to_utf8(path.filename()));
    EXPECT_EQ(names, (std::vector<std::string>{"A.SCP", "b.tavro", "\xc3\xa4.tavro"}));
    ASSERT_EQ(e.viewer->editor_entries.size(), 3u);
    // The entries run beside editor_files in the same order; the name shown has lost its ending.
    EXPECT_EQ(e.viewer->editor_entries[0],
              (tapp::EditorFile{"A", tavro::ui::tr("editor.islands.own_files")}));
    // File names are UTF-8 but shown names hold one byte per letter, so the bytes c3 a4 become e4.
    EXPECT_EQ(e.viewer->editor_entries[2].name, "\xe4");

    // A position past the list does nothing.
    EditorRequest far = e.ask(Kind::load_island);
    // With three files the valid positions are 0 to 2, so 3 is the first one past the end.
    far.index = 3;
    e.frame({far});
    EXPECT_TRUE(e.log.empty()) << e.log;
}

// Undo and redo name their step; with nothing to undo nothing shows.
TEST(EditorRequests, UndoAndRedoNotices) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    e.frame({e.ask(Kind::undo)});
    EXPECT_TRUE(e.session().notice.empty());
    EXPECT_TRUE(e.log.empty());
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    // The step's name becomes part of a text key: "tiles" is looked up as "editor.step.tiles".
    e.change(applied, reverted, "tiles");
    e.frame({e.ask(Kind::undo)});
    EXPECT_EQ(reverted, 1u);
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.undone", {tavro::ui::tr("editor.step.tiles")}));
    // Spelled out as well, because the check above would also hold if the catalogue's wording
    // changed.
    EXPECT_EQ(e.session().notice, "Undone: terrain changed");
    EXPECT_FALSE(e.session().notice_problem);
    EXPECT_EQ(e.log, "editor: undo\n");
    e.frame({e.ask(Kind::redo)});
    // Once when the change was made and once by the redo.
    EXPECT_EQ(applied, 2u);
    EXPECT_EQ(e.session().notice, "Redone: terrain changed");
    EXPECT_EQ(e.log, "editor: redo\n");
}

// Map size and fertility edits, undone one by one, give the world it began
// with; redone, the edited one; at the saved serial the map is unchanged.
TEST(EditorRequests, UndoRoundTrips) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    // The map has to be a stopped one, or the size edit would be refused and two steps recorded
    // instead of three.
    ASSERT_TRUE(e.enter(stopped_game(e)).ok());
    ASSERT_FALSE(e.world().islands.empty());
    const ts::World start = e.world();
    EditorRequest wider = e.ask(Kind::world_size);
    wider.width = start.width + 20;
    wider.height = start.height + 10;
    EditorRequest crops = e.ask(Kind::fertility);
    crops.index = 0;
    // Flipping the lowest bit gives a different value whatever the start was: 6 becomes 7, and 7
    // becomes 6.
    crops.fertility = start.islands[0].fertility ^ 1u;
    EditorRequest random = e.ask(Kind::random_fertility);
    random.index = 0;
    random.fertility = start.islands[0].random_fertility ? 0 : 1;
    e.frame({wider, crops, random});
    // The notice of the size edit is still there after the two fertility edits in the same frame.
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.world_size.done",
                                                {std::to_string(wider.width), std::to_string(wider.height)}));
    ASSERT_EQ(e.session().document.history.undo_list().size(), 3u);
    EXPECT_TRUE(e.viewer->editor_map_changed());
    const ts::World end = e.world();
    EXPECT_EQ(end.width, wider.width);
    EXPECT_NE(end.islands[0].fertility, start.islands[0].fertility);

    e.frame({e.ask(Kind::undo), e.ask(Kind::undo), e.ask(Kind::undo)});
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), start).empty());
    // Being changed depends on where the history stands, not on whether edits were ever made: back
    // at the start the map counts as unchanged, and after the redos as changed again.
    EXPECT_FALSE(e.viewer->editor_map_changed());
    e.frame({e.ask(Kind::redo), e.ask(Kind::redo), e.ask(Kind::redo)});
    EXPECT_TRUE(ts::fixture::world_differences(e.world(), end).empty());
    EXPECT_TRUE(e.viewer->editor_map_changed());
}

TEST(EditorRequests, WorldSizeOfARunningGameIsRefused) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ts::World running = e.game_world();
    // The refusal hangs on this state not being empty, so a sample without any is given one byte.
    if (running.simulation_state.empty()) running.simulation_state = {1};
    ASSERT_TRUE(e.enter(std::move(running)).ok());
    const std::uint32_t width = e.world().width;
    EditorRequest wider = e.ask(Kind::world_size);
    wider.width = width + 20;
    // The height stays, so the refusal is for a change of width alone.
    wider.height = e.world().height;
    e.frame({wider});
    EXPECT_EQ(e.world().width, width);
    EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.islands.in_use.game"));
    EXPECT_TRUE(e.session().notice_problem);
    EXPECT_EQ(e.log, "editor: the map of a running game\n");
}

TEST(EditorRequests, GoingToIslandsAndFindings) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(stopped_game(e)).ok());
    const ts::WorldIsland& island = e.world().islands.back();
    const std::uint16_t last = static_cast<std::uint16_t>(e.world().islands.size() - 1);
    e.panel().page = EditorPanel::Page::selection;
    EditorRequest go = e.ask(Kind::go_to_island);
    go.index = last;
    e.frame({go});
    EXPECT_EQ(e.session().selection,
              (tapp::EditorPick{tapp::EditorPick::island, last, static_cast<std::int32_t>(island.x),
                                static_cast<std::int32_t>(island.y), 0}));
    // Centred by the camera's own call on a copy, so any limits it applies count for both sides.
    // The halves are whole numbers: an island at 100 that is 35 wide has its middle at 117.
    tavro::render::Camera expected = e.viewer->camera;
    expected.center_on({island.x + island.map.width / 2, island.y + island.map.height / 2});
    EXPECT_EQ(e.viewer->camera.center_x, expected.center_x);

    e.session().selection = {};
    const tavro::render::Camera kept = e.viewer->camera;
    // The first index past the last island; neither this request nor the find may move the view or
    // select anything.
    go.index = last + 1u;
    EditorRequest find = e.ask(Kind::find);
    find.index = 0;
    e.frame({go, find});
    EXPECT_EQ(e.session().selection, tapp::EditorPick{});
    EXPECT_EQ(e.viewer->camera.center_x, kept.center_x);
    EXPECT_TRUE(e.log.empty());
}

// Local time in the form that the screenshots' names carry. The text stays empty if the time
// cannot be converted.
std::string stamp(std::time_t when) {
    std::tm local{};
    char text[64] = {};
    if (localtime_r(&when, &local) != nullptr) std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// The picture of the map goes beside the screenshots as "map-…", keeping the
// number that a clash of screenshots' names added.
TEST(EditorRequests, TheMapPicture) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea(30, 20)).ok());
    const fs::path folder = tapp::data_folder() / "screenshots";
    fs::create_directories(folder);
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> stamps;
    // The second in which the picture is written is not known beforehand, so the names of this
    // second and the next two are all taken.
    for (std::time_t t = now; t <= now + 2; ++t) {
        stamps.push_back(stamp(t));
        std::ofstream(folder / ("tavrolan-" + stamps.back() + ".png")) << "x";
    }
    e.frame({e.ask(Kind::map_image)});
    EXPECT_FALSE(e.session().notice_problem) << e.session().notice;
    bool found = false;
    for (const std::string& s : stamps) {
        // The screenshot's name for that second is taken, which adds "-2", and the picture keeps
        // it although no "map-" file stood in the way.
        const fs::path picture = folder / ("map-" + s + "-2.png");
        // The picture carries one of the three stamps; the other names are expected to be missing.
        if (!fs::exists(picture)) continue;
        found = true;
        EXPECT_EQ(e.log, "editor: map picture " + hc::path_to_utf8(picture) + "\n");
        EXPECT_EQ(e.session().notice, tavro::ui::tr("editor.export_image.done", {"map-" + s + "-2.png"}));
        const auto bytes = hc::read_file(picture);
        ASSERT_TRUE(bytes.ok());
        // A PNG file begins with a signature of 8 bytes, so there must be something after it.
        EXPECT_GT(bytes.value().size(), 8u);
    }
    EXPECT_TRUE(found) << e.log;
}

// The quit key asks only about a changed map and only while no question shows.
TEST(EditorRequests, TheQuitKey) {
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.sea()).ok());
    testing::internal::CaptureStderr();
    e.viewer->quit();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "quit: the key for quitting (Ctrl+Q)\n");
    EXPECT_FALSE(e.viewer->running);

    // Set back by hand after the first quit, so that the check below shows whether this quit ended
    // the program.
    e.viewer->running = true;
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;
    e.change(applied, reverted);
    e.viewer->quit();
    EXPECT_TRUE(e.viewer->running);
    ASSERT_TRUE(e.viewer->pending_request);
    // The text marks the waiting request as coming from the quit key, so that a yes ends the
    // program and not just the editor.
    EXPECT_EQ(e.viewer->pending_request->text, "quit");
    EXPECT_EQ(e.viewer->hud->question, tavro::ui::tr("editor.discard"));
    testing::internal::CaptureStderr();
    e.viewer->answer_question(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quit: the key for quitting (Ctrl+Q), the editor's changes discarded\n");
    EXPECT_FALSE(e.viewer->running);

    // With a question showing the key quits at once.
    e.viewer->running = true;
    e.viewer->hud->ask("Another question");
    testing::internal::CaptureStderr();
    e.viewer->quit();
    // The output is not checked, but the capture has to be ended, as GoogleTest allows one at a
    // time.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(e.viewer->running);
    // The key leaves no request waiting behind the other question, whose answer could otherwise
    // set it off.
    EXPECT_FALSE(e.viewer->pending_request);
}

}  // namespace
