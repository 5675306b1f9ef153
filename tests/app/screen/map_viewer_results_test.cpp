/*
 * Checks what the game screen does with the events a running game produces: script notes and
 * messages, announcements with their videos, and game results. The tests build a viewer, fill its
 * script queues or hand notices to show_notices, then look at what came out: the stderr log, the
 * notice line, the video queue or the files in the user's data folder. Script tests go through
 * script_output, which lets the viewer empty its script queues and returns the log and notice
 * together. Where results are recorded, a seam supplies the game's identity, so the names of the
 * score files are known beforehand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "app/video/video_player.h"
#include "assets/campaign_progress.h"
#include "assets/high_scores.h"
#include "halvkit/core/text_encoding.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/sample_packages.h"
#include "tools/halvwrite/sample_results.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace tsc = tavro::script;
using tavro::app::Announcement;
using tavro::app::DirectVideo;
using tavro::app::GameSound;
using tavro::app::MapViewer;
using tavro::app::ScoreUpdate;
using tavro::app::VideoController;
using tavro_test::viewer::bare_viewer;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::has_line_starting;
using tavro_test::viewer::Sample;
using tavro_test::viewer::SampleCopy;

// A bare game screen with scripts, sound and a video controller that plays nothing.
std::unique_ptr<MapViewer> listening_viewer(ts::World world = tavro_test::viewer::small_world(),
                                            const fs::path& root = {}, MapViewer::Seams seams = {}) {
    auto viewer = bare_viewer(std::move(world), root, {}, std::move(seams));
    viewer->state->use_scripts({{"quiet", "", ""}});
    // The sound has to exist before the next line, which hands a raw pointer to it to the video
    // controller. The viewer keeps ownership of both.
    viewer->sound = std::make_unique<GameSound>(viewer->directory, true, true);
    viewer->video = std::make_unique<VideoController>(nullptr, viewer->sound.get());
    return viewer;
}

// What one apply_script_output call leaves behind: log holds the stderr text written during the
// call, notice the line on display afterwards.
struct Output {
    std::string log;
    std::string notice;
};

// Captures stderr around this one call, so lines logged while the viewer was built stay out of the
// result. The braces are evaluated left to right, which ends the capture before the notice is
// read. GoogleTest allows a single stderr capture at a time, so a caller must not have one open.
Output script_output(MapViewer& viewer) {
    testing::internal::CaptureStderr();
    viewer.apply_script_output();
    return {testing::internal::GetCapturedStderr(), viewer.presenter.notice()};
}

TEST(ScriptOutput, NotesGoToTheLogAndFailuresToTheNoticeLine) {
    const struct {
        const char* what;
        std::vector<tsc::ScriptNote> notes;
        std::string notice;
        std::vector<std::string> log;
    } cases[] = {
        {"the scenario's failure",
         {{"scenario", "line 3: boom", true}},
         tavro::ui::tr("error.scenario_script", {"line 3: boom"}),
         {"script scenario: line 3: boom", "notice: error.script scenario"}},
        {"a package's failure",
         {{"mymod", "line 9: nil", true}},
         tavro::ui::tr("error.script", {"mymod: line 9: nil"}),
         {"script mymod: line 9: nil", "notice: error.script mymod"}},
        {"two failures of one package",
         {{"mymod", "first", true}, {"mymod", "second", true}},
         tavro::ui::tr("error.script", {"mymod: second"}),
         {"script mymod: first", "notice: error.script mymod", "script mymod: second",
          "notice: error.script mymod"}},
        {"a plain note", {{"mymod", "hello", false}}, "", {"script mymod: hello"}},
        {"a failure in UTF-8",
         {{"scenario",
           "Gr\xC3\xB6\xC3\x9F"
           "e",
           true}},
         tavro::ui::tr("error.scenario_script", {"Gr\xF6\xDF"
                                                 "e"}),
         {"script scenario: Gr\xC3\xB6\xC3\x9F"
          "e",
          "notice: error.script scenario"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto viewer = listening_viewer();
        for (const tsc::ScriptNote& note : c.notes) viewer->state->scripts->report(note);
        const Output out = script_output(*viewer);
        EXPECT_EQ(out.notice, c.notice);
        EXPECT_EQ(tavro_test::viewer::lines_of(out.log), c.log);
        // The notes must be gone after one pass, or the next call would log them again.
        EXPECT_TRUE(viewer->state->scripts->take_notes().empty());
    }
}

// The stand-in message table knows no message, so a message that is shown
// ends as the unknown message's log line and notice; a skipped one leaves
// nothing.
TEST(ScriptOutput, MessagesReachTheLocalPlayerOrEverybody) {
    const std::string unknown = tavro::ui::tr("error.script_message", {"quest_done"});
    // With the local player set to 1, a message for player 3 is skipped, one for player 1 is
    // shown, and 255 addresses everybody.
    const struct {
        std::uint8_t player;
        bool shown;
    } cases[] = {{3, false}, {255, true}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.player));
        auto viewer = listening_viewer();
        viewer->local_player = 1;
        viewer->state->scripts->show({"quest_done", {{"who", "Anna"}}, c.player, 255});
        const Output out = script_output(*viewer);
        if (c.shown) {
            EXPECT_EQ(tavro_test::viewer::lines_of(out.log),
                      (std::vector<std::string>{"script: no message \"quest_done\" (messages.toml)",
                                                "notice: error.script_message quest_done"}));
            EXPECT_EQ(out.notice, unknown);
        } else {
            EXPECT_EQ(out.log, "");
            EXPECT_EQ(out.notice, "");
        }
        // A message for somebody else is taken off the queue as well, so it cannot pile up or
        // appear later.
        EXPECT_TRUE(viewer->state->scripts->take_messages().empty());
    }
}

// A message of a package's table is told in the log with its text, its
// placeholders filled and in UTF-8, as the player sees it.
TEST(ScriptOutput, AShownMessageIsLoggedWithItsText) {
    auto viewer = listening_viewer();
    std::vector<std::string> problems;
    // The table's key gets the package's name in front: [hello] loaded for "pk" is asked for as
    // "pk:hello" below.
    ASSERT_TRUE(viewer->messages.load_package("pk", "[hello]\ntext = \"Ahoy, {who}!\"\n", {}, problems).ok());
    EXPECT_TRUE(problems.empty());
    viewer->state->scripts->show({"pk:hello", {{"who", "\xC3\x84nne"}}, 255, 255});
    const Output out = script_output(*viewer);
    // The whole log is compared, so a message that was found gives exactly one line and, unlike an
    // unknown one, no notice.
    EXPECT_EQ(tavro_test::viewer::lines_of(out.log),
              (std::vector<std::string>{"script: message \"pk:hello\": Ahoy, \xC3\x84nne!"}));
    EXPECT_EQ(out.notice, "");
}

// The sample package's script tells the first player's money and welcomes
// that player by name: the message waits for the local player only.
TEST(ScriptOutput, TheSamplesWelcomeGoesToTheFirstPlayer) {
    ts::World world = tavro_test::viewer::small_world();
    // The world holds the name with one byte per letter. The script side sees UTF-8, so E4 here is
    // expected as C3 A4 in the note and the message below.
    world.players[0].name = "Kapit\xE4n";
    world.players[0].gold = 1234;
    for (const std::uint8_t local : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(local));
        auto viewer = listening_viewer(world);
        viewer->local_player = local;
        viewer->state->use_scripts({{"harbour", halvwrite::harbour_script(), ""}});
        tsc::GameScripts& scripts = *viewer->state->scripts;
        scripts.after_tick(viewer->state->simulation, {});
        const std::vector<tsc::ScriptNote> notes = scripts.take_notes();
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[1], (tsc::ScriptNote{"harbour", "player 0 Kapit\xC3\xA4n has 1234", false}));
        // Taking the messages empties the queue, so they are checked here and put back with show
        // below; otherwise script_output would find nothing to apply. The notes taken above are
        // not put back, which is why the log can be empty for local player 1.
        const std::vector<tsc::ScriptMessage> messages = scripts.take_messages();
        EXPECT_EQ(
            messages,
            (std::vector<tsc::ScriptMessage>{{"harbour:welcome", {{"name", "Kapit\xC3\xA4n"}}, 0, 255}}));
        for (const tsc::ScriptMessage& message : messages) scripts.show(message);
        const Output out = script_output(*viewer);
        if (local == 0) {
            // The package's message table is not loaded into this viewer, so the complaint about a
            // missing message is the sign that the viewer tried to show it.
            EXPECT_TRUE(has_line_starting(out.log, "script: no message \"harbour:welcome\"")) << out.log;
        } else {
            EXPECT_EQ(out.log, "");
        }
        EXPECT_TRUE(scripts.take_messages().empty());
    }
}

// No use_scripts call is made here, so apply_script_output has to cope with a viewer that was
// given no scripts.
TEST(ScriptOutput, AGameWithoutScriptsHasNone) {
    auto viewer = bare_viewer();
    const Output out = script_output(*viewer);
    EXPECT_EQ(out.log, "");
    EXPECT_EQ(out.notice, "");
}

// The sound's video request goes to the video controller once, with the
// low 16 bits as the video and the announcement's tracks.
TEST(Notices, AnAnnouncementsVideoIsAskedForOnce) {
    auto viewer = listening_viewer();
    std::vector<std::uint32_t> heard;
    // The listener records the order in which announcements are heard, which must be the order of
    // the notices.
    viewer->sound->set_listener([&heard](std::uint32_t message, std::uint16_t, auto, auto, std::string_view) {
        heard.push_back(message);
    });
    // Number and flag are set by hand, as if the sound had just asked for a video. The first
    // announcement takes the request and clears the flag, so the second one finds nothing to ask
    // for.
    viewer->sound->voices().pending_video = 2010;
    viewer->sound->voices().video_pending = true;
    Announcement first;
    first.message = 47;
    first.video_tracks = 3;
    Announcement second;
    second.message = 48;
    viewer->show_notices({first, second});
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{47, 48}));
    ASSERT_EQ(viewer->video->queued().size(), 1u);
    const tavro::app::VideoRequest asked = viewer->video->queued()[0];
    EXPECT_EQ(asked.number, 2010u);
    // The 3 comes from the first announcement's video_tracks, which shows that the request was
    // paired with that announcement and not with the second.
    EXPECT_EQ(asked.tracks, 3u);
    EXPECT_FALSE(asked.loop || asked.intro || asked.in_menu || asked.follow);
    EXPECT_FALSE(viewer->sound->voices().video_pending);
}

// A number in pending_video counts only while video_pending is set. Here the flag is left alone,
// so 2010 must not be queued.
TEST(Notices, AnAnnouncementWithoutVideoAsksForNone) {
    auto viewer = listening_viewer();
    viewer->sound->voices().pending_video = 2010;
    Announcement said;
    said.message = 47;
    viewer->show_notices({said});
    EXPECT_TRUE(viewer->video->queued().empty());
}

// A direct video carries its own number and does not pass through the sound's pending request. It
// is queued with no tracks and with every flag off.
TEST(Notices, ADirectVideoIsAskedFor) {
    auto viewer = listening_viewer();
    viewer->show_notices({DirectVideo{998}});
    ASSERT_EQ(viewer->video->queued().size(), 1u);
    EXPECT_EQ(viewer->video->queued()[0], (tavro::app::VideoRequest{998, 0, false, false, false, false}));
}

// A world of 64 by 48 with two players: the first has won, the second is a computer player without
// a win.
ts::World one_winner() {
    ts::World world(64, 48);
    ts::Player person;
    person.name = "Anna";
    person.won = 1;
    world.players.push_back(person);
    ts::Player computer;
    computer.kind = ts::PlayerKind::computer;
    world.players.push_back(computer);
    return world;
}

// The identity of the sample campaign's first mission, which AWonCampaignMissionIsRecorded returns
// from its seam. Campaign and game id come from the sample constants, so the recorded progress can
// be looked up under the same campaign number.
ts::GameIdentity coast_identity() {
    ts::GameIdentity identity;
    identity.name = "Coast 1";
    identity.campaign = static_cast<std::int32_t>(halvwrite::kSampleCampaign);
    identity.ranking = 0;
    identity.game_id = static_cast<std::int32_t>(halvwrite::kSampleCampaignGame);
    return identity;
}

// A mission's result enters the high scores only; the game's end also
// counts for the campaign.
TEST(Notices, ScoreUpdatesRecordTheResults) {
    const struct {
        ScoreUpdate update;
        bool progress;
    } cases[] = {{{0, false}, false}, {{255, true}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        // Both folders are made anew for each case. With a shared data folder, the score file of
        // the first case would satisfy the check in the second.
        DataFolder data;
        SampleCopy installation;
        MapViewer::Seams seams;
        seams.game_identity = [] {
            ts::GameIdentity identity;
            // The name becomes the score file's name: "Sample islands" is written as scores/Sample
            // islands.hss.
            identity.name = "Sample islands";
            identity.campaign = 2;
            return identity;
        };
        auto viewer = listening_viewer(one_winner(), installation.root, std::move(seams));
        viewer->directory = installation.directory;
        viewer->show_notices({c.update});
        EXPECT_TRUE(fs::exists(data.path / "scores" / "Sample islands.hss"));
        EXPECT_EQ(fs::exists(data.path / "progress.cfg"), c.progress);
    }
}

// Starts from two humans and marks one of them, player 2, as gone, which leaves one. Each
// bare_viewer gets its own copy of the world, so the change reaches only the second viewer.
TEST(Results, HumansCountsThoseNotGone) {
    ts::World world = tavro_test::viewer::small_world();
    EXPECT_EQ(bare_viewer(world)->humans(), 2u);
    world.players[2].state = ts::PlayerState::gone;
    EXPECT_EQ(bare_viewer(world)->humans(), 1u);
}

// The campaign's first mission won: its high scores join the installation's
// list in the user's folder, and the progress opens the second mission.
TEST(Results, AWonCampaignMissionIsRecorded) {
    DataFolder data;
    tavro::app::ViewerOptions options = tavro_test::viewer::sample_options();
    options.game_file = Sample::get().root / halvwrite::kSampleCampaignPaths[0];
    MapViewer::Seams seams;
    seams.game_identity = coast_identity;
    auto viewer = tavro_test::viewer::sample_viewer(options, std::move(seams));
    ASSERT_TRUE(viewer);
    ASSERT_EQ(viewer->humans(), 1u);
    // The win is set by hand, since no mission is played here. It has to be in the world before
    // the notice arrives, because the result is recorded from there.
    viewer->state->world.players.at(viewer->local_player).won = 1;
    viewer->show_notices({ScoreUpdate{255, true}});

    const auto scores = ta::parse_high_scores(
        data.read(std::string("scores/") + halvwrite::kSampleCampaignNames[0] + ".hss"));
    // A score list can contain entries without a name, so only named ones are counted: those of
    // the sample list plus the one just won.
    const auto named = std::count_if(scores.begin(), scores.end(),
                                     [](const ta::HighScore& entry) { return !entry.name.empty(); });
    EXPECT_EQ(static_cast<std::size_t>(named), halvwrite::sample_high_scores().size() + 1);
    const auto progress = ta::parse_progress(data.read("progress.cfg"));
    ASSERT_EQ(progress.campaigns.count(halvwrite::kSampleCampaign), 1u);
    EXPECT_EQ(progress.campaigns.at(halvwrite::kSampleCampaign), 1u);
    EXPECT_TRUE(viewer->video->queued().empty());
}

}  // namespace
