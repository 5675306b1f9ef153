/*
 * Checks the area a building reaches and the rules for walking on tiles. A circle is stored as a
 * row of half widths, one per distance from the middle row, and in_shape combines such a row with
 * a Catchment's centre, radius and even flags to decide about a tile. The circle rows are compared
 * with fixed lists and with a separate calculation for all radii from 0 to 255. Further tests
 * cover how rotation moves the centre, which buildings reach over water, who may walk where, and
 * the eight directions.
 */
#include "sim/paths/catchment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/island_map.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using Row = std::vector<std::uint8_t>;

// The midpoint rule written from its geometry: walk the first octant from
// (0, r), stepping y down whenever the midpoint (x + 1, y - 1/2) lies on or
// outside the circle, and note the eight mirror images of every point.
Row reference_row(std::uint32_t r) {
    // A set, because the mirror images coincide on the axes and the diagonals. For radius 2 the
    // walk visits (0, 2) and (1, 2), whose images give the half widths 2, 2 and 1 for rows 0, 1
    // and 2.
    std::set<std::pair<std::int64_t, std::int64_t>> points;
    const std::int64_t rr = r;
    for (std::int64_t x = 0, y = rr; x <= y; ++x) {
        for (const std::int64_t a : {x, -x}) {
            for (const std::int64_t b : {y, -y}) {
                points.insert({a, b});
                points.insert({b, a});
            }
        }
        // 4 * ((x + 1)^2 + (y - 1/2)^2 - r^2), exactly.
        if (4 * (x + 1) * (x + 1) + (2 * y - 1) * (2 * y - 1) - 4 * rr * rr >= 0) {
            --y;
        }
    }
    Row row(r + 1, 0);
    for (const auto& [dx, dy] : points) {
        const auto k = static_cast<std::size_t>(dy < 0 ? -dy : dy);
        // Several points can share a row, and the widest decides. The cast is lossless because no
        // coordinate exceeds the radius, which is at most 255 here.
        row[k] = std::max<std::uint8_t>(row[k], static_cast<std::uint8_t>(dx < 0 ? -dx : dx));
    }
    // The walk alone would give {1, 0} for this radius, a plus sign without its corners.
    if (r == 1) {
        row = {1, 1};  // radius 1 is the full square
    }
    return row;
}

TEST(CircleRows, FirstRadiiAreTheKnownRows) {
    const std::vector<std::pair<std::uint32_t, Row>> rows = {
        {0, {0}},
        {1, {1, 1}},
        {2, {2, 2, 1}},
        {3, {3, 3, 2, 1}},
        {4, {4, 4, 3, 3, 1}},
        {5, {5, 5, 5, 4, 3, 2}},
        {6, {6, 6, 6, 5, 4, 3, 2}},
        {8, {8, 8, 8, 7, 7, 6, 5, 4, 2}},
        {10, {10, 10, 10, 10, 9, 9, 8, 7, 6, 5, 3}},
    };
    for (const auto& [radius, row] : rows) {
        SCOPED_TRACE(radius);
        EXPECT_EQ(circle_half_widths(radius), row);
        EXPECT_EQ(circle_table(static_cast<std::uint8_t>(radius)), row);
    }
}

TEST(CircleRows, EveryRadiusFollowsTheMidpointRule) {
    // The counter is wider than the 8-bit radius on purpose: an 8-bit one would wrap from 255 to 0
    // and the loop would never end.
    for (std::uint32_t radius = 0; radius <= 255; ++radius) {
        SCOPED_TRACE(radius);
        const Row expected = reference_row(radius);
        EXPECT_EQ(circle_half_widths(radius), expected);
        EXPECT_EQ(circle_table(static_cast<std::uint8_t>(radius)), expected);
    }
    // The table is made once: the same row object every time.
    EXPECT_EQ(&circle_table(200), &circle_table(200));
}

// The shape drawn over the catchment's window, '#' for a tile of it.
std::vector<std::string> draw(const Catchment& c, const Row& half_widths) {
    std::vector<std::string> picture;
    for (int y = c.centre.y - c.radius; y <= c.centre.y + c.radius + c.even_y; ++y) {
        std::string line;
        for (int x = c.centre.x - c.radius; x <= c.centre.x + c.radius + c.even_x; ++x) {
            line += in_shape(c, half_widths, TilePos{x, y}) ? '#' : '.';
        }
        picture.push_back(line);
    }
    return picture;
}

