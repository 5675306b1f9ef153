/*
 * Checks how an island's outline comes about, one step at a time: noise lattices are drawn and
 * sampled, summed into a field, cut at a threshold into land and water, then tidied, reduced to
 * one mass and scaled from the half grid to tiles. The map steps run on small drawings in which #
 * is land. Where two routes must agree, such as a call with and without a known fact, both run on
 * copies of the same map and generator. The last test follows a request through to the finished
 * island when no outline succeeds.
 */
#include "sim/generation/shapes/island_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/sim/generation/shapes/shape_fixture.h"

namespace tavro::sim::shapes {
namespace {

using fixture::land_map;
using fixture::rows_of;
using Rows = std::vector<std::string>;

TEST(Noise, DrawsItsLatticeInIndexOrder) {
    Random random;
    random.seed(77, 3);
    Random by_hand = random;
    const Noise noise = Noise::make(random, 5, 23, 11);
    // 23 / 5 + 2 = 6 columns and 11 / 5 + 2 = 4 rows. The extra points give the last tile a
    // lattice point beyond it: x = 22 lies in cell 4 and needs column 5, the last one.
    EXPECT_EQ(noise.columns, 23 / 5 + 2);
    EXPECT_EQ(noise.rows, 11 / 5 + 2);
    ASSERT_EQ(noise.values.size(), 6u * 4u);
    // Each value is the low ten bits of one draw, 0 to 1023, and the values are filled in the
    // order in which they are stored. Another fill order would change the islands that a seed
    // gives.
    for (const std::int32_t value : noise.values)
        EXPECT_EQ(value, static_cast<std::int32_t>(by_hand.next() & 1023));
    EXPECT_EQ(random, by_hand);
}

TEST(Noise, SamplesTheLatticeAndSteps) {
    Noise noise;
    noise.cell = 4;
    noise.columns = 3;
    noise.rows = 3;
    // Stored row by row, three to a row, so the point at x 0, y 4 is the fourth value, 800. With
    // three columns of cell 4 the largest x that still has a point to its right is 7.
    noise.values = {0, 400, 1023, 800, 100, 0, 1023, 1023, 1023};
    struct Case {
        std::int32_t x, y, value;
    };
    // On lattice points the values themselves; between them whole-number
    // steps, truncated towards zero.
    const Case cases[] = {{0, 0, 0},   {4, 0, 400}, {0, 4, 800}, {4, 4, 100}, {2, 0, 200}, {0, 2, 400},
                          {2, 2, 325}, {6, 0, 711}, {6, 2, 381}, {3, 1, 294}, {5, 4, 75},  {7, 7, 773}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(noise.sample(c.x, c.y), c.value);
    }
    Random random;
    random.seed(9, 9);
    const Noise drawn = Noise::make(random, 3, 40, 40);
    // A step between two lattice values stays between them, so no sample may leave the range of
    // the draws. The loop runs to the last tile because that is where the outermost column and row
    // are read.
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const std::int32_t v = drawn.sample(x, y);
            ASSERT_TRUE(v >= 0 && v <= 1023) << x << ", " << y;
        }
    }
}

// A 16 × 16 island is drawn on an 8 × 8 half grid: spacing 3, two octaves.
TEST(Outline, SmallestIslandUsesTheSmallestSpacing) {
    ShapeRequest request;
    request.width = 16;
    request.height = 16;
    EXPECT_EQ(outline_spacing(request, 8, 8), 3);
    Random random;
    const std::vector<Noise> octaves = make_octaves(3, 8, 8, random);
    ASSERT_EQ(octaves.size(), 2u);
    // Half of 3 would be 1, yet the second octave has cell 2: the smallest spacing still gets a
    // second, finer lattice.
    EXPECT_EQ(octaves[0].cell, 3);
    EXPECT_EQ(octaves[1].cell, 2);
    EXPECT_EQ(octaves[0].columns, 8 / 3 + 2);
}

