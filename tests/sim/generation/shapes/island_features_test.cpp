#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tests/sim/generation/shapes/shape_fixture.h"

namespace tavro::sim::shapes {
namespace {

namespace ids = assets::id::island_shape;
using fixture::full_id;
using fixture::rotation_of;

constexpr std::int32_t kNorth = 0;
constexpr std::int32_t kSouth = 2;

// A map drawn as text round a 3 × 3 mountain: '~' water, '.' free land, 'S'
// its slope ring, 'M' the mountain, '#' land a piece or feature keeps. The
// coast pass has laid its records; the slope tiles get records of their own.
struct RiverBed {
    LandMap map;
    TilePlacer placer;
    Random random;
    std::int32_t x = -1;  // the mountain's corner
    std::int32_t y = -1;

    explicit RiverBed(const std::vector<std::string_view>& rows, std::uint64_t seed = 61)
        : map(static_cast<std::int32_t>(rows.front().size()), static_cast<std::int32_t>(rows.size())),
          placer(map.width, map.height, 0) {
        random.seed(seed, 1);
        std::int32_t ty = 0;
        for (const std::string_view row : rows) {
            for (std::int32_t tx = 0; tx < map.width; ++tx)
                map.set(tx, ty, row[static_cast<std::size_t>(tx)] != '~');
            ++ty;
        }
        lay_coast(map, placer, random);
        ty = 0;
        for (const std::string_view row : rows) {
            for (std::int32_t tx = 0; tx < map.width; ++tx) {
                const char c = row[static_cast<std::size_t>(tx)];
                placer.done[placer.at(tx, ty)] = c == '.' ? 0 : 1;
                if (c == 'S' && placer.index[placer.at(tx, ty)] < 0)
                    placer.place(random, ids::kSlope[0], tx, ty, 0, 0);
                if (c == 'M' && x < 0) {
                    x = tx;
                    y = ty;
                }
            }
            ++ty;
        }
    }

