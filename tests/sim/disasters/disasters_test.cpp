/*
 * Checks the bookkeeping that ties a world's disaster list to its cities and buildings. Both tests
 * lay out a small site, fill world.disasters by hand, then let recount_disasters derive the city
 * counts or forget_disaster take out one entry and undo its traces.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/disasters/disasters.h"
#include "tests/sim/construction_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

TEST(RecountDisasters, EachDisasterCountsForTheCityOfItsTile) {
    Site site;
    // The stale counts of 9 and 4 show that a recount replaces old values instead of adding to
    // them.
    site.add_city(0, 0).disaster_count = 9;
    site.add_city(1, 1).disaster_count = 4;
    site.own(0, 0, 9, 15, 0);
    site.own(10, 0, 19, 15, 1);
    site.world.disasters = {
        {Disaster::fire, 0, 1, 1, 0, 20, 1},   {Disaster::plague, 0, 2, 2, 0, 20, 2},
        {Disaster::fire, 0, 12, 1, 0, 20, 3},  {Disaster::fire, 0, 22, 1, 0, 20, 4},  // nobody's land
        {Disaster::fire, 0, 500, 1, 0, 20, 5}, {Disaster::fire, 3, 1, 1, 0, 20, 6},   // off the map
    };
    recount_disasters(site.world);
    EXPECT_EQ(site.world.city(0, 0)->disaster_count, 2);
    EXPECT_EQ(site.world.city(0, 1)->disaster_count, 1);
}

TEST(ForgetDisaster, DropsTheOneAtTheOriginKeepingTheOthersOrderAndClearsItsMarks) {
    Site site;
    site.add_city(0, 0);
    site.own(0, 0, 23, 15, 0);
    site.stand(kHouse, 2, 2, 0);
    site.stand(kWorkshop, 6, 2, 0);
    // Extra bits are set here and on the workshop so that wiping the whole field would fail: 0x1F1
    // must become 0x1F0, and 0x81 must become 0x01.
    site.world.house(0, 2, 2)->services = 0x1F1;
    site.world.productions[*site.world.production_index(0, 6, 2)].flags = 0x81;
    site.world.disasters = {{Disaster::fire, 0, 6, 2, 1, 20, 1},
                            {Disaster::plague, 0, 2, 2, 2, 20, 2},
                            {Disaster::fire, 0, 9, 9, 3, 20, 3}};
    recount_disasters(site.world);
    ASSERT_EQ(site.world.city(0, 0)->disaster_count, 3);

    forget_disaster(site.world, 0, {2, 2});
    EXPECT_EQ(site.world.disasters, (std::vector<Disaster>{{Disaster::fire, 0, 6, 2, 1, 20, 1},
                                                           {Disaster::fire, 0, 9, 9, 3, 20, 3}}));
    EXPECT_EQ(site.world.house(0, 2, 2)->services, 0x1F0u);
    EXPECT_EQ(site.world.city(0, 0)->disaster_count, 2);

    forget_disaster(site.world, 0, {6, 2});
    EXPECT_EQ(site.world.productions[*site.world.production_index(0, 6, 2)].flags, 0x01);
    EXPECT_EQ(site.world.city(0, 0)->disaster_count, 1);

    // Without a match nothing may change: a tile already cleared, coordinates off the map, and
    // then the right tile on the wrong island.
    const std::vector<Disaster> left = site.world.disasters;
    for (const TilePos where : {TilePos{2, 2}, TilePos{-1, 9}, TilePos{9, 70000}})
        forget_disaster(site.world, 0, where);
    forget_disaster(site.world, 1, {9, 9});
    EXPECT_EQ(site.world.disasters, left);
}

}  // namespace
}  // namespace tavro::sim
