/*
 * Checks that land can be copied off an island as a clip, turned, mirrored and pasted back through
 * a stroke. Each test starts from an island of open sea, lays land and pieces on it where needed,
 * and compares exact cells and pieces. The clip tests look at copying and the two transformations
 * alone. The paste tests write into the world through a TerrainStroke, which is then finished to
 * keep the change or cancelled to take it back.
 */
#include "editor/terrain_clip.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/terrain_stroke.h"
#include "sim/world/world.h"
#include "tests/editor/terrain_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor {
namespace {

using fixture::SeaWorld;
using Piece = TerrainClip::Piece;
using Refusal = TerrainStroke::Refusal;
namespace ids = assets::id::island_shape;

// Land everywhere but the given cells, 0 where there is water.
TerrainClip clip_of(std::uint32_t w, std::uint32_t h,
                    std::vector<std::pair<std::uint32_t, std::uint32_t>> water, std::vector<Piece> pieces) {
    TerrainClip clip;
    clip.width = w;
    clip.height = h;
    // Cells are stored row by row, so (x, y) sits at y * w + x. The cells in `water` must lie
    // inside w x h, as nothing here checks them.
    clip.land.assign(std::size_t{w} * h, 1);
    for (const auto& [x, y] : water) clip.land[std::size_t{y} * w + x] = 0;
    clip.pieces = std::move(pieces);
    return clip;
}

TEST(TerrainClip, CopiesLandAndOnlyTheLandPiecesWhollyInside) {
    SeaWorld sea;
    sea.land_block(10, 10, 49, 49);
    sea.lay(fixture::kMountain, 20, 20);
    sea.lay(fixture::kSouthForest, 23, 21, 1);
    sea.lay(fixture::kGroundPlot, 24, 21);
    // Cutting through the mountain: its land, but not the rock.
    const TerrainClip cut = copy_terrain(sea.world, sea.table, 0, 21, 19, 24, 22);
    // Both corners of the rectangle are included, so columns 21 to 24 make a width of 4.
    EXPECT_EQ(cut.width, 4u);
    EXPECT_EQ(cut.height, 4u);
    EXPECT_EQ(cut.land, std::vector<std::uint8_t>(16, 1));
    // Meadow pieces come along; the cut rock and the territory plot do not.
    std::vector<Piece> kept;
    for (const Piece& piece : cut.pieces) {
        if (piece.id != fixture::kMeadow) kept.push_back(piece);
    }
    // Piece positions count from the clip's corner: tile (23, 21) less (21, 19) gives (2, 2). The
    // rotation of 1 is kept.
    EXPECT_EQ(kept, (std::vector<Piece>{{fixture::kSouthForest, 1, 2, 2}}));
    // The mountain covers two of the 16 cells, (21, 20) and (21, 21), and the plot one. The other
    // 13 hold one-tile pieces: 12 meadows and the forest.
    EXPECT_EQ(cut.pieces.size(), 16u - 3u);
    const TerrainClip whole = copy_terrain(sea.world, sea.table, 0, 19, 19, 23, 22);
    EXPECT_EQ(whole.land, std::vector<std::uint8_t>(20, 1));
    std::size_t rocks = 0;
    for (const Piece& piece : whole.pieces) {
        if (piece.id != fixture::kMountain) continue;
        ++rocks;
        EXPECT_EQ(piece.x, 1u);
        EXPECT_EQ(piece.y, 1u);
    }
    // A piece is listed once, at its origin, however many cells it covers. The 2 x 2 mountain must
    // not show up four times.
    EXPECT_EQ(rocks, 1u);
    // The coast: land for the beach, water for the surf, no pieces of either.
    const TerrainClip coast = copy_terrain(sea.world, sea.table, 0, 5, 9, 5, 10);
    EXPECT_EQ(coast.land, (std::vector<std::uint8_t>{0, 0}));
    const TerrainClip beach = copy_terrain(sea.world, sea.table, 0, 20, 9, 20, 10);
    EXPECT_EQ(beach.land, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_TRUE(beach.pieces.empty());
    // Clipped to the island; nothing for a bad island or an empty rectangle.
    EXPECT_EQ(copy_terrain(sea.world, sea.table, 0, 58, 58, 900, 900).width, 2u);
    // In turn: an island index that does not exist, a left edge right of the right edge, and a
    // rectangle starting at column 60, the first one past the island.
    EXPECT_EQ(copy_terrain(sea.world, sea.table, 1, 0, 0, 5, 5), TerrainClip{});
    EXPECT_EQ(copy_terrain(sea.world, sea.table, 0, 6, 0, 5, 5), TerrainClip{});
    EXPECT_EQ(copy_terrain(sea.world, sea.table, 0, 60, 0, 70, 5), TerrainClip{});
}

TEST(TerrainClip, FourTurnsAndTwoMirrorsGiveTheClipBack) {
    const fixture::SeaWorld sea;
    const TerrainClip clip = clip_of(5, 3, {{0, 0}, {1, 2}},
                                     {{fixture::kMountain, 0, 1, 0},
                                      {fixture::kRock, 0, 4, 0},
                                      {fixture::kRiverBend, 3, 3, 1},
                                      {fixture::kTurningMeadow, 1, 0, 2}});
    const TerrainClip once = turned(clip, sea.table);
    EXPECT_EQ(once.width, 3u);
    EXPECT_EQ(once.height, 5u);
    // The tile at (x, y) moves to (height - 1 - y, x).
    EXPECT_EQ(once.land[0 * 3 + 2], 0);
    // Water at (1, 2) in a clip of height 3 lands on (3 - 1 - 2, 1), which is (0, 1).
    EXPECT_EQ(once.land[1 * 3 + 0], 0);
    // A larger piece also needs its own height taken off: the 2 x 2 mountain at (1, 0) gets x = 3
    // - 0 - 2 = 1 and y = 1. Rotations go up by one and wrap from 3 to 0, as the river bend shows.
    // The list is compared in order, row by row and then by column.
    EXPECT_EQ(once.pieces, (std::vector<Piece>{{fixture::kTurningMeadow, 2, 0, 0},
                                               {fixture::kMountain, 1, 1, 1},
                                               {fixture::kRiverBend, 0, 0, 3},
                                               {fixture::kRock, 1, 2, 4}}));
    // Three more turns make four. The input pieces are already in row order, otherwise the result
    // could not equal the clip.
    EXPECT_EQ(turned(turned(turned(once, sea.table), sea.table), sea.table), clip);
    const TerrainClip flat =
        clip_of(4, 2, {{3, 1}}, {{fixture::kSouthForest, 1, 0, 0}, {fixture::kMeadow, 0, 2, 1}});
    EXPECT_EQ(mirrored(mirrored(flat, sea.table), sea.table), flat);
    // A piece reaching over the clip's edge is dropped rather than placed
    // outside it.
    const TerrainClip over = clip_of(3, 3, {}, {{fixture::kMountain, 0, 2, 2}});
    // The mountain at (2, 2) would get its new origin at 3 - 2 - 2 = -1.
    EXPECT_TRUE(turned(over, sea.table).pieces.empty());
    EXPECT_EQ(turned(TerrainClip{}, sea.table), TerrainClip{});
}

TEST(TerrainClip, MirroringKeepsOnlyOneTilePiecesOfNoSlopeOrRiver) {
    const fixture::SeaWorld sea;
    const TerrainClip clip = clip_of(4, 3, {{0, 1}},
                                     {{fixture::kSouthForest, 1, 0, 0},
                                      {fixture::kMeadow, 2, 1, 0},
                                      {fixture::kMountain, 0, 2, 0},
                                      {fixture::kSlope, 1, 1, 1},
                                      {fixture::kRiver, 1, 0, 2},
                                      {fixture::kTurningMeadow, 3, 3, 2},
                                      {99999, 0, 1, 2}});
    const TerrainClip out = mirrored(clip, sea.table);
    EXPECT_EQ(out.width, 4u);
    EXPECT_EQ(out.land[1 * 4 + 3], 0);
    EXPECT_EQ(out.land[1 * 4 + 0], 1);
    // Column x becomes 3 - x, and rotations 1 and 3 swap while 2 stays. The mountain, slope, river
    // and the id not in the table are gone. The order follows the new columns, so the meadow now
    // precedes the forest.
    EXPECT_EQ(out.pieces, (std::vector<Piece>{{fixture::kMeadow, 2, 2, 0},
                                              {fixture::kSouthForest, 3, 3, 0},
                                              {fixture::kTurningMeadow, 1, 0, 2}}));
}

TEST(TerrainPaste, EdgesAndOffTheIsland) {
    SeaWorld sea;
    TerrainStroke stroke(sea.world, sea.table);
    const TerrainClip column = clip_of(1, 3, {}, {});
    EXPECT_FALSE(stroke.paste(0, 0, 10, column, 1, false));
    EXPECT_EQ(stroke.first_refusal, Refusal::edge);
    // Nothing was changed, so there is nothing to hand back. The next check expects no_island, so
    // the edge reason must not outlive this point.
    EXPECT_EQ(stroke.finish("terrain_paste"), nullptr);
    EXPECT_FALSE(stroke.paste(0, 60, 10, column, 1, false));
    EXPECT_EQ(stroke.first_refusal, Refusal::no_island);
    EXPECT_FALSE(stroke.paste(0, 10, -3, column, 1, false));
    EXPECT_EQ(stroke.finish("terrain_paste"), nullptr);
    EXPECT_FALSE(stroke.paste(1, 10, 10, column, 1, false));
    EXPECT_FALSE(stroke.paste(0, 10, 10, TerrainClip{}, 1, false));
    // A missing island and an empty clip make the paste fail without recording a reason.
    EXPECT_EQ(stroke.first_refusal, Refusal::none);
}

TEST(TerrainPaste, ExactCutsTheClipsWaterIntoLand) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> water;
    for (std::uint32_t y = 2; y <= 6; ++y) {
        for (std::uint32_t x = 2; x <= 6; ++x) water.emplace_back(x, y);
    }
    const TerrainClip ring = clip_of(9, 9, water, {});
    for (const bool exact : {false, true}) {
        SeaWorld sea;
        sea.land_block(10, 10, 49, 49);
        TerrainStroke stroke(sea.world, sea.table);
        // The clip has no pieces and its rim falls on existing land, so only the 5 x 5 hole can
        // make a difference. Without `exact` the hole is ignored and the paste reports no change.
        EXPECT_EQ(stroke.paste(0, 20, 20, ring, 3, exact), exact);
        EXPECT_EQ(sea.land(24, 24), !exact);
        EXPECT_TRUE(sea.land(20, 20));
    }
}

TEST(TerrainPaste, TheSamePasteTwiceChangesNothing) {
    SeaWorld sea;
    sea.land_block(10, 10, 30, 30);
    sea.lay(fixture::kMountain, 15, 15);
    sea.lay(fixture::kSouthForest, 18, 15, 1);
    const TerrainClip clip = copy_terrain(sea.world, sea.table, 0, 12, 12, 22, 22);
    TerrainStroke stroke(sea.world, sea.table);
    EXPECT_TRUE(stroke.paste(0, 38, 38, clip, 8, false));
    ASSERT_NE(stroke.finish("terrain_paste"), nullptr);
    // The paste moves everything by 38 - 12 = 26, so the mountain goes from (15, 15) to (41, 41)
    // and the forest from (18, 15) to (44, 41).
    EXPECT_EQ(sea.id_at(41, 41), fixture::kMountain);
    EXPECT_EQ(sea.id_at(44, 41), fixture::kSouthForest);
    const sim::World pasted = sea.world;
    EXPECT_FALSE(stroke.paste(0, 38, 38, clip, 8, false));
    EXPECT_EQ(stroke.finish("terrain_paste"), nullptr);
    EXPECT_TRUE(sim::fixture::world_differences(pasted, sea.world).empty());
}

TEST(TerrainPaste, APieceOnTheNewBeachIsSkipped) {
    SeaWorld sea;
    const TerrainClip clip =
        clip_of(4, 4, {}, {{fixture::kMountain, 0, 0, 0}, {fixture::kSouthForest, 1, 2, 2}});
    TerrainStroke stroke(sea.world, sea.table);
    EXPECT_TRUE(stroke.paste(0, 30, 20, clip, 2, false));
    EXPECT_NE(sea.id_at(30, 20), fixture::kMountain);
    // Tile (31, 21) is inland, yet it gets no rock either: a piece with any tile on the beach is
    // left out whole.
    EXPECT_NE(sea.id_at(31, 21), fixture::kMountain);
    EXPECT_EQ(sea.type(sea.id_at(30, 20)).kind, fixture::terrain_kind::kOuterCorner);
    // Of the 4 x 4 land only the inner 2 x 2, from (31, 21) to (32, 22), is not beach, so the
    // forest fits.
    EXPECT_EQ(sea.id_at(32, 22), fixture::kSouthForest);
}

TEST(TerrainPaste, CancelledPreviewLeavesTheIslandAsBefore) {
    SeaWorld sea;
    sea.land_block(10, 10, 30, 30);
    sea.lay(fixture::kMountain, 15, 15);
    const TerrainClip clip =
        mirrored(turned(copy_terrain(sea.world, sea.table, 0, 8, 8, 24, 20), sea.table), sea.table);
    const sim::World before = sea.world;
    TerrainStroke stroke(sea.world, sea.table);
    EXPECT_TRUE(stroke.paste(0, 25, 28, clip, 4, true));
    // The paste writes straight into the world. Without this check, the comparison after the
    // cancel would also pass for a paste that did nothing.
    EXPECT_FALSE(sim::fixture::world_differences(before, sea.world).empty());
    stroke.cancel();
    EXPECT_TRUE(sim::fixture::world_differences(before, sea.world).empty());
}

}  // namespace
}  // namespace tavro::editor
