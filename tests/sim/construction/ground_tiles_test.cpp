/*
 * Checks that tiles can be laid on an island's map without the bookkeeping of a real building. The
 * first two tests count the world's records before and after the placing and read the written
 * cells for type, city and owner. The last test turns to reshaping a single connecting piece and
 * to calls that must leave the map untouched.
 */
#include "sim/construction/ground_tiles.h"

#include <gtest/gtest.h>

#include "tests/sim/construction_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// What registering a building would have added to the World.
struct Records {
    // Only the sizes are kept, so equality shows that nothing was added or dropped, not that the
    // contents stayed the same.
    std::size_t productions;
    std::size_t houses;
    std::size_t cities;

    explicit Records(const World& world)
        : productions(world.productions.size()), houses(world.houses.size()), cities(world.cities.size()) {}
    bool operator==(const Records&) const = default;
};

TEST(PlaceTiles, WritesTheBeachVariantInTheTilesCityWithoutRecords) {
    BuildWorld w;
    // The call below asks for rotation 0, so the 3 found afterwards can only have come from this
    // beach cell.
    w.map().cell(1, 10).rotation = 3;
    const Records before(w.world);
    place_tiles(w.world, w.table, 0, *w.table.by_id(kHq), 1, 10, 0);
    const MapCell& origin = w.map().cell(1, 10);
    EXPECT_EQ(type_of_cell(w.table, origin), w.table.by_id(kHqBeach));
    EXPECT_EQ(origin.rotation, 3) << "turned as the beach piece under it";
    EXPECT_EQ(origin.city, 0);
    EXPECT_EQ(origin.owner, 0) << "the owner of the tile's city";
    EXPECT_EQ(Records(w.world), before);
}

TEST(PlaceTiles, RefitsTheConnectingPiecesAroundTheBuilding) {
    Site site;
    site.add_city(0, 0);
    site.own(0, 0, 10, 10, 0);
    site.stand(kRoadStraight + 3, 3, 5, 0);
    const Records before(site.world);
    place_tiles(site.world, site.table, 0, site.type(kRoadStraight), 4, 5, 1);
    EXPECT_EQ(site.type_at(4, 5)->id, kRoadStraight);
    EXPECT_EQ(site.cell(4, 5).city, 0);
    EXPECT_EQ(site.type_at(3, 5)->id, kRoadStraight) << "the crossing west of it now runs east";
    EXPECT_EQ(Records(site.world), before);

    // Outside the city the building belongs to none.
    place_tiles(site.world, site.table, 0, site.type(kWharf), 15, 12, 0);
    // One tile right of and below the origin (15, 12), so the footprint was written beyond its
    // first cell.
    EXPECT_EQ(site.type_at(16, 13)->id, kWharf);
    EXPECT_EQ(site.cell(16, 13).city, 255);
}

TEST(FitConnection, GivesOneCellTheShapeOfItsNeighbours) {
    Site site;
    site.stand(kRoadStraight + 3, 5, 5, 255, 1);
    site.stand(kRoadStraight + 3, 6, 5, 255);
    site.stand(kRoadStraight + 3, 5, 6, 255);
    fit_connection(site.world, site.table, 0, 5, 5);
    EXPECT_EQ(site.type_at(5, 5)->id, kRoadStraight + 1) << "east and south: the curve";
    EXPECT_EQ(site.cell(5, 5).rotation, 1);
    EXPECT_EQ(site.type_at(6, 5)->id, kRoadStraight + 3) << "only the one cell";

    // A full copy of the cells, so the three calls below may not alter a single tile, neighbours
    // included.
    const std::vector<MapCell> cells = site.map().cells;
    fit_connection(site.world, site.table, 1, 6, 5);
    fit_connection(site.world, site.table, 0, -1, 5);
    place_tiles(site.world, site.table, 1, site.type(kRoadStraight), 6, 5, 0);
    EXPECT_EQ(site.map().cells, cells) << "an unknown island or a tile off the map changes nothing";
}

}  // namespace
}  // namespace tavro::sim
