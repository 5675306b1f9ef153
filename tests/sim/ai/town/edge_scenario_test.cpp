// The develop fixture's coastal city with a fisher that stands on the beach,
// in a running game under each AI: it founds itself, and its stages plan the
// fisher, which the fisher task builds by the sea; and a coastal city with a
// small yard, whose shipyard need asks for the large one, gets it, by a new
// site under the own AI and in the small one's place under the classic one.
// Both run alike in twins, a codec-fed twin and a game reloaded halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/island_map.h"
#include "tests/sim/ai/town/coast_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::coast;

constexpr std::uint64_t kEdgeMinuteTicks = 60000 / Simulation::kTickMs;
constexpr std::uint8_t kFisherSlotOfPlan = 31;
constexpr std::uint8_t kYardSlotOfPlan = 25;
constexpr std::uint8_t kWeavingHutSlotOfPlan = 12;
constexpr std::uint8_t kOwnYardTaskId = 33;
constexpr std::uint8_t kClassicUpgradeTaskId = 59;
constexpr std::int32_t kSmallYardX = 20;
constexpr std::int32_t kSmallYardY = 4;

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

EdgeOptions carriers_reach() {
    EdgeOptions options;
    options.yard_radius = 12;
    return options;
}

// The coast fixture's town (sea to the north, the Kontor, a market and the
// road along row 8) with a weaver, which the need for a yard asks for, and a
// small yard on the beach at (20, 4), on the player's record.
struct SmallYardCity : CoastTown {
    explicit SmallYardCity(bool classic) : CoastTown(edge_computers(classic), carriers_reach()) {
        put(kEdgeSmallYard, kSmallYardX, kSmallYardY);
        p().settled = true;
        p().push_budget = 14;
        p().has_yard = true;
        p().yard_island = kIsland;
        p().yard_x = kSmallYardX;
        p().yard_y = kSmallYardY;
        plan().slots[kYardSlotOfPlan].built = 1;
        plan().slots[kWeavingHutSlotOfPlan].built = 1;
        segments();
    }
};

// The large yard's origin on the island, or nothing.
std::optional<std::pair<std::int32_t, std::int32_t>> large_yard_on(const World& world,
                                                                   const assets::BuildingTable& table) {
    const IslandMap& map = world.islands[kIsland].map;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const SubTile at = map.sub_tile(table, x, y);
            if (at.type != nullptr && at.type->id == kEdgeLargeYard && at.x == x && at.y == y)
                return std::make_pair(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        }
    }
    return std::nullopt;
}

TEST(EdgeScenario, TheCityWithASmallYardGetsTheLargeOne) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        SmallYardCity t(classic);
        ASSERT_TRUE(t.e().need_shipyard(t.p()));
        ASSERT_FALSE(t.p().tasks.empty());
        const std::uint8_t task = t.p().tasks.back();
        EXPECT_EQ(task, classic ? kClassicUpgradeTaskId : kOwnYardTaskId);
        std::vector<std::string> orders;
        t.e().order_watch = [&orders](const Command& order, const CommandResult& result) {
            if (!result.accepted) return;
            if (std::holds_alternative<DemolishOrder>(order)) orders.emplace_back("demolish");
            if (const auto* b = std::get_if<BuildOrder>(&order)) {
                for (const BuildItem& item : b->items)
                    if (item.building == kEdgeLargeYard) orders.emplace_back("large yard");
            }
        };
        for (std::uint64_t tick = 0; tick < kEdgeMinuteTicks; ++tick) {
            t.g.sim->tick();
            if (std::find(t.p().tasks.begin(), t.p().tasks.end(), task) == t.p().tasks.end()) break;
        }
        const auto large = large_yard_on(t.w(), t.g.game.buildings);
        ASSERT_TRUE(large.has_value());
        EXPECT_FALSE(t.stands(kEdgeSmallYard, kSmallYardX, kSmallYardY));
        // The classic upgrade pulls the small yard down and builds in its
        // place; the own AI, whose rules refund nothing, builds the large
        // one at the first site its search meets and then pulls down the
        // small one.
        if (classic) {
            EXPECT_EQ(*large, std::make_pair(kSmallYardX, kSmallYardY));
            EXPECT_EQ(orders, (std::vector<std::string>{"demolish", "large yard"}));
        } else {
            EXPECT_EQ(*large, std::make_pair(1, 4));
            // The walk's road leads up to the yard's south side.
            const Tile below = t.e().tile(kIsland, 2, 6);
            EXPECT_TRUE(below.type != nullptr && below.type->id == kDirtRoad && below.city == 0);
            ASSERT_GE(orders.size(), 2u);
            EXPECT_EQ(orders.front(), "large yard");
            EXPECT_NE(std::find(orders.begin(), orders.end(), "demolish"), orders.end());
        }
        EXPECT_TRUE(t.p().has_yard);
        EXPECT_EQ(t.p().yard_x, large->first);
        EXPECT_EQ(t.p().yard_y, large->second);
        EXPECT_EQ(t.plan().slots[kYardSlotOfPlan].built, 2);
    }
}

TEST(EdgeScenario, TheYardGrowsAlikeInTwinsAndAfterReloading) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        SmallYardCity t(classic);
        ASSERT_TRUE(t.e().need_shipyard(t.p()));
        const State prepared = t.g.state();
        fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, edge_computers(classic));
        run.at(0, [&prepared](Simulation& sim) { *sim.computers.state = prepared; });
        // The orders' results are compared every tick, the Worlds every 60th.
        run.compare_every(60);
        run.run(10 * kEdgeMinuteTicks, 5 * kEdgeMinuteTicks);
        ASSERT_EQ(run.games(), 4u);
        EXPECT_TRUE(large_yard_on(run.world(), t.g.game.buildings).has_value());
    }
}

}  // namespace
}  // namespace tavro::sim::ai
