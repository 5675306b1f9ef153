/*
 * Exercises an island's cell map: a building layer and a ground layer, plus one revision stamp for
 * each block of 16 x 16 cells. TableBuilder supplies the building types, a write puts a type's
 * pieces into the cells and restamps the blocks it touches, and sub_tile leads from a covered cell
 * back to the building's origin. from_island fills a map from packed tile records, after an
 * optional template. Map equality covers both layers but not the stamps, so tests about stamps
 * compare the revision lists themselves.
 */
#include "sim/world/island_map.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "assets/island_file.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::TableBuilder;

// The footprint's cells and the blocks they touch, worked out independently
// of the writer.
std::set<std::pair<std::uint32_t, std::uint32_t>> blocks_of(std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                                            std::uint32_t h) {
    std::set<std::pair<std::uint32_t, std::uint32_t>> blocks;
    for (std::uint32_t j = y; j < y + h; ++j) {
        for (std::uint32_t i = x; i < x + w; ++i) {
            // A shift by 4 divides by the block side of 16, so cell (17, 33) falls in block (1,
            // 2). The set drops the repeats from cells sharing a block.
            blocks.insert({i >> 4, j >> 4});
        }
    }
    return blocks;
}

// Block counts round up: 33 cells need 3 blocks and 17 need 2, the last ones only partly filled.
TEST(IslandMap, NewMapIsEmptyWithFreshRevisions) {
    const IslandMap map(33, 17);
    EXPECT_EQ(map.cells.size(), 33u * 17u);
    EXPECT_EQ(map.revisions.size(), 3u * 2u);
    // The fields are graphic, rotation, stage, owner, city and variant, in that order; 0xFFFF
    // marks a cell with no graphic, and 255 stands for no owner or no city.
    EXPECT_EQ(map.cells[0], (MapCell{0xFFFF, 0, 0, 255, 255, 0}));
    EXPECT_EQ(map.ground.back(), MapCell{});
    for (std::size_t i = 1; i < map.revisions.size(); ++i) {
        EXPECT_LT(map.revisions[i - 1], map.revisions[i]);
    }
    const std::uint64_t next = IslandMap::next_revision();
    EXPECT_GT(next, map.revisions.back());
}

// A run ends at the cell asked for and starts after the nearest cell to its
// left that shows another graphic, or at the row's start; other rows do not
// count.
TEST(IslandMap, RunStartIsTheFirstCellOfTheRunEndingThere) {
    IslandMap map(6, 2);
    // Row 0 ends in a 7 of its own, so the case (5, 0) must give 5 and not join up with the 7s at
    // 0 and 1. Row 1 is all 3, so (5, 1) goes back to the row's start.
    const std::uint16_t row0[6] = {7, 7, 3, 3, 3, 7};
    for (std::uint32_t x = 0; x < 6; ++x) {
        map.cell(x, 0).graphic = row0[x];
        map.cell(x, 1).graphic = 3;
    }
    struct Case {
        std::uint32_t x;
        std::uint32_t y;
        std::uint32_t start;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 2}, {4, 0, 2}, {5, 0, 5}, {0, 1, 0}, {5, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(map.run_start(c.x, c.y), c.start) << c.x << "," << c.y;
    }
}

TEST(IslandMap, EqualityComparesTheGridsNotTheRevisions) {
    const IslandMap a(33, 17);
    IslandMap b(33, 17);
    // The stamps must already differ here, or the equality below would not show that it ignores
    // them.
    ASSERT_NE(a.revisions, b.revisions);
    EXPECT_EQ(a, b);
    b.touch_all();
    EXPECT_EQ(a, b);
    b.cells[5].owner = 1;
    EXPECT_NE(a, b);
    EXPECT_NE(a, IslandMap(33, 16));
    IslandMap c(33, 17);
    c.ground[0].stage = 1;
    EXPECT_NE(a, c);
}

