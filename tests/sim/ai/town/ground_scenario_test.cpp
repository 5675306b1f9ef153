// The walks over open ground in a running game: a hungry town whose grass
// lies beyond a belt of bare ground gets its cattle farm there by a walked
// road, and a town whose ore lies behind a rock its mine with the road round
// the rock, under the own computers; the classic ones, which walk no ground,
// build neither. Both run alike in twins, a codec-fed twin and a game
// reloaded halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/island_map.h"
#include "tests/sim/ai/town/ground_fixture.h"
#include "tests/sim/ai/town_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai {
namespace {

using fixture::town::kDirtRoad;
using fixture::town::kIsland;
using fixture::town::kWoolFarm;

// The plan slot the farm is queued under; the same slot's built count is read at the end to see
// that the plan was credited.
constexpr std::uint8_t kWalkCattleSlot = 18;
constexpr std::uint8_t kWalkCattleTask = 26;
// One game minute in ticks, rounded down; the twin run below takes ten of these.
constexpr std::uint64_t kWalkTicksLimit = 60000 / Simulation::kTickMs;

// Both the town fixtures and the twin run take their rules from here, so the two sides of a
// comparison differ in nothing but the `classic` switch.
Rules walking_computers(bool classic) {
    Rules rules;
    rules.computers = Engine::kComputersOn;
    rules.bugs.classic_ai = classic;
    return rules;
}

TEST(GroundScenario, FieldsBeyondOpenGroundAreReachedByAWalkedRoad) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        fixture::ground::FarFields t(walking_computers(classic));
        // With 6400 residents and no food in stock the town must already count as hungry; a
        // failure here lies in the setup and not in the walk.
        ASSERT_TRUE(t.e().food_behind(t.city()));
        t.p().settled = true;
        // The task is queued by hand, so both computers start from the same plan and differ only
        // in how they find a site.
        ASSERT_TRUE(
            t.e().plan_building(t.p(), kWalkCattleTask, t.type(kWoolFarm), kWalkCattleSlot, true, false));
        std::vector<BuildOrder> accepted;
        // Refused orders are dropped and the rest keep their order of arrival, which lets the
        // checks below step back from the farm to the order accepted just before it. The lambda
        // holds `accepted` by reference, so ticks belong within this scope.
        t.e().order_watch = [&accepted](const Command& order, const CommandResult& result) {
            if (const auto* b = std::get_if<BuildOrder>(&order); b != nullptr && result.accepted)
                accepted.push_back(*b);
        };
        // The task leaves the list at the end of its work, whether or not anything was built, so
        // the outcome is read from the orders and not from the loop.
        for (std::uint64_t tick = 0; tick < kWalkTicksLimit; ++tick) {
            t.g.sim->tick();
            if (std::find(t.p().tasks.begin(), t.p().tasks.end(), kWalkCattleTask) == t.p().tasks.end())
                break;
        }
        const auto farm = std::find_if(accepted.begin(), accepted.end(), [](const BuildOrder& order) {
            return std::any_of(order.items.begin(), order.items.end(),
                               [](const BuildItem& item) { return item.building == kWoolFarm; });
        });
        if (classic) {
            EXPECT_EQ(farm, accepted.end()) << "no site by the roads, and no walk";
            continue;
        }
        ASSERT_NE(farm, accepted.end());
        // Stepping back one order needs a predecessor, so a farm that came as the very first order
        // has to stop the test here.
        ASSERT_NE(farm, accepted.begin()) << "the road came first";
        const BuildOrder& road = *(farm - 1);
        // all_of holds for an empty list, so an order without items would pass as a road unless it
        // is ruled out first.
        ASSERT_FALSE(road.items.empty());
        EXPECT_TRUE(std::all_of(road.items.begin(), road.items.end(),
                                [](const BuildItem& item) { return item.building == kDirtRoad; }));
        EXPECT_EQ(road.items.front().y, 9) << "from the town's road";
        const BuildItem& site =
            *std::find_if(farm->items.begin(), farm->items.end(),
                          [](const BuildItem& item) { return item.building == kWoolFarm; });
        // The farm covers 2 x 2 tiles and the grass begins in row 14, so a site at y 13 reaches it
        // with its lower row.
        EXPECT_GE(site.y, 13) << "by the grass";
        // An accepted order is not yet a standing farm: the map and the plan's slot are checked as
        // well.
        const Tile at = t.e().tile(kIsland, site.x, site.y);
        ASSERT_NE(at.type, nullptr);
        EXPECT_EQ(at.type->id, kWoolFarm);
        EXPECT_GE(t.e().plan_of(t.p(), kIsland, 0).slots[kWalkCattleSlot].built, 1);
    }
}

