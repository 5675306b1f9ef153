/*
 * Tests how a land map becomes coast and water tiles. coast_tile turns a tile and the mask of its
 * eight neighbours into a piece with a rotation, or nothing for a pattern that no piece fits.
 * lay_coast walks the map with it and writes records through a TilePlacer, choosing open water by
 * the classes that depth_classes derives from land_distance. Several tests copy the random
 * generator beforehand and replay the draws by hand, so the number and order of draws are fixed as
 * well as the tiles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "sim/generation/shapes/island_shape.h"
#include "tests/sim/generation/shapes/shape_fixture.h"

namespace tavro::sim::shapes {
namespace {

namespace ids = assets::id::island_shape;
using fixture::land_map;

TEST(CoastTile, SixtySixPairsHaveAPiece) {
    std::map<std::pair<CoastKind, std::uint8_t>, int> counts;
    int pieces = 0;
    for (int land = 0; land < 2; ++land) {
        for (int mask = 0; mask < 256; ++mask) {
            // Tries all 512 inputs, land and water with 256 masks each; those without a piece are
            // not counted.
            if (const auto piece = coast_tile(land != 0, static_cast<std::uint8_t>(mask))) {
                ++pieces;
                ++counts[{piece->kind, piece->rotation}];
            }
        }
    }
    EXPECT_EQ(pieces, 66);
    // Patterns for each rotation. They add up to 16, times four rotations is 64, and the single
    // interior and open water patterns make the 66 above.
    const std::pair<CoastKind, int> per_rotation[] = {
        {CoastKind::inner_corner, 1}, {CoastKind::surf_corner, 1}, {CoastKind::beach, 3},
        {CoastKind::outer_corner, 3}, {CoastKind::surf, 4},        {CoastKind::surf_bay, 4}};
    for (const auto& [kind, count] : per_rotation) {
        for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
            // operator[] adds a zero for a missing key, so a piece that never occurred shows as a
            // count of 0.
            EXPECT_EQ((counts[{kind, rotation}]), count) << static_cast<int>(kind) << " " << int{rotation};
        }
    }
    EXPECT_EQ((counts[{CoastKind::interior, 0}]), 1);
    EXPECT_EQ((counts[{CoastKind::open_water, 0}]), 1);
}

TEST(CoastTile, NamesThePieceOfEachPattern) {
    struct Case {
        bool land;
        std::uint8_t mask;
        std::optional<CoastPiece> piece;
    };
    const auto piece = [](CoastKind kind, std::uint8_t rotation) { return CoastPiece{kind, rotation}; };
    // Bit 0 is north and the bits go clockwise, set for land. 0xFC has water north and north-east
    // and is a beach at rotation 2; 0x7C has water north-west too and gives the same piece.
    // Likewise 0x01, 0x03 and 0x83 are all surf with land to the north, whatever the diagonals
    // hold.
    const Case cases[] = {
        {true, 0xFF, piece(CoastKind::interior, 0)},
        {false, 0x00, piece(CoastKind::open_water, 0)},
        // A one-tile notch: water north, every diagonal land.
        {true, 0xFE, std::nullopt},
        {true, 0xFC, piece(CoastKind::beach, 2)},
        {true, 0x7C, piece(CoastKind::beach, 2)},
        {true, 0xF0, piece(CoastKind::outer_corner, 2)},
        {true, 0xFD, piece(CoastKind::inner_corner, 0)},
        {true, 0xF7, piece(CoastKind::inner_corner, 1)},
        {true, 0x7F, piece(CoastKind::inner_corner, 3)},
        {true, 0xCF, piece(CoastKind::beach, 0)},
        {true, 0xC1, piece(CoastKind::outer_corner, 3)},
        {true, 0xAA, std::nullopt},
        {true, 0xEE, std::nullopt},
        {false, 0x02, piece(CoastKind::surf_corner, 0)},
        {false, 0x80, piece(CoastKind::surf_corner, 3)},
        {false, 0x01, piece(CoastKind::surf, 1)},
        {false, 0x03, piece(CoastKind::surf, 1)},
        {false, 0x83, piece(CoastKind::surf, 1)},
        {false, 0x40, piece(CoastKind::surf, 0)},
        {false, 0x07, piece(CoastKind::surf_bay, 0)},
        {false, 0xC1, piece(CoastKind::surf_bay, 3)},
        {false, 0x05, std::nullopt},
        {false, 0x11, std::nullopt},
        {false, 0x0B, std::nullopt},
    };
    for (const Case& c : cases) {
        // The cast to int makes the mask print as a number; a std::uint8_t would be written as a
        // character.
        SCOPED_TRACE(testing::Message() << c.land << " " << std::hex << int{c.mask});
        EXPECT_EQ(coast_tile(c.land, c.mask), c.piece);
    }
}

TEST(ShapeLandMap, NeighboursAreClockwiseFromNorthAndWaterOutside) {
    const LandMap map = land_map({"#.#", "..#", "##."});
    // Read from the highest bit down this is north-west, west, south-west, south, south-east,
    // east, north-east, north: land on all but west, south-east and north.
    EXPECT_EQ(map.neighbours(1, 1), 0b10110110);
    EXPECT_EQ(map.neighbours(0, 0), 0b00000000);
    EXPECT_EQ(map.neighbours(2, 2), 0b01000001);
    // A tile outside the map can be asked about too: whatever lies beyond the edge counts as
    // water.
    EXPECT_EQ(map.neighbours(5, 5), 0);
    EXPECT_FALSE(map.land(-1, 0));
}

TEST(CoastPass, LaysOneRecordOnEveryCoastAndWaterTile) {
    const LandMap map = fixture::land_block(20, 16, 4);
    TilePlacer placer(20, 16, 9);
    Random random;
    random.seed(3, 4);
    lay_coast(map, placer, random);
    std::size_t records = 0;
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const std::optional<CoastPiece> piece = coast_tile(map.land(x, y), map.neighbours(x, y));
            ASSERT_TRUE(piece.has_value());
            // index gives a tile's position in placer.tiles, or -1 where no record was laid.
            const std::int32_t at = placer.index[placer.at(x, y)];
            if (piece->kind == CoastKind::interior) {
                EXPECT_EQ(at, -1);
                // Interior land is left free, not done, so that later passes can still build on
                // it.
                EXPECT_EQ(placer.done[placer.at(x, y)], 0);
                continue;
            }
            ++records;
            ASSERT_GE(at, 0);
            const assets::IslandTile& tile = placer.tiles[static_cast<std::size_t>(at)];
            EXPECT_EQ(tile.x, x);
            EXPECT_EQ(tile.y, y);
            // Bits 6 to 13 hold the number given to the placer, here 9.
            EXPECT_EQ((tile.bits >> 6) & 0xFF, 9u);
            EXPECT_EQ(placer.done[placer.at(x, y)], 1);
            const std::uint32_t id = fixture::full_id(tile);
            if (piece->kind == CoastKind::beach) {
                EXPECT_NE(std::find(ids::kBeach.begin(), ids::kBeach.end(), id), ids::kBeach.end());
                EXPECT_EQ(fixture::rotation_of(tile), piece->rotation);
                EXPECT_EQ(fixture::animation_of(tile), 0);
            }
            if (piece->kind == CoastKind::surf) {
                EXPECT_LT(fixture::animation_of(tile), 6);
            }
        }
    }
    EXPECT_EQ(records, placer.tiles.size());
    // The land is 12 × 8 tiles, 4 in from each side, and its inner 10 × 6 get no record: 320 - 60
    // = 260. Matching the size of the list as well rules out a second record for a tile.
    EXPECT_EQ(records, 20u * 16u - 10u * 6u);
}

// Each tile takes below(6), its kind's own draw and the record's draw.
TEST(CoastPass, DrawsInTheOrderOfItsTiles) {
    const LandMap map = land_map({"......", ".####.", ".####.", ".####.", ".####.", "......"});
    TilePlacer placer(6, 6, 0);
    Random random;
    random.seed(8, 8);
    // Copied before lay_coast draws, so both generators start from the same state.
    Random by_hand = random;
    lay_coast(map, placer, random);
    (void)Noise::make(by_hand, 5, 6, 6);
    // The noise comes before any tile, then the tiles follow row by row. Swapping the loops would
    // hand the draws to other tiles.
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) {
            const CoastPiece piece = *coast_tile(map.land(x, y), map.neighbours(x, y));
            (void)by_hand.below(6);
            // Interior tiles take below(6) and nothing more, even though they get no record. Here
            // those are the 2 × 2 tiles in the middle; the other 32 make three draws each.
            if (piece.kind == CoastKind::interior) continue;
            if (piece.kind == CoastKind::beach) (void)by_hand.below(9);
            if (piece.kind == CoastKind::surf) (void)by_hand.below(5);
            if (piece.kind == CoastKind::surf_corner) (void)by_hand.below(1);
            if (piece.kind != CoastKind::beach && piece.kind != CoastKind::surf &&
                piece.kind != CoastKind::surf_corner)
                (void)by_hand.next();
            (void)by_hand.next();
        }
    }
    // Compares the generators' whole state, so one draw too many or too few fails even if the
    // tiles look right.
    EXPECT_EQ(random, by_hand);
}

TEST(DepthClasses, WaterAtTheMapsEdgeIsDeep) {
    // Land from column 2 (west edge 2 tiles off) and from row 3 (north edge
    // 3 tiles off), far from the other edges.
    LandMap map(40, 30);
    for (std::int32_t y = 3; y < 12; ++y)
        for (std::int32_t x = 2; x < 12; ++x) map.set(x, y, true);
    const std::vector<std::uint8_t> distance = land_distance(map);
    EXPECT_EQ(distance[map.at(0, 6)], 2);
    EXPECT_EQ(distance[map.at(6, 0)], 3);
    // Distances stop at 8: column 30 is 19 columns past the last land column, 11, and still reads
    // 8.
    EXPECT_EQ(distance[map.at(30, 20)], 8);
    EXPECT_EQ(distance[map.at(6, 6)], 0);
    EXPECT_EQ(distance[map.at(1, 6)], 1);
    Random random;
    random.seed(2, 2);
    const std::vector<std::uint8_t> classes = depth_classes(map, distance, random);
    // In the notes here m is the distance to the map's edge and d the distance to land. At the
    // edge the class follows d up to 3, the deepest.
    EXPECT_EQ(classes[map.at(0, 6)], 2);    // m = 0, d = 2
    EXPECT_EQ(classes[map.at(6, 0)], 3);    // m = 0, d = 3
    EXPECT_EQ(classes[map.at(39, 29)], 3);  // m = 0, far
    EXPECT_EQ(classes[map.at(1, 6)], 0);    // beside the land
    EXPECT_EQ(classes[map.at(6, 6)], 0);    // land
    // One tile in from the edge (m = 1), water off the coast is at least middle.
    for (std::int32_t y = 1; y < 29; ++y) {
        // The columns one tile in from the west and east edges of a map 40 wide. Water right
        // beside land is left out, as its class is 0.
        for (const std::int32_t x : {1, 38}) {
            if (distance[map.at(x, y)] >= 2) {
                EXPECT_GE(classes[map.at(x, y)], 2) << x << ", " << y;
            }
        }
    }
}

TEST(DepthClasses, OpenWaterPiecesFollowTheirClass) {
    LandMap map(60, 60);
    for (std::int32_t y = 24; y < 36; ++y)
        for (std::int32_t x = 24; x < 36; ++x) map.set(x, y, true);
    TilePlacer placer(60, 60, 0);
    Random random;
    random.seed(6, 1);
    // lay_coast makes the depth classes with its first draws, so a copy in the same state yields
    // the classes it used. Once lay_coast has run, random has moved on and would give others.
    Random copy = random;
    const std::vector<std::uint8_t> classes = depth_classes(map, land_distance(map), copy);
    lay_coast(map, placer, random);
    const auto side_class = [&](std::int32_t x, std::int32_t y) {
        // Outside the map counts as the deepest class, so the map's edge never looks lower than
        // the tile and causes no edge piece.
        return map.inside(x, y) ? classes[map.at(x, y)] : std::uint8_t{3};
    };
    int edges = 0;
    for (const assets::IslandTile& tile : placer.tiles) {
        SCOPED_TRACE(testing::Message() << tile.x << ", " << tile.y);
        const std::uint32_t id = fixture::full_id(tile);
        const std::uint8_t c = classes[map.at(tile.x, tile.y)];
        if (id == ids::kShallowWater) {
            EXPECT_EQ(c, 1);
        }
        if (id == ids::kMiddleWater || id == ids::kMiddleWaterEdge) {
            EXPECT_EQ(c, 2);
        }
        if (id == ids::kDeepWater || id == ids::kDeepWaterEdge) {
            EXPECT_EQ(c, 3);
        }
        if (id == ids::kDeepWater || id == ids::kShallowWater) {
            EXPECT_EQ(fixture::rotation_of(tile), 0);
        }
        if (c < 2 || !(id == ids::kDeepWater || id == ids::kDeepWaterEdge || id == ids::kMiddleWater ||
                       id == ids::kMiddleWaterEdge))
            continue;
        // North, east, south, west lower than the tile itself.
        const int lower =
            (side_class(tile.x, tile.y - 1) < c ? 1 : 0) | (side_class(tile.x + 1, tile.y) < c ? 2 : 0) |
            (side_class(tile.x, tile.y + 1) < c ? 4 : 0) | (side_class(tile.x - 1, tile.y) < c ? 8 : 0);
        // Indexed by rotation, with 1, 2, 4, 8 for north, east, south, west. An edge piece needs
        // exactly two adjoining lower sides: a deep tile with middle water south and west gives 4
        // | 8 = 12, which is rotation 0.
        const int edge_of_rotation[4] = {4 | 8, 8 | 1, 1 | 2, 2 | 4};
        const bool edge = id == ids::kDeepWaterEdge || id == ids::kMiddleWaterEdge;
        edges += edge ? 1 : 0;
        if (edge) {
            EXPECT_EQ(lower, edge_of_rotation[fixture::rotation_of(tile)]);
        }
        if (!edge) {
            // The reverse check: a plain piece must not stand where one of the four patterns
            // holds. A tile with only one lower side, or with three, stays plain.
            for (const int pattern : edge_of_rotation) EXPECT_NE(lower, pattern);
        }
    }
    // Without this the edge checks could pass on a map that has no edge pieces at all.
    EXPECT_GT(edges, 0);
}

TEST(TilePlacer, PlacesAndReplacesRecords) {
    TilePlacer placer(10, 10, 0xA5);
    Random random;
    random.seed(1, 2);
    Random by_hand = random;
    placer.place(random, 21014, 3, 4, 2, 5);
    const std::uint32_t value = by_hand.next() & 31;
    ASSERT_EQ(placer.tiles.size(), 1u);
    EXPECT_EQ(placer.index[placer.at(3, 4)], 0);
    // Remains valid across replace only because replace rewrites the record in place; adding to
    // the list could move it.
    const assets::IslandTile& tile = placer.tiles[0];
    // The record stores the id less 20000: 21014 becomes 1014, and 21071 below becomes 1071.
    EXPECT_EQ(tile.id, 1014);
    EXPECT_EQ(tile.x, 3);
    EXPECT_EQ(tile.y, 4);
    // Rotation sits in bits 0 and 1, animation from bit 2, the placer's number from bit 6 and the
    // five random bits from bit 17. Rotation 2 and animation 5 give 2 + 20 = 22 in the low six
    // bits.
    EXPECT_EQ(tile.bits, 2u | 5u << 2 | 0xA5u << 6 | 7u << 14 | value << 17 | 7u << 22);
    placer.replace(random, 3, 4, 21071, 1);
    const std::uint32_t second = by_hand.next() & 31;
    EXPECT_EQ(tile.id, 1071);
    // Replacing changes the id and rotation and draws new random bits, but keeps animation 5 and
    // the placer's number. Each of the two calls takes one draw.
    EXPECT_EQ(tile.bits, 1u | 5u << 2 | 0xA5u << 6 | 7u << 14 | second << 17 | 7u << 22);
    EXPECT_EQ(random, by_hand);
}

}  // namespace
}  // namespace tavro::sim::shapes