TEST(IslandMap, WriteThenSubTileGivesTheOriginForEveryRotationAndFootprint) {
    TableBuilder builder;
    for (std::uint32_t sx = 1; sx <= 4; ++sx) {
        for (std::uint32_t sy = 1; sy <= 4; ++sy) {
            builder.add(20000 + sx * 10 + sy, sx, sy);
        }
    }
    std::mt19937 random(7);
    for (std::uint32_t sx = 1; sx <= 4; ++sx) {
        for (std::uint32_t sy = 1; sy <= 4; ++sy) {
            const auto& type = builder.type(20000 + sx * 10 + sy);
            for (std::uint8_t r = 0; r < 4; ++r) {
                SCOPED_TRACE(::testing::Message() << sx << "x" << sy << " rotation " << int(r));
                IslandMap map(40, 37);
                // Odd rotations are quarter turns that swap the sides: a 3 x 2 type with rotation
                // 1 covers 2 x 3 cells.
                const std::uint32_t w = (r & 1) ? sy : sx;
                const std::uint32_t h = (r & 1) ? sx : sy;
                // The remainder keeps the whole footprint on the map: with a width of 40 and w =
                // 4, x lies in 0 to 36.
                const std::uint32_t x = random() % (map.width - w + 1);
                const std::uint32_t y = random() % (map.height - h + 1);
                const auto before = map.revisions;
                // The stage 0x35 and the variant 0x27 are wider than what a cell keeps: the stage
                // is cut to its low 4 bits, giving 5, and the variant to its low 5 bits, giving 7.
                ASSERT_TRUE(map.write(type, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), r,
                                      0x35, 2, 1, IslandMap::Mode::build, 0x27)
                                .ok());
                std::set<std::uint32_t> graphics;
                for (std::uint32_t j = 0; j < map.height; ++j) {
                    for (std::uint32_t i = 0; i < map.width; ++i) {
                        const bool covered = i >= x && i < x + w && j >= y && j < y + h;
                        const MapCell& cell = map.cell(i, j);
                        if (!covered) {
                            ASSERT_EQ(cell, MapCell{});
                            continue;
                        }
                        graphics.insert(cell.graphic);
                        EXPECT_EQ(cell.rotation, r);
                        EXPECT_EQ(cell.stage, 5);
                        EXPECT_EQ(cell.variant, 7);
                        EXPECT_EQ(cell.owner, 2);
                        EXPECT_EQ(cell.city, 1);
                        const SubTile sub = map.sub_tile(builder.table, i, j);
                        ASSERT_EQ(sub.type, &type);
                        ASSERT_EQ(sub.x, x);
                        ASSERT_EQ(sub.y, y);
                    }
                }
                EXPECT_EQ(graphics.size(), sx * sy);  // every piece exactly once
                EXPECT_EQ(*graphics.begin(), type.gfx);
                const auto touched = blocks_of(x, y, w, h);
                for (std::uint32_t by = 0; by < map.blocks_y(); ++by) {
                    for (std::uint32_t bx = 0; bx < map.blocks_x(); ++bx) {
                        const std::size_t at = by * map.blocks_x() + bx;
                        if (touched.count({bx, by}) != 0) {
                            // Stamps rise along a new map, so before.back() was the highest of
                            // them. A touched block must therefore get a newly issued number, not
                            // merely a different one.
                            EXPECT_GT(map.revisions[at], before.back());
                        } else {
                            EXPECT_EQ(map.revisions[at], before[at]);
                        }
                    }
                }
            }
        }
    }
}

// Pieces are numbered row by row before turning, so 0 and 5 are opposite corners of the 3 x 2. One
// turn leaves a footprint of 2 x 3 at (5, 5), with piece 0 at the right end of its first row and
// piece 5 at the left end of its last.
TEST(IslandMap, ThreeByTwoTurnedOnce) {
    TableBuilder builder;
    builder.add(20100, 3, 2);
    const auto& type = builder.type(20100);
    IslandMap map(12, 12);
    ASSERT_TRUE(map.build(type, 5, 5, 1, 0, 0, 0).ok());
    EXPECT_EQ(map.cell(6, 5).graphic, type.gfx + 0);
    EXPECT_EQ(map.cell(5, 7).graphic, type.gfx + 5);
    // All six cells lead back to (5, 5), the smallest x and y of the turned footprint, and not to
    // (6, 5), where piece 0 lies.
    for (std::uint32_t y = 5; y <= 7; ++y) {
        for (std::uint32_t x = 5; x <= 6; ++x) {
            const SubTile sub = map.sub_tile(builder.table, x, y);
            EXPECT_EQ(sub.type, &type);
            EXPECT_EQ(sub.x, 5u);
            EXPECT_EQ(sub.y, 5u);
        }
    }
    EXPECT_EQ(map.cell(7, 5).graphic, 0xFFFF);
    EXPECT_EQ(map.cell(5, 8).graphic, 0xFFFF);
}

