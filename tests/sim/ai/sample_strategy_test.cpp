// The sample game's computer players plan their strategy alike in twins, a
// codec-fed twin and a game reloaded halfway: Bertram, settled in Westhafen,
// draws the same character and comes to the same stances and goal, and the
// notices of his diplomacy are the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim::ai {
namespace {

constexpr std::uint8_t kSampleBertram = 1;

struct Strategy {
    std::uint8_t character = 0;
    std::uint8_t goal = 0;
    std::vector<std::uint8_t> stances;
    std::uint64_t next_strategy = 0;
    std::uint64_t now = 0;
    std::vector<DiplomacyNotice> notices;  // the World's comparison leaves them out
    friend bool operator==(const Strategy&, const Strategy&) = default;
};

Strategy strategy_of(const Simulation& sim, std::uint8_t player) {
    for (const AiPlayer& p : sim.computers.state->players) {
        if (p.player == player)
            return Strategy{p.character,       p.goal,
                            p.stances,         p.next_strategy,
                            sim.world.time_ms, sim.world.diplomacy.notices.entries};
    }
    ADD_FAILURE() << "no record of player " << int{player};
    return {};
}

TEST(SampleStrategy, BertramsStrategyAndNoticesAreTheSameInEveryGame) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample::installed_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    run.compare_every(2000);
    std::vector<Strategy> seen;
    run.at(11999, [&](Simulation& game) { seen.push_back(strategy_of(game, kSampleBertram)); });
    run.run(12000, 6000);
    ASSERT_EQ(run.games(), 4u);
    ASSERT_EQ(seen.size(), 4u);
    const Strategy& bertram = seen.front();
    EXPECT_NE(bertram.character, Character::none);
    EXPECT_EQ(bertram.stances.size(), run.world().players.size());
    // Planned every 40 s: the next plan lies at most that far ahead.
    EXPECT_GT(bertram.next_strategy, bertram.now);
    EXPECT_LE(bertram.next_strategy, bertram.now + 40000);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        // The fourth game came back from a savegame halfway, which keeps no
        // notices (they are events for the interface): it has only those
        // told since, and none are told in the second half.
        Strategy expected = bertram;
        if (i == 3) expected.notices.clear();
        EXPECT_EQ(seen[i], expected);
    }
    EXPECT_EQ(strategy_of(run.first(), kSampleBertram).character, bertram.character);
}

}  // namespace
}  // namespace tavro::sim::ai
