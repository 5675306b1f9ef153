#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/strategy_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::kStrategyOther;
using fixture::kStrategyPerson;
using fixture::kStrategyPlanner;
using fixture::soldier_at;
using fixture::StrategyGame;
using Goals = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The person's town on island 1: one market at (0, 0) open to the soldier at
// (4, 1), one at (5, 6) behind a row of wells of `well_owner`.
struct Reach {
    StrategyGame s{2};
    AiPlayer* p = nullptr;
    std::vector<std::uint32_t> ids;

    explicit Reach(std::uint8_t well_owner) {
        p = &s.planner();
        s.w().add_city(make_city(1, 0, kStrategyPerson));
        IslandMap& map = s.w().islands[1].map;
        const assets::BuildingTable& table = s.g.game.buildings;
        EXPECT_TRUE(map.build(*table.by_id(fixture::kMarket), 0, 0, 0, 0, kStrategyPerson, 0).ok());
        EXPECT_TRUE(map.build(*table.by_id(fixture::kMarket), 5, 6, 0, 0, kStrategyPerson, 0).ok());
        for (const auto& [x, y] : wells()) {
            EXPECT_TRUE(map.build(*table.by_id(fixture::kFireWell), x, y, 0, 0, well_owner, 0).ok());
        }
        const WorldIsland& island = s.w().islands[1];
        s.w().add_soldier(soldier_at(kStrategyPlanner, fixture::kSwordsman, 1,
                                     static_cast<std::int32_t>(island.x) + 4,
                                     static_cast<std::int32_t>(island.y) + 1));
        ids.push_back(s.w().soldiers.back().id);
    }
    static Goals wells() { return {{4, 5}, {5, 5}, {6, 5}, {7, 5}, {4, 6}, {4, 7}}; }
    Goals narrowed(Goals goals) {
        s.e().reachable_goals(*p, 1, *s.w().city(1, 0), ids, goals);
        return goals;
    }
};

TEST(ReachableGoals, AGoalTouchingAReachedCellIsKeptAndAnEnclosedOneDropped) {
    Reach r(kStrategyOther);
    EXPECT_EQ(r.narrowed({{5, 6}, {0, 0}}), (Goals{{0, 0}}));
    EXPECT_EQ(r.narrowed({}), Goals{});
}

TEST(ReachableGoals, AThirdPlayersBuildingsBlockTheWayInAndTheGoalsStay) {
    Reach r(kStrategyOther);
    EXPECT_EQ(r.narrowed({{5, 6}}), (Goals{{5, 6}}));
}

TEST(ReachableGoals, TheCityOwnersBuildingOnTheCheapestWayBecomesTheOnlyGoal) {
    Reach r(kStrategyPerson);
    const Goals way = r.narrowed({{5, 6}});
    ASSERT_EQ(way.size(), 1u);
    const Goals wells = Reach::wells();
    EXPECT_NE(std::find(wells.begin(), wells.end(), way[0]), wells.end())
        << way[0].first << "," << way[0].second;
}

}  // namespace
}  // namespace tavro::sim::ai