TEST(IslandMap, FootprintOutsideTheGridChangesNothing) {
    TableBuilder builder;
    builder.add(20100, 2, 2);
    builder.add(20101, 3, 1);
    struct Case {
        std::uint32_t id;
        std::int32_t x;
        std::int32_t y;
        std::uint8_t rotation;
        const char* message;
    };
    // On a 20 x 20 map a 2 x 2 building at x = 19 would need column 20, and the turned 3 x 1 at
    // (19, 18) would need row 20. At x = 2147483647 a sum of position and width in 32 signed bits
    // would overflow, so the fit has to be judged without it.
    const Case cases[] = {
        {20100, 19, 0, 0, "building 20100 does not fit at 19,0"},
        {20100, 0, 19, 0, "building 20100 does not fit at 0,19"},
        {20100, -1, 3, 0, "building 20100 does not fit at -1,3"},
        {20100, 3, -2, 0, "building 20100 does not fit at 3,-2"},
        {20101, 19, 18, 1, "building 20101 does not fit at 19,18"},  // 1 wide, 3 high when turned
        {20100, 2147483647, 0, 0, "building 20100 does not fit at 2147483647,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        IslandMap map(20, 20);
        const IslandMap before = map;
        const auto result = map.build(builder.type(c.id), c.x, c.y, c.rotation, 0, 0, 0);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, halvkit::core::ErrorKind::invalid);
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(map, before);
    }
    IslandMap map(20, 20);
    EXPECT_TRUE(map.build(builder.type(20101), 19, 17, 1, 0, 0, 0).ok());  // the turned fit at the edge
}

// 48 cells give 3 blocks a side; cell (17, 33) lies in block (1, 2), which is entry 2 * 3 + 1 = 7
// of the nine.
TEST(IslandMap, OneCellWriteRestampsExactlyItsBlock) {
    TableBuilder builder;
    builder.add(20100, 1, 1);
    IslandMap map(48, 48);
    const auto before = map.revisions;
    ASSERT_TRUE(map.build(builder.type(20100), 17, 33, 0, 0, 0, 0).ok());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == 2 * map.blocks_x() + 1) {
            EXPECT_GT(map.revisions[i], before[i]);
        } else {
            EXPECT_EQ(map.revisions[i], before[i]);
        }
    }
}

