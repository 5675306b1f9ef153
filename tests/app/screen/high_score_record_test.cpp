/*
 * Checks what is recorded when a game ends: high score lists, campaign progress, and how result
 * files are read back. The tests on recording turn a short list of entrants into a world, pass it
 * with a game identity to a recording call that works on temporary folders, then examine what the
 * call left on disk, in a list or in a queue. Table-driven tests build their folders inside the
 * loop, because a file left by one row would spoil the checks for absent files in the next.
 * Failures to write are checked through the captured error output, as the recording calls return
 * nothing the tests look at.
 */
#include "app/screen/high_score_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/video/video_controller.h"
#include "app/video/video_player.h"
#include "assets/campaign_progress.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/sample_results.h"
#include "tools/halvwrite/score_writer.h"

namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tavro_test::TempFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::SampleCopy;
using tavro_test::viewer::small_buildings;

// The defaults describe a human who is still playing and has not won, so `{"Anna"}` alone is a
// complete entrant and a row spells out only what differs.
struct Entrant {
    std::string name;
    ts::PlayerKind kind = ts::PlayerKind::human;
    ts::PlayerState state = ts::PlayerState::active;
    std::uint8_t won = 0;
};

// A player's place in the list becomes both its index in the world and its colour. The player
// numbers handed to the recording calls are these indices: in a world of Anna and Bot, 0 means
// Anna and 1 means Bot.
ts::World world_of(const std::vector<Entrant>& entrants) {
    ts::World world(64, 48);
    for (std::size_t i = 0; i < entrants.size(); ++i) {
        ts::Player player;
        player.name = entrants[i].name;
        player.kind = entrants[i].kind;
        player.state = entrants[i].state;
        player.won = entrants[i].won;
        player.colour = static_cast<std::uint16_t>(i);
        world.players.push_back(player);
    }
    return world;
}

// The name decides the file that the tests look for: with one human it is "Sample islands.hss".
ts::GameIdentity sample_identity() {
    ts::GameIdentity identity;
    identity.name = "Sample islands";
    identity.ranking = 2;
    return identity;
}

// Opened in binary so that comparisons see the exact bytes. A file that cannot be opened gives an
// empty string, not an error, so a test that must tell missing from empty asks `fs::exists` as
// well.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below a folder with its bytes.
std::map<fs::path, std::string> tree_of(const fs::path& root) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Keys are relative to the root, and only regular files are kept. Two snapshots are equal
        // when the same files hold the same bytes; an added empty folder would not show.
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root)] = file_text(entry.path());
    }
    return files;
}

// The names of the entries that are not empty.
std::vector<std::string> names_in(const std::vector<ta::HighScore>& list) {
    std::vector<std::string> names;
    for (const ta::HighScore& entry : list) {
        if (!entry.name.empty()) names.push_back(entry.name);
    }
    return names;
}

// A game's results recorded against a copy of the sample installation and
// a data folder of its own.
struct Recording {
    SampleCopy installation;
    TempFolder data{"results_data"};
    ta::BuildingTable buildings = small_buildings();
    // The blanks place "Coast campaign" at index 5, the name under which a mission of campaign 1
    // is expected to be filed.
    std::vector<std::string> campaign_names = {"", "", "", "", "", "Coast campaign", "Coast campaign 2"};
    std::vector<std::string> playcol = {"Roter Spieler", "Blauer Spieler", "Gelber Spieler",
                                        "Weisser Spieler"};

    tapp::ResultsContext context(const ts::World& world) const {
        return tapp::ResultsContext{world,     buildings,      installation.directory,
                                    data.path, campaign_names, playcol};
    }
    // `player` is an index into the world's players. The tests pass 255 to single out nobody,
    // since none of their worlds has that many players.
    void record(const ts::World& world, const ts::GameIdentity& identity, std::uint8_t player) {
        tapp::record_high_scores(context(world), identity, player);
    }
    // Building a Recording does not create this folder. Tests that need a list beforehand create
    // it themselves, and the others show whether recording made it.
    fs::path scores() const { return data.path / "scores"; }
    std::vector<ta::HighScore> read(const fs::path& name) const {
        return ta::parse_high_scores(file_text(scores() / name));
    }
};

