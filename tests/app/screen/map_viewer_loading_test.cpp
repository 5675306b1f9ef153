/*
 * Checks how a saved game is loaded and how the local person gets a seat in it. A load either
 * takes over at once or waits in pending_load, with the old game still in place, until
 * answer_pending_load names a seat. The tests steer it through the person's id in the settings,
 * through a hook that alters the world just read, and by taking the interface away. Results are
 * read from the screen's state and from the captured stderr log.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <stdexcept>
#include <tuple>

#include "app/screen/map_viewer.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/platform/clock.h"
#include "net/identity.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/seat_games.h"
#include "ui/catalogue.h"

namespace loading_tests {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ts = tavro::sim;
using tavro::app::GameState;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro_test::viewer::bare_viewer;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_viewer;

// The first id goes into the settings, and the world carries its player_verifier value instead of
// the id itself. The second is written into the world as it is, to stand for somebody else, so it
// must differ from that verifier. Neither may be 0, which the table below uses for having no id.
constexpr std::uint64_t kOwnId = 0x5EED0001;
constexpr std::uint64_t kOtherId = 0x5EED0002;

struct LoadingClock {
    LoadingClock() { halvkit::platform::use_fixed_clock(16); }
    ~LoadingClock() { halvkit::platform::use_fixed_clock(0); }
};

fs::path installed(const char* path) {
    return Sample::get().root / path;
}

// The sample game whose second island names a template the installation
// lacks: it loads with one warning.
fs::path game_with_warning(const fs::path& folder) {
    const fs::path file = folder / "warned.szs";
    const halvwrite::Bytes bytes = halvwrite::game_bytes(halvwrite::sample_game_on_template(), true);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is returned. Binary mode keeps the bytes from being changed as line ends.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// A screen over the sample with or without its interface.
std::unique_ptr<MapViewer> loading_viewer(bool with_hud) {
    auto viewer = sample_viewer();
    if (viewer && !with_hud) {
        // The input's pointer is cleared before the interface is destroyed, so that it does not
        // point to a Hud that is gone.
        viewer->input->parts.hud = nullptr;
        viewer->hud.reset();
    }
    return viewer;
}

// The loading table: which file, whose seats, which person, with or
// without the interface.
TEST(LoadGame, AsksForASeatOnlyWhenSeveralPersonsDoNotKnowTheLocalOne) {
    // The question appears only when four things meet: more than one human seat, an id in the
    // settings, no seat that carries its verifier, and an interface to ask with. If one is
    // missing, the load goes through at once, with the known seat if there is one and otherwise
    // seat 0.
    DataFolder data;
    enum class Seat { none, first, second };
    const struct {
        const char* name;
        const char* file;
        std::uint64_t id;
        Seat known;  // the seat that carries the local person's id
        bool other_on_first;
        bool hud;
        bool asks;
        std::uint8_t local;
    } cases[] = {
        {"one person, nobody's id", halvwrite::kSampleScenarioPath, kOwnId, Seat::none, false, true, false,
         0},
        {"one person, another's id", halvwrite::kSampleScenarioPath, kOwnId, Seat::none, true, true, false,
         0},
        {"one person, no interface", halvwrite::kSampleScenarioPath, kOwnId, Seat::none, true, false, false,
         0},
        {"two persons, unknown", halvwrite::kTwoSeatScenarioPath, kOwnId, Seat::none, true, true, true, 0},
        {"two persons, unknown, no interface", halvwrite::kTwoSeatScenarioPath, kOwnId, Seat::none, true,
         false, false, 0},
        {"two persons, the second known", halvwrite::kTwoSeatScenarioPath, kOwnId, Seat::second, true, true,
         false, 1},
        {"two persons, the first known", halvwrite::kTwoSeatScenarioPath, kOwnId, Seat::first, false, true,
         false, 0},
        {"two persons, no id of one's own", halvwrite::kTwoSeatScenarioPath, 0, Seat::none, true, true, false,
         0},
        {"two persons, no id, no interface", halvwrite::kTwoSeatScenarioPath, 0, Seat::none, false, false,
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = loading_viewer(c.hud);
        ASSERT_TRUE(viewer);
        viewer->settings.player_id = c.id;
        const std::uint64_t own = tavro::net::player_verifier(c.id);
        // The hook changes the world before a seat is chosen, so one scenario file serves several
        // rows. For "the second known", humans.at(1) receives the local verifier, and the load
        // takes seat 1 without asking. The foreign id is written first, so a row that set both on
        // the first seat would end with the local one.
        viewer->seams.world_read = [&](ts::World& world) {
            const std::vector<std::uint8_t> humans = ts::human_players(world);
            if (c.other_on_first && !humans.empty()) world.players[humans[0]].player_id = kOtherId;
            if (c.known == Seat::first) world.players[humans.at(0)].player_id = own;
            if (c.known == Seat::second) world.players[humans.at(1)].player_id = own;
        };
        const fs::path file = installed(c.file);
        // Only the address is kept, to tell whether the running game was replaced.
        const GameState* before = viewer->state.get();
        testing::internal::CaptureStderr();
        const auto loaded = viewer->load_game(file, nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_EQ(viewer->pending_load.has_value(), c.asks);
        if (c.asks) {
            EXPECT_EQ(viewer->state.get(), before) << "the running game stays while the seat is open";
            ASSERT_TRUE(viewer->hud && viewer->hud->question);
            EXPECT_EQ(*viewer->hud->question, tavro::ui::tr("dialog.choose_player"));
            ASSERT_EQ(viewer->hud->choices.size(), 2u);
            EXPECT_EQ(viewer->hud->choices, viewer->pending_load->options);
            // The options and this list run in parallel: the answer is a position among the
            // options, and the entry at that position is the player number.
            EXPECT_EQ(viewer->pending_load->humans, (std::vector<std::uint8_t>{0, 1}));
            // With a start position of 0, rfind can match only at the beginning, so this tests
            // that the label starts with the name and leaves the rest of it free.
            EXPECT_EQ(viewer->hud->choices[0].label.rfind("Ilse", 0), 0u);
            EXPECT_EQ(viewer->hud->choices[1].label.rfind("Bertram", 0), 0u);
            EXPECT_EQ(viewer->hud->choices[1].banner, std::optional<std::uint16_t>(1));
            // A waiting load has not touched the screen's game yet, so the checks below apply only
            // to rows that loaded at once.
            continue;
        }
        EXPECT_EQ(viewer->options.game_file, file);
        EXPECT_EQ(viewer->local_player, c.local);
        EXPECT_EQ(viewer->state->world.players[c.local].kind, ts::PlayerKind::human);
        // A file with two persons goes from two human seats to one: the seat taken stays human and
        // the other is handed over.
        EXPECT_EQ(ts::human_players(viewer->state->world).size(), 1u) << "the other seats play by themselves";
        // The taken seat carries the local verifier afterwards, even where the file had somebody
        // else's id in it. Without an id there is nothing to compare.
        if (c.id != 0) {
            EXPECT_EQ(viewer->state->world.players[c.local].player_id, own);
        }
        // Only the row "two persons, unknown, no interface" gets past this condition. There the
        // log has to name the seat, since nobody was asked about it.
        if (!c.hud && std::string(c.file) == halvwrite::kTwoSeatScenarioPath && c.id != 0) {
            EXPECT_NE(log.find("game loaded as player 0: " + hc::path_to_utf8(file) + "\n"),
                      std::string::npos)
                << log;
        }
    }
}

// The answer takes a seat: below the list the first, beyond it the last.
TEST(LoadGame, TheAnswerTakesItsSeat) {
    DataFolder data;
    // The answer is limited to the positions of the two seats: -5 becomes 0, while 2 and 1000
    // become 1.
    const struct {
        std::int32_t value;
        std::uint8_t seat;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 1}, {1000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto viewer = loading_viewer(true);
        ASSERT_TRUE(viewer);
        viewer->settings.player_id = kOwnId;
        // The capture spans both the load and the answer, as the lines looked for below belong to
        // the finished load and not to the waiting one.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(viewer->load_game(installed(halvwrite::kTwoSeatScenarioPath), nullptr).ok());
        ASSERT_TRUE(viewer->pending_load);
        viewer->answer_pending_load(c.value);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(viewer->pending_load);
        EXPECT_EQ(viewer->local_player, c.seat);
        EXPECT_EQ(viewer->state->world.players[c.seat].player_id, tavro::net::player_verifier(kOwnId));
        const std::string loaded_as = "game loaded as player " + std::to_string(c.seat) + ": ";
        EXPECT_NE(log.find(loaded_as), std::string::npos) << log;
        // The log carries the notice's key and the bare file name, so the check depends on neither
        // the language nor the folder.
        EXPECT_NE(log.find("notice: notice.game_loaded TwoSeats.szs\n"), std::string::npos) << log;
        // Nothing waits any more: another answer changes nothing.
        const GameState* now = viewer->state.get();
        viewer->answer_pending_load(0);
        EXPECT_EQ(viewer->state.get(), now);
    }
}

// While the seat is open the game stands still, makes no autosave, and asks
// again once the question box was closed.
TEST(LoadGame, APendingLoadHoldsTheGame) {
    DataFolder data;
    auto viewer = loading_viewer(true);
    ASSERT_TRUE(viewer);
    viewer->settings.player_id = kOwnId;
    viewer->settings.display.autosave = 1;
    std::size_t encoded = 0;
    // Stands in for the real encoder: it counts its calls and returns a single byte, so an
    // autosave that starts by mistake shows in the count.
    viewer->seams.autosave.encode = [&](const ts::World&, const tavro::assets::BuildingTable&,
                                        const ts::Simulation*) -> hc::Result<std::vector<std::uint8_t>> {
        ++encoded;
        return std::vector<std::uint8_t>{1};
    };
    // The game is in play and not in the menu, so the standstill checked below is put down to the
    // waiting load.
    viewer->hud->menu_open = false;
    viewer->autosave_if_due();  // the interval is taken up
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->load_game(installed(halvwrite::kTwoSeatScenarioPath), nullptr).ok());
    testing::internal::GetCapturedStderr();
    const std::uint64_t start = viewer->state->world.time_ms;
    // Closes the question box without an answer. The waiting load stays, and that is what the next
    // update has to ask about again.
    viewer->hud->question.reset();
    viewer->hud->choices.clear();
    viewer->autosave_clock = 0;
    // Moves the simulation's clock on by 600000 ms, ten minutes, with the autosave clock set back
    // to 0. This makes an autosave due, so the count of 0 below means that it was held back.
    viewer->state->simulation.clock_ms += 10 * 60000;
    // Half a second would normally move the world's time on, but it must still equal the time
    // noted before.
    viewer->update(500);
    EXPECT_EQ(viewer->state->world.time_ms, start);
    EXPECT_EQ(encoded, 0u);
    EXPECT_FALSE(viewer->autosave_job);
    ASSERT_TRUE(viewer->hud->question);
    EXPECT_EQ(viewer->hud->choices, viewer->pending_load->options);
}

// Problems of the read show their notice alone, never the loaded one.
TEST(LoadGame, ProblemsShowOnlyTheirNotice) {
    DataFolder data;
    tavro_test::TempFolder folder{"loading_problems"};
    const fs::path file = game_with_warning(folder.path);
    // One flag changes two things. Without it the screen has no interface and the load goes
    // through at once; with it there is an interface and a second person, so the load waits for an
    // answer. The notice must be the same on both paths.
    for (const bool two_seats : {false, true}) {
        SCOPED_TRACE(two_seats);
        auto viewer = loading_viewer(two_seats);
        ASSERT_TRUE(viewer);
        viewer->settings.player_id = kOwnId;
        if (two_seats)
            viewer->seams.world_read = [](ts::World& world) {
                // The second player becomes human. As neither seat carries the local verifier, the
                // question has to come up.
                world.players.at(1).kind = ts::PlayerKind::human;
            };
        testing::internal::CaptureStderr();
        ASSERT_TRUE(viewer->load_game(file, nullptr).ok());
        if (two_seats) viewer->answer_pending_load(0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("warning: island template not found or invalid"), std::string::npos) << log;
        // The number in the notice is the count of problems: the one missing template gives 1, the
        // same value load_problems holds below.
        EXPECT_NE(log.find("notice: notice.load_problems 1\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("notice.game_loaded"), std::string::npos) << log;
        EXPECT_EQ(viewer->load_problems, 1u);
    }
}

// A file that cannot be read leaves the running game and a waiting load.
TEST(LoadGame, AFailedReadChangesNothing) {
    DataFolder data;
    auto viewer = loading_viewer(true);
    ASSERT_TRUE(viewer);
    viewer->settings.player_id = kOwnId;
    testing::internal::CaptureStderr();
    // The first load succeeds but only waits for its seat, so the state noted next is still the
    // game from before it. The second load then fails with both in place, and neither may change.
    ASSERT_TRUE(viewer->load_game(installed(halvwrite::kTwoSeatScenarioPath), nullptr).ok());
    const GameState* before = viewer->state.get();
    const auto missing = viewer->load_game(data.path / "missing.szs", nullptr);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(missing.ok());
    // The kind of the error is checked too, so that a load refused for another reason does not
    // pass as a missing file.
    EXPECT_EQ(missing.error().kind, hc::ErrorKind::not_found);
    EXPECT_EQ(viewer->state.get(), before);
    EXPECT_TRUE(viewer->pending_load) << "only a file read drops the waiting load";
}

}  // namespace loading_tests
