// New games on worlds of their own, made on the sample installation.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/mod_package.h"
#include "assets/text_table.h"
#include "halvkit/core/checksums.h"
#include "sim/generation/island_generator.h"
#include "sim/generation/island_templates.h"
#include "sim/generation/new_game.h"
#include "sim/generation/own_world.h"
#include "sim/generation/package_islands.h"
#include "sim/generation/world_planner.h"
#include "sim/generation/world_preview.h"
#include "sim/rules.h"
#include "sim/simulation.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_packages.h"

namespace tavro::sim::own_world_road_test {
namespace {

namespace hc = halvkit::core;

const sample::Installation& installed() {
    return sample::Installation::get();
}

const assets::TextTable& texts() {
    // Loaded once, on first use, and shared by the tests of this file. A failed load is recorded
    // with EXPECT, since ASSERT needs a function returning void, and an empty table is given back.
    static const assets::TextTable table = [] {
        auto loaded = assets::TextTable::load(installed().directory);
        EXPECT_TRUE(loaded.ok());
        return loaded.ok() ? std::move(loaded).value() : assets::TextTable{};
    }();
    return table;
}

// The few settings a test varies; options_of() fills in the rest. The defaults are a spread start
// of 4 players on 300 x 300 tiles with shapes of the generator's own.
struct Ask {
    std::uint32_t width = 300;
    std::uint32_t height = 300;
    std::uint8_t players = 4;
    IslandShapes shapes = IslandShapes::own;
    bool together = false;
    std::uint64_t seed = 1;
};

NewGameOptions options_of(const Ask& ask) {
    NewGameOptions options;
    options.level = 1;
    options.game_id = 0x1234;
    options.start.seed = ask.seed;
    options.start.resources = true;
    WorldSettings settings = settings_for_players(ask.players);
    settings.width = ask.width;
    settings.height = ask.height;
    settings.island_shapes = ask.shapes;
    settings.starts_together = ask.together;
    options.own_world = settings;
    return options;
}

// The plan the road makes for these options.
WorldPlan plan_of(const NewGameOptions& options) {
    // Level and seed are taken from the options and put into the settings before planning. The
    // package islands go in as well: with another set of templates the plan could differ from the
    // world that start() makes.
    WorldSettings settings = *options.own_world;
    settings.level = options.level;
    settings.seed = options.start.seed;
    const auto templates =
        island_templates(installed().directory, installed().buildings, options.start.package_islands);
    auto plan = plan_world(settings, templates, nullptr);
    EXPECT_TRUE(plan.ok()) << plan.error().message;
    return plan.ok() ? std::move(plan).value() : WorldPlan{};
}

hc::Result<World> start(const NewGameOptions& options, std::vector<std::string>* warnings = nullptr) {
    return start_new_game(installed().directory, installed().buildings, texts(), options, warnings);
}

// Players 4 to 6 are skipped: seat 3 is owner 3, seat 4 is owner 7 and seat 11 is owner 14.
std::uint8_t owner_of_seat(std::size_t seat) {
    return static_cast<std::uint8_t>(seat < 4 ? seat : seat + 3);
}

// Every island inside the map, each of its cells the world's cell of that
// island, every start with its ship on open sea and its home island in reach.
void expect_valid(const World& world, const WorldPlan& plan, std::uint8_t players) {
    const auto valid = validate(world);
    EXPECT_TRUE(valid.ok()) << valid.error().message;
    // Seven player records are there even for one player; above four, each further player adds
    // one: 12 players give 7 + 8 = 15.
    EXPECT_EQ(world.players.size(), 7u + (players > 4 ? players - 4u : 0u));
    EXPECT_EQ(world.width, plan.plan.width);
    EXPECT_EQ(world.height, plan.plan.height);
    EXPECT_EQ(world.islands.size(), plan.plan.islands.size());
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& island = world.islands[i];
        SCOPED_TRACE("island " + std::to_string(island.number));
        // Checked before the loops below, which read the world at island.x + x and island.y + y.
        // An ASSERT here ends only this helper, not the calling test.
        ASSERT_LE(island.x + island.map.width, world.width);
        ASSERT_LE(island.y + island.map.height, world.height);
        for (std::uint32_t y = 0; y < island.map.height; ++y) {
            for (std::uint32_t x = 0; x < island.map.width; ++x) {
                if (island.map.cell(x, y).graphic == MapCell::kEmpty) continue;
                const World::Cell& cell = world.cell(island.x + x, island.y + y);
                // The world's cell names the island by its index in the list, not by its number,
                // and holds the position within the island.
                ASSERT_EQ(cell.island, i);
                ASSERT_EQ(cell.x, x);
                ASSERT_EQ(cell.y, y);
            }
        }
    }
    const WorldPreview preview = preview_of(world, installed().buildings);
    ASSERT_EQ(plan.start_areas.size(), players);
    for (std::size_t seat = 0; seat < players; ++seat) {
        SCOPED_TRACE("seat " + std::to_string(seat));
        const StartArea& area = plan.start_areas[seat];
        // An owner may have several ships; one of them standing exactly on the start tile is
        // enough.
        const auto ship = std::find_if(world.ships.begin(), world.ships.end(), [&](const Ship& s) {
            return s.owner == owner_of_seat(seat) && s.x == area.x && s.y == area.y;
        });
        ASSERT_NE(ship, world.ships.end());
        // The tiles lie row by row: (40, 10) on a map 300 wide is 10 * 300 + 40 = 3040.
        EXPECT_EQ(
            preview.tiles[static_cast<std::size_t>(area.y) * world.width + static_cast<std::size_t>(area.x)],
            WorldPreview::Tile::sea);
        if (area.home == 255) continue;
        ASSERT_LT(area.home, plan.plan.islands.size());
        // home is an index into the plan's islands. The world's list is searched by island number,
        // so the two lists need not be in the same order.
        const auto index = world.island_index(plan.plan.islands[area.home].number);
        ASSERT_TRUE(index);
        const WorldIsland& home = world.islands[*index];
        // Signed 64 bits, because the island's middle may lie left of or above the start. Squares
        // are compared, which saves the root: 36 and 48 give 1296 + 2304 = 3600, just within a
        // reach of 60.
        const std::int64_t dx = static_cast<std::int64_t>(home.x + home.map.width / 2) - area.x;
        const std::int64_t dy = static_cast<std::int64_t>(home.y + home.map.height / 2) - area.y;
        EXPECT_LE(dx * dx + dy * dy, static_cast<std::int64_t>(area.reach) * area.reach);
    }
}

// What planning and generating a world may tell: too little room or too few
// islands for what the settings ask. A template that cannot be read, or a
// record the loader drops, is a fault.
bool expected_warning(const std::string& warning) {
    static const char* const kTold[] = {
        "start ",
        "no room for the home island of player ",
        "the map is full after ",
        "a world has at most ",
        "no unused island template left for island ",
        "no room for a native village on island ",
        "home island ",
        "no island near start (",
        "no mountain for gold near start (",
        "only ",
    };
    // rfind() with position 0 can match only at the very start, so each entry is a prefix and the
    // text after it is free.
    return std::any_of(std::begin(kTold), std::end(kTold),
                       [&](const char* told) { return warning.rfind(told, 0) == 0; });
}

TEST(OwnWorldRoad, GeneratedWorldsKeepTheirRules) {
    // Each kind of shapes with seeds 1 to 12, each seed on another of the six
    // ways to start: 1, 4 or 12 players, spread or together.
    constexpr std::uint8_t kPlayers[] = {1, 4, 12};
    for (const IslandShapes shapes : {IslandShapes::templates, IslandShapes::mixed, IslandShapes::own}) {
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            Ask ask;
            ask.seed = seed;
            ask.shapes = shapes;
            // Seeds 1 and 2 give 4 and 12 players spread, 3 to 5 give 1, 4 and 12 together, and 6
            // gives 1 spread; 7 to 12 repeat this. With the three kinds of shapes that makes 36
            // worlds.
            ask.players = kPlayers[seed % 3];
            ask.together = seed % 6 >= 3;
            if (ask.players == 12) {
                ask.width = 500;
                ask.height = 400;
            }
            SCOPED_TRACE("seed " + std::to_string(ask.seed) + ", shapes " +
                         std::to_string(static_cast<int>(ask.shapes)) + ", " + std::to_string(ask.players) +
                         " players" + (ask.together ? ", together" : ""));
            const NewGameOptions options = options_of(ask);
            std::vector<std::string> warnings;
            const auto world = start(options, &warnings);
            ASSERT_TRUE(world.ok()) << world.error().message;
            // The plan is made a second time from the same options, so this also relies on
            // planning giving the same result each time.
            expect_valid(world.value(), plan_of(options), ask.players);
            for (const std::string& warning : warnings) EXPECT_TRUE(expected_warning(warning)) << warning;
        }
    }
}