TEST(CatchmentShape, EvenFootprintsWidenTheMiddleAndSquaresFillTheWindow) {
    struct Case {
        std::uint8_t even_x;
        std::uint8_t even_y;
        bool square;
        std::vector<std::string> picture;
    };
    // An even side repeats the middle column or row and leaves the rounded ends alone. In the
    // second picture the top row has half width 1, so it covers 1 + 1 + 1 tiles plus the extra
    // one, which makes 4.
    const std::vector<Case> cases = {
        {0, 0, false, {".###.", "#####", "#####", "#####", ".###."}},
        {1, 0, false, {".####.", "######", "######", "######", ".####."}},
        {0, 1, false, {".###.", "#####", "#####", "#####", "#####", ".###."}},
        {1, 1, false, {".####.", "######", "######", "######", "######", ".####."}},
        {1, 0, true, {"######", "######", "######", "######", "######"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.even_x) + "," + std::to_string(c.even_y) + (c.square ? " square" : ""));
        // A negative centre shows that the shape depends on distances and not on the sign of the
        // position; with even_x set the columns run from -9 to -4.
        const Catchment catchment{TilePos{-7, 30}, 2, c.even_x, c.even_y};
        // Parentheses matter here: Row(3, 2) is three entries of 2, while braces would make the
        // two entries 3 and 2. A half width equal to the radius in all three rows fills the
        // window.
        const Row row = c.square ? Row(3, 2) : circle_table(2);
        EXPECT_EQ(draw(catchment, row), c.picture);
    }
    // Nothing beyond the window belongs to it.
    const Catchment small{TilePos{0, 0}, 2, 1, 1};
    EXPECT_FALSE(in_shape(small, Row(3, 2), TilePos{4, 0}));
    EXPECT_FALSE(in_shape(small, Row(3, 2), TilePos{0, -3}));
    EXPECT_TRUE(in_shape(small, Row(3, 2), TilePos{3, 3}));
}

TEST(CatchmentOf, RotationSwapsTheFootprint) {
    const auto table = fixture::path_table();
    struct Case {
        std::uint32_t id;
        std::uint8_t rotation;
        Catchment expected;
    };
    const TilePos origin{10, 20};
    // The centre is the origin plus half of the size less one, rounded down, and an even size sets
    // the flag for that axis. The workshop, 2 by 3 at (10, 20), gets (10, 21) with even_x; turned,
    // it is 3 by 2 and gets (11, 20) with even_y. Rotations 2 and 3 repeat 0 and 1.
    const std::vector<Case> cases = {
        {fixture::kPathWorkshop, 0, {{10, 21}, 4, 1, 0}},  // 2 wide, 3 high
        {fixture::kPathWorkshop, 1, {{11, 20}, 4, 0, 1}},  // 3 wide, 2 high
        {fixture::kPathWorkshop, 2, {{10, 21}, 4, 1, 0}}, {fixture::kPathWorkshop, 3, {{11, 20}, 4, 0, 1}},
        {fixture::kPathHouse, 1, {{10, 20}, 5, 1, 1}},    {fixture::kPathFishery, 0, {{10, 20}, 8, 0, 0}},
        {fixture::kPathGate, 1, {{10, 21}, 0, 0, 0}},  // 1 wide, 3 high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " rotation " + std::to_string(c.rotation));
        EXPECT_EQ(catchment_of(*table.by_id(c.id), c.rotation, origin), c.expected);
    }
    // A footprint at the end of the number range keeps its centre in range.
    const Catchment far = catchment_of(*table.by_id(fixture::kPathHouse), 0, TilePos{INT32_MAX, INT32_MAX});
    EXPECT_EQ(far.centre, (TilePos{INT32_MAX, INT32_MAX}));
}