TEST(GroundScenario, AnOreDepositBehindARockGetsItsRoadAndItsMine) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        // The road column is at x 4 and the slope at x 4 + 1 + 7 = 12, with the rock at x 8
        // between them in the same row.
        fixture::ground::HiddenHill t(walking_computers(classic));
        t.p().settled = true;
        ASSERT_TRUE(t.e().need_iron_mine(t.p(), 1));
        ASSERT_FALSE(t.p().tasks.empty());
        // The task's number is taken from the back of the list straight after it was queued,
        // before a tick can change the list.
        const std::uint8_t task = t.p().tasks.back();
        std::vector<BuildOrder> accepted;
        t.e().order_watch = [&accepted](const Command& order, const CommandResult& result) {
            if (const auto* b = std::get_if<BuildOrder>(&order); b != nullptr && result.accepted)
                accepted.push_back(*b);
        };
        for (std::uint64_t tick = 0; tick < kWalkTicksLimit; ++tick) {
            t.g.sim->tick();
            if (std::find(t.p().tasks.begin(), t.p().tasks.end(), task) == t.p().tasks.end()) break;
        }
        const auto mine = std::find_if(accepted.begin(), accepted.end(), [](const BuildOrder& order) {
            return std::any_of(order.items.begin(), order.items.end(), [](const BuildItem& item) {
                return item.building == fixture::mines::kOreMine;
            });
        });
        if (classic) {
            EXPECT_EQ(mine, accepted.end()) << "no straight walk reaches the slope";
            continue;
        }
        ASSERT_NE(mine, accepted.end());
        ASSERT_NE(mine, accepted.begin()) << "the road came first";
        const BuildOrder& road = *(mine - 1);
        ASSERT_FALSE(road.items.empty());
        EXPECT_TRUE(std::all_of(road.items.begin(), road.items.end(),
                                [](const BuildItem& item) { return item.building == kDirtRoad; }));
        // The road ends beside the slope's west side.
        EXPECT_EQ(std::make_pair(road.items.back().x, road.items.back().y),
                  std::make_pair(fixture::ground::slope_x(7) - 1, fixture::ground::kHillRow));
        // The deposit becomes known to the computer when the search commits to its slope, not when
        // it is merely met in a scan.
        EXPECT_TRUE(t.w().islands[kIsland].deposits.front().known.contains(fixture::town::kComputer));
    }
}

// The buildings of the type standing on the town's island.
std::size_t walked_to(const World& world, const assets::BuildingTable& table, std::uint32_t id) {
    const IslandMap& map = world.islands[kIsland].map;
    std::size_t n = 0;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const SubTile at = map.sub_tile(table, x, y);
            // A building covers several tiles, so it is counted only at the tile matching the
            // position the lookup returns: a 2 x 2 farm adds one, not four.
            if (at.type != nullptr && at.type->id == id && at.x == x && at.y == y) ++n;
        }
    }
    return n;
}

// Ten game minutes of the town in twins from the computers' state as the
// town was prepared; the own AI's walk reaches the building of `id`.
void twin_walks(fixture::town::TownGame& t, bool classic, std::uint32_t id) {
    const State prepared = t.g.state();
    fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, walking_computers(classic));
    // The queued task lives in the computers' state and not in the World, so each game needs this
    // copy before its first tick; otherwise it would start without the plan.
    run.at(0, [&prepared](Simulation& sim) { *sim.computers.state = prepared; });
    // The orders' results are compared every tick, the Worlds every 60th.
    run.compare_every(60);
    // The second argument is the halfway point, five of the ten minutes, at which the game is
    // reloaded.
    run.run(10 * kWalkTicksLimit, 5 * kWalkTicksLimit);
    // A run with fewer games could agree without having tested the codec or the reload.
    ASSERT_EQ(run.games(), 4u);
    if (!classic) {
        // Games in which nothing happens also run alike, so the own AI must have put up its
        // building for the comparison to cover the walk.
        EXPECT_GE(walked_to(run.world(), t.g.game.buildings, id), 1u);
    }
}

TEST(GroundScenario, TheWalkedRoadsRunAlikeInTwinsAndAfterReloading) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        {
            SCOPED_TRACE("fields beyond open ground");
            fixture::ground::FarFields t(walking_computers(classic));
            t.p().settled = true;
            ASSERT_TRUE(
                t.e().plan_building(t.p(), kWalkCattleTask, t.type(kWoolFarm), kWalkCattleSlot, true, false));
            twin_walks(t, classic, kWoolFarm);
        }
        {
            SCOPED_TRACE("ore behind a rock");
            fixture::ground::HiddenHill t(walking_computers(classic));
            t.p().settled = true;
            ASSERT_TRUE(t.e().need_iron_mine(t.p(), 1));
            // The town is handed over unticked, so the search, the road and the mine all fall
            // within the compared run.
            twin_walks(t, classic, fixture::mines::kOreMine);
        }
    }
}

}  // namespace
}  // namespace tavro::sim::ai
