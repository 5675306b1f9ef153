#include "sim/fleet/harbour_reach.h"

#include <gtest/gtest.h>

#include "sim/paths/catchment.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

struct Harbour : testing::Test {
    assets::BuildingTable table = standard_table();
    World world{40, 40};

    void SetUp() override {
        WorldIsland island = make_island(1, 0, 0, 30, 30, table.by_id(kGrass));
        ASSERT_TRUE(island.map.load(*table.by_id(kKontor), 10, 10, 0, 0, 0, 0, false, 0).ok());
        ASSERT_TRUE(island.map.load(*table.by_id(kMarket), 20, 20, 1, 0, 0, 0, false, 0).ok());
        ASSERT_TRUE(world.add_island(std::move(island), &table).ok());
        WorldIsland far = make_island(2, 32, 5, 4, 4, table.by_id(kGrass));
        ASSERT_TRUE(world.add_island(std::move(far), &table).ok());
    }
};

TEST_F(Harbour, EvenBuildingsReachOneCellFurtherRightAndDown) {
    const struct {
        std::int32_t px, py;
        bool reached;
    } cases[] = {
        {16, 10, true}, {4, 10, false}, {5, 10, true}, {17, 10, false},
        {10, 16, true}, {10, 4, false}, {10, 5, true}, {10, 17, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        EXPECT_EQ(building_in_reach(world, table, 0, 10, 10, c.px, c.py), c.reached);
    }
    const std::vector<std::uint8_t>& row = circle_table(5);
    for (std::int32_t py = 3; py <= 18; ++py) {
        for (std::int32_t px = 3; px <= 18; ++px) {
            const std::int32_t dy = py > 10 ? py - 11 : py - 10;
            const std::int32_t dx = px > 10 ? px - 11 : px - 10;
            const bool in = std::abs(dy) <= 5 && std::abs(dx) <= row[std::abs(dy)];
            EXPECT_EQ(building_in_reach(world, table, 0, 10, 10, px, py), in) << px << "," << py;
        }
    }
}

TEST_F(Harbour, ATurnedBuildingSwapsItsSizeAndAnEmptyCellIsOneTile) {
    // The 3 × 2 market turned once is 2 wide and 3 deep: centre (20, 21),
    // one cell further to the right only.
    EXPECT_TRUE(building_in_reach(world, table, 0, 20, 20, 26, 21));
    EXPECT_FALSE(building_in_reach(world, table, 0, 20, 20, 14, 21));
    EXPECT_TRUE(building_in_reach(world, table, 0, 20, 20, 20, 26));
    EXPECT_FALSE(building_in_reach(world, table, 0, 20, 20, 20, 27));
    EXPECT_TRUE(building_in_reach(world, table, 0, 20, 20, 20, 16));
    EXPECT_FALSE(building_in_reach(world, table, 0, 20, 20, 20, 15));
    // A plain grass cell: a disc of radius 5 round (2, 2).
    const std::vector<std::uint8_t>& row = circle_table(5);
    for (std::int32_t dy = -6; dy <= 6; ++dy) {
        for (std::int32_t dx = -6; dx <= 6; ++dx) {
            const bool in = std::abs(dy) <= 5 && std::abs(dx) <= row[std::abs(dy)];
            EXPECT_EQ(building_in_reach(world, table, 1, 2, 2, 34 + dx, 7 + dy), in) << dx << "," << dy;
        }
    }
}

TEST_F(Harbour, NoIslandOrACellOffItsMapReachesNothing) {
    EXPECT_FALSE(building_in_reach(world, table, 2, 0, 0, 0, 0));
    EXPECT_FALSE(building_in_reach(world, table, 0xFFFF, 0, 0, 0, 0));
    EXPECT_FALSE(building_in_reach(world, table, 1, 4, 0, 36, 5));
    EXPECT_FALSE(building_in_reach(world, table, 1, 0, 0xFFFFFFFF, 32, 5));
    EXPECT_FALSE(building_in_reach(world, table, 0, 10, 10, INT32_MIN, INT32_MAX));
}

}  // namespace
}  // namespace tavro::sim
