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
using fixture::make_city;
using fixture::soldier_at;
using fixture::StrategyGame;
using Goals = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A tree standing in for one of the wells: its cell, owner and the
// energy of its type.
struct Tree {
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::uint8_t owner = 255;
    std::uint32_t energy = 0;
};

// The person's town on island 1: one market at (0, 0) open to the soldier at
// (4, 1), one at (5, 6) behind a row of wells of `well_owner` (of energy 0,
// so 5 to break through one of the person's), one of which may be a tree.
struct Reach {
    StrategyGame s{2};
    AiPlayer* p = nullptr;
    std::vector<std::uint32_t> ids;

    explicit Reach(std::uint8_t well_owner, Tree tree = {}) {
        p = &s.planner();
        s.w().add_city(make_city(1, 0, kStrategyPerson));
        IslandMap& map = s.w().islands[1].map;
        assets::BuildingTable& table = s.g.game.buildings;
        fixture::type_of(table, fixture::kTreeRipe).max_energy = tree.energy;
        EXPECT_TRUE(map.build(*table.by_id(fixture::kMarket), 0, 0, 0, 0, kStrategyPerson, 0).ok());
        EXPECT_TRUE(map.build(*table.by_id(fixture::kMarket), 5, 6, 0, 0, kStrategyPerson, 0).ok());
        for (const auto& [x, y] : wells()) {
            const bool is_tree = x == tree.x && y == tree.y;
            EXPECT_TRUE(map.build(*table.by_id(is_tree ? fixture::kTreeRipe : fixture::kFireWell), x, y, 0, 0,
                                  is_tree ? tree.owner : well_owner, 0)
                            .ok());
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

// Every well costs the same to break through, and several reach the market
// at the same cost: of equal costs the smaller cell comes first, so the way
// goes through (5, 5), the first of the row in cell order, whose path
// reaches the market's cell (5, 6) before any other.
TEST(ReachableGoals, EqualCostsArePoppedInCellOrder) {
    for (int run = 0; run < 2; ++run) {
        Reach r(kStrategyPerson);
        EXPECT_EQ(r.narrowed({{5, 6}}), (Goals{{5, 5}}));
    }
}

// A tree of energy E costs 2 x max(E / 32, 1) + 1 to break through when
// nobody owns it, against 5 for one of the person's wells; on a tie the
// path through the smaller cell, (5, 5) before (4, 6), wins. A third
// player's tree is not broken through however cheap it would be.
TEST(ReachableGoals, AnOwnerlessTreeCostsTwiceItsEnergyPlusOne) {
    struct Case {
        Tree tree;
        std::pair<std::int32_t, std::int32_t> way;
    };
    const Case cases[] = {
        {{5, 5, 255, 64}, {5, 5}},  // 5: a tie, the tree's cell first
        {{5, 5, 255, 96}, {4, 6}},  // 7: dearer than a well
        {{4, 6, 255, 64}, {5, 5}},  // 5: a tie, the well's cell first
        {{4, 6, 255, 32}, {4, 6}},  // 3: cheaper than a well
        {{4, 6, 255, 16}, {4, 6}},  // energy below one unit counts as one: 3
        {{4, 6, kStrategyOther, 0}, {5, 5}},
    };
    for (const Case& c : cases) {
        Reach r(kStrategyPerson, c.tree);
        EXPECT_EQ(r.narrowed({{5, 6}}), (Goals{c.way})) << "tree at " << c.tree.x << "," << c.tree.y << " of "
                                                        << int{c.tree.owner} << ", energy " << c.tree.energy;
    }
}

// The way in races a tree against open ground: from (0, 7) only through
// the ownerless tree at (1, 7) (a third player's wells close (0, 6) and
// (1, 6)) to the goal cell (2, 7), from (2, y) down the open column. The
// tree's path costs 2 x max(E / 32, 1) + 2, the column's 7 - y; on a tie the
// column's last cell, (2, 6), comes before the tree's. The answer is the
// first cell of the cheaper path.
TEST(WayIn, AnOwnerlessTreeCostsTwiceItsEnergyPlusOneAgainstOpenGround) {
    struct Case {
        std::uint32_t energy;
        std::int32_t column_y;
        std::pair<std::int32_t, std::int32_t> way;
    };
    const Case cases[] = {
        {32, 1, {1, 7}},  // 4 against 6
        {64, 0, {1, 7}},  // 6 against 7
        {64, 1, {2, 2}},  // 6 against 6: the column's cell first
        {64, 2, {2, 3}},  // 6 against 5
        {16, 3, {2, 4}},  // energy below one unit counts as one: 4 against 4
    };
    for (const Case& c : cases) {
        StrategyGame s{2};
        const AiPlayer& p = s.planner();
        s.w().add_city(make_city(1, 0, kStrategyPerson));
        IslandMap& map = s.w().islands[1].map;
        assets::BuildingTable& table = s.g.game.buildings;
        fixture::type_of(table, fixture::kTreeRipe).max_energy = c.energy;
        EXPECT_TRUE(map.build(*table.by_id(fixture::kTreeRipe), 1, 7, 0, 0, 255, 0).ok());
        for (const std::int32_t x : {0, 1}) {
            EXPECT_TRUE(map.build(*table.by_id(fixture::kFireWell), x, 6, 0, 0, kStrategyOther, 0).ok());
        }
        const std::size_t w = map.width;
        std::vector<std::uint8_t> reach(w * map.height, 0);
        std::vector<std::int16_t> owners(reach.size(), -1);
        reach[7 * w + 0] = 1;
        reach[static_cast<std::size_t>(c.column_y) * w + 2] = 1;
        owners[7 * w + 2] = 0;
        const auto way = s.e().way_in(p, 1, *s.w().city(1, 0), reach, owners);
        ASSERT_TRUE(way.has_value()) << "energy " << c.energy << ", column from " << c.column_y;
        EXPECT_EQ(*way, c.way) << "energy " << c.energy << ", column from " << c.column_y;
    }
}

}  // namespace
}  // namespace tavro::sim::ai
