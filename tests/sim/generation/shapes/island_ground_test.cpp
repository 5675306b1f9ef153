/*
 * Checks how the ground layer of an island is filled: noise spacing from the map size, ids shared
 * out by weight, dry ground and meadow on open tiles, forest where the noise is high, and the
 * placing of the chosen ids as tiles. Several tests copy the seeded generator before the call,
 * repeat the expected draws on the copy and compare the two at the end. An extra, absent or
 * reordered draw therefore shows up even when the tiles look right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "tests/sim/generation/shapes/shape_fixture.h"

namespace tavro::sim::shapes {
namespace {

namespace ids = assets::id::island_shape;

// Open ground on the first `count` tiles of a width × height map.
Ground open_ground(std::int32_t width, std::int32_t height, std::int32_t count) {
    // The three members must agree: a tile index listed in tiles has its open flag set, and id 0
    // stands for nothing laid yet. The count may be at most width × height, or the flag is written
    // past the end.
    Ground ground;
    ground.ids.assign(static_cast<std::size_t>(width * height), 0);
    ground.open.assign(static_cast<std::size_t>(width * height), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        ground.tiles.push_back(i);
        ground.open[static_cast<std::size_t>(i)] = 1;
    }
    return ground;
}

// An entry of weight 0 does not count as listed, since such an entry takes no tile; finding its id
// on the ground must fail the test.
template <std::size_t N>
bool listed(const std::array<ids::WeightedId, N>& list, std::uint32_t id) {
    return std::any_of(list.begin(), list.end(),
                       [id](const ids::WeightedId& e) { return e.id == id && e.weight > 0; });
}

bool dry_piece(std::uint32_t id) {
    return id >= 22762 && id <= 22800;
}

TEST(GroundSpacing, FollowsTheShorterSide) {
    struct Case {
        std::int32_t width, height, cell, fine;
    };
    // The figures fit a fifth of the shorter side held between 4 and 24, and a third of that, at
    // least 2, for the fine noise: 16 / 5 = 3 is raised to 4, 60 gives 12 and 4, and 300 / 5 = 60
    // is cut to 24 and 8.
    const Case cases[] = {
        {16, 40, 4, 2}, {19, 19, 4, 2}, {20, 30, 4, 2}, {60, 80, 12, 4}, {300, 1000, 24, 8}};
    for (const Case& c : cases) {
        const GroundSpacing spacing = ground_spacing(c.width, c.height);
        EXPECT_EQ(spacing.cell, c.cell) << c.width;
        EXPECT_EQ(spacing.fine, c.fine) << c.width;
    }
}

TEST(IdsByPosition, GiveEachEntryItsShareFromTheLast) {
    struct Case {
        const char* what;
        std::span<const ids::WeightedId> list;
        std::uint32_t count;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // id, tiles in a row
    };
    // The runs of a case add up to its count, here 3 + 3 + 4 = 10, so rounding the shares neither
    // loses nor adds a tile.
    const Case cases[] = {
        {"ten rare tiles in the south", ids::kDrySouth.rare, 10, {{22780, 3}, {22778, 3}, {22768, 4}}},
        {"1052 main dry tiles in the north",
         ids::kDryNorth.main,
         1052,
         {{22800, 3},
          {22798, 1},
          {22796, 10},
          {22794, 51},
          {22792, 31},
          {22790, 73},
          {22788, 124},
          {22786, 195},
          {22784, 236},
          {22782, 328}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> expected;
        // The run is the count and the id the value; both have the same type, so swapped arguments
        // would still compile.
        for (const auto& [id, run] : c.runs) expected.insert(expected.end(), run, id);
        EXPECT_EQ(ids_by_position(c.list, c.count), expected);
    }
    // An entry of no weight takes no tile; the first entry takes the rest.
    const ids::WeightedId list[] = {{1, 1}, {2, 0}, {3, 1}};
    // Weights 1, 0 and 1 give each end 2.5 of the five tiles: id 3 takes three, id 2 is skipped
    // and id 1 keeps the two left.
    EXPECT_EQ(ids_by_position(list, 5), (std::vector<std::uint32_t>{3, 3, 3, 1, 1}));
    EXPECT_TRUE(ids_by_position(list, 0).empty());
}

TEST(LayGround, FewOpenTilesAreAllMeadow) {
    // 109 × 9 < 1000: no dry tile, no jitter; nine meadow draws after the noise.
    Ground ground = open_ground(30, 30, 9);
    Random random;
    random.seed(1, 9);
    Random by_hand = random;
    lay_ground({}, ground, 30, 30, 0, random);
    // The two lattices are drawn even when no tile uses them, the coarse one first. Leaving them
    // out here would put the meadow draws at the wrong place in the sequence.
    const GroundSpacing spacing = ground_spacing(30, 30);
    (void)Noise::make(by_hand, spacing.cell, 30, 30);
    (void)Noise::make(by_hand, spacing.fine, 30, 30);
    for (int i = 0; i < 9; ++i) (void)by_hand.below(8881);
    EXPECT_EQ(random, by_hand);
    for (const std::int32_t tile : ground.tiles)
        EXPECT_TRUE(listed(ids::kMeadowNorth, ground.ids[static_cast<std::size_t>(tile)]));
}

TEST(LayGround, SplitsDryGroundAndMeadow) {
    struct Case {
        std::uint8_t climate;
        std::int32_t open;
        std::uint32_t dry;
    };
    // South: 74 per mille of 1352 is 100 dry tiles, 10 of them rare.
    const Case cases[] = {{1, 1352, 100}, {0, 1352, 147}, {0, 2000, 218}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.climate} << " " << c.open);
        Ground ground = open_ground(60, 60, c.open);
        Random random;
        random.seed(c.open, c.climate);
        lay_ground({}, ground, 60, 60, c.climate, random);
        std::uint32_t dry = 0;
        std::map<std::uint32_t, std::uint32_t> rare;
        for (const std::int32_t tile : ground.tiles) {
            const std::uint32_t id = ground.ids[static_cast<std::size_t>(tile)];
            if (dry_piece(id)) {
                ++dry;
                if (id == 22780 || id == 22778 || (c.climate == 1 && id == 22768)) ++rare[id];
            } else {
                // An open tile left at id 0 is outside the dry range, so it ends up here too and
                // has to be found in the meadow list.
                EXPECT_TRUE(c.climate == 1 ? listed(ids::kMeadowSouth, id) : listed(ids::kMeadowNorth, id))
                    << id;
            }
        }
        EXPECT_EQ(dry, c.dry);
        if (c.climate == 0) {
            EXPECT_TRUE(rare.empty());
        }
        // The caps 3, 3 and 4 are the runs that ids_by_position gives for ten rare southern tiles.
        // An id that never came up reads as 0 from the map, so only the sum has to be above zero.
        if (c.climate == 1) {
            // Each rare tile may have become 22800 instead.
            EXPECT_LE(rare[22780], 3u);
            EXPECT_LE(rare[22778], 3u);
            EXPECT_LE(rare[22768], 4u);
            EXPECT_GT(rare[22780] + rare[22778] + rare[22768], 0u);
        }
    }
}

TEST(LayGround, PackageGroundFillsEveryOpenTileWithoutNoise) {
    Ground ground = open_ground(30, 30, 50);
    const std::vector<std::uint32_t> own = {23001, 23002, 23003};
    Random random;
    random.seed(4, 4);
    Random by_hand = random;
    lay_ground(own, ground, 30, 30, 1, random);
    for (const std::int32_t tile : ground.tiles) {
        // One draw per tile, in the order of the tile list; the bound 3 is the size of the
        // package's own list.
        EXPECT_EQ(ground.ids[static_cast<std::size_t>(tile)], own[by_hand.below(3)]);
    }
    EXPECT_EQ(random, by_hand);
}

TEST(Forest, ThresholdFollowsClimateAndAmount) {
    const LandMap map = fixture::land_block(40, 40, 2);
    TilePlacer placer(40, 40, 0);
    // The coast keeps its ring of tiles; the rest is free.
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            // 0xFF means that all eight neighbours are land, so water and the outer ring of land
            // are marked done and must keep id 0 below.
            if (!map.land(x, y) || map.neighbours(x, y) != 0xFF) placer.done[placer.at(x, y)] = 1;
        }
    }
    struct Case {
        std::uint8_t climate;
        std::uint8_t forest;
        std::int32_t threshold;
    };
    // The middle amount gives 470 in the north and 580 in the south; amount 0 adds 130 and amount
    // 2 takes 130 away.
    const Case cases[] = {{0, 1, 470}, {0, 0, 600}, {0, 2, 340}, {1, 1, 580}, {1, 0, 710}, {1, 2, 450}};
    std::vector<std::size_t> open_counts;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.climate} << " " << int{c.forest});
        ShapeRequest request;
        request.climate = c.climate;
        request.forest = c.forest;
        Random random;
        // The same seed in every case gives the same two noise fields, so the open counts differ
        // through the threshold alone within a climate.
        random.seed(21, 0);
        Random noise = random;
        const GroundSpacing spacing = ground_spacing(40, 40);
        const Noise a = Noise::make(noise, spacing.cell, 40, 40);
        const Noise b = Noise::make(noise, spacing.fine, 40, 40);
        const Ground ground = plant_forest(request, map, placer, random);
        const auto& trees = c.climate == 1 ? ids::kForestSouth : ids::kForestNorth;
        for (std::int32_t y = 0; y < 40; ++y) {
            for (std::int32_t x = 0; x < 40; ++x) {
                const std::size_t i = map.at(x, y);
                if (placer.done[i] != 0 || !map.land(x, y)) {
                    EXPECT_EQ(ground.ids[i], 0u);
                    continue;
                }
                // The coarse noise weighs twice the fine one: samples 600 and 300 give 1500 / 3 =
                // 500, which is forest at threshold 470 and open at 580. A value equal to the
                // threshold is forest.
                const bool open = (2 * a.sample(x, y) + b.sample(x, y)) / 3 < c.threshold;
                EXPECT_EQ(ground.open[i] != 0, open);
                if (!open) {
                    EXPECT_NE(std::find(trees.begin(), trees.end(), ground.ids[i]), trees.end());
                }
            }
        }
        open_counts.push_back(ground.tiles.size());
    }
    // Much forest leaves the least open ground, little the most.
    EXPECT_LT(open_counts[2], open_counts[0]);
    // The indexes follow the order of the cases: 2, 0 and 1 are the northern thresholds 340, 470
    // and 600.
    EXPECT_LT(open_counts[0], open_counts[1]);

    ShapeRequest own;
    own.trees = {23100};
    Random random;
    const Ground ground = plant_forest(own, map, placer, random);
    for (std::size_t i = 0; i < ground.ids.size(); ++i) {
        if (ground.ids[i] != 0) {
            EXPECT_EQ(ground.ids[i], 23100u);
        }
    }
}

TEST(PlaceGround, ForestUnturnedOpenGroundTurned) {
    Ground ground = open_ground(6, 6, 0);
    // On a map six tiles wide, index 3 is x 3, y 0 and index 8 is x 2, y 1; the tiles are expected
    // in index order.
    ground.ids[3] = 21304;  // forest
    ground.ids[8] = 22702;  // open ground
    ground.open[8] = 1;
    TilePlacer placer(6, 6, 2);
    Random random;
    random.seed(8, 8);
    Random by_hand = random;
    place_ground(ground, placer, random);
    ASSERT_EQ(placer.tiles.size(), 2u);
    (void)by_hand.next();
    // Three draws are used for the two tiles, and the turn is the low two bits of the second, 0 to
    // 3. The forest tile keeps rotation 0 whatever is drawn.
    const std::uint32_t turn = by_hand.next() & 3;
    (void)by_hand.next();
    EXPECT_EQ(random, by_hand);
    EXPECT_EQ(fixture::full_id(placer.tiles[0]), 21304u);
    EXPECT_EQ(fixture::rotation_of(placer.tiles[0]), 0);
    EXPECT_EQ(placer.tiles[0].x, 3);
    EXPECT_EQ(fixture::full_id(placer.tiles[1]), 22702u);
    EXPECT_EQ(fixture::rotation_of(placer.tiles[1]), turn);
    EXPECT_EQ(placer.tiles[1].x, 2);
    EXPECT_EQ(placer.tiles[1].y, 1);
}

}  // namespace
}  // namespace tavro::sim::shapes