TEST(Outline, OctavesAndAmplitudesFollowTheSettings) {
    struct Case {
        std::int32_t spacing;
        std::vector<std::int32_t> cells;
    };
    // The cells fit a spacing halved for as long as the result is at least 3, with two octaves as
    // the minimum: 11 gives 5 and stops, as the next would be 2, while 24 goes on down to 3.
    const Case cases[] = {
        {3, {3, 2}}, {11, {11, 5}}, {12, {12, 6, 3}}, {16, {16, 8, 4}}, {24, {24, 12, 6, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        Random random;
        std::vector<std::int32_t> cells;
        for (const Noise& octave : make_octaves(c.spacing, 100, 100, random)) cells.push_back(octave.cell);
        EXPECT_EQ(cells, c.cells);
    }
    ShapeRequest request;
    // The last entry is no named roughness; such a value must get the rugged amplitude rather than
    // an undefined one.
    const std::pair<Roughness, std::int32_t> amplitudes[] = {{Roughness::smooth, 80},
                                                             {Roughness::natural, 150},
                                                             {Roughness::rugged, 230},
                                                             {static_cast<Roughness>(9), 230}};
    for (const auto& [coast, amplitude] : amplitudes) {
        request.coast = coast;
        request.branched = false;
        EXPECT_EQ(outline_amplitude(request), amplitude);
        request.branched = true;
        EXPECT_EQ(outline_amplitude(request), amplitude + 60);
    }
    request.branched = false;
    // The shorter side decides: 40 gives 10, a quarter of it, and 500 is held at 24. A branched
    // outline is drawn on a finer lattice, 10 for a side of 70 where a quarter would be 17.
    EXPECT_EQ(outline_spacing(request, 500, 40), 10);
    EXPECT_EQ(outline_spacing(request, 500, 500), 24);
    request.branched = true;
    EXPECT_EQ(outline_spacing(request, 70, 80), 10);
}

TEST(Outline, LandShareAndThreshold) {
    ShapeRequest request;
    EXPECT_EQ(outline_share(request), 560);
    request.branched = true;
    EXPECT_EQ(outline_share(request), 460);
    // The request is still branched here, so a share that is set takes the place of the branched
    // default. It is held between 380 and 800.
    request.land_share = 900;
    EXPECT_EQ(outline_share(request), 800);
    request.land_share = 100;
    EXPECT_EQ(outline_share(request), 380);
    // k = ((1080 - 560 - 20) × 10) / 1000 = 5: the sixth smallest value.
    EXPECT_EQ(outline_threshold({90, 10, 80, 20, 70, 30, 60, 40, 50, 0}, 560, 20), 50);
    // k = (700 × 3) / 1000 = 2.
    EXPECT_EQ(outline_threshold({3, 1, 2}, 380, 0), 3);
}

TEST(Outline, ThresholdIsTheValueAtItsPlaceInOrder) {
    // Values of either sign, repeated, at the extremes, and differing only in
    // their low or their high bytes.
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
    const std::vector<std::vector<std::int32_t>> lists = {
        {-5, 7, -5, 0, 7, 7, -300, 299, 1, -1, 0, 12, -4096, 4095},
        {kLow, kHigh, 0, -1, 1, kLow, kHigh, 256, -256, 65536, -65536},
        {0x01020304, 0x01020305, 0x01020303, 0x02020304, 0x01030304, 0x00020304, 0x01020404},
        {42, 42, 42, 42, 42, 42, 42, 42, 42},
    };
    for (const std::vector<std::int32_t>& values : lists) {
        std::vector<std::int32_t> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const std::uint64_t n = values.size();
        for (const std::int32_t share : {380, 460, 560, 800}) {
            // 0 and 159 are the ends of the jitter range, which the share test below draws with
            // below(160).
            for (const std::uint32_t jitter : {0u, 77u, 159u}) {
                SCOPED_TRACE(testing::Message()
                             << values.front() << " share " << share << " jitter " << jitter);
                // The result stays positive, so the cast cannot wrap: the smallest is 1080 - 800 -
                // 159 = 121 and the largest 1080 - 380 = 700.
                const std::uint64_t wanted =
                    static_cast<std::uint64_t>(1080 - share - static_cast<std::int32_t>(jitter));
                // For the 14 values of the first list, share 560 and jitter 77 give 443 × 14 /
                // 1000 = 6, the seventh smallest, which is 0. Repeated values each take a place of
                // their own in the order.
                const std::uint64_t k = std::min(wanted * n / 1000, n - 1);
                EXPECT_EQ(outline_threshold(values, share, jitter), sorted[k]);
            }
        }
    }
}

TEST(Outline, FieldIsWaterOutsideItsInnerCells) {
    Random random;
    random.seed(1, 1);
    const std::vector<Noise> octaves = make_octaves(3, 10, 8, random);
    const OutlineField field = outline_field(octaves, 10, 8, 150);
    EXPECT_EQ(field.inner.size(), 8u * 6u);
    for (std::int32_t y = 0; y < 8; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) {
            // The outermost ring of cells holds the lowest number there is. A threshold taken from
            // the inner values lies above it, so the island cannot touch the border of the map.
            const bool inner = x >= 1 && x <= 8 && y >= 1 && y <= 6;
            const std::int32_t v = field.values[static_cast<std::size_t>(y * 10 + x)];
            EXPECT_EQ(v == std::numeric_limits<std::int32_t>::min(), !inner) << x << ", " << y;
        }
    }
    // The inner list runs row by row without the ring, so its first value is the cell at 1, 1 and
    // its last the one at 8, 6.
    EXPECT_EQ(field.values[1 * 10 + 1], field.inner.front());
    EXPECT_EQ(field.values[6 * 10 + 8], field.inner.back());
}

// About s - 80 + r per mille of the inner cells become land.
TEST(Outline, DefaultShareGivesAboutHalfTheInnerCellsLand) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE(seed);
        const ShapeRequest request;
        Random random;
        random.seed(seed, 5);
        // The jitter is drawn before the noise; swapping the two would give other outlines for the
        // same seeds.
        const std::uint32_t jitter = random.below(160);
        const OutlineField field =
            outline_field(make_octaves(outline_spacing(request, 60, 60), 60, 60, random), 60, 60, 150);
        const std::int32_t threshold = outline_threshold(field.inner, outline_share(request), jitter);
        const LandMap half = threshold_map(field, 60, 60, threshold);
        const double share = static_cast<double>(half.land_count()) / static_cast<double>(field.inner.size());
        // With the default share of 560 and a jitter of 0 to 159, the land comes to 480 to 639 per
        // mille. The bounds leave a little room on both sides for the dropped fraction and for
        // equal values at the threshold.
        EXPECT_GE(share, 0.47);
        EXPECT_LE(share, 0.65);
    }
}