TEST(OwnWorldRoad, ThreePlayersKeepTheirShipsOnTheirStartAreas) {
    Ask ask;
    ask.players = 3;
    ask.seed = 5;
    const NewGameOptions options = options_of(ask);
    const auto world = start(options);
    ASSERT_TRUE(world.ok()) << world.error().message;
    const WorldPlan plan = plan_of(options);
    EXPECT_EQ(world.value().players.size(), 7u);
    ASSERT_FALSE(world.value().ships.empty());
    // A game for three keeps no ship of a fourth owner, and each ship left stands on its owner's
    // start area. Owner and seat are the same number below 4.
    for (const Ship& ship : world.value().ships) {
        ASSERT_LT(ship.owner, 3);
        EXPECT_EQ(ship.x, plan.start_areas[ship.owner].x);
        EXPECT_EQ(ship.y, plan.start_areas[ship.owner].y);
    }
    // The endless file's islands are gone: only the planned ones are there.
    EXPECT_EQ(world.value().islands.size(), plan.plan.islands.size());
}

TEST(OwnWorldRoad, ACancelledWorldIsNoWorld) {
    NewGameOptions options = options_of(Ask{});
    // The flag is up before the start, so the work has to stop at a check on its way. Which check
    // that is stays open: either message will do, while the kind of error is fixed.
    options.start.cancel = std::make_shared<std::atomic<bool>>(true);
    const auto world = start(options);
    ASSERT_FALSE(world.ok());
    EXPECT_EQ(world.error().kind, hc::ErrorKind::cancelled);
    EXPECT_TRUE(world.error().message == "the islands are no longer wanted" ||
                world.error().message == "the world is no longer wanted")
        << world.error().message;
}

