// A computer city with nothing but its Kontor in a running game: the root
// task takes it up, the layout lays its first roads and plaza, the survey
// counts it and the sweep tidies it, all within the first game minute and
// alike in twins, a codec-fed twin and a game reloaded halfway.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/town/upkeep_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::upkeep;

constexpr std::uint64_t kMinuteTicks = 60000 / Simulation::kTickMs;

// The Kontor at (10, 10) and a lone road piece at (30, 1), in a game where
// the computers play.
struct KontorOnly : UpkeepGame {
    KontorOnly() : UpkeepGame(plain_rows(), computers_on()) {
        kontor(10, 10);
        put(kDirtRoad, 30, 1);
        // The root task is to find the city itself.
        p().has_city = false;
        p().tasks.clear();
    }
    static Rules computers_on() {
        Rules rules;
        rules.computers = Engine::kComputersOn;
        return rules;
    }
};

TEST(UpkeepScenario, AKontorAloneIsLaidOutSurveyedAndSweptWithinAMinute) {
    KontorOnly t;
    std::vector<std::pair<std::size_t, bool>> orders;
    t.e().order_watch = [&orders](const Command& order, const CommandResult& result) {
        orders.emplace_back(order.index(), result.accepted);
    };
    for (std::uint64_t tick = 0; tick < kMinuteTicks; ++tick) t.g.sim->tick();

    EXPECT_TRUE(t.p().settled);
    EXPECT_TRUE(t.p().has_city);
    // The first roads from the Kontor's front and the plaza round it.
    EXPECT_EQ(t.id_at(9, 11), kDirtRoad);
    EXPECT_EQ(t.id_at(3, 11), kDirtRoad);
    EXPECT_EQ(t.id_at(9, 5), kDirtRoad);
    EXPECT_EQ(t.id_at(9, 17), kDirtRoad);
    EXPECT_EQ(t.id_at(10, 9), kSquare);
    EXPECT_EQ(t.id_at(13, 13), kSquare);
    // Surveyed: slot 0 holds the Kontor's level.
    const CityPlan& plan = t.plan();
    EXPECT_NE(plan.flags & CityPlan::kSurveyed, 0u);
    EXPECT_EQ(plan.slots[0].built, 1);
    // Swept: the lone piece is gone.
    EXPECT_NE(t.id_at(30, 1), kDirtRoad);
    // Each went out as an order of the player and was carried out.
    std::size_t builds = 0;
    std::size_t demolitions = 0;
    for (const auto& [kind, accepted] : orders) {
        if (kind == Command{BuildOrder{}}.index() && accepted) ++builds;
        if (kind == Command{DemolishOrder{}}.index() && accepted) ++demolitions;
    }
    EXPECT_GE(builds, 2u);
    EXPECT_GE(demolitions, 1u);
}

TEST(UpkeepScenario, TheTownIsKeptAlikeInTwinsAndAfterReloading) {
    KontorOnly t;
    fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, KontorOnly::computers_on());
    // The orders' results are compared every tick, the Worlds every tenth.
    run.compare_every(10);
    run.run(5 * kMinuteTicks, 5 * kMinuteTicks / 2);
    ASSERT_EQ(run.games(), 4u);
    const IslandMap& map = run.world().islands[kIsland].map;
    const auto id_at = [&](std::uint32_t x, std::uint32_t y) {
        const assets::BuildingType* type = type_of_graphic(t.g.game.buildings, map.cell(x, y).graphic);
        return type == nullptr ? 0 : type->id;
    };
    EXPECT_EQ(id_at(9, 11), kDirtRoad);
    EXPECT_EQ(id_at(10, 9), kSquare);
    EXPECT_NE(id_at(30, 1), kDirtRoad);
}

}  // namespace
}  // namespace tavro::sim::ai