TEST(HighScoreRecord, GamesWithoutANameOrInTestPlayRecordNothing) {
    ts::GameIdentity testing = sample_identity();
    testing.no_scores = true;
    ts::GameIdentity nameless;
    ts::GameIdentity unlisted_campaign;
    unlisted_campaign.campaign = 3;
    unlisted_campaign.ranking = 1;
    const struct {
        const char* what;
        ts::GameIdentity identity;
    } cases[] = {{"an editor's test game", testing},
                 {"no name", nameless},
                 {"a campaign mission the list does not name", unlisted_campaign}};
    // Each row has an active human who would otherwise be entered, so only the identity can hold
    // the result back. Checking for the folder instead of a file also rules out an empty folder
    // being left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recording recording;
        recording.record(world_of({{"Anna"}}), c.identity, 255);
        EXPECT_FALSE(fs::exists(recording.scores()));
    }
}

// The first result of a scenario starts from the installation's list, and
// the installation stays as it was.
TEST(HighScoreRecord, TheFirstResultMergesTheInstallationsList) {
    Recording recording;
    const auto before = tree_of(recording.installation.root);
    recording.record(world_of({{"Anna"}}), sample_identity(), 0);
    const auto names = names_in(recording.read("Sample islands.hss"));
    // Six names are the installation's sample lines and Anna together; the checks that follow look
    // each of them up by name.
    ASSERT_EQ(names.size(), 6u);
    for (const auto& line : halvwrite::sample_high_scores()) {
        EXPECT_NE(std::find(names.begin(), names.end(), line.name), names.end()) << line.name;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "Anna"), names.end());
    EXPECT_EQ(tree_of(recording.installation.root), before);
}

TEST(HighScoreRecord, TheUsersOwnListComesBeforeTheInstallations) {
    Recording recording;
    fs::create_directories(recording.scores());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the recording call reads the file.
    std::ofstream(recording.scores() / "Sample islands.hss")
        << halvwrite::high_score_text({{0, "Kept", 5, 2, 0}});
    recording.record(world_of({{"Anna"}}), sample_identity(), 0);
    // The two names are Kept and Anna. Had the installation's list been merged in as well, there
    // would be more, as the six of the test before show.
    EXPECT_EQ(names_in(recording.read("Sample islands.hss")).size(), 2u);
}

// A file past the limit is no list: the installation's takes its place.
TEST(HighScoreRecord, AnOversizedUserFileCountsAsUnreadable) {
    Recording recording;
    fs::create_directories(recording.scores());
    std::string huge = halvwrite::high_score_text({{0, "Kept", 5, 2, 0}});
    // Padding by the whole limit on top of the text puts the file over it, whatever the limit's
    // value. The entry at the front is the one the previous test reads successfully, so its
    // absence afterwards comes from the size.
    huge.append(tapp::kResultFileLimit, ' ');
    std::ofstream(recording.scores() / "Sample islands.hss") << huge;
    recording.record(world_of({{"Anna"}}), sample_identity(), 0);
    const auto names = names_in(recording.read("Sample islands.hss"));
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(std::find(names.begin(), names.end(), "Kept"), names.end());
}

