/*
 * Checks the steps that give a land map a coast: smoothing one tile, a whole map or a region,
 * counting distances to water and land, and carving lakes. Expected maps are drawn as text or
 * built as blocks, and larger results are set against a slow recount in the test. The steps build
 * on one another: smooth applies what smooth_tile asks for, lake_try reads distances counted
 * beforehand, and refresh_distance updates them from the Changes a try recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/sim/generation/shapes/shape_fixture.h"

namespace tavro::sim::shapes {
namespace {

using fixture::land_block;
using fixture::land_map;
using fixture::rows_of;
using Cells = std::vector<Cell>;

// A checkerboard inside a margin of water: every inner tile turns over at
// every smoothing pass, and its middle never settles within 64 passes.
LandMap checkerboard(std::int32_t side) {
    // A new map is all water, so the margin needs no writing. At side 150 the pattern covers tiles
    // 2 to 147, and its middle lies 72 tiles from the edge, more than the 64 passes.
    LandMap map(side, side);
    for (std::int32_t y = 2; y < side - 2; ++y)
        for (std::int32_t x = 2; x < side - 2; ++x) map.set(x, y, (x + y) % 2 == 0);
    return map;
}

TEST(SmoothTile, AsksForWhatAPieceNeeds) {
    struct Case {
        const char* what;
        LandMap map;
        Cell tile;
        Cells to_water;
        Cells to_land;
    };
    // With margin 0 the 8 x 8 block is land throughout, so in the first two cases position alone
    // asks for water: x = 1 and x = 6 lie in the two outermost columns of their sides. The cases
    // drawn with land keep the tile at (3, 3), clear of the rim, and vary its neighbours.
    const Case cases[] = {
        {"land in the two outer rows", land_block(8, 8, 0), {1, 3}, {{1, 3}}, {}},
        {"land in the two outer columns", land_block(8, 8, 0), {6, 3}, {{6, 3}}, {}},
        {"a single water hole",
         land_map({"#######", "#######", "#######", "###.###", "#######", "#######", "#######"}),
         {3, 3},
         {},
         {{3, 3}}},
        {"an inner corner",
         land_map({"#######", "#######", "####.##", "#######", "#######", "#######", "#######"}),
         {3, 3},
         {},
         {}},
        {"a land tile with a notch",
         land_map({"#######", "#######", "###.###", "#######", "#######", "#######"}),
         {3, 3},
         {{3, 3}},
         {}},
        {"two water diagonals",
         land_map({"#######", "#######", "####.##", "#######", "##.####", "#######", "#######"}),
         {3, 3},
         {},
         {{4, 2}, {2, 4}}},
        {"four water diagonals",
         land_map({"#######", "#######", "##.#.##", "#######", "##.#.##", "#######", "#######"}),
         {3, 3},
         {},
         {{4, 2}, {4, 4}, {2, 4}, {2, 2}}},
        {"a water tile in a channel",
         land_map({"#######", "#######", "###.###", "###.###", "###.###", "#######"}),
         {3, 3},
         {},
         {{3, 3}}},
        {"open water", land_map({"......", "......", "......", "......"}), {2, 2}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cells to_water;
        Cells to_land;
        // Requests go to the two lists, compared in order: the diagonals come clockwise from the
        // upper right, (4, 2), (4, 4), (2, 4), (2, 2).
        smooth_tile(c.map, c.tile.x, c.tile.y, to_water, to_land);
        EXPECT_EQ(to_water, c.to_water);
        EXPECT_EQ(to_land, c.to_land);
    }
}

TEST(Smooth, LeavesAMapThatNeedsNothing) {
    LandMap map = land_block(12, 10, 3);
    const LandMap before = map;
    EXPECT_TRUE(smooth(map, nullptr));
    EXPECT_EQ(map, before);
    Changes changes;
    // Gives the region form something to scan. The list must stay at one entry, since smoothing
    // adds the tiles it flips, not those it looks at.
    changes.record(5, 5);
    EXPECT_TRUE(smooth(map, &changes));
    EXPECT_EQ(map, before);
    EXPECT_EQ(changes.cells.size(), 1u);
}

TEST(Smooth, TakesLandOffTheRim) {
    // Margin 1 leaves land at x = 1 and 8 and at y = 1 and 6, inside the two outer tiles of each
    // side. Taking that ring away gives the block with margin 2.
    LandMap map = land_block(10, 8, 1);
    EXPECT_TRUE(smooth(map, nullptr));
    EXPECT_EQ(map, land_block(10, 8, 2));
}

// A single hole in the land asks for land there and for water on its four
// sides at once, and so turns over and over: smoothing gives up.
TEST(Smooth, SingleHoleNeverSettles) {
    LandMap map = land_block(30, 30, 2);
    map.set(15, 15, false);
    EXPECT_FALSE(smooth(map, nullptr));
}

TEST(Smooth, GivesUpAfterSixtyFourPassesWithTheLastApplied) {
    LandMap map = checkerboard(150);
    LandMap by_hand = map;
    // Giving up does not restore the map: it keeps the state after pass 64, which the loop below
    // rebuilds.
    EXPECT_FALSE(smooth(map, nullptr));
    for (int pass = 0; pass < 64; ++pass) {
        Cells to_water;
        Cells to_land;
        // Every tile is judged on the map as the last pass left it. Flipping cells during the
        // sweep would let early tiles sway later ones.
        for (std::int32_t y = 0; y < by_hand.height; ++y)
            for (std::int32_t x = 0; x < by_hand.width; ++x) smooth_tile(by_hand, x, y, to_water, to_land);
        // Water goes first, so a cell in both lists ends up as land.
        for (const Cell& c : to_water) by_hand.set(c.x, c.y, false);
        for (const Cell& c : to_land) by_hand.set(c.x, c.y, true);
    }
    EXPECT_EQ(map, by_hand);
}

// The region form looks only round its changes: a fault elsewhere stays.
TEST(Smooth, RegionFormScansOnlyRoundItsChanges) {
    LandMap map = land_block(40, 20, 3);
    map.set(1, 10, true);
    map.set(38, 10, true);
    Changes changes;
    changes.record(1, 10);
    EXPECT_TRUE(smooth(map, &changes));
    EXPECT_FALSE(map.land(1, 10));
    EXPECT_TRUE(map.land(38, 10));
    ASSERT_GE(changes.cells.size(), 2u);
    // The list is input and log at once: entry 0 is the cell recorded above, entry 1 the same cell
    // as smoothing turned it to water.
    EXPECT_EQ(changes.cells[1], (Cell{1, 10}));
    for (const Cell& c : changes.cells) EXPECT_LE(c.x, 4);

    // An empty list leaves nothing to scan, unlike nullptr, which smooths the whole map.
    Changes none;
    EXPECT_TRUE(smooth(map, &none));
    EXPECT_TRUE(map.land(38, 10));
    EXPECT_TRUE(none.cells.empty());
}

TEST(WaterDistance, CountsRingsOfEightNeighboursUpTo254) {
    const LandMap small = land_map({".....", ".###.", ".###.", ".###.", "....."});
    EXPECT_EQ(water_distance(small), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 2,
                                                                1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    const LandMap large = land_block(520, 520, 1);
    const std::vector<std::uint8_t> distance = water_distance(large);
    // Water at column 0 is 254 away from (254, 260). From (260, 260) the nearest is row or column
    // 519, 259 away, which reads as kFar.
    EXPECT_EQ(distance[large.at(254, 260)], 254);
    EXPECT_EQ(distance[large.at(260, 260)], kFar);
}

// Both distances against the nearest source cell found by hand, on maps of
// scattered land (thin, odd, empty of sources and full of them).
TEST(WaterDistance, TheSweepsGiveTheNearestCellFoundByHand) {
    struct Case {
        std::int32_t width, height;
        std::uint32_t land_in_16;  // the share of land cells
    };
    // A share of 16 makes the map all land and 0 all water. One of the two distances then has no
    // source cell and must stay at its cap everywhere.
    const Case cases[] = {{1, 1, 8},    {1, 9, 8},    {9, 1, 4},   {7, 5, 15}, {16, 16, 12},
                          {23, 17, 14}, {30, 30, 16}, {30, 30, 0}, {40, 12, 2}};
    Random random;
    random.seed(11, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.land_in_16);
        LandMap map(c.width, c.height);
        for (std::int32_t y = 0; y < c.height; ++y)
            for (std::int32_t x = 0; x < c.width; ++x) map.set(x, y, random.below(16) < c.land_in_16);
        for (const bool from_land : {false, true}) {
            const std::uint8_t cap = from_land ? 8 : kFar;
            std::vector<std::uint8_t> by_hand(map.cells.size(), cap);
            for (std::int32_t y = 0; y < c.height; ++y) {
                for (std::int32_t x = 0; x < c.width; ++x) {
                    for (std::int32_t sy = 0; sy < c.height; ++sy) {
                        for (std::int32_t sx = 0; sx < c.width; ++sx) {
                            if (map.land(sx, sy) != from_land) continue;
                            // A diagonal step counts as one, so the longer axis decides: 3 across
                            // and 1 down is distance 3.
                            const std::int32_t d = std::max(std::abs(sx - x), std::abs(sy - y));
                            std::uint8_t& v = by_hand[map.at(x, y)];
                            v = static_cast<std::uint8_t>(std::min<std::int32_t>(v, d));
                        }
                    }
                }
            }
            EXPECT_EQ(chessboard_distance(map, from_land, cap), by_hand) << from_land;
        }
        EXPECT_EQ(water_distance(map), chessboard_distance(map, false, kFar));
        EXPECT_EQ(land_distance(map), chessboard_distance(map, true, 8));
    }
}

TEST(Lakes, NoLakeWithoutLandThirteenTilesFromWater) {
    // Land from column 2 to 25: no tile lies farther than 12 from water.
    LandMap map = land_block(28, 28, 2);
    const LandMap before = map;
    Random random;
    random.seed(4, 4);
    // Copied after seeding, so both generators start alike and can be compared at the end.
    Random by_hand = random;
    EXPECT_TRUE(carve_lakes(map, random, 3).empty());
    EXPECT_EQ(map, before);
    // Every try draws its half-axes and centre, then fails at the centre test.
    for (int i = 0; i < 3 * 40; ++i) {
        (void)by_hand.below(5);
        (void)by_hand.below(5);
        (void)by_hand.below(14);
        (void)by_hand.below(14);
    }
    EXPECT_EQ(random, by_hand);
}

TEST(Lakes, CarvedLakesKeepEveryTileShown) {
    LandMap map = land_block(120, 100, 2);
    Random random;
    random.seed(11, 0);
    const std::vector<Lake> lakes = carve_lakes(map, random, 4);
    EXPECT_FALSE(lakes.empty());
    EXPECT_TRUE(every_tile_has_coast(map));
    for (const Lake& lake : lakes) EXPECT_FALSE(map.land(lake.x, lake.y)) << lake.x << ", " << lake.y;
}

// A lake in a checkerboard never settles: the try is undone cell for cell,
// smoothing's flips included.
TEST(Lakes, RejectedLakeIsUndone) {
    LandMap map = checkerboard(150);
    const LandMap before = map;
    // Claims that no tile is near water, so a try gets past the centre test and reaches smoothing.
    const std::vector<std::uint8_t> far(map.cells.size(), kFar);
    Random random;
    random.seed(2, 7);
    for (int attempt = 0; attempt < 5; ++attempt) {
        Changes changes;
        EXPECT_FALSE(lake_try(map, far, true, changes, random).has_value());
        EXPECT_EQ(map, before);
        EXPECT_TRUE(changes.cells.empty());
    }
    // The form for maps that are not smooth puts its copy back.
    Changes changes;
    EXPECT_FALSE(lake_try(map, far, false, changes, random).has_value());
    EXPECT_EQ(map, before);
}

TEST(Lakes, RefreshedDistanceEqualsAFullRecount) {
    LandMap map = land_block(110, 110, 2);
    std::vector<std::uint8_t> distance = water_distance(map);
    Random random;
    random.seed(5, 5);
    int accepted = 0;
    for (int attempt = 0; attempt < 400 && accepted < 3; ++attempt) {
        Changes changes;
        if (!lake_try(map, distance, true, changes, random)) continue;
        ++accepted;
        EXPECT_FALSE(changes.cells.empty());
        // The next try reads these distances, so they must match the map before it starts.
        refresh_distance(map, distance, changes);
        EXPECT_EQ(distance, water_distance(map));
    }
    // Without this the test would pass even if all 400 tries were refused.
    EXPECT_EQ(accepted, 3);
    // A recorded cell that is land again asks for a full recount.
    Changes back;
    // New water can only bring distances down, while land coming back can raise them.
    map.set(50, 50, true);
    back.record(50, 50);
    refresh_distance(map, distance, back);
    EXPECT_EQ(distance, water_distance(map));
}

}  // namespace
}  // namespace tavro::sim::shapes
