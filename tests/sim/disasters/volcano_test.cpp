/*
 * Checks the order in which craters are listed, the starting values of volcano and ship state,
 * which buildings ships can sail through, and how targets compare. Each test builds its own small
 * map or objects, so none depends on another.
 */
#include "sim/disasters/volcano.h"

#include <gtest/gtest.h>

#include "sim/world/island_map.h"
#include "sim/world/ship.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

TEST(Volcano, FindCratersRowsFromTheTopEachRowFromTheRight) {
    const auto table = fixture::standard_table();
    const auto& crater = *table.by_id(fixture::kCrater);
    const auto& house = *table.by_id(fixture::kHouse);
    IslandMap map(12, 12);
    EXPECT_TRUE(find_craters(map, table).empty());
    ASSERT_TRUE(map.build(house, 0, 0, 0, 0, 0, 0).ok());
    EXPECT_TRUE(find_craters(map, table).empty());

    ASSERT_TRUE(map.build(crater, 1, 4, 0, 0, 255, 255).ok());
    ASSERT_TRUE(map.build(crater, 6, 4, 3, 0, 255, 255).ok());  // turned; same origin row
    ASSERT_TRUE(map.build(crater, 3, 8, 0, 0, 255, 255).ok());
    const auto craters = find_craters(map, table);
    // Three craters are built but two are listed: (6, 4) before (1, 4), as the larger x comes
    // first within a row. The one at (3, 8) is not in the list.
    ASSERT_EQ(craters.size(), 2u);
    EXPECT_EQ(craters[0], (Crater{6, 4, 0}));
    EXPECT_EQ(craters[1], (Crater{1, 4, 0}));
}

TEST(Volcano, NewStateAndLumpDefaults) {
    const VolcanoState state;
    // 4,200,000 ms are 70 minutes.
    EXPECT_EQ(state.next_eruption_ms, 4'200'000u);
    EXPECT_FALSE(state.skip_last);
    EXPECT_EQ(LavaLump{}.size, 1);
}

TEST(Ships, SailableBuildingIsTheSeaInsideAnIsland) {
    const auto table = fixture::standard_table();
    EXPECT_TRUE(sailable_building(*table.by_id(fixture::kSea)));
    EXPECT_FALSE(sailable_building(*table.by_id(fixture::kGrass)));
    EXPECT_FALSE(sailable_building(*table.by_id(fixture::kRoad)));
}

TEST(Ships, TargetEqualityIgnoresTheCarriedReference) {
    Target a;
    a.kind = Target::kShip;
    a.id = 4;
    Target b = a;
    // `extra` takes no part in the comparison, so targets differing only there are equal; a
    // different `city` makes them unequal.
    b.extra = 99;
    EXPECT_EQ(a, b);
    b.city = 1;
    EXPECT_NE(a, b);
    const Ship ship;
    EXPECT_EQ(ship.owner, 255);
    EXPECT_EQ(ship.sale_factor, 128);
    EXPECT_EQ(ship.near_island, 0xFFFF);
    EXPECT_EQ(ship.plan_radius, 80);
    EXPECT_EQ(ship.turn_to, 255);
    EXPECT_EQ(ship.export_slot, 0xFFFF);
}

}  // namespace
}  // namespace tavro::sim