TEST(HighScoreRecord, TheFileNameFollowsTheHumansStillPlaying) {
    // The name is left unset here, so the expected "Coast campaign.hss" can only come from the
    // list of campaign names.
    ts::GameIdentity campaign;
    campaign.campaign = 1;
    campaign.ranking = 0;
    // One human still in the game gives the ending .hss and two give .hsm. Neither the computer in
    // the first row nor the human who is gone in the third is counted.
    const struct {
        const char* what;
        std::vector<Entrant> players;
        ts::GameIdentity identity;
        const char* file;
    } cases[] = {
        {"one human", {{"Anna"}, {"Bot", ts::PlayerKind::computer}}, sample_identity(), "Sample islands.hss"},
        {"two humans", {{"Anna"}, {"Bert"}}, sample_identity(), "Sample islands.hsm"},
        {"the second gone",
         {{"Anna"}, {"Bert", ts::PlayerKind::human, ts::PlayerState::gone}},
         sample_identity(),
         "Sample islands.hss"},
        {"a campaign's mission", {{"Anna"}}, campaign, "Coast campaign.hss"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recording recording;
        recording.record(world_of(c.players), c.identity, 255);
        EXPECT_TRUE(fs::exists(recording.scores() / c.file));
    }
}

// Active humans always enter, and the player named also when defeated; a
// computer never, nor a gone human at the game's end.
TEST(HighScoreRecord, WhoEntersTheList) {
    // The nameless human plays the second banner, so enters as its PLAYCOL line.
    const std::vector<Entrant> players = {{"Anna"},
                                          {""},
                                          {"Bot", ts::PlayerKind::computer},
                                          {"Bert", ts::PlayerKind::human, ts::PlayerState::defeated},
                                          {"Gone", ts::PlayerKind::human, ts::PlayerState::gone}};
    // With 255 only the active humans enter: Anna, and the nameless player at index 1 under
    // `playcol[1]`, "Blauer Spieler". Naming index 3 adds Bert although he is defeated, while
    // naming index 2, the computer, adds nobody.
    const struct {
        std::uint8_t player;
        std::vector<std::string> entered;
    } cases[] = {
        {255, {"Anna", "Blauer Spieler"}},
        {3, {"Anna", "Bert", "Blauer Spieler"}},
        {2, {"Anna", "Blauer Spieler"}},
    };
    const ts::World world = world_of(players);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.player));
        Recording recording;
        // Starting from an empty list and calling the in-memory step directly leaves only this
        // game's entrants, with no installation entries to filter out.
        std::vector<ta::HighScore> list;
        const tapp::ResultsContext context = recording.context(world);
        EXPECT_TRUE(tapp::enter_high_scores(list, context, sample_identity(), c.player));
        auto names = names_in(list);
        // Both sides are sorted because the test is about who enters, not in which order the list
        // keeps them.
        std::sort(names.begin(), names.end());
        auto expected = c.entered;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
}

TEST(HighScoreRecord, EntriesCarryTheIdentitysNumbers) {
    Recording recording;
    ts::GameIdentity identity = sample_identity();
    identity.game_id = 4711;
    // Ranking 1 is stored as it is, while 255 is stored as 0. The game id 4711 must come through
    // unchanged in both rounds.
    for (const std::uint32_t ranking : {1u, 255u}) {
        identity.ranking = ranking;
        std::vector<ta::HighScore> list;
        const ts::World world = world_of({{"Anna"}});
        const tapp::ResultsContext context = recording.context(world);
        ASSERT_TRUE(tapp::enter_high_scores(list, context, identity, 255));
        const auto entered = std::find_if(list.begin(), list.end(),
                                          [](const ta::HighScore& entry) { return entry.name == "Anna"; });
        // Stops the test here when Anna is missing, because the checks below dereference the
        // iterator.
        ASSERT_NE(entered, list.end());
        EXPECT_EQ(entered->game_id, 4711u);
        EXPECT_EQ(entered->ranking, ranking == 255 ? 0u : ranking);
    }
}