    const assets::IslandTile& at(std::int32_t tx, std::int32_t ty) const {
        return placer.tiles.at(static_cast<std::size_t>(placer.index.at(placer.at(tx, ty))));
    }
    bool has_river() const {
        return std::any_of(placer.tiles.begin(), placer.tiles.end(), [](const assets::IslandTile& t) {
            const std::uint32_t id = full_id(t);
            return id == ids::kRiver[0] || id == ids::kRiver[1] || id == ids::kRiverBend[0] ||
                   id == ids::kRiverBend[1] || id == ids::kBeachMouth || id == ids::kSurfMouth ||
                   id == ids::kRiverSource;
        });
    }
};

// The draws a volcano's slope ring takes after its id: one for each of the 20
// tiles, and one more for each tile that is not a corner.
void draw_slope_ring(Random& by_hand) {
    for (int ring = 0; ring < 20; ++ring) {
        const bool corner = ring == 0 || ring == 5 || ring == 14 || ring == 19;
        if (!corner) (void)by_hand.next();
        (void)by_hand.next();
    }
}

// A mountain at (3, 3) with a free run of three tiles south of its slope,
// and what the run ends in.
RiverBed below_mountain(std::initializer_list<std::string_view> end) {
    std::vector<std::string_view> rows = {"###########", "###########", "##SSSSS####", "##SMMMS####",
                                          "##SMMMS####", "##SMMMS####", "##SSSSS####", "####.######",
                                          "####.######", "####.######"};
    rows.insert(rows.end(), end.begin(), end.end());
    return RiverBed(rows);
}

TEST(RiverBuilder, RunsToAStraightBeachAndEndsInAMouth) {
    RiverBed bed = below_mountain({"###########", "~~~~~~~~~~~"});
    ASSERT_EQ(bed.x, 3);
    EXPECT_TRUE(build_river(bed.map, bed.placer, bed.random, bed.x, bed.y, 3, kSouth));
    // The source on the slope's south side, turned by the first direction less one.
    EXPECT_EQ(full_id(bed.at(4, 6)), ids::kRiverSource);
    EXPECT_EQ(rotation_of(bed.at(4, 6)), 1);
    for (std::int32_t ty = 7; ty <= 9; ++ty) {
        SCOPED_TRACE(ty);
        const std::uint32_t id = full_id(bed.at(4, ty));
        EXPECT_TRUE(id == ids::kRiver[0] || id == ids::kRiver[1]);
        EXPECT_TRUE(rotation_of(bed.at(4, ty)) == 1 || rotation_of(bed.at(4, ty)) == 3);
        EXPECT_EQ(bed.placer.done[bed.placer.at(4, ty)], 1);
    }
    EXPECT_EQ(full_id(bed.at(4, 10)), ids::kBeachMouth);
    EXPECT_EQ(rotation_of(bed.at(4, 10)), 0);
    EXPECT_EQ(full_id(bed.at(4, 11)), ids::kSurfMouth);
    EXPECT_EQ(rotation_of(bed.at(4, 11)), 0);
    // No other try: the claims are free again for the next river.
    EXPECT_TRUE(std::all_of(bed.placer.claims.begin(), bed.placer.claims.end(),
                            [](std::int32_t c) { return c == 0; }));
}

TEST(RiverBuilder, FailsWithoutAStraightBeachFacingIt) {
    struct Case {
        const char* what;
        RiverBed bed;
    };
    Case cases[] = {
        {"an outer corner", below_mountain({"#####~~~~~~", "~~~~~~~~~~~"})},
        {"a beach with a bay beyond", below_mountain({"###########", "~~~~~###~~~", "~~~~~~~~~~~"})},
        {"water", below_mountain({"####.######", "~~~~~~~~~~~"})},
        {"land that is no coast", below_mountain({"###########", "###########"})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        RiverBed& bed = c.bed;
        EXPECT_FALSE(build_river(bed.map, bed.placer, bed.random, bed.x, bed.y, 3, kSouth));
        EXPECT_FALSE(bed.has_river());
        // The source keeps its slope.
        EXPECT_EQ(full_id(bed.at(4, 6)), ids::kSlope[0]);
        EXPECT_EQ(bed.placer.index[bed.placer.at(4, 7)], -1);
        EXPECT_EQ(bed.placer.done[bed.placer.at(4, 7)], 0);
    }
}

// The only way to the beach on the west runs south, bends east, north and
// west and then meets its own first stretch: no seed gives a river.
TEST(RiverBuilder, NeverRunsBesideItsOwnOlderPieces) {
    const std::vector<std::string_view> spiral = {
        "~##########", "~##########", "~#SSSSS####", "~#SMMMS####", "~#SMMMS####", "~#SMMMS####",
        "~#SSSSS####", "~###.######", "~###.######", "~###.######", "~###.######", "~#.......##",
        "~###.##..##", "~###.###.##", "~###..#..##", "~###.....##", "~##########", "~##########"};
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        RiverBed bed(spiral, seed);
        EXPECT_FALSE(build_river(bed.map, bed.placer, bed.random, bed.x, bed.y, 3, kSouth));
        EXPECT_FALSE(bed.has_river());
    }
}

TEST(FeaturePlacer, VolcanoHasNoRiverAndDrawsNoChanceOfOne) {
    const LandMap map = fixture::land_block(20, 20, 0);
    TilePlacer placer(20, 20, 0);
    Random random;
    random.seed(12, 3);
    Random by_hand = random;
    const std::vector<Lake> lakes;
    const std::array<std::uint32_t, 1> volcano = {ids::kVolcano};
    EXPECT_EQ(place_feature(map, lakes, FeatureAsk{1, 4, volcano, false, nullptr}, placer, random), 1u);
    // All land is free, so the first try places it: its position, id,
    // rotation and record, then the 20 tiles of its slope ring.
    const std::int32_t x = static_cast<std::int32_t>(by_hand.below(12)) + 2;
    const std::int32_t y = static_cast<std::int32_t>(by_hand.below(12)) + 2;
    (void)by_hand.below(1);
    const std::uint32_t rotation = by_hand.next() & 3;
    (void)by_hand.next();
    draw_slope_ring(by_hand);
    EXPECT_EQ(random, by_hand);
    ASSERT_EQ(placer.tiles.size(), 21u);
    EXPECT_EQ(full_id(placer.tiles[0]), ids::kVolcano);
    EXPECT_EQ(placer.tiles[0].x, x);
    EXPECT_EQ(placer.tiles[0].y, y);
    EXPECT_EQ(rotation_of(placer.tiles[0]), rotation);
    // The ring: corners turned outwards, sides facing away from the piece.
    struct Expected {
        std::int32_t dx, dy;
        bool corner;
        std::uint8_t rotation;
    };
    const Expected ring[] = {{-1, -1, true, 2}, {0, -1, false, 3}, {4, -1, true, 3}, {4, 0, false, 0},
                             {-1, 0, false, 2}, {-1, 4, true, 1},  {1, 4, false, 1}, {4, 4, true, 0}};
    for (const Expected& e : ring) {
        SCOPED_TRACE(testing::Message() << e.dx << ", " << e.dy);
        const assets::IslandTile& tile =
            placer.tiles.at(static_cast<std::size_t>(placer.index[placer.at(x + e.dx, y + e.dy)]));
        const std::uint32_t id = full_id(tile);
        if (e.corner) {
            EXPECT_EQ(id, ids::kSlopeCorner);
        } else {
            EXPECT_NE(std::find(ids::kSlope.begin(), ids::kSlope.end(), id), ids::kSlope.end());
        }
        EXPECT_EQ(rotation_of(tile), e.rotation);
    }
    for (std::int32_t ty = y - 1; ty <= y + 4; ++ty)
        for (std::int32_t tx = x - 1; tx <= x + 4; ++tx) EXPECT_EQ(placer.done[placer.at(tx, ty)], 1);
    EXPECT_EQ(placer.index[placer.at(x + 1, y + 1)], -1);
}

TEST(FeaturePlacer, GivesUpAfterItsTries) {
    const Lake lake{15, 12};
    struct Case {
        std::uint32_t count;
        bool beside_lake;
    };
    for (const Case c : {Case{1, false}, Case{3, false}, Case{1, true}}) {
        SCOPED_TRACE(testing::Message() << c.count << (c.beside_lake ? " beside a lake" : ""));
        // Land everywhere, but all of it kept by other pieces.
        const LandMap map = fixture::land_block(30, 24, 0);
        TilePlacer placer(30, 24, 0);
        std::fill(placer.done.begin(), placer.done.end(), 1);
        Random random;
        random.seed(c.count, 0);
        Random by_hand = random;
        const FeatureAsk ask{c.count, 4, ids::kBigMountain, true, c.beside_lake ? &lake : nullptr};
        EXPECT_EQ(place_feature(map, {lake}, ask, placer, random), 0u);
        // Every try draws its corner, and beside a lake its offset too.
        for (std::uint32_t t = 0; t < c.count * 40 + 400; ++t) {
            (void)by_hand.below(30 - 8);
            (void)by_hand.below(24 - 8);
            if (c.beside_lake) {
                (void)by_hand.below(45);
                (void)by_hand.below(45);
            }
        }
        EXPECT_EQ(random, by_hand);
        EXPECT_TRUE(placer.tiles.empty());
    }
}

TEST(FeaturePlacer, FindsTheOneFreeCornerAfterManyFailedTries) {
    // Land everywhere, all kept but a block of 9 × 9 tiles: a big mountain
    // with its margin fits there at four corners of the 22 × 16 drawn, so
    // most tries fail first, and every later one is read off the same land.
    const LandMap map = fixture::land_block(30, 24, 0);
    for (const std::uint64_t seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        TilePlacer placer(30, 24, 0);
        std::fill(placer.done.begin(), placer.done.end(), 1);
        for (std::int32_t y = 11; y < 20; ++y)
            for (std::int32_t x = 17; x < 26; ++x) placer.done[placer.at(x, y)] = 0;
        Random random;
        random.seed(seed, 9);
        Random by_hand = random;
        EXPECT_EQ(place_feature(map, {}, FeatureAsk{1, 4, ids::kBigMountain, false, nullptr}, placer, random),
                  1u);
        std::uint32_t failed = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        for (;;) {
            x = static_cast<std::int32_t>(by_hand.below(22)) + 2;
            y = static_cast<std::int32_t>(by_hand.below(16)) + 2;
            if (x - 2 >= 17 && x + 5 < 26 && y - 2 >= 11 && y + 5 < 20) break;
            ++failed;
        }
        EXPECT_GT(failed, 12u);
        // Its id, rotation and record, then the 20 tiles of its slope ring.
        (void)by_hand.below(1);
        (void)by_hand.next();
        (void)by_hand.next();
        draw_slope_ring(by_hand);
        EXPECT_EQ(random, by_hand);
        ASSERT_EQ(placer.tiles.size(), 21u);
        EXPECT_EQ(placer.tiles[0].x, x);
        EXPECT_EQ(placer.tiles[0].y, y);
    }
}

TEST(FeaturePlacer, LakeMountainsOnlyAsMayAsAsked) {
    LandMap map = fixture::land_block(80, 80, 2);
    for (std::int32_t y = 38; y < 42; ++y)
        for (std::int32_t x = 38; x < 42; ++x) map.set(x, y, false);
    const std::vector<Lake> lakes = {{38, 38}};
    ShapeRequest request;
    request.lake_mountains = 0;
    {
        TilePlacer placer(80, 80, 0);
        Random random;
        const Random before = random;
        place_features(request, map, lakes, placer, random);
        EXPECT_TRUE(placer.tiles.empty());
        EXPECT_EQ(random, before);
        place_features(request, map, {}, placer, random);
        EXPECT_TRUE(placer.tiles.empty());
    }
    request.lake_mountains = 1;
    TilePlacer placer(80, 80, 0);
    Random random;
    random.seed(3, 3);
    place_features(request, map, lakes, placer, random);
    ASSERT_FALSE(placer.tiles.empty());
    const assets::IslandTile& mountain = placer.tiles[0];
    EXPECT_NE(std::find(ids::kSmallMountain.begin(), ids::kSmallMountain.end(), full_id(mountain)),
              ids::kSmallMountain.end());
    // Within 22 tiles of the lake, its middle at least 9 from the lake's centre.
    const std::int32_t dx = mountain.x + 1 - 38;
    const std::int32_t dy = mountain.y + 1 - 38;
    EXPECT_LE(std::max(std::abs(dx), std::abs(dy)), 23);
    EXPECT_GE(std::max(std::abs(dx), std::abs(dy)), 9);
}

TEST(FeaturePlacer, RiversHeadForTheNearestLake) {
    struct Case {
        std::vector<Lake> lakes;
        bool beside;
        std::int32_t direction;
    };
    // A 3 × 3 piece at (50, 50): its middle is (51, 51).
    const Case cases[] = {
        {{}, false, -1},
        {{{71, 55}}, false, 1},
        {{{31, 51}}, false, 3},
        {{{55, 71}}, false, 2},
        {{{55, 31}}, false, 0},
        {{{61, 61}}, false, 2},   // |dx| = |dy|: south
        {{{92, 51}}, false, -1},  // 41 away
        {{{92, 51}}, true, 1},    // beside a lake 45 counts
        {{{96, 51}}, true, -1},
        {{{51, 80}, {70, 51}, {51, 30}}, false, 1},  // the nearest: 19 east
        {{{51, 70}, {70, 51}}, false, 2},            // equally near: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lakes.size() << " " << c.direction);
        EXPECT_EQ(lake_direction(c.lakes, 50, 50, 3, c.beside), c.direction);
    }
}

}  // namespace
}  // namespace tavro::sim::shapes
