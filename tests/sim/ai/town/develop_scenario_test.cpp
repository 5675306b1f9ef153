// The develop fixture's computer city in a running game under each AI: the
// root task takes it up and its stage builds a market, a woodcutter with its
// trees and houses within three game minutes, each through a need, its
// reservation, a site search and a build order; and it develops alike in
// twins, a codec-fed twin and a game reloaded halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/town_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

constexpr std::uint64_t kMinuteTicks = 60000 / Simulation::kTickMs;
namespace scenario_slot {
constexpr std::uint8_t kWoodcutter = 1;
constexpr std::uint8_t kMarket = 8;
constexpr std::uint8_t kHouses = 9;
constexpr std::uint8_t kFisher = 31;
}  // namespace scenario_slot

Rules computers_on(bool classic) {
    Rules rules;
    rules.computers = Engine::kComputersOn;
    rules.bugs.classic_ai = classic;
    return rules;
}

struct Developing : DevelopCity {
    explicit Developing(bool classic) : DevelopCity(computers_on(classic)) {
        // The root task is to find the city itself.
        p().has_city = false;
        p().tasks.clear();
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

// The forest tiles within the working radius of the woodcutters placed.
int trees_by_woodcutters(Developing& t, const std::vector<BuildOrder>& orders) {
    int trees = 0;
    for (const BuildOrder& order : orders) {
        for (const BuildItem& item : order.items) {
            if (item.building != kWoodcutter) continue;
            for (std::int32_t y = item.y - 4; y <= item.y + 5; ++y) {
                for (std::int32_t x = item.x - 4; x <= item.x + 5; ++x)
                    trees += t.e().tile(kIsland, x, y).kind == town_kind::kForest ? 1 : 0;
            }
        }
    }
    return trees;
}

TEST(DevelopScenario, TheCityBuildsItsMarketWoodcutterAndHousesWithinThreeMinutes) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        Developing t(classic);
        std::vector<BuildOrder> accepted;
        t.e().order_watch = [&accepted](const Command& order, const CommandResult& result) {
            if (const auto* b = std::get_if<BuildOrder>(&order); b != nullptr && result.accepted)
                accepted.push_back(*b);
        };
        const std::uint32_t needs_before = t.e().seam_calls[static_cast<std::size_t>(Engine::Seam::need)];
        for (std::uint64_t tick = 0; tick < 3 * kMinuteTicks; ++tick) t.g.sim->tick();

        EXPECT_GE(placed(accepted, kMarketplace), 1u);
        EXPECT_GE(placed(accepted, kWoodcutter), 1u);
        EXPECT_GE(placed(accepted, kHouse), 4u);
        EXPECT_GT(t.e().seam_calls[static_cast<std::size_t>(Engine::Seam::need)], needs_before)
            << "the producers went through their need";
        EXPECT_GE(trees_by_woodcutters(t, accepted), 8) << "the woodcutter stands by its trees";
        const CityPlan& plan = t.plan();
        EXPECT_GE(plan.slots[scenario_slot::kMarket].built, 1) << "the survey counts the market";
        EXPECT_GE(plan.slots[scenario_slot::kWoodcutter].built, 1);
        EXPECT_GE(plan.slots[scenario_slot::kHouses].built, 4);
        EXPECT_EQ(plan.slots[scenario_slot::kFisher].strikes, 2) << "the fisher was tried and given up";
    }
}

TEST(DevelopScenario, TheCityDevelopsAlikeInTwinsAndAfterReloading) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        Developing t(classic);
        fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, computers_on(classic));
        // The orders' results are compared every tick, the Worlds every tenth.
        run.compare_every(10);
        run.run(10 * kMinuteTicks, 5 * kMinuteTicks);
        ASSERT_EQ(run.games(), 4u);
        std::size_t houses = 0;
        for (const House& h : run.world().houses) houses += h.island == kIsland && h.city == 0 ? 1 : 0;
        EXPECT_GE(houses, 4u);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
