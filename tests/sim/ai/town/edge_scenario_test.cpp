// The develop fixture's coastal city with a fisher that stands on the beach,
// in a running game under each AI: it founds itself, and its stages plan the
// fisher, which the fisher task builds by the sea; and it does so alike in
// twins, a codec-fed twin and a game reloaded halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/town/coast_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::coast;

constexpr std::uint64_t kEdgeMinuteTicks = 60000 / Simulation::kTickMs;
constexpr std::uint8_t kFisherSlotOfPlan = 31;

Rules edge_computers(bool classic) {
    Rules rules;
    rules.computers = Engine::kComputersOn;
    rules.bugs.classic_ai = classic;
    return rules;
}

struct CoastDeveloping : DevelopCity {
    explicit CoastDeveloping(bool classic)
        : DevelopCity(
              edge_computers(classic), [](assets::BuildingTable& table) { add_edge_types(table, {}); },
              add_yard_carrier) {
        p().has_city = false;
        p().tasks.clear();
    }
};

// The own AI walks from its Kontor to the beach beside it; the classic one
// looks only along its segments, which lead elsewhere here.
TEST(EdgeScenario, ACoastalCityBuildsItsFisherOnTheBeach) {
    CoastDeveloping t(false);
    std::vector<BuildItem> fishers;
    t.e().order_watch = [&fishers](const Command& order, const CommandResult& result) {
        const auto* b = std::get_if<BuildOrder>(&order);
        if (b == nullptr || !result.accepted) return;
        for (const BuildItem& item : b->items)
            if (item.building == kFisher) fishers.push_back(item);
    };
    for (std::uint64_t tick = 0; tick < 5 * kEdgeMinuteTicks; ++tick) t.g.sim->tick();
    ASSERT_FALSE(fishers.empty());
    EXPECT_EQ(fishers.front().y, 2) << "on the beach row";
    EXPECT_GE(t.plan().slots[kFisherSlotOfPlan].built, 1);
}

TEST(EdgeScenario, TheCoastalCityDevelopsAlikeInTwinsAndAfterReloading) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        CoastDeveloping t(classic);
        fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, edge_computers(classic));
        run.compare_every(10);
        run.run(10 * kEdgeMinuteTicks, 5 * kEdgeMinuteTicks);
        ASSERT_EQ(run.games(), 4u);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