// Tells buildings whose catchment extends over sea tiles from those whose catchment does not. The
// id is printed on failure because the loop has no other trace.
TEST(CatchmentOf, WaterIsCoveredByFisheriesWatchTowersAndTowers) {
    const auto table = fixture::path_table();
    for (const std::uint32_t id :
         {fixture::kPathFishery, fixture::kPathWatchTower, fixture::kPathTower, fixture::kPathShoreTower}) {
        EXPECT_TRUE(catchment_covers_water(*table.by_id(id))) << id;
    }
    for (const std::uint32_t id :
         {fixture::kPathHouse, fixture::kPathRoad, fixture::kPathSea, fixture::kPathWall}) {
        EXPECT_FALSE(catchment_covers_water(*table.by_id(id))) << id;
    }
}

TEST(Walkable, KindClassAndPiece) {
    const auto table = fixture::path_table();
    assets::BuildingType harbour;  // kinds above 30 are walked on by nobody
    harbour.kind = 36;
    struct Case {
        const assets::BuildingType* type;
        std::uint32_t piece;  // offset of the cell's graphic from the type's first sprite
        bool road;
        bool ground;
        bool water;
    };
    const auto t = [&table](std::uint32_t id) { return table.by_id(id); };
    // clang-format off
    const std::vector<Case> cases = {
        {t(fixture::kPathRoad),       0, true,  true,  false},
        {t(fixture::kPathSquare),     0, true,  true,  false},
        {t(fixture::kPathBridge),     0, true,  true,  false},
        {t(fixture::kPathPier),       0, true,  true,  false},
        {t(fixture::kPathGate),       0, false, false, false},
        {t(fixture::kPathGate),       1, true,  true,  false},
        {t(fixture::kPathGate),       2, false, false, false},
        {t(fixture::kPathBareGround), 0, false, true,  false},
        {t(fixture::kPathRuin),       0, false, true,  false},
        {t(fixture::kPathShoreRuin),  0, false, true,  false},
        {t(fixture::kPathSea),        0, false, false, true},
        {t(fixture::kPathSurf),       0, false, false, true},
        {t(fixture::kPathSurfCorner), 0, false, false, true},
        {t(fixture::kPathMouth),      0, false, false, true},
        {t(fixture::kPathForest),     0, false, false, false},
        {t(fixture::kPathBeach),      0, false, false, false},
        {t(fixture::kPathWall),       0, false, false, false},
        {t(fixture::kPathTower),      0, false, false, false},
        {t(fixture::kPathHouse),      0, false, false, false},
        {&harbour,                    0, false, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type->kind) + " piece " + std::to_string(c.piece));
        MapCell cell;
        // The piece is not stored in a cell; it follows from how far the graphic lies beyond the
        // type's first one. Adding the offset here builds a cell showing that piece.
        cell.graphic = static_cast<std::uint16_t>(c.type->gfx + c.piece);
        EXPECT_EQ(walkable(*c.type, cell, WalkClass::road), c.road);
        EXPECT_EQ(walkable(*c.type, cell, WalkClass::ground), c.ground);
        EXPECT_EQ(walkable(*c.type, cell, WalkClass::water), c.water);
    }
}

TEST(Directions, BetweenTilesBySign) {
    const TilePos from{5, 5};
    // Directions run clockwise from 0, towards smaller y, with 2 towards larger x. Distance plays
    // no part: 45 tiles across and 1 down is still the diagonal 3. The same tile gives 0, so
    // callers cannot tell it from a real direction 0 by the result.
    const std::vector<std::pair<TilePos, std::uint8_t>> cases = {
        {{5, -100}, 0}, {{9, 1}, 1},  {{6, 5}, 2}, {{50, 6}, 3}, {{5, 6}, 4},
        {{0, 99}, 5},   {{-3, 5}, 6}, {{4, 4}, 7}, {{5, 5}, 0},
    };
    for (const auto& [to, direction] : cases) {
        EXPECT_EQ(direction_between(from, to), direction) << to.x << "," << to.y;
        // The direction serves as an index into kByDirection, so the entries must stand in the
        // order of their own numbers.
        EXPECT_EQ(kByDirection[direction].direction, direction);
    }
    // The difference of these two columns does not fit in 32 bits. Subtracting at that width would
    // overflow, so the sign has to come from a comparison or a wider type.
    EXPECT_EQ(direction_between(TilePos{INT32_MIN, 0}, TilePos{INT32_MAX, 0}), 2);
}

}  // namespace
}  // namespace tavro::sim