TEST(OwnWorldRoad, APreviewCancelledOnAWorkerIsDropped) {
    NewGameOptions options = options_of(Ask{});
    options.start.cancel = std::make_shared<std::atomic<bool>>(false);
    // Filled with another kind of error, so a worker that never ran would not pass for a cancelled
    // one.
    hc::Result<WorldPreview> result = hc::Error{hc::ErrorKind::io, "not run"};
    const auto flag = options.start.cancel;
    // Raised before the thread exists, which makes the outcome independent of timing.
    flag->store(true);
    std::thread worker(
        [&] { result = preview_world(installed().directory, installed().buildings, texts(), options); });
    // The worker writes result through a reference, so it has to be finished before result is read
    // below.
    worker.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, hc::ErrorKind::cancelled);
}

TEST(OwnWorldRoad, APreviewShowsTheGeneratedWorld) {
    const NewGameOptions options = options_of(Ask{});
    const auto preview = preview_world(installed().directory, installed().buildings, texts(), options);
    ASSERT_TRUE(preview.ok()) << preview.error().message;
    const auto world = start(options);
    ASSERT_TRUE(world.ok());
    EXPECT_EQ(preview.value(), preview_of(world.value(), installed().buildings));
    EXPECT_GT(preview.value().land, 0u);
    EXPECT_EQ(preview.value().starts.size(), 4u);
}

TEST(OwnWorldRoad, ThePackagesClimateComesOnTheIslandsDrawnForIt) {
    const tavro_test::TempFolder folder("own_world_packages");
    ASSERT_TRUE(halvwrite::write_sample_packages(folder.path / "mods").ok());
    std::vector<std::string> warnings;
    const std::vector<assets::ModPackage> packages =
        assets::load_mod_packages(folder.path / "mods", warnings, {});
    Climate warm;
    warm.id = "reefs:warm";
    warm.like = 1;
    warm.crops = 0x48;
    // The share is 0 in general and 50 for the landscape named archipelago, which is why the test
    // has to choose that landscape below.
    warm.share = 0;
    warm.shares["archipelago"] = 50;
    Ask ask;
    ask.width = 400;
    ask.height = 400;
    NewGameOptions options = options_of(ask);
    options.start.package_islands = load_package_islands(packages, warnings);
    options.start.climates = {warm};
    for (const LandscapePreset& preset : landscape_presets()) {
        if (preset.name == "archipelago") options.own_world->landscape = preset.landscape;
    }
    ASSERT_EQ(options.own_world->landscape.name, "archipelago");
    const auto world = start(options);
    ASSERT_TRUE(world.ok()) << world.error().message;
    ASSERT_EQ(world.value().balance.climates.size(), 1u);
    EXPECT_EQ(world.value().balance.climates[0].id, "reefs:warm");
    std::size_t warm_islands = 0;
    for (const WorldIsland& island : world.value().islands) {
        // Index 0 stands for no package climate; the count starts at 1, so index 1 is
        // balance.climates[0].
        if (island.climate_index == 0) continue;
        EXPECT_EQ(island.climate_index, 1);
        EXPECT_EQ(island.climate, 1);  // only the south's islands take it
        ++warm_islands;
    }
    // The loop would pass without a single warm island, so their number is checked too.
    EXPECT_GT(warm_islands, 0u);
}

