/*
 * Checks how sea_depth picks deep, medium or shallow water pieces for the cells of one island
 * inside a range, and that cells whose piece is already acceptable are missing from its result.
 * Each test builds a sea world from the fixture, puts land or water on it, calls the function and
 * looks at the returned list. The result reaches the world only when a test lays it, which the
 * test of a second call depends on. Distance to land, distance to the island's border, the seed
 * and the neighbouring pieces are varied in turn.
 */
#include "editor/sea_depth.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "sim/world/world.h"
#include "tests/editor/terrain_fixture.h"

namespace tavro::editor {
namespace {

using fixture::SeaWorld;
namespace ids = assets::id::island_shape;

constexpr std::uint32_t kSurfPiece = ids::kSurf[0];

// Gives a copy of the first match, or nothing when the cell was not returned, which the tests read
// as "left as it is". A cell listed twice would go unnoticed here.
std::optional<SeaTile> tile_at(const std::vector<SeaTile>& tiles, std::uint32_t x, std::uint32_t y) {
    for (const SeaTile& tile : tiles) {
        if (tile.x == x && tile.y == y) return tile;
    }
    return std::nullopt;
}

// Lays the returned pieces as the shaping does.
void lay_all(SeaWorld& sea, const std::vector<SeaTile>& tiles, std::size_t island = 0) {
    for (const SeaTile& tile : tiles) sea.lay(tile.id, tile.x, tile.y, tile.rotation, island);
}

// Distance in square rings from a cell to a block with inclusive corners, 0 inside it. For the
// block 27,28 to 31,33 the cell 25,30 has gaps 2 and 0, so ring 2. Comparing before subtracting
// keeps the unsigned gaps from wrapping.
std::uint32_t ring(std::uint32_t x, std::uint32_t y, std::uint32_t cx0, std::uint32_t cy0, std::uint32_t cx1,
                   std::uint32_t cy1) {
    const auto gap = [](std::uint32_t v, std::uint32_t lo, std::uint32_t hi) {
        return v < lo ? lo - v : v > hi ? v - hi : 0;
    };
    return std::max(gap(x, cx0, cx1), gap(y, cy0, cy1));
}

TEST(SeaDepth, ShallowByTheCoastWhateverTheNoiseAndTheCoastItselfLeft) {
    // Deep water everywhere, a block of land in the middle; moving the island
    // and changing the seed changes the noise.
    for (std::uint32_t shift = 0; shift < 8; ++shift) {
        SeaWorld sea(false);
        sea.add(3 + shift * 5, 7 + shift * 3, 60, 60, ids::kDeepWater);
        sea.fill(fixture::kMeadow, 27, 28, 31, 33);
        const std::vector<SeaTile> tiles = sea_depth(sea.world, sea.table, 0, 0, 0, 59, 59, shift * 77);
        for (std::uint32_t y = 20; y < 42; ++y) {
            for (std::uint32_t x = 20; x < 40; ++x) {
                const std::uint32_t d = ring(x, y, 27, 28, 31, 33);
                const std::optional<SeaTile> tile = tile_at(tiles, x, y);
                // The land and the ring touching it must be absent from the result although that
                // ring holds deep water. Ring 2 starts deep as well, so there a missing tile would
                // mean that unsuitable water was kept.
                if (d == 1 || d == 0) {
                    EXPECT_FALSE(tile) << x << "," << y;
                }
                if (d == 2) {
                    ASSERT_TRUE(tile) << x << "," << y;
                    EXPECT_EQ(tile->id, ids::kShallowWater);
                    EXPECT_EQ(tile->rotation, 0);
                }
            }
        }
    }
}

TEST(SeaDepth, DeepOnTheOuterRingAndAtLeastMediumNextToIt) {
    SeaWorld sea;
    const std::vector<SeaTile> tiles = sea_depth(sea.world, sea.table, 0, -3, -3, 70, 70, 5);
    for (std::uint32_t y = 0; y < SeaWorld::kSide; ++y) {
        for (std::uint32_t x = 0; x < SeaWorld::kSide; ++x) {
            // Distance to the nearest side of the island: cell 1,30 gives min(1, 30) and min(58,
            // 29), so 1. The subtractions are unsigned and need both coordinates to stay at 59 or
            // below.
            const std::uint32_t border = std::min(std::min(x, y), std::min(59 - x, 59 - y));
            const std::optional<SeaTile> tile = tile_at(tiles, x, y);
            if (border == 0) {
                ASSERT_TRUE(tile) << x << "," << y;
                EXPECT_TRUE(tile->id == ids::kDeepWater || tile->id == ids::kDeepWaterEdge) << x << "," << y;
            } else if (border == 1) {
                ASSERT_TRUE(tile) << x << "," << y;
                EXPECT_NE(tile->id, ids::kShallowWater) << x << "," << y;
            }
        }
    }
}

TEST(SeaDepth, ASecondCallAfterLayingReturnsNothing) {
    for (std::uint64_t seed : {1u, 2u, 99u}) {
        SeaWorld sea;
        sea.fill(fixture::kMeadow, 20, 22, 35, 30);
        sea.fill(fixture::kMeadow, 38, 40, 40, 41);
        sea.lay(kSurfPiece, 19, 26);
        // Once laid, the pieces must all be acceptable to the next call. The seed + 1 call asks
        // for other noise, so it shows that acceptance does not hang on the seed that chose them.
        lay_all(sea, sea_depth(sea.world, sea.table, 0, 0, 0, 59, 59, seed));
        EXPECT_TRUE(sea_depth(sea.world, sea.table, 0, 0, 0, 59, 59, seed).empty()) << seed;
        EXPECT_TRUE(sea_depth(sea.world, sea.table, 0, 0, 0, 59, 59, seed + 1).empty()) << seed;
    }
}

TEST(SeaDepth, ShallowFourRingsFromLandIsAcceptedWhateverIsWanted) {
    // Four rings out the lowest accepted class is shallow, whichever class
    // the noise asks for, so shallow water there never wanders.
    for (std::uint32_t shift = 0; shift < 6; ++shift) {
        SeaWorld sea(false);
        sea.add(2 + shift * 7, 2 + shift * 5, 60, 60, ids::kShallowWater);
        sea.fill(fixture::kMeadow, 25, 25, 34, 34);
        const std::vector<SeaTile> tiles = sea_depth(sea.world, sea.table, 0, 0, 0, 59, 59, shift);
        for (std::uint32_t y = 15; y < 45; ++y) {
            for (std::uint32_t x = 15; x < 45; ++x) {
                if (ring(x, y, 25, 25, 34, 34) <= 4) {
                    EXPECT_FALSE(tile_at(tiles, x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST(SeaDepth, EmptyFarCellsCountDeepAndGetPiecesOnlyBesideAMark) {
    SeaWorld sea(false);
    for (auto& type : sea.table.types) {
        if (type.id == ids::kDeepWater) type.anim_count = 8;
    }
    sea.add(10, 10, 20, 20, 0);
    sea.add(11, 40, 20, 20, 0);  // the same island one tile further east
    EXPECT_TRUE(sea_depth(sea.world, sea.table, 0, 0, 0, 19, 19, 3).empty());
    // Both marks lie at world column 20, since 10 + 10 equals 11 + 9, but 30 rows apart. The two
    // results can therefore be compared cell by cell.
    sea.lay(ids::kShallowWater, 10, 10, 0, 0);
    sea.lay(ids::kShallowWater, 9, 10, 0, 1);
    const std::vector<SeaTile> first = sea_depth(sea.world, sea.table, 0, 0, 0, 19, 19, 3);
    const std::vector<SeaTile> moved = sea_depth(sea.world, sea.table, 1, 0, 0, 19, 19, 3);
    // The marked cell and its four direct neighbours, row by row; the order counts, as the loop
    // compares by index.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {10, 9}, {9, 10}, {10, 10}, {11, 10}, {10, 11}};
    ASSERT_EQ(first.size(), expected.size());
    ASSERT_EQ(moved.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(first[i].x, expected[i].first);
        EXPECT_EQ(first[i].y, expected[i].second);
        EXPECT_EQ(first[i].id, ids::kDeepWater);
        EXPECT_EQ(first[i].rotation, 0);
        // The phase comes from world coordinates, so animation runs on across islands. Cell 10,9
        // lies at 20,19 and gets (19 + 60) % 8 = 7; its partner 30 rows south gets (49 + 60) % 8 =
        // 5, which is also (7 + 30) % 8.
        const std::uint32_t gx = 10 + first[i].x, gy = 10 + first[i].y;
        EXPECT_EQ(first[i].phase, (gy + 3 * gx) % 8);
        // One tile east and 30 south: the phase follows the world position.
        EXPECT_EQ(moved[i].x + 1, first[i].x);
        EXPECT_EQ(moved[i].phase, (first[i].phase + 30) % 8);
    }
}

TEST(SeaDepth, TransitionRotationsByTheNeighbours) {
    // N, E, S, W: the pieces around the one cell computed; every other
    // depth comes from the piece lying there.
    struct Case {
        std::uint32_t n, e, s, w;
        std::uint32_t id;
        std::uint8_t rotation;
    };
    // A deep edge piece needs two adjacent deep neighbours with shallow ones opposite. Its
    // rotation counts clockwise quarter turns of the deep corner: north and east 0, east and south
    // 1, south and west 2, west and north 3. Other patterns give plain deep water, and medium
    // neighbours do not count as deep.
    const std::uint32_t deep = ids::kDeepWater, shallow = ids::kShallowWater, mid = ids::kMiddleWater;
    // The middle of the island, far from land: deep is wanted.
    const Case deep_cases[] = {
        {deep, deep, shallow, shallow, ids::kDeepWaterEdge, 0},
        {shallow, deep, deep, shallow, ids::kDeepWaterEdge, 1},
        {shallow, shallow, deep, deep, ids::kDeepWaterEdge, 2},
        {deep, shallow, shallow, deep, ids::kDeepWaterEdge, 3},
        {deep, deep, deep, deep, ids::kDeepWater, 0},
        {deep, deep, deep, shallow, ids::kDeepWater, 0},
        {deep, shallow, deep, shallow, ids::kDeepWater, 0},
        {mid, mid, shallow, shallow, ids::kDeepWater, 0},
    };
    for (const Case& c : deep_cases) {
        SeaWorld sea;
        sea.lay(c.n, 30, 29);
        sea.lay(c.e, 31, 30);
        sea.lay(c.s, 30, 31);
        sea.lay(c.w, 29, 30);
        const std::vector<SeaTile> tiles = sea_depth(sea.world, sea.table, 0, 30, 30, 30, 30, 0);
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(tiles[0].id, c.id) << c.n << " " << c.e << " " << c.s << " " << c.w;
        EXPECT_EQ(tiles[0].rotation, c.rotation) << c.n << " " << c.e << " " << c.s << " " << c.w;
    }
    // One cell from the island's border with land three cells east: medium
    // is wanted and the lowest accepted.
    const Case medium_cases[] = {
        {mid, mid, shallow, shallow, ids::kMiddleWaterEdge, 0},
        {shallow, deep, mid, shallow, ids::kMiddleWaterEdge, 1},
        {kSurfPiece, shallow, deep, mid, ids::kMiddleWaterEdge, 2},
        {deep, kSurfPiece, shallow, mid, ids::kMiddleWaterEdge, 3},
        {mid, mid, mid, mid, ids::kMiddleWater, 0},
        {mid, shallow, mid, shallow, ids::kMiddleWater, 0},
    };
    // For the medium edge the deeper side may mix medium and deep, and surf counts as shallow.
    // Surf north, shallow east, deep south and medium west thus give the south and west corner,
    // rotation 2.
    for (const Case& c : medium_cases) {
        SeaWorld sea;
        sea.lay(fixture::kMeadow, 4, 30);
        sea.lay(c.n, 1, 29);
        sea.lay(c.e, 2, 30);
        sea.lay(c.s, 1, 31);
        sea.lay(c.w, 0, 30);
        const std::vector<SeaTile> tiles = sea_depth(sea.world, sea.table, 0, 1, 30, 1, 30, 0);
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(tiles[0].id, c.id) << c.n << " " << c.e << " " << c.s << " " << c.w;
        // The rotation of plain medium water is left open; the 0 in those rows is not compared.
        if (c.id == ids::kMiddleWaterEdge) {
            EXPECT_EQ(tiles[0].rotation, c.rotation) << c.n << " " << c.e << " " << c.s << " " << c.w;
        }
    }
}

TEST(SeaDepth, NothingOffTheIslandOrForAnIslandBeyondTheList) {
    // Ranges wholly east or west of the island, a reversed range and a missing island index all
    // give an empty list. The last call shows that this same world does yield pieces for a valid
    // range.
    SeaWorld sea;
    EXPECT_TRUE(sea_depth(sea.world, sea.table, 0, 60, 0, 80, 59, 1).empty());
    EXPECT_TRUE(sea_depth(sea.world, sea.table, 0, -20, -20, -1, 30, 1).empty());
    EXPECT_TRUE(sea_depth(sea.world, sea.table, 0, 10, 10, 5, 5, 1).empty());
    EXPECT_TRUE(sea_depth(sea.world, sea.table, 1, 0, 0, 59, 59, 1).empty());
    EXPECT_FALSE(sea_depth(sea.world, sea.table, 0, 0, 0, 59, 59, 1).empty());
}

}  // namespace
}  // namespace tavro::editor
