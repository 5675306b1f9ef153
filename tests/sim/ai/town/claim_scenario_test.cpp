// A land claim carried out: the iron mine need of a town whose ore deposit
// lies beyond its land claims the land towards it, the claim task builds the
// market by the town's road through the Simulation, and the need, asked
// again, plans the mine at the deposit the market brought in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/town/mines_fixture.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

// The town's land down to row 12, land of no city below it with a mountain
// at (36, 18) and free slopes beside it. The claim's walk starts at the
// road's east end, (37, 8).
std::vector<std::string> claim_rows() {
    std::vector<std::string> rows = plain_rows();
    for (std::size_t y = 13; y < rows.size(); ++y) rows[y] = std::string(rows[y].size(), ',');
    rows[18].replace(35, 3, "SrS");
    return rows;
}

struct ClaimTown : TownGame {
    ClaimTown() : TownGame(claim_rows(), Rules{}, fixture::mines::add_mine_types) {
        kontor(2, 5);
        row(8, 2, 37);
        market(20, 5);
        city().stock[fixture::mines::kIronOre] = 0;
        w().islands[kIsland].deposits = {fixture::mines::deposit(fixture::mines::kIronOre, 36, 18, 4000)};
        p().push_budget = 14;
        segments();
    }
};

TEST(ClaimScenario, TheClaimMarketBringsTheDepositInAndTheMineFollows) {
    ClaimTown t;
    std::vector<BuildOrder>& builds = t.watch_builds();
    ASSERT_TRUE(t.e().need_iron_mine(t.p(), 1));
    ASSERT_EQ(t.p().tasks, std::vector<std::uint8_t>{Engine::kClaimLand});
    EXPECT_EQ(t.p().search.claim_x, 35);
    EXPECT_EQ(t.p().search.claim_y, 18);
    for (int step = 0; step < 1000 && !t.p().tasks.empty(); ++step) t.e().task_claim_land(t.p());
    ASSERT_TRUE(t.p().tasks.empty()) << "the claim task ended";
    ASSERT_EQ(builds.size(), 1u);
    ASSERT_EQ(builds[0].items.size(), 1u);
    EXPECT_EQ(builds[0].items[0].building, kMarketplace);
    EXPECT_EQ(t.map().cell(35, 18).city, 0) << "the market's land reaches the slope";
    EXPECT_TRUE(t.e().need_iron_mine(t.p(), 1));
    EXPECT_EQ(t.p().tasks, std::vector<std::uint8_t>{30});
    EXPECT_EQ(t.p().search.building, fixture::mines::kOreMine);
}

}  // namespace
}  // namespace tavro::sim::ai