TEST(Outline, CloseCornersJoinsDiagonalNeighbours) {
    struct Case {
        Rows before;
        Rows after;
    };
    // In the diagonal case the window at 0, 0 fills its four cells, and the window at 1, 1 then
    // does the same. The window at 1, 0 was passed before the second fill and is not looked at
    // again, so the third cell of the top row stays water. Corners two cells apart share no window
    // and are left alone.
    const Case cases[] = {
        {{"#.", ".#"}, {"##", "##"}},
        {{".#", "#."}, {"##", "##"}},
        {{"##.", "..#"}, {"###", ".##"}},
        // Along a diagonal, each window as the pass reaches it.
        {{"#...", ".#..", "..#."}, {"##..", "###.", ".##."}},
        {{"##", "#."}, {"##", "#."}},
        {{"#.#", "...", "#.#"}, {"#.#", "...", "#.#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before[0]);
        LandMap map(static_cast<std::int32_t>(c.before[0].size()),
                    static_cast<std::int32_t>(c.before.size()));
        for (std::int32_t y = 0; y < map.height; ++y)
            for (std::int32_t x = 0; x < map.width; ++x)
                map.set(x, y, c.before[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#');
        close_corners(map);
        EXPECT_EQ(rows_of(map), c.after);
    }
}

TEST(Outline, OneIslandKeepsTheFirstLargestMassAndFillsItsPools) {
    // Both upper masses have four cells; on a tie the one met first stays.
    LandMap equal = land_map({"##...##", "##...##", ".......", "#......"});
    one_island(equal);
    EXPECT_EQ(rows_of(equal), (Rows{"##.....", "##.....", ".......", "......."}));

    // The lone cell inside the pool is a mass of its own and is dropped; the pool is then filled
    // whole, so that cell is land again in the end. The far corner cell is dropped for good.
    LandMap pool = land_map({".......", ".#####.", ".#...#.", ".#.#.#.", ".#####.", ".......", "......#"});
    one_island(pool);
    EXPECT_EQ(rows_of(pool),
              (Rows{".......", ".#####.", ".#####.", ".#####.", ".#####.", ".......", "......."}));

    // Water that reaches the border stays sea.
    LandMap bay = land_map({"#####", "#...#", "#.#.#", "#...#", "##.##"});
    // The gap in the bottom row joins the inner water to the border, so the middle cell goes and
    // nothing is filled in its place.
    one_island(bay);
    EXPECT_EQ(rows_of(bay), (Rows{"#####", "#...#", "#...#", "#...#", "##.##"}));
}

TEST(Outline, KeepOneIslandCountsTheLandLeftAndTellsAChange) {
    struct Case {
        const char* what;
        LandMap map;
        std::uint64_t land;
        bool changed;
    };
    // The land is counted after the pools are filled: the ring of 8 with its pool of 1 gives 9. An
    // empty map is no error, just no land and no change.
    const Case cases[] = {
        {"two masses", land_map({"##...##", "##...##", ".......", "#......"}), 4, true},
        {"a pool", land_map({".....", ".###.", ".#.#.", ".###.", "....."}), 9, true},
        {"one mass already", land_map({".....", ".##..", ".###.", "....."}), 5, false},
        {"no land", land_map({"...", "..."}), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LandMap map = c.map;
        LandMap by_one_island = c.map;
        const IslandKept kept = keep_one_island(map);
        one_island(by_one_island);
        EXPECT_EQ(map, by_one_island);
        EXPECT_EQ(kept.land, map.land_count());
        EXPECT_EQ(kept.land, c.land);
        EXPECT_EQ(kept.changed, c.changed);
    }
}

// A settled map called smooth after its last step needs no look at its
// coasts: every tile of it has a piece; an outline called smooth needs no
// smoothing.
TEST(Outline, SettleCallsAMapSmoothOnlyWhenEveryTileHasACoast) {
    Random random;
    random.seed(21, 22);
    int smooth_maps = 0;
    for (int i = 0; i < 60; ++i) {
        const std::int32_t w = 16 + static_cast<std::int32_t>(random.below(30));
        const std::int32_t h = 16 + static_cast<std::int32_t>(random.below(30));
        // One to four overlapping or separate rectangles of land.
        LandMap map(w, h);
        const std::uint32_t rectangles = 1 + random.below(4);
        for (std::uint32_t r = 0; r < rectangles; ++r) {
            // The ranges keep two tiles of water on every side and never ask for a draw below 0.
            // For w = 16, rw is 4 to 11; at 11 the bound is 16 - 11 - 3 = 2, so x0 is 2 or 3 and
            // the last land column is at most 13.
            const auto rw = static_cast<std::int32_t>(4 + random.below(static_cast<std::uint32_t>(w - 8)));
            const auto rh = static_cast<std::int32_t>(4 + random.below(static_cast<std::uint32_t>(h - 8)));
            const auto x0 =
                static_cast<std::int32_t>(2 + random.below(static_cast<std::uint32_t>(w - rw - 3)));
            const auto y0 =
                static_cast<std::int32_t>(2 + random.below(static_cast<std::uint32_t>(h - rh - 3)));
            for (std::int32_t y = y0; y < y0 + rh; ++y)
                for (std::int32_t x = x0; x < x0 + rw; ++x) map.set(x, y, true);
        }
        LandMap alone = map;
        bool smooth_after = false;
        const bool settled = settle(map, smooth_after);
        // Asking for the flag must not alter the work: both calls have to give the same answer and
        // leave the same map.
        EXPECT_EQ(settle(alone), settled);
        EXPECT_EQ(alone, map);
        // The flag promises something only when it is set, so the other maps are passed over. The
        // count after the loop makes sure that more than half of the 60 were really checked.
        if (!settled || !smooth_after) continue;
        ++smooth_maps;
        EXPECT_TRUE(every_tile_has_coast(map)) << i;
    }
    EXPECT_GT(smooth_maps, 30);

    // An outline called smooth needs nothing of smoothing, and the lakes
    // carved on it knowing so are those carved after a look at every tile.
    // (Kept in this test: a test of its own would move the sim tests between
    // their shards, and two world tests pass only after others.)
    int smooth_outlines = 0;
    for (std::uint64_t seed = 0; seed < 24; ++seed) {
        // The widths run from 40 to 109 while the heights fall from 100 to 54, so either side may
        // be the shorter one.
        ShapeRequest request;
        request.width = static_cast<std::uint16_t>(40 + 3 * seed);
        request.height = static_cast<std::uint16_t>(100 - 2 * seed);
        request.branched = seed % 3 == 0;
        request.coast = static_cast<Roughness>(seed % 3);
        Random random;
        random.seed(seed, 5);
        bool called_smooth = false;
        const std::optional<LandMap> outline =
            draw_outline(request, request.width, request.height, random, &called_smooth);
        if (!outline || !called_smooth) continue;
        ++smooth_outlines;
        // Smoothing works on its map in place, so a copy is smoothed and the outline is kept for
        // the comparison.
        LandMap again = *outline;
        EXPECT_TRUE(smooth(again, nullptr)) << seed;
        EXPECT_EQ(again, *outline) << seed;
        LandMap told = *outline;
        LandMap looked = *outline;
        // Both carvings start from the state the generator has after the outline. The last
        // argument may save work, but the result, the map and the number of draws must come out
        // the same, or everything generated afterwards would differ.
        Random told_random = random;
        Random looked_random = random;
        EXPECT_EQ(carve_lakes(told, told_random, 5, true), carve_lakes(looked, looked_random, 5, false))
            << seed;
        EXPECT_EQ(told, looked) << seed;
        EXPECT_EQ(told_random, looked_random) << seed;
    }
    EXPECT_GT(smooth_outlines, 12);
}

TEST(Outline, CleanUpFlipsLoneCellsAndStopsAfterEightPasses) {
    // The hole in the middle has land on its four sides and is filled; the cell hanging from the
    // lower edge has land on one side only and goes.
    LandMap lone = land_map({".....", ".###.", ".#.#.", ".###.", "..#.."});
    clean_up(lone);
    EXPECT_EQ(rows_of(lone), (Rows{".....", ".###.", ".###.", ".###.", "....."}));

    // A checkerboard's middle turns over at every pass (its border settles
    // one cell further in at each): after eight passes it is as it was.
    LandMap board(24, 24);
    // Every cell away from the border has four neighbours of the other kind, so the middle turns
    // over as a whole and an even number of passes brings it back. Seven or nine passes would
    // leave it inverted.
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 24; ++x) board.set(x, y, (x + y) % 2 == 0);
    LandMap turned = board;
    clean_up(turned);
    EXPECT_NE(turned, board);
    // Eight passes let the border's effect reach about eight cells inwards, so cells 9 to 14 of
    // the 24 are still untouched by it.
    for (std::int32_t y = 9; y < 15; ++y)
        for (std::int32_t x = 9; x < 15; ++x)
            EXPECT_EQ(turned.land(x, y), board.land(x, y)) << x << ", " << y;
}

TEST(Outline, ScaleUpMakesEveryHalfCellTwoByTwoTiles) {
    // A tile takes the half cell at half its coordinates: tile 4, 2 reads cell 2, 1, which is
    // land.
    const LandMap half = land_map({"#..", ".##"});
    EXPECT_EQ(rows_of(scale_up(half, 6, 4)), (Rows{"##....", "##....", "..####", "..####"}));
    // An odd side's last column and row lie outside the half grid: water.
    EXPECT_EQ(rows_of(scale_up(land_map({"##", "##"}), 5, 5)),
              (Rows{"####.", "####.", "####.", "####.", "....."}));
}

// This request's twelve attempts all fail: the island is the rectangle with
// a margin of two tiles, laid with its coast, features and ground, no lakes.
TEST(Outline, TwelveFailedAttemptsGiveTheRectangle) {
    ShapeRequest request;
    request.width = 16;
    request.height = 16;
    request.land_share = 380;
    request.lakes = 2;
    request.small_mountains = 1;
    Random random;
    // The generator has to start exactly as make_island starts its own, because the test continues
    // from this state and expects the same island.
    random.seed(request.seed, 0x1719151a + request.number);
    Random by_attempts = random;
    ASSERT_FALSE(draw_outline(request, 16, 16, random).has_value());
    // Single attempts made one after another on one generator must end where draw_outline ends.
    // That shows it gives up after the twelfth and carries nothing else over in the draws.
    for (int attempt = 0; attempt < 12; ++attempt) {
        ASSERT_FALSE(outline_attempt(request, 16, 16, by_attempts).has_value());
    }
    EXPECT_EQ(random, by_attempts);
    // This has to follow the twelve attempts: the failed ones have used up draws, and the island's
    // features are drawn from what comes next.
    EXPECT_EQ(make_island(request), shape_island(request, fallback_rectangle(16, 16), false, by_attempts));

    const LandMap rectangle = fallback_rectangle(16, 16);
    EXPECT_EQ(rectangle.land_count(), 12u * 12u);
    EXPECT_TRUE(rectangle.land(2, 2) && rectangle.land(13, 13) && !rectangle.land(1, 5) &&
                !rectangle.land(14, 5));
    EXPECT_TRUE(every_tile_has_coast(rectangle));
    const assets::Island island = make_island(request);
    std::uint32_t coast = 0;
    std::uint32_t ground = 0;
    std::uint32_t mountains = 0;
    for (const assets::IslandTile& tile : island.layers.at(0)) {
        const std::uint32_t id = fixture::full_id(tile);
        // The answer is a bool and is added to the counters as 0 or 1.
        const auto of = [id](auto list) { return std::find(list.begin(), list.end(), id) != list.end(); };
        coast += of(assets::id::island_shape::kBeach) || of(assets::id::island_shape::kOuterCorner) ||
                 id == assets::id::island_shape::kBeachMouth;
        mountains += of(assets::id::island_shape::kSmallMountain);
        ground += id >= 21300 && id < 21400 ? 1 : (id >= 22701 && id <= 22800 ? 1 : 0);
    }
    // The outer ring of a square of 12 × 12 tiles has 4 × 11 = 44 tiles, each corner counted once.
    // A tile of the ring without a coast piece would lower the sum.
    EXPECT_EQ(coast, 4u * 11u);
    EXPECT_EQ(mountains, 1u);
    EXPECT_GT(ground, 0u);
}

}  // namespace
}  // namespace tavro::sim::shapes
