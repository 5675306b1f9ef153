/*
 * Checks how new games come about: endless worlds built from a setup, scenarios and campaigns of
 * packages, the record a won campaign part leaves, and the previews made before a start. Most
 * tests build a viewer from a fixture, let one start, record or preview run, and then compare the
 * resulting world, state hash, files or log. Equal hashes or equal previews stand for equal
 * worlds, so a repeatable seed is what makes the comparisons possible. The campaign tests meet in
 * the carry file: recording a won part writes it under the part's own number, and starting the
 * next part reads the file of the part before. The viewer and its data folder are made anew for
 * each test, so no files or progress pass between tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "app/windows/display_names.h"
#include "assets/package_scenarios.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/endless_games.h"

namespace new_games_tests {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ta = tavro::assets;
namespace ts = tavro::sim;
using tavro::app::EndlessSetup;
using tavro::app::MapViewer;
using tavro::app::SetupScope;
using tavro_test::viewer::bare_viewer;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::has_line_starting;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_options;
using tavro_test::viewer::sample_viewer;
using tavro_test::viewer::SampleCopy;
using tavro_test::viewer::small_buildings;
using tavro_test::viewer::small_world;

// --- endless worlds ------------------------------------------------------------------

TEST(EndlessWorld, TheStartTakesTheSeedTheVariantAndTheSetupsRuleBytes) {
    // These fields have no counterpart in the setup below. They are given values that differ from
    // an empty start so that the later checks notice if the world start is rebuilt instead of
    // carried over.
    ts::WorldStart start;
    start.ignore_random_table = true;
    start.climates.resize(2);
    start.climates[0].id = "reefs:warm";
    start.keep_plan = true;
    // The variant is not the seed's lowest bit: 7 and the largest seed are both odd, yet they
    // expect 1 and 0. All three rows agree with the seed's remainder by three (0, 1 and 0). Each
    // rule is true in exactly one row, so two rules swapped on the way would show.
    const struct {
        std::uint64_t seed;
        std::uint8_t variant;
        bool resources;
        bool climate_crops;
        bool big_ore_veins;
    } cases[] = {{0, 0, true, false, false},
                 {7, 1, false, true, false},
                 {0xFFFFFFFFFFFFFFFFull, 0, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        EndlessSetup setup = EndlessSetup::defaults(SetupScope::endless);
        setup.rules.resources = c.resources;
        setup.rules.climate_crops = c.climate_crops;
        setup.rules.big_ore_veins = c.big_ore_veins;
        ts::NewGameOptions options;
        tavro::app::endless_world(options, start, setup, c.seed);
        EXPECT_EQ(options.start.seed, c.seed);
        EXPECT_EQ(options.variant, c.variant);
        EXPECT_EQ(options.start.resources, c.resources);
        EXPECT_EQ(options.start.climate_crops, c.climate_crops);
        EXPECT_EQ(options.start.big_ore_veins, c.big_ore_veins);
        EXPECT_TRUE(options.start.ignore_random_table && options.start.keep_plan);
        // The size is asserted, not just expected, because the next line reads element 0 and must
        // not run on an empty list.
        ASSERT_EQ(options.start.climates.size(), 2u);
        EXPECT_EQ(options.start.climates[0].id, "reefs:warm");
        EXPECT_FALSE(options.own_world) << "the setup asks for no world of its own";
    }
}

TEST(EndlessWorld, AnOwnWorldHasAtMostTwelvePlayers) {
    for (const std::uint8_t players : {2, 12, 16}) {
        // The count is widened to int for the trace, since a stream would print an 8-bit value as
        // a character.
        SCOPED_TRACE(int{players});
        EndlessSetup setup = EndlessSetup::defaults(SetupScope::endless);
        setup.own_world = 1;
        setup.world.players = players;
        ts::NewGameOptions options;
        tavro::app::endless_world(options, ts::WorldStart{}, setup, 3);
        ASSERT_TRUE(options.own_world);
        // The expected settings come from the setup itself, still with the count asked for, and
        // only the player count is then lowered: 2 stays 2, 12 stays 12 and 16 becomes 12. Width
        // and height must be those of the setup even when players are cut.
        ts::WorldSettings expected = setup.world_settings();
        expected.players = std::min<std::uint8_t>(players, 12);
        EXPECT_EQ(options.own_world->players, expected.players);
        EXPECT_EQ(options.own_world->width, expected.width);
        EXPECT_EQ(options.own_world->height, expected.height);
    }
}

// --- endless games on the sample -----------------------------------------------------

// The game screen over the sample with a random source that counts its
// draws and gives 1, 2, 3, ... from `first` on.
struct Endless {
    DataFolder data;
    std::unique_ptr<MapViewer> viewer = sample_viewer();
    std::uint32_t next = 1;
    int draws = 0;

    Endless() {
        // The lambda holds the address of this object, so an Endless has to stay where it was
        // built; moving it would leave the viewer drawing from the old place.
        viewer->random_draw = [this]() -> hc::Result<std::uint32_t> {
            ++draws;
            return next++;
        };
    }

    // Starts a game and returns the hash of its simulation, by which tests tell whether two starts
    // made the same world. Standard error is captured so that the log appears only when a start
    // fails. A failure is reported with EXPECT, because the ASSERT macros cannot be used in a
    // function that returns a value.
    std::uint64_t start(std::uint8_t kind, std::uint16_t banner, const EndlessSetup& setup) {
        testing::internal::CaptureStderr();
        const auto started = viewer->start_endless(kind, banner, "Anna", setup);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error().message) << log;
        return viewer->state->simulation.state_hash();
    }
};

// Builds the default endless setup with the given seed. Zero does not fix a world: a start then
// takes its seed from elsewhere, by drawing one or from the command line.
EndlessSetup seeded(std::uint64_t seed) {
    EndlessSetup setup = EndlessSetup::defaults(SetupScope::endless);
    setup.world_seed = seed;
    return setup;
}

TEST(StartEndless, AFixedSeedGivesTheSameGameAndKindsAboveThreeAreThree) {
    Endless e;
    const std::uint64_t first = e.start(3, 0, seeded(12345));
    EXPECT_EQ(e.draws, 1) << "only the game id is drawn";
    const ts::World& world = e.viewer->state->world;
    ASSERT_FALSE(world.players.empty());
    EXPECT_EQ(world.players[0].name, "Anna");
    EXPECT_EQ(world.islands.size(), halvwrite::kEndlessPlanIslands);
    EXPECT_EQ(e.viewer->options.game_file, fs::path());
    // The game ids of the two starts come from different draws, 1 and 2, yet the hashes agree, so
    // the id has no part in the hash.
    EXPECT_EQ(e.start(3, 0, seeded(12345)), first);
    EXPECT_EQ(e.start(7, 0, seeded(12345)), first) << "kind 7 is kind 3";
    EXPECT_NE(e.start(3, 0, seeded(12346)), first);
}

TEST(StartEndless, WithoutASeedEachStartDrawsOne) {
    Endless e;
    const std::uint64_t first = e.start(1, 0, seeded(0));
    // This start used the draws 1 and 2 for the seed and 3 for the game id; the next one uses 4, 5
    // and 6. That is why the third start below begins at 7.
    EXPECT_EQ(e.draws, 3) << "the seed's two halves and the game id";
    EXPECT_NE(e.start(1, 0, seeded(0)), first);
    EXPECT_EQ(e.draws, 6);
    // The draws 7 and 8 make the seed 7 << 32 | 8.
    const std::uint64_t drawn = e.start(1, 0, seeded(0));
    // The first draw is the upper half: 7 << 32 is 30064771072, and 8 more gives 30064771080. The
    // 7 must be 64 bits wide before the shift, as shifting a 32-bit int by 32 is undefined.
    EXPECT_EQ(e.start(1, 0, seeded((std::uint64_t{7} << 32) | 8)), drawn);
}

TEST(StartEndless, HalvoriasBannersGoIntoTheOptionsOthersAreTakenAfterwards) {
    Endless e;
    for (const std::uint16_t banner : {0, 2, 3}) {
        SCOPED_TRACE(banner);
        e.start(0, banner, seeded(5));
        EXPECT_EQ(e.viewer->state->world.players[0].colour, banner);
    }
    e.start(0, 9, seeded(5));
    const ts::World& world = e.viewer->state->world;
    EXPECT_EQ(world.players[0].colour, 9) << "nobody had it before";
    // Seat 0 is left out because it is the person who took the banner; no other player may share
    // it.
    for (std::size_t i = 1; i < world.players.size(); ++i) EXPECT_NE(world.players[i].colour, 9) << i;
}

// Sixteen players asked for, twelve made; the computer player that had
// banner 9 takes the person's and its name from that colour's text line, and
// the further players are named after their banners.
TEST(StartEndless, AnOwnWorldOfSixteenIsMadeForTwelveAndBanner9ChangesHands) {
    Endless e;
    EndlessSetup setup = seeded(21);
    setup.own_world = 1;
    setup.world.players = 16;
    e.start(0, 9, setup);
    const ts::World& world = e.viewer->state->world;
    std::size_t seats = 0;
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        const ts::Player& player = world.players[i];
        // Only human and computer players count as seats, since the list can hold players of other
        // kinds, and the size of the list would then be too large.
        if (player.kind == ts::PlayerKind::human || player.kind == ts::PlayerKind::computer) ++seats;
        // The computer player that gave up banner 9 is found by colour 0, the one the person would
        // have had. Seat 0 is excluded so that the person can never be mistaken for it.
        if (i != 0 && player.kind == ts::PlayerKind::computer && player.colour == 0) previous = i;
    }
    EXPECT_EQ(seats, 12u);
    EXPECT_EQ(world.players[0].colour, 9);
    // Without this stop the index would be read from an empty optional further down.
    ASSERT_TRUE(previous);
    const auto texts = ta::TextTable::load(Sample::get().directory);
    ASSERT_TRUE(texts.ok());
    EXPECT_EQ(world.players[*previous].name,
              tavro::app::colour_player_name(0, texts.value().section("PLAYCOL")));
    // Counting the players checked keeps the loop from passing without having compared anything.
    // The banners 7 to 14 are eight, and leaving out 9, which the person holds, makes seven.
    std::size_t named = 0;
    for (const ts::Player& player : world.players) {
        if (player.kind == ts::PlayerKind::computer && player.colour >= 7 && player.colour <= 14 &&
            player.colour != 9) {
            EXPECT_EQ(player.name, tavro::app::colour_player_name(player.colour)) << player.colour;
            ++named;
        }
    }
    EXPECT_EQ(named, 7u) << "the banners 7 to 14 but 9";
}

// A seed named on the command line stands for the one a start without a
// seed would draw, so a scripted start from the menu makes a known world; a
// setup's own seed still wins.
TEST(StartEndless, TheCommandLinesSeedStandsForADrawnOne) {
    Endless e;
    // Both reference hashes are taken from seeds set in the setup, before the options are touched,
    // so they do not depend on the command line's seed.
    const std::uint64_t of_77 = e.start(1, 0, seeded(77));
    const std::uint64_t of_12345 = e.start(1, 0, seeded(12345));
    e.viewer->options.world_start.seed = 77;
    e.viewer->options.seed_named = true;
    // The count so far is kept because the two reference starts have drawn already; only the
    // difference tells what the next start draws.
    const int draws = e.draws;
    EXPECT_EQ(e.start(1, 0, seeded(0)), of_77);
    EXPECT_EQ(e.draws - draws, 1) << "only the game id is drawn";
    EXPECT_EQ(e.start(1, 0, seeded(12345)), of_12345);
    // The test clears the flag alone and does not touch the seed in the options. The different
    // world that follows shows that the flag decides whether that seed counts.
    e.viewer->options.seed_named = false;
    EXPECT_NE(e.start(1, 0, seeded(0)), of_77);
}

TEST(StartEndless, ARandomDeviceThatCannotBeReadLeavesTheGame) {
    Endless e;
    const tavro::app::GameState* before = e.viewer->state.get();
    e.viewer->random_draw = []() -> hc::Result<std::uint32_t> {
        return hc::Error{hc::ErrorKind::platform, "the random device /dev/urandom cannot be read"};
    };
    // The two seeds fail at different draws: with 0 the seed itself cannot be drawn, while with 5
    // the seed is fixed and it is the game id that cannot. Both must return the error and leave
    // the state object as it was, which the unchanged pointer shows.
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{5}}) {
        SCOPED_TRACE(seed);
        const auto started = e.viewer->start_endless(0, 0, "Anna", seeded(seed));
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error().kind, hc::ErrorKind::platform);
        EXPECT_EQ(e.viewer->state.get(), before);
    }
}

TEST(StartEndless, TheSystemDeviceDraws) {
    const auto a = tavro::app::system_random_draw();
    const auto b = tavro::app::system_random_draw();
    ASSERT_TRUE(a.ok() && b.ok());
    const auto c = tavro::app::system_random_draw();
    ASSERT_TRUE(c.ok());
    // Two equal draws are possible by chance, so only three in a row count as a failure. With
    // evenly spread 32-bit values that happens once in 2^64 runs.
    EXPECT_FALSE(a.value() == b.value() && b.value() == c.value());
}

// --- package scenarios ---------------------------------------------------------------

// The package harbours with the scenario "bay" (an own savegame that lists
// harbours at an older version, keeps script states and gives its humans
// 1000 gold) and two campaigns of it, "tour" carrying money and "trip" not.
struct PackageScenarios {
    // The order of these members matters: the map path below is built from this folder's path, and
    // members are initialised in the order they are declared.
    tavro_test::TempFolder temp{"package_scenarios"};
    DataFolder data;
    std::unique_ptr<MapViewer> viewer = bare_viewer();
    fs::path map = temp.path / "harbours" / "maps" / "bay.tavro";
    std::string log;

    PackageScenarios() {
        ts::World world = small_world();
        // The savegame lists harbours as 0.9 with hash 4, while the active package below is 1.1
        // with hash 9, so a start shows which of the two ends up in the world. The roads package
        // is not active and should keep its entry.
        world.packages = std::vector<ta::ContentPackage>{{"roads", "1.0", 3}, {"harbours", "0.9", 4}};
        world.scripts = {ts::ScriptState{"harbours:bay", 1, 3, {1, 2}, {}}};
        // The computer player gets the same 1000 as the humans, so a test can see that carried
        // money leaves it alone.
        for (ts::Player& player : world.players) player.gold = 1000;
        const auto bytes = ts::write_game(world, small_buildings(), nullptr, {});
        EXPECT_TRUE(bytes.ok());
        fs::create_directories(map.parent_path());
        EXPECT_TRUE(hc::write_file(map, bytes.value()).ok());

        ta::ModPackage harbours;
        harbours.id = "harbours";
        harbours.version = "1.1";
        harbours.hash = 9;
        harbours.folder = temp.path / "harbours";
        viewer->active_packages = {harbours};
        ta::PackageScenario bay;
        bay.id = "harbours:bay";
        bay.package = "harbours";
        bay.map = map;
        // No faction has this name, which gives each start one known warning. Slots are numbered
        // from 0 here and from 1 in the log, so slot 1 is reported as slot 2.
        bay.slots = {{1, "nobody"}};
        viewer->package_scenarios = {bay};
        ta::PackageCampaign tour;
        tour.id = "harbours:tour";
        tour.package = "harbours";
        // Both parts play the same map, so one savegame is enough to test a first part and a part
        // that follows another.
        tour.parts = {"harbours:bay", "harbours:bay"};
        tour.carry_money = true;
        ta::PackageCampaign trip = tour;
        trip.id = "harbours:trip";
        trip.carry_money = false;
        viewer->package_campaigns = {tour, trip};
    }

    // Keeps what the start logged in the log member, where each call replaces the text of the one
    // before. The result is returned unchecked because some tests expect a failure.
    hc::Result<hc::Ok> start(const std::string& id, const std::string& campaign = {}, std::uint8_t part = 0) {
        testing::internal::CaptureStderr();
        auto started = viewer->start_package_scenario(id, nullptr, campaign, part);
        log = testing::internal::GetCapturedStderr();
        return started;
    }

    // Puts a carry file where a start looks for it, so it has to be called before start. The part
    // is the one that left the file, not the one about to be played: to start part 1, write part
    // 0.
    void carry_file(const std::string& campaign, std::uint8_t part,
                    const std::vector<std::uint8_t>& bytes) const {
        const fs::path folder = data.path / "campaigns";
        fs::create_directories(folder);
        EXPECT_TRUE(hc::write_file(folder / ta::campaign_carry_file(campaign, part), bytes).ok());
    }
};

TEST(StartPackageScenario, AnUnknownIdIsNotFound) {
    PackageScenarios p;
    const tavro::app::GameState* before = p.viewer->state.get();
    const auto started = p.start("harbours:reef");
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().kind, hc::ErrorKind::not_found);
    EXPECT_EQ(started.error().message, "no scenario harbours:reef");
    EXPECT_EQ(p.viewer->state.get(), before);
}

TEST(StartPackageScenario, TheScenarioStartsWithItsInstalledPackageAndFreshScripts) {
    PackageScenarios p;
    const auto started = p.start("harbours:bay");
    ASSERT_TRUE(started.ok()) << started.error().message << p.log;
    const ts::World& world = p.viewer->state->world;
    ASSERT_TRUE(world.packages);
    // Only the entry of the installed package changes, and the order of the list stays the same.
    EXPECT_EQ(*world.packages,
              (std::vector<ta::ContentPackage>{{"roads", "1.0", 3}, {"harbours", "1.1", 9}}));
    EXPECT_EQ(world.package_scenario, "harbours:bay");
    EXPECT_TRUE(world.scripts.empty()) << "the map's script states are dropped";
    EXPECT_FALSE(world.campaign_part);
    EXPECT_EQ(p.viewer->options.game_file, p.map);
    EXPECT_TRUE(has_line_starting(p.log, "warning: harbours:bay: slot 2 names no faction nobody")) << p.log;
    EXPECT_EQ(p.viewer->load_problems, 1u);
    EXPECT_EQ(p.viewer->presenter.notice(), "The game was loaded with 1 problems; the log names them.");
}

// Each case: the campaign, the part, the carry file of the part before (or
// none), and what the humans' gold and the carried bytes become.
TEST(StartPackageScenario, ACampaignPartTakesWhatThePartBeforeCarried) {
    // Both amounts lie outside 32 bits: 5000000000 has to end at 2147483647 and -5000000000 at
    // -2147483648. Converting without a clamp would give some unrelated amount of gold.
    const std::vector<std::uint8_t> rich =
        ta::write_campaign_carry(ta::CampaignCarry{5'000'000'000, {7, 8, 9}});
    const std::vector<std::uint8_t> poor = ta::write_campaign_carry(ta::CampaignCarry{-5'000'000'000, {}});
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char* what;
        std::string campaign;
        std::uint8_t part;
        std::optional<std::vector<std::uint8_t>> file;
        std::int32_t gold;
        std::vector<std::uint8_t> carried;
    } cases[] = {
        {"the first part reads nothing", "harbours:tour", 0, rich, 1000, {}},
        {"the second part with money", "harbours:tour", 1, rich, most, {7, 8, 9}},
        {"a debt clamped", "harbours:tour", 1, poor, std::numeric_limits<std::int32_t>::min(), {}},
        {"without money the bytes alone", "harbours:trip", 1, rich, 1000, {7, 8, 9}},
        {"no carry file", "harbours:tour", 1, std::nullopt, 1000, {}},
        {"a damaged carry file", "harbours:tour", 1, std::vector<std::uint8_t>{'T', 'V', 'R'}, 1000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case keeps a carry file written by one case from being read by
        // the next.
        PackageScenarios p;
        // The file the part before left: the first part's for the second.
        if (c.file) p.carry_file(c.campaign, 0, *c.file);
        const auto started = p.start("harbours:bay", c.campaign, c.part);
        ASSERT_TRUE(started.ok()) << started.error().message << p.log;
        const ts::World& world = p.viewer->state->world;
        ASSERT_TRUE(world.campaign_part);
        EXPECT_EQ(world.campaign_part->campaign, c.campaign);
        EXPECT_EQ(world.campaign_part->part, c.part);
        EXPECT_EQ(world.campaign_part->carried_bytes, c.carried);
        // The map's humans are players 0 and 2.
        ASSERT_EQ(world.players.size(), 3u);
        // Player 1 is not a human and keeps the map's 1000 in every case, even when the others are
        // clamped.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(world.players[i].gold, i == 1 ? 1000 : c.gold) << i;
        // A missing or damaged carry file is no error: the part starts with the map's own gold,
        // and nothing about the campaign is logged.
        EXPECT_EQ(p.log.find("campaign"), std::string::npos) << p.log;
    }
}

TEST(StartPackageScenario, AnUnknownCampaignPlaysTheScenarioAlone) {
    PackageScenarios p;
    // Part 1 is asked for on purpose. With the campaign unknown, neither the part nor anything
    // carried may reach the world, but the scenario still starts.
    const auto started = p.start("harbours:bay", "harbours:voyage", 1);
    ASSERT_TRUE(started.ok()) << started.error().message;
    EXPECT_FALSE(p.viewer->state->world.campaign_part);
}

// --- recording a campaign part -------------------------------------------------------

// Script hooks whose saved states a test sets.
struct SavedStates : ts::ScriptHost {
    std::vector<ts::ScriptState> states;
    // Has to be overridden for the type to serve as a host here, but these tests only save states
    // and run no ticks.
    void after_tick(ts::Simulation&, const ts::TickEvents&) override {}
    std::vector<ts::ScriptState> save_states() override { return states; }
};

// Reads back the carry of a part, or gives nothing if its file cannot be read. Comparing an empty
// optional with an expected carry fails, so a missing file shows up as a failed check.
std::optional<ta::CampaignCarry> carry_in(const DataFolder& data, const std::string& campaign,
                                          std::uint8_t part) {
    const auto bytes = hc::read_file(data.path / "campaigns" / ta::campaign_carry_file(campaign, part));
    if (!bytes.ok()) return std::nullopt;
    return ta::read_campaign_carry(bytes.value());
}

TEST(RecordCampaignPart, TheWinAndTheCarryOfTheLastScriptWithCampaignData) {
    const struct {
        const char* what;
        std::vector<std::vector<std::uint8_t>> campaign_data;  // one script each; none: no scripts
        std::uint8_t local;
        std::int64_t money;
        std::vector<std::uint8_t> carried;
    } cases[] = {
        {"no scripts", {}, 0, 777, {}},
        {"the later of two", {{1}, {}, {5, 6}, {}}, 0, 777, {5, 6}},
        {"one script", {{4}}, 1, 50, {4}},
        {"no local seat", {{4}}, 255, 0, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder data;
        auto viewer = bare_viewer();
        viewer->state->world.players[0].gold = 777;
        viewer->state->world.players[1].gold = 50;
        viewer->local_player = c.local;
        SavedStates hooks;
        // The 9 fills the script's ordinary state. It appears in none of the expected carries, so
        // mixing up the two byte lists would be noticed.
        for (const auto& bytes : c.campaign_data) hooks.states.push_back({"script", 0, 0, {9}, bytes});
        if (!c.campaign_data.empty()) viewer->state->simulation.script_host = &hooks;
        ta::CampaignProgress progress;
        viewer->record_campaign_part(progress, ts::World::CampaignPart{"harbours:tour", 1, {}});
        // The simulation holds a bare pointer to hooks, which is declared after the viewer and so
        // destroyed before it. Clearing the pointer keeps the viewer from being torn down with a
        // dangling host.
        viewer->state->simulation.script_host = nullptr;
        ta::CampaignProgress expected;
        expected.record_package_win("harbours:tour", 1);
        EXPECT_EQ(progress, expected);
        EXPECT_EQ(carry_in(data, "harbours:tour", 1), (ta::CampaignCarry{c.money, c.carried}));
        // Only the finished carry file may remain; a leftover with .tmp added to its name would
        // mean that the write was not completed.
        EXPECT_FALSE(fs::exists(data.path / "campaigns" /
                                (ta::campaign_carry_file("harbours:tour", 1).string() + ".tmp")));
    }
}

TEST(RecordCampaignPart, AWriteFailureIsOnlyLogged) {
    DataFolder data;
    fs::create_directories(data.path);
    // A plain file takes the name of the folder, so no carry file can be created inside it. The
    // data folder must exist first, or this stream would fail silently and block nothing. The
    // temporary stream closes at the end of the statement.
    std::ofstream(data.path / "campaigns") << "in the way";
    auto viewer = bare_viewer();
    ta::CampaignProgress progress;
    testing::internal::CaptureStderr();
    viewer->record_campaign_part(progress, ts::World::CampaignPart{"harbours:tour", 0, {}});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has_line_starting(log, "campaign: ")) << log;
    EXPECT_EQ(progress.package_parts_open("harbours:tour") > 0, true) << "the win is recorded all the same";
}

// The won part of a package campaign leaves its carry file and is written
// into the progress, though it opens none of Halvoria's missions.
TEST(RecordCampaignPart, TheProgressOfAWonPackagePartIsWritten) {
    DataFolder data;
    auto viewer = bare_viewer();
    ts::World& world = viewer->state->world;
    // The small world has humans at 0 and 2. Turning player 2 into a computer leaves the local
    // player as the only human.
    world.players[2].kind = ts::PlayerKind::computer;
    world.players[0].won = 1;
    world.players[0].gold = 4321;
    world.campaign_part = ts::World::CampaignPart{"harbours:tour", 0, {}};
    viewer->local_player = 0;
    viewer->seams.game_identity = [] { return ts::GameIdentity{}; };
    viewer->record_progress();
    const auto text = hc::read_file(data.path / "progress.cfg");
    ASSERT_TRUE(text.ok());
    const ta::CampaignProgress progress =
        ta::parse_progress(std::string(text.value().begin(), text.value().end()));
    ta::CampaignProgress expected;
    expected.record_package_win("harbours:tour", 0);
    EXPECT_EQ(progress.packages, expected.packages);
    // The money is the gold of the local player at the time of recording, and with no script host
    // attached there are no bytes to carry.
    EXPECT_EQ(carry_in(data, "harbours:tour", 0), (ta::CampaignCarry{4321, {}}));
}

// --- previews ------------------------------------------------------------------------

hc::Result<ts::WorldPreview> preview(const tavro::app::PreviewMaker& maker, std::uint8_t kind,
                                     std::uint64_t seed, bool cancelled = false) {
    // The flag has its value before the maker runs and is shared as const, so a preview is either
    // cancelled from the outset or never.
    return maker(seeded(seed), kind, std::make_shared<const std::atomic<bool>>(cancelled));
}

TEST(PreviewMaker, PreviewsAreTheWorldsOfTheSetupAndKind) {
    DataFolder data;
    auto viewer = sample_viewer();
    const tavro::app::PreviewMaker maker = viewer->preview_maker(false);
    const auto three = preview(maker, 3, 12);
    ASSERT_TRUE(three.ok()) << three.error().message;
    EXPECT_EQ(three.value().islands, halvwrite::kEndlessPlanIslands);
    const auto again = preview(maker, 3, 12);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), three.value());
    const auto seven = preview(maker, 7, 12);
    ASSERT_TRUE(seven.ok());
    EXPECT_EQ(seven.value(), three.value()) << "kind 7 is kind 3";
    const auto other = preview(maker, 3, 13);
    ASSERT_TRUE(other.ok());
    EXPECT_NE(other.value(), three.value());

    // The maker keeps the table it was made with.
    viewer->buildings = ta::BuildingTable{};
    const auto kept = preview(maker, 3, 12);
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    EXPECT_EQ(kept.value(), three.value());
}

// A preview on a worker thread reads only the maker's copies, while the game
// screen replaces its tables and world start (built with ThreadSanitizer,
// this shows no race).
TEST(PreviewMaker, APreviewReadsOnlyItsOwnCopies) {
    DataFolder data;
    auto viewer = sample_viewer();
    const tavro::app::PreviewMaker maker = viewer->preview_maker(false);
    // The reference is made before any other thread exists, so the later comparison is against a
    // preview that nothing could disturb.
    const auto alone = preview(maker, 2, 4);
    ASSERT_TRUE(alone.ok()) << alone.error().message;
    // The launch policy is given because the default may put the work off until get is called, and
    // then it would run after the loop and not beside it. The maker is captured by reference and
    // outlives the task, which get waits for.
    auto running = std::async(std::launch::async, [&maker] { return preview(maker, 2, 4); });
    for (int i = 0; i < 20; ++i) {
        // Swapping between an empty and a filled table makes the viewer free and allocate while
        // the preview runs, so a maker sharing that memory would be likely to give another result.
        viewer->buildings = i % 2 == 0 ? ta::BuildingTable{} : small_buildings();
        viewer->options.world_start = ts::WorldStart{};
        viewer->options.world_start.seed = static_cast<std::uint64_t>(i);
    }
    const auto beside = running.get();
    ASSERT_TRUE(beside.ok()) << beside.error().message;
    EXPECT_EQ(beside.value(), alone.value());
}

TEST(PreviewMaker, ASetCancelFlagEndsThePreview) {
    DataFolder data;
    auto viewer = sample_viewer();
    const auto cancelled = preview(viewer->preview_maker(false), 1, 12, true);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().kind, hc::ErrorKind::cancelled);
}

// Without the single-player endless file of kind 1 and variant 0 the main
// menu's maker fails and the multiplayer one does not; without the text
// table every preview fails with its error.
TEST(PreviewMaker, TheMultiplayerMakerUsesItsOwnEndlessFiles) {
    SampleCopy copy;
    DataFolder data;
    auto viewer = sample_viewer();
    // The directory is replaced before the makers are built, so they work on the copy, and the
    // files deleted below are not those of the shared sample.
    viewer->directory = copy.directory;
    const tavro::app::PreviewMaker single = viewer->preview_maker(false);
    const tavro::app::PreviewMaker multiple = viewer->preview_maker(true);
    // Seed 3: variant 0.
    ASSERT_TRUE(preview(single, 1, 3).ok());
    // The name is looked up without regard to case, since the copy may spell it differently and
    // the file system may tell cases apart.
    fs::remove(*hc::find_case_insensitive(copy.root, halvwrite::endless_scenario_path(1, 0, false)));
    const auto without = preview(single, 1, 3);
    ASSERT_FALSE(without.ok());
    EXPECT_EQ(without.error().kind, hc::ErrorKind::not_found);
    const auto multi = preview(multiple, 1, 3);
    EXPECT_TRUE(multi.ok()) << multi.error().message;

    fs::remove(*hc::find_case_insensitive(copy.root, "Text.cod"));
    // The expected error is taken from loading the text table directly, after its file is gone.
    // Both makers have to pass on the same kind and message, whichever endless files they use.
    const auto expected = ta::TextTable::load(copy.directory);
    ASSERT_FALSE(expected.ok());
    for (const tavro::app::PreviewMaker* maker : {&single, &multiple}) {
        SCOPED_TRACE(maker == &single ? "single" : "multiple");
        const auto failed = preview(*maker, 1, 3);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().kind, expected.error().kind);
        EXPECT_EQ(failed.error().message, expected.error().message);
    }
}

}  // namespace new_games_tests
