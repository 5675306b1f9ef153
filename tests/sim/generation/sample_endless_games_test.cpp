/*
 * Starts sample endless games through start_new_game and checks the worlds that come out. The
 * start helper turns a level, a variant and a seed into a Started, which holds the resulting world
 * or error beside the warnings, and the tests for a valid start, for repeatability and for twin
 * runs read from it. Text tables are loaded once and shared by the starts. The last test stands
 * apart: it compares generated scenario bytes with the seeds kept for a fuzz target.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/figure_table.h"
#include "assets/scenario_chunks.h"
#include "assets/text_table.h"
#include "sim/generation/new_game.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/halvwrite/endless_games.h"

namespace tavro::sim::sample_endless_games_test {
namespace {

// The static is filled on the first call only. If loading fails, the failure is reported in the
// test that made that call, and later calls get the same empty table without a new report.
const assets::TextTable& texts() {
    static const assets::TextTable table = [] {
        auto loaded = assets::TextTable::load(sample::Installation::get().directory);
        EXPECT_TRUE(loaded.ok()) << loaded.error().message;
        return loaded.ok() ? std::move(loaded).value() : assets::TextTable{};
    }();
    return table;
}

struct Started {
    // Begins as an error, so a Started that was never filled in reads as a failed start and not as
    // a world.
    halvkit::core::Result<World> world = halvkit::core::Error{halvkit::core::ErrorKind::io, "not started"};
    std::vector<std::string> warnings;
};

Started start(std::uint8_t level, std::uint8_t variant, bool multiplayer = false, std::uint64_t seed = 5) {
    NewGameOptions options;
    options.level = level;
    options.variant = variant;
    options.multiplayer = multiplayer;
    options.player_name = "Anna";
    options.game_id = 77;
    options.start.seed = seed;
    // The variable hides the namespace of the same name from here on. The initializer still
    // compiles because a name before :: is looked up only among namespaces, types and templates.
    const sample::Installation& sample = sample::Installation::get();
    Started started;
    started.world = start_new_game(sample.directory, sample.buildings, texts(), options, &started.warnings);
    return started;
}

bool in_rectangle(const WorldIsland& island, std::uint32_t x, std::uint32_t y) {
    // The far edges are exclusive: an island at x 10 with width 5 covers columns 10 to 14. The
    // whole map rectangle counts, whatever lies on the tile.
    return x >= island.x && x < island.x + island.map.width && y >= island.y &&
           y < island.y + island.map.height;
}

// Every endless game of the sample starts: its islands rolled from the plan
// (the variant-2 games keep their two stored ones), the seven seats filled,
// the four ships at sea.
TEST(SampleEndlessGames, EveryLevelAndVariantStarts) {
    for (std::uint8_t level = 0; level < halvwrite::kEndlessLevels; ++level) {
        for (std::uint8_t variant = 0; variant < halvwrite::kEndlessVariants; ++variant) {
            for (const bool multiplayer : {false, true}) {
                SCOPED_TRACE(halvwrite::endless_scenario_path(level, variant, multiplayer));
                const Started started = start(level, variant, multiplayer);
                // A failed ASSERT leaves the whole test, so the first game that does not start
                // ends all three loops, and the trace above names its file.
                ASSERT_TRUE(started.world.ok()) << started.world.error().message;
                const World& world = started.world.value();
                EXPECT_TRUE(validate(world).ok());
                // A game that starts with warnings still counts as a failure here.
                for (const auto& w : started.warnings) ADD_FAILURE() << w;
                EXPECT_EQ(world.islands.size(), halvwrite::kEndlessPlanIslands);
                ASSERT_EQ(world.players.size(), 7u);
                EXPECT_EQ(world.players[0].name, "Anna");
                ASSERT_EQ(world.ships.size(), 4u);
                for (const Ship& ship : world.ships) {
                    for (const WorldIsland& island : world.islands) {
                        EXPECT_FALSE(in_rectangle(island, ship.x, ship.y))
                            << "ship " << ship.id << " on island " << island.number;
                    }
                }
                // Fertility is a bit set, so OR gathers the crops of all islands: 0x0A on one and
                // 0x74 on another together give 0x7E, the bits 1 to 6 tested below.
                std::uint32_t crops = 0;
                std::size_t deposits = 0;
                for (const WorldIsland& island : world.islands) {
                    crops |= island.fertility;
                    deposits += island.deposits.size();
                }
                // All six plantation crops grow somewhere, and there is ore.
                EXPECT_EQ(crops & 0x7E, 0x7Eu);
                EXPECT_GT(deposits, 0u);
            }
        }
    }
}

TEST(SampleEndlessGames, TheSameOptionsGiveTheSameWorld) {
    const Started first = start(1, 2);
    const Started second = start(1, 2);
    // Differs from the other two only in its seed, 6 against the default 5, so a difference in the
    // bytes comes from the seed alone.
    const Started other = start(1, 2, false, 6);
    ASSERT_TRUE(first.world.ok() && second.world.ok() && other.world.ok());
    const auto source = [](const Started& s) { return s.world.value().source->bytes; };
    // The lambda dereferences source, so the pointers are checked before it is called. Likewise
    // the worlds are checked before value() is used.
    ASSERT_TRUE(first.world.value().source && second.world.value().source && other.world.value().source);
    EXPECT_EQ(source(first), source(second));
    EXPECT_EQ(first.warnings, second.warnings);
    EXPECT_NE(source(first), source(other));
}

// The endless game runs alike in twins, in the one fed orders through their
// binary form and in the one reloaded from its savegame, every tick.
TEST(SampleEndlessGames, RunAlikeInTwins) {
    const Started started = start(1, 2);
    ASSERT_TRUE(started.world.ok()) << started.world.error().message;
    const assets::FigureTable figures = sample::installed_figures();
    fixture::TwinRun run(started.world.value(), sample::Installation::get().buildings, figures, Rules{});
    // Set before the run, since it fixes how often the games are compared with one another while
    // they run.
    run.compare_every(1);
    run.run(1000, 500);
    EXPECT_EQ(run.games(), 4u);
}

// The seeds of the endless file's fuzz target: sample endless games, one with
// its two stored islands and the one with the short TIMERS chunk.
TEST(EndlessFileFuzzSeeds, AreAsMade) {
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds = {
        {"endless00", halvwrite::endless_scenario(0, 0, false)},
        {"endless12", halvwrite::endless_scenario(1, 2, false)},
        {"endless31_short_timers", halvwrite::endless_scenario(3, 1, false)},
    };
    // The bytes are made afresh on each run, so a change in the scenario writer shows here as a
    // mismatch with the kept seed. EXPECT lets the remaining seeds be checked after one differs.
    for (const auto& [name, bytes] : seeds) {
        EXPECT_EQ(tavro_test::kept_fuzz_seed("fuzz_endless_file", name, bytes), bytes) << name;
    }
}

}  // namespace
}  // namespace tavro::sim::sample_endless_games_test
