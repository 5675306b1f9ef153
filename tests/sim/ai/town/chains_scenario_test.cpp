// The chains fixture's city short of food in a running game under each AI,
// its build lists empty: the own AI plans the best-scoring food chain, the
// butcher's, and builds its cattle farm on the meadow within three game minutes through
// the need, a site search and a build order; the classic AI plans no chain.
// With the fisher's chain as near, the random choice between them runs alike
// in twins, a codec-fed twin and a game reloaded halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <variant>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/simulation.h"
#include "sim/world/island_map.h"
#include "tests/sim/ai/town/chains_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai::chains_scenario_test {
namespace {

using namespace fixture::chains;

constexpr std::uint64_t kMinuteTicks = 60000 / Simulation::kTickMs;
constexpr std::uint8_t kSettlersStage = 21;

Rules playing(bool classic) {
    Rules rules;
    rules.computers = Engine::kComputersOn;
    rules.bugs.classic_ai = classic;
    return rules;
}

// The computer's record starts afresh: it takes the city up by itself, whose
// plan stands at the settlers' stage.
void at_settlers_stage(Simulation& sim) {
    for (AiPlayer& p : sim.computers.state->players) {
        if (p.player != kComputer) continue;
        p.has_city = false;
        p.tasks.clear();
        CityPlan& plan = sim.computers.engine->plan_of(p, kIsland, 0);
        plan.stage = kSettlersStage;
        plan.stage_at = static_cast<std::int64_t>(sim.world.time_ms);
    }
}

struct ShortCity : ChainTown {
    ShortCity(bool classic, std::uint32_t fisher, std::uint32_t butcher) : ChainTown(playing(classic)) {
        // Every build list empty: what the stage plans is the food chain's.
        for (std::size_t list = 0; list + 1 < kComputerLists; ++list)
            w().balance.computer_orders.push_back({static_cast<ComputerList>(list), {}});
        food_scores(fisher, butcher, 10);
        // Meadow between the Kontor and the forest, for the farms' fields.
        for (std::int32_t y = 7; y < 14; ++y) {
            for (std::int32_t x = 0; x < 22; ++x)
                EXPECT_TRUE(map().load(type(kGrassTile), x, y, 0, 0, kComputer, 0, true, 0).ok());
        }
        at_settlers_stage(*g.sim);
    }
};

std::size_t placed(const std::vector<BuildOrder>& orders, std::uint32_t id) {
    std::size_t n = 0;
    for (const BuildOrder& order : orders) {
        n += static_cast<std::size_t>(
            std::count_if(order.items.begin(), order.items.end(),
                          [id](const BuildItem& item) { return item.building == id; }));
    }
    return n;
}

TEST(ChainsScenario, TheShortCityPlansTheBestScoringFoodChainAndBuildsIt) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        ShortCity t(classic, 10, 90);
        std::vector<BuildOrder> accepted;
        t.e().order_watch = [&accepted](const Command& order, const CommandResult& result) {
            if (const auto* b = std::get_if<BuildOrder>(&order); b != nullptr && result.accepted)
                accepted.push_back(*b);
        };
        for (std::uint64_t tick = 0; tick < 3 * kMinuteTicks; ++tick) t.g.sim->tick();

        const CityPlan& plan = t.plan();
        EXPECT_EQ(plan.stage, kSettlersStage);
        EXPECT_EQ(placed(accepted, kCattleFarm) >= 1, !classic);
        EXPECT_EQ(plan.slots[kCattleSlot].built >= 1, !classic) << "the survey counts the farm";
        EXPECT_EQ(placed(accepted, kFisher), 0u) << "the fisher's chain scores a ninth";
        EXPECT_EQ(placed(accepted, kGrainFarm), 0u);
    }
}

TEST(ChainsScenario, TheFoodChoiceRunsAlikeInTwinsAndAfterReloading) {
    ShortCity t(false, 60, 90);
    fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, playing(false));
    run.at(0, at_settlers_stage);
    // The orders' results are compared every tick, the Worlds every tenth.
    run.compare_every(10);
    run.run(10 * kMinuteTicks, 5 * kMinuteTicks);
    ASSERT_EQ(run.games(), 4u);
    std::size_t farms = 0;
    const assets::BuildingTable& table = t.g.game.buildings;
    const IslandMap& map = run.world().islands[kIsland].map;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const SubTile at = map.sub_tile(table, x, y);
            if (at.type != nullptr && at.x == x && at.y == y && at.type->id == kCattleFarm) ++farms;
        }
    }
    EXPECT_GE(farms, 1u);
}

}  // namespace
}  // namespace tavro::sim::ai::chains_scenario_test