TEST(IslandMap, WriteModes) {
    TableBuilder builder;
    builder.add(20100, 1, 1);
    builder.add(20101, 1, 1);
    const auto& tree = builder.type(20100);
    const auto& house = builder.type(20101);

    {
        SCOPED_TRACE("place over a piece moves the piece to the ground layer");
        IslandMap map(4, 4);
        ASSERT_TRUE(map.build(tree, 1, 1, 2, 3, 4, 5).ok());
        const MapCell old = map.cell(1, 1);
        ASSERT_TRUE(map.place(house, 1, 1, 0, 0, 6, 7).ok());
        EXPECT_EQ(map.ground_cell(1, 1), old);
        EXPECT_EQ(map.cell(1, 1).graphic, house.gfx);
        EXPECT_EQ(map.cell(1, 1).owner, 6);
        EXPECT_EQ(map.cell(1, 1).city, 7);
    }
    {
        SCOPED_TRACE("place on an empty cell leaves the ground layer");
        IslandMap map(4, 4);
        ASSERT_TRUE(map.load(tree, 1, 1, 0, 0, 255, 255, true, 3).ok());  // ground under the cell
        IslandMap emptied = map;
        // Clearing the cell by hand leaves the tree in the ground layer alone. If place moved the
        // empty cell down as it does a piece, the tree would be lost.
        emptied.cells[1 * 4 + 1] = MapCell{};
        const MapCell ground = emptied.ground_cell(1, 1);
        ASSERT_TRUE(emptied.place(house, 1, 1, 0, 0, 0, 0).ok());
        EXPECT_EQ(emptied.ground_cell(1, 1), ground);
    }
    {
        SCOPED_TRACE("replace keeps owner and city and leaves the ground");
        IslandMap map(4, 4);
        ASSERT_TRUE(map.build(tree, 0, 0, 0, 0, 3, 2).ok());
        ASSERT_TRUE(map.replace(house, 0, 0, 1, 0x1F).ok());
        // Rotation and stage come from the call, 0x1F being cut to 0xF, while owner 3 and city 2
        // are taken over from the tree's cell.
        EXPECT_EQ(map.cell(0, 0), (MapCell{static_cast<std::uint16_t>(house.gfx), 1, 0xF, 3, 2, 0}));
        EXPECT_EQ(map.ground_cell(0, 0), MapCell{});
    }
    {
        SCOPED_TRACE("build and load leave the ground layer");
        for (bool use_load : {false, true}) {
            IslandMap map(4, 4);
            ASSERT_TRUE(map.load(tree, 2, 2, 0, 0, 255, 255, true, 0).ok());
            const MapCell ground = map.ground_cell(2, 2);
            const auto result = use_load ? map.load(house, 2, 2, 0, 0, 1, 1, false, 0x3F)
                                         : map.build(house, 2, 2, 0, 0, 1, 1);
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(map.ground_cell(2, 2), ground);
            EXPECT_EQ(map.cell(2, 2).graphic, house.gfx);
            // load takes a variant and cuts 0x3F to its low 5 bits, 0x1F; build has no such
            // argument and leaves 0.
            EXPECT_EQ(map.cell(2, 2).variant, use_load ? 0x1F : 0);
        }
    }
    {
        SCOPED_TRACE("load with ground copies the new cell into the ground layer");
        IslandMap map(4, 4);
        // After the position come rotation 2, stage 1, owner 4, city 0, the ground flag and
        // variant 9.
        ASSERT_TRUE(map.load(tree, 3, 0, 2, 1, 4, 0, true, 9).ok());
        EXPECT_EQ(map.ground_cell(3, 0), map.cell(3, 0));
        EXPECT_EQ(map.cell(3, 0), (MapCell{static_cast<std::uint16_t>(tree.gfx), 2, 1, 4, 0, 9}));
    }
}

TEST(IslandMap, SubTileOfEmptyUnknownAndOverwrittenCells) {
    TableBuilder builder;
    builder.add(20100, 3, 3);
    builder.add(20101, 1, 1);
    const auto& big = builder.type(20100);
    IslandMap map(8, 8);
    EXPECT_EQ(map.sub_tile(builder.table, 0, 0).type, nullptr);
    map.cells[0].graphic = 5000;  // no type has it
    EXPECT_EQ(map.sub_tile(builder.table, 0, 0).type, nullptr);

    // A piece whose building's origin would lie off the grid: its building was
    // partly overwritten by one placed over its edge.
    map.cells[0] = MapCell{static_cast<std::uint16_t>(big.gfx + 4), 0, 0, 0, 0, 0};  // the middle piece
    EXPECT_EQ(map.sub_tile(builder.table, 0, 0).type, nullptr);
    // Turned twice, piece 0 sits at the far corner, 2 cells right and 2 down from the origin, so
    // at (1, 0) the origin is (1 - 2, 0 - 2).
    map.cells[1] = MapCell{static_cast<std::uint16_t>(big.gfx + 0), 2, 0, 0, 0, 0};  // origin (-1, -2)
    EXPECT_EQ(map.sub_tile(builder.table, 1, 0).type, nullptr);
    // The static form takes the position from the caller: the same middle piece gives no building
    // at (0, 0), but at (2, 2) its origin is (2 - 1, 2 - 1) = (1, 1).
    EXPECT_EQ(IslandMap::sub_tile_of(map.cells[0], builder.table, 0, 0).type, nullptr);
    const SubTile inside = IslandMap::sub_tile_of(map.cells[0], builder.table, 2, 2);
    EXPECT_EQ(inside.type, &big);
    EXPECT_EQ(inside.x, 1u);
    EXPECT_EQ(inside.y, 1u);

    ASSERT_TRUE(map.load(builder.type(20101), 4, 4, 0, 0, 255, 255, true, 0).ok());
    // Only the building layer is emptied, at row 4 times width 8 plus column 4, so ground_sub_tile
    // still finds the type while sub_tile no longer does.
    map.cells[4 * 8 + 4] = MapCell{};
    const SubTile ground = map.ground_sub_tile(builder.table, 4, 4);
    EXPECT_EQ(ground.type, &builder.type(20101));
    EXPECT_EQ(map.sub_tile(builder.table, 4, 4).type, nullptr);
}