// A full list of better scores leaves the file's bytes and time alone.
TEST(HighScoreRecord, AResultOutsideTheBestLeavesTheFileUntouched) {
    Recording recording;
    std::vector<halvwrite::HighScoreLine> best;
    // Twelve scores from 1,000,000,000 down to 999,999,989 fill the list, so Anna's result has no
    // place in it.
    for (std::int64_t i = 0; i < 12; ++i)
        best.push_back({i, "Best " + std::to_string(i), 1'000'000'000 - i, 2, 0});
    fs::create_directories(recording.scores());
    const fs::path file = recording.scores() / "Sample islands.hss";
    std::ofstream(file) << halvwrite::high_score_text(best);
    // Setting the time a day back makes a rewrite visible even if it produced the same bytes,
    // since the file would then carry the present time.
    const auto time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(file, time);
    const std::string bytes = file_text(file);
    recording.record(world_of({{"Anna"}}), sample_identity(), 0);
    EXPECT_EQ(file_text(file), bytes);
    EXPECT_EQ(fs::last_write_time(file), time);
}

// Tests run as root, so a file where the folder belongs is what makes the
// writing fail.
TEST(HighScoreRecord, AWriteFailureIsOnlyLogged) {
    Recording recording;
    std::ofstream(recording.scores()) << "in the way";
    testing::internal::CaptureStderr();
    recording.record(world_of({{"Anna"}}), sample_identity(), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(log, "high scores: ")) << log;
    // The obstructing file must survive too: recording may not delete or overwrite it to make room
    // for its folder.
    EXPECT_EQ(file_text(recording.scores()), "in the way");
}

TEST(HighScoreRecord, HumansCountsThoseNotGone) {
    // A is active and B defeated, which makes 2. C is gone and D is a computer, so neither counts.
    EXPECT_EQ(tapp::humans_in(world_of({{"A"},
                                        {"B", ts::PlayerKind::human, ts::PlayerState::defeated},
                                        {"C", ts::PlayerKind::human, ts::PlayerState::gone},
                                        {"D", ts::PlayerKind::computer}})),
              2u);
}

// For a campaign game `ranking` carries the part that was played, counted from 0 in these tests.
ts::GameIdentity campaign_identity(std::int32_t campaign, std::uint32_t part) {
    ts::GameIdentity identity;
    identity.name = "Coast";
    identity.campaign = campaign;
    identity.ranking = part;
    return identity;
}

// Only the one human's own win opens missions.
TEST(CampaignProgressRecord, OnlyTheOneHumansWinCounts) {
    // Each row that is not recorded breaks one condition of the first: no win, a second human, or
    // a local player index that matches nobody. The index 3 in a world of one player must be
    // handled without reading past the list.
    const struct {
        const char* what;
        std::vector<Entrant> players;
        std::uint8_t local;
        bool recorded;
    } cases[] = {
        {"won alone", {{"Anna", ts::PlayerKind::human, ts::PlayerState::active, 1}}, 0, true},
        {"won beside a computer",
         {{"Anna", ts::PlayerKind::human, ts::PlayerState::active, 1}, {"Bot", ts::PlayerKind::computer}},
         0,
         true},
        {"lost", {{"Anna"}}, 0, false},
        {"two humans", {{"Anna", ts::PlayerKind::human, ts::PlayerState::active, 1}, {"Bert"}}, 0, false},
        {"no local player", {{"Anna", ts::PlayerKind::human, ts::PlayerState::active, 1}}, 255, false},
        {"a local player past the list",
         {{"Anna", ts::PlayerKind::human, ts::PlayerState::active, 1}},
         3,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder data{"progress_data"};
        tapp::record_campaign_progress(world_of(c.players), c.local, campaign_identity(1, 0), data.path,
                                       nullptr);
        ASSERT_EQ(fs::exists(data.path / "progress.cfg"), c.recorded);
        if (c.recorded) {
            const auto progress = ta::parse_progress(file_text(data.path / "progress.cfg"));
            // Winning part 0 stores 1, the number of the next part.
            EXPECT_EQ(progress.campaigns.at(1), 1u);
        }
    }
}

TEST(CampaignProgressRecord, AWinThatOpensNothingWritesNothing) {
    TempFolder data{"progress_data"};
    // Campaign 1 already stands at 4. Winning part 2 would reach only 3, so the file keeps its
    // bytes and progress never moves back; winning part 4 then raises it to 5.
    const std::string before = halvwrite::progress_text({std::nullopt, {{1, 4}}, {}});
    std::ofstream(data.path / "progress.cfg") << before;
    const ts::World world = world_of({{"Anna", ts::PlayerKind::human, ts::PlayerState::active, 1}});
    tapp::record_campaign_progress(world, 0, campaign_identity(1, 2), data.path, nullptr);
    EXPECT_EQ(file_text(data.path / "progress.cfg"), before);
    tapp::record_campaign_progress(world, 0, campaign_identity(1, 4), data.path, nullptr);
    EXPECT_EQ(ta::parse_progress(file_text(data.path / "progress.cfg")).campaigns.at(1), 5u);
}

TEST(CampaignProgressRecord, TheCampaignsEndQueuesItsVideo) {
    const ts::World world = world_of({{"Anna", ts::PlayerKind::human, ts::PlayerState::active, 1}});
    // Only part 3 of campaign 5 queues the video. The other rows change one number each, showing
    // that neither the campaign nor the part is enough alone.
    const struct {
        std::int32_t campaign;
        std::uint32_t part;
        bool video;
    } cases[] = {{5, 3, true}, {5, 2, false}, {1, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.campaign * 10 + static_cast<std::int32_t>(c.part));
        TempFolder data{"progress_data"};
        // Only the queue is inspected, so null does for both arguments. A new controller for each
        // row keeps the first row's video out of the later checks.
        tapp::VideoController video(nullptr, nullptr);
        tapp::record_campaign_progress(world, 0, campaign_identity(c.campaign, c.part), data.path, &video);
        if (c.video) {
            ASSERT_EQ(video.queued().size(), 1u);
            EXPECT_EQ(video.queued()[0].number, tapp::kCampaignEndVideo);
            EXPECT_TRUE(video.queued()[0].follow);
        } else {
            EXPECT_TRUE(video.queued().empty());
        }
    }
}

// A package campaign's part is recorded first and the progress written
// then, though the win opens none of Halvoria's missions.
TEST(CampaignProgressRecord, APackagePartIsRecordedAndWritten) {
    for (const bool package_part : {false, true}) {
        SCOPED_TRACE(package_part);
        TempFolder data{"progress_data"};
        ts::World world = world_of({{"Anna", ts::PlayerKind::human, ts::PlayerState::active, 1}});
        // The identity passed below is a default one, so this field is the only difference between
        // the rounds. Without it the callback must not run and no file may appear.
        if (package_part) world.campaign_part = ts::World::CampaignPart{"harbours:tour", 1, {}};
        int calls = 0;
        tapp::record_campaign_progress(world, 0, ts::GameIdentity{}, data.path, nullptr,
                                       [&](ta::CampaignProgress& progress) {
                                           ++calls;
                                           // The win is entered by the callback, not by the
                                           // caller. Finding it in the file afterwards proves that
                                           // the callback ran before the progress was written.
                                           progress.record_package_win("harbours:tour", 1);
                                       });
        EXPECT_EQ(calls, package_part ? 1 : 0);
        ASSERT_EQ(fs::exists(data.path / "progress.cfg"), package_part);
        if (package_part) {
            const auto progress = ta::parse_progress(file_text(data.path / "progress.cfg"));
            // The expected value is built with the same call, so the comparison covers the round
            // trip through the file without spelling out how packages are stored.
            ta::CampaignProgress expected;
            expected.record_package_win("harbours:tour", 1);
            EXPECT_EQ(progress.packages, expected.packages);
        }
    }
}

TEST(CampaignProgressRecord, AWriteFailureIsOnlyLogged) {
    TempFolder data{"progress_data"};
    // A regular file stands where the data folder is expected, so no progress.cfg can be created
    // beneath it.
    const fs::path blocked = data.path / "user";
    std::ofstream(blocked) << "in the way";
    const ts::World world = world_of({{"Anna", ts::PlayerKind::human, ts::PlayerState::active, 1}});
    testing::internal::CaptureStderr();
    tapp::record_campaign_progress(world, 0, campaign_identity(1, 0), blocked, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(log, "progress: ")) << log;
}

// The limit is inclusive: a file of exactly that size is returned whole, and one byte more gives
// no result instead of a shortened text. A missing file and a folder give no result either, so
// callers have a single failure case to handle.
TEST(ResultFiles, ReadingIsBounded) {
    TempFolder folder{"result_files"};
    std::ofstream(folder.path / "small") << "numbered 5\n";
    std::ofstream(folder.path / "limit") << std::string(tapp::kResultFileLimit, 'x');
    std::ofstream(folder.path / "over") << std::string(tapp::kResultFileLimit + 1, 'x');
    EXPECT_EQ(tapp::read_result_file(folder.path / "small"), "numbered 5\n");
    EXPECT_EQ(tapp::read_result_file(folder.path / "limit")->size(), tapp::kResultFileLimit);
    EXPECT_FALSE(tapp::read_result_file(folder.path / "over"));
    EXPECT_FALSE(tapp::read_result_file(folder.path / "missing"));
    EXPECT_FALSE(tapp::read_result_file(folder.path));
}

}  // namespace