// The generated file of the options, with that many shape threads.
assets::ChunkFile generated_file(const NewGameOptions& options, unsigned threads) {
    // The limit is not tied to this call and stays until it is set again, so it goes back to 0
    // once the islands are made.
    set_shape_thread_limit(threads);
    // The steps of a new game one by one: the endless file, the scenario made from it, the planned
    // world put into that, then the islands. Stopping there gives the file's bytes, which can be
    // compared directly.
    const auto endless = find_endless_file(installed().directory, options.level, options.variant, false);
    EXPECT_TRUE(endless.ok());
    const auto file = assets::ChunkFile::load(endless.value().path);
    const auto scenario = new_game_scenario(file.value(), texts(), options, endless.value().name);
    const WorldPlan plan = plan_of(options);
    const auto own = own_world_scenario(scenario.value(), plan, options.own_world->players);
    WorldStart begin = options.start;
    begin.ignore_random_table = true;
    auto generated =
        generate_islands(own.value(), plan, installed().directory, installed().buildings, begin, nullptr);
    set_shape_thread_limit(0);
    EXPECT_TRUE(generated.ok()) << generated.error().message;
    return generated.ok() ? std::move(generated).value().file : assets::ChunkFile{};
}

std::uint64_t state_hash_of(const World& world) {
    World copy = world;
    const assets::FigureTable figures = sample::installed_figures();
    const Simulation simulation(copy, installed().buildings, figures, Rules{});
    return simulation.state_hash();
}

TEST(OwnWorldRoad, TheSameSeedGivesTheSameWorldOnAnyNumberOfThreads) {
    Ask ask;
    ask.width = 700;
    ask.height = 490;
    ask.players = 6;
    ask.seed = 7;
    const NewGameOptions options = options_of(ask);
    const assets::ChunkFile one = generated_file(options, 1);
    const assets::ChunkFile eight = generated_file(options, 8);
    // A failed generation gives an empty file, and two empty files would be equal.
    ASSERT_FALSE(one.bytes.empty());
    EXPECT_EQ(one.bytes, eight.bytes);
    // Pins the file: a change of the planner, the generator or the sample's
    // endless files that moves a byte of it has to be meant.
    EXPECT_EQ(hc::xxh64(one.bytes, 0), 0xf3f92ca307845765ull) << std::hex << hc::xxh64(one.bytes, 0);

    // The same again through start_new_game(), compared by the hash of the simulation's state
    // instead of the file's bytes.
    set_shape_thread_limit(1);
    const auto first = start(options);
    set_shape_thread_limit(8);
    const auto second = start(options);
    set_shape_thread_limit(0);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(state_hash_of(first.value()), state_hash_of(second.value()));
}

TEST(OwnWorldRoad, ATwelvePlayerWorldRunsAlikeInTwinsAndAfterReloading) {
    // Twelve players bring owners 7 to 14 into play, so the added players and their ships are part
    // of the run too.
    Ask ask;
    ask.width = 500;
    ask.height = 400;
    ask.players = 12;
    ask.seed = 3;
    const auto world = start(options_of(ask));
    ASSERT_TRUE(world.ok()) << world.error().message;
    const assets::FigureTable figures = sample::installed_figures();
    fixture::TwinRun run(world.value(), installed().buildings, figures, Rules{});
    // The whole Worlds every tenth tick: every tick would take the test a minute.
    run.compare_every(10);
    run.run(2000, 1000);
    EXPECT_EQ(run.games(), 4u);
}

}  // namespace
}  // namespace tavro::sim::own_world_road_test