TEST(IslandMap, TerritoryBuilding) {
    TableBuilder builder;
    // Among these cases, kind 3 is judged further by its production kind, and with production kind
    // 9 the ware decides: 52, 53 and 57 are turned down, while 51 and 58 right beside them pass.
    struct Case {
        std::int32_t kind;
        std::int32_t production_kind;
        std::uint8_t ware;
        bool expected;
    };
    // Growing fields (production kind 10) are judged by the ware of the type
    // with the next record number, added right after them.
    const Case cases[] = {
        {1, 0, 0, true},   {30, 0, 0, true},  {5, 0, 0, false},  {1, 1, 0, true},   {3, 8, 0, true},
        {3, 13, 0, true},  {3, 27, 0, true},  {3, 30, 0, true},  {3, 32, 0, true},  {3, 11, 0, false},
        {3, 12, 0, false}, {3, 28, 0, false}, {3, 29, 0, false}, {3, 33, 0, false}, {3, -1, 0, false},
        {3, 9, 58, true},  {3, 9, 52, false}, {3, 9, 53, false}, {3, 9, 57, false}, {3, 9, 51, true},
        {3, 9, 0, true},   {3, 9, 255, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(::testing::Message()
                     << "kind " << c.kind << " production " << c.production_kind << " ware " << int(c.ware));
        const auto id =
            builder.add(20100 + static_cast<std::uint32_t>(i), 1, 1, c.kind, c.production_kind, c.ware);
        EXPECT_EQ(territory_building(builder.table, builder.type(id)), c.expected);
    }
    const auto growing_field = builder.add(20200, 1, 1, 3, 10);
    builder.add(20201, 1, 1, 3, 9, 45);
    const auto growing_forest = builder.add(20202, 1, 1, 3, 10);
    builder.add(20203, 1, 1, 3, 9, 53);
    // No type follows this last one, so there is no ware to judge by and the answer is false. The
    // other two look at their neighbours: ware 45 passes and 53 does not.
    const auto growing_alone = builder.add(20204, 1, 1, 3, 10);
    EXPECT_TRUE(territory_building(builder.table, builder.type(growing_field)));
    EXPECT_FALSE(territory_building(builder.table, builder.type(growing_forest)));
    EXPECT_FALSE(territory_building(builder.table, builder.type(growing_alone)));
}

assets::IslandTile tile(std::uint32_t id, std::uint16_t x, std::uint16_t y, std::uint32_t rotation,
                        std::uint32_t stage, std::uint32_t city, std::uint32_t variant,
                        std::uint32_t player) {
    // The id is stored less 20000, so 20010 becomes 10. One word holds the rest: rotation from bit
    // 0, stage from bit 2, city from bit 14, variant from bit 17 and player from bit 22. Nothing
    // is masked, so a rotation of 4 would spill into the stage. Rotation 3 and stage 9 give 3 + 36
    // = 39.
    return {static_cast<std::uint16_t>(id - 20000), x, y,
            rotation | stage << 2 | city << 14 | variant << 17 | player << 22};
}

// A tile reaches the ground layer here when its type is natural ground and its city field is 7,
// the mark for no city. The ruin and the road have city 7 but the wrong kind; the tiles at (3, 0)
// and (4, 0) have the right kind but another city value.
TEST(IslandMap, FromIsland) {
    TableBuilder builder;
    builder.add(20010, 1, 1, fixture::kKindGround);  // natural ground
    builder.add(20011, 2, 1, fixture::kKindGround);  // natural, two cells
    builder.add(20012, 1, 1, fixture::kKindRuin);    // ruin: building layer only
    builder.add(20013, 1, 1, fixture::kKindRoad);    // road: a settlement piece
    assets::Island island;
    island.header.width = 6;
    island.header.height = 4;
    island.layers.push_back({
        tile(20010, 0, 0, 0, 0, 7, 0, 7),   // natural, no city: ground too
        tile(20012, 1, 0, 0, 0, 7, 0, 7),   // ruin
        tile(20013, 2, 0, 0, 0, 7, 0, 7),   // road without a city
        tile(20010, 3, 0, 3, 9, 2, 21, 3),  // natural with a city: building layer, owner 3 city 2
        tile(20010, 4, 0, 0, 0, 5, 0, 9),   // player 9: no owner, no city
        tile(29999, 1, 1, 0, 0, 7, 0, 7),   // unknown
        tile(20011, 5, 2, 0, 0, 7, 0, 7),   // does not fit
    });
    std::vector<std::string> warnings;
    const IslandMap map = IslandMap::from_island(island, builder.table, &warnings, nullptr);
    EXPECT_EQ(map.width, 6u);
    EXPECT_EQ(map.height, 4u);
    // Warnings come in tile order, and the unknown tile does not keep the next one from being
    // tried. On a map 6 wide the two-cell type at x = 5 would need column 6.
    EXPECT_EQ(warnings, (std::vector<std::string>{"unknown building id 29999 at 1,1",
                                                  "building 20011 does not fit at 5,2"}));
    const auto gfx = [&](std::uint32_t id) { return static_cast<std::uint16_t>(builder.type(id).gfx); };
    EXPECT_EQ(map.cell(0, 0).graphic, gfx(20010));
    EXPECT_EQ(map.ground_cell(0, 0), map.cell(0, 0));
    EXPECT_EQ(map.cell(1, 0).graphic, gfx(20012));
    EXPECT_EQ(map.ground_cell(1, 0), MapCell{});
    EXPECT_EQ(map.cell(2, 0).graphic, gfx(20013));
    EXPECT_EQ(map.ground_cell(2, 0), MapCell{});
    EXPECT_EQ(map.cell(3, 0), (MapCell{gfx(20010), 3, 9, 3, 2, 21}));
    EXPECT_EQ(map.ground_cell(3, 0), MapCell{});
    EXPECT_EQ(map.cell(4, 0).owner, 255);
    EXPECT_EQ(map.cell(4, 0).city, 255);
    EXPECT_EQ(map.ground_cell(4, 0), MapCell{});  // city field 5, not 7: building layer only

    // Without a warning list the same island builds silently.
    EXPECT_EQ(IslandMap::from_island(island, builder.table, nullptr, nullptr).cells, map.cells);
}

TEST(IslandMap, FromIslandLaysAMatchingTemplateFirst) {
    TableBuilder builder;
    builder.add(20010, 1, 1, fixture::kKindGround);
    builder.add(20011, 1, 1, fixture::kKindGround);
    assets::Island island;
    island.header.width = 3;
    island.header.height = 3;
    island.layers.push_back({tile(20011, 1, 1, 0, 0, 7, 0, 7)});
    assets::Island pattern = island;
    // The template's tile at (1, 1) lies under the island's own, while nothing covers the one at
    // (0, 0). Together they show that the template is laid and that the island wins.
    pattern.layers = {{tile(20010, 0, 0, 0, 0, 7, 0, 7), tile(20010, 1, 1, 0, 0, 7, 0, 7)}};

    std::vector<std::string> warnings;
    const IslandMap map = IslandMap::from_island(island, builder.table, &warnings, &pattern);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(map.cell(0, 0).graphic, builder.type(20010).gfx);
    EXPECT_EQ(map.cell(1, 1).graphic, builder.type(20011).gfx);  // the island's own tiles come last

    pattern.header.width = 4;
    pattern.header.height = 5;
    const IslandMap ignored = IslandMap::from_island(island, builder.table, &warnings, &pattern);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"template size 4x5 does not match island size (template ignored)"}));
    // The cell is empty although a template tile at (0, 0) would fit: a template of another size
    // is left out as a whole.
    EXPECT_EQ(ignored.cell(0, 0).graphic, 0xFFFF);
    EXPECT_EQ(ignored.cell(1, 1).graphic, builder.type(20011).gfx);
}

}  // namespace
}  // namespace tavro::sim
