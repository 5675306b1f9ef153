/*
 * Checks a map of the cells a ship can float on, cut into blocks of 16 x 16 cells whose joined
 * cells form numbered regions. A SeaWorld paints islands into a world and builds a SeaMap from it;
 * a test then changes island cells, passes the change on with update_island and compares the kept
 * map with a full rebuild of the same world. Laying a piece changes the world alone, so the update
 * has to follow it. Fixed cases cover the edges of blocks, regions and rectangles, and a seeded
 * walk covers long runs of updates.
 */
#include "sim/fleet/sea_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// A world of that size with painted islands ('~' sea piece, 'g' land, ' '
// empty) at the given world tiles.
struct SeaWorld {
    // x and y are the world tile of the island's top left cell; each string is one row of cells
    // running east from there.
    struct Placed {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::vector<std::string> rows;
    };

    assets::BuildingTable table = path_table();
    World world;

    // Islands keep the order given: the first has number 1 but index 0 in world.islands. EXPECT is
    // used because gtest's fatal assertions cannot stand in a constructor.
    SeaWorld(std::uint32_t width, std::uint32_t height, const std::vector<Placed>& islands = {})
        : world(width, height) {
        for (const Placed& p : islands) {
            const auto number = static_cast<std::uint16_t>(world.islands.size() + 1);
            EXPECT_TRUE(world.add_island(painted_island(number, p.x, p.y, table, p.rows), &table).ok());
        }
    }

    // Rebuilds from the world as it now stands, untouched by earlier updates, which makes it the
    // reference for a map kept up to date by update_island.
    SeaMap fresh() const {
        SeaMap map;
        map.rebuild(world, table);
        return map;
    }

    // Lays a 1 x 1 piece on an island cell (island-local).
    void lay(std::uint16_t island, std::int32_t x, std::int32_t y, std::uint32_t id) {
        // The id must be in the table, as the lookup is dereferenced unchecked. A failed ASSERT
        // only leaves this helper; the calling test runs on.
        ASSERT_TRUE(world.islands[island].map.load(*table.by_id(id), x, y, 0, 0, 255, 255, true, 0).ok());
    }
};

std::vector<std::string> checkerboard(int side) {
    std::vector<std::string> rows;
    for (int y = 0; y < side; ++y) {
        std::string row;
        // No two sea cells share an edge, so side 16 gives 8 lone cells a row and 128 in all.
        for (int x = 0; x < side; ++x) row += (x + y) % 2 == 0 ? '~' : 'g';
        rows.push_back(row);
    }
    return rows;
}

void expect_same(const SeaMap& a, const SeaMap& b) {
    EXPECT_EQ(a.sailable, b.sailable);
    EXPECT_EQ(a.labels, b.labels);
    EXPECT_EQ(a.region_count, b.region_count);
    EXPECT_EQ(a.first_region, b.first_region);
    EXPECT_EQ(a.region_block, b.region_block);
}

// The invariants every state of the map keeps.
void expect_consistent(const SeaMap& map) {
    // First regions are the running sum of the counts: counts {1, 0, 1} need first regions {0, 1,
    // 1} and two entries in region_block.
    std::uint32_t regions = 0;
    for (std::size_t b = 0; b < map.region_count.size(); ++b) {
        EXPECT_EQ(map.first_region[b], regions) << "block " << b;
        regions += map.region_count[b];
    }
    // Fatal, because the loop below indexes region_block by region number.
    ASSERT_EQ(map.region_block.size(), regions);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const std::uint8_t label = map.labels[map.index(x, y)];
            EXPECT_EQ(label != 0, map.sailable[map.index(x, y)] != 0) << x << "," << y;
            EXPECT_LE(label, map.region_count[map.block_of(x, y)]);
            if (label != 0) {
                // region_at returns an optional, so it is dereferenced for labelled cells only.
                EXPECT_EQ(map.region_block[*map.region_at(x, y)], map.block_of(x, y));
            }
        }
    }
}

struct SeaMapCase {
    const char* name;
    std::function<SeaWorld()> world;
    // Changes the world and the map after the first rebuild; may be empty.
    std::function<void(SeaWorld&, SeaMap&)> change;
    std::function<void(const SeaMap& before, const SeaMap& after)> check;
    // Whether the map then equals a fresh one: not after a change the update skipped.
    bool current = true;
};

TEST(SeaMap, EdgeCases) {
    const SeaMapCase cases[] = {
        {"a map of width 0 has no blocks, labels or regions",
         [] { return SeaWorld(0, 20); },
         {},
         [](const SeaMap&, const SeaMap& m) {
             // Blocks are counted per axis, rounded up: no columns need none, 20 rows need two.
             // With 0 x 2 blocks the arrays stay empty.
             EXPECT_EQ(m.blocks_x, 0u);
             EXPECT_EQ(m.blocks_y, 2u);
             EXPECT_TRUE(m.labels.empty());
             EXPECT_TRUE(m.region_count.empty());
             EXPECT_TRUE(m.region_block.empty());
         }},
        {"17 cells wide: the second block column holds one cell column",
         [] { return SeaWorld(17, 5); },
         {},
         [](const SeaMap&, const SeaMap& m) {
             EXPECT_EQ(m.blocks_x, 2u);
             EXPECT_EQ(m.blocks_y, 1u);
             EXPECT_EQ(m.region_count, (std::vector<std::uint8_t>{1, 1}));
             EXPECT_EQ(m.first_region, (std::vector<std::uint32_t>{0, 1}));
             // Label 1 in a block whose first region is 1 gives region 1 + 1 - 1 = 1.
             EXPECT_EQ(*m.region_at(16, 4), 1u);
         }},
        {"a checkerboard block holds 128 regions of one cell",
         [] {
             return SeaWorld(16, 16, {{0, 0, checkerboard(16)}});
         },
         {},
         [](const SeaMap&, const SeaMap& m) {
             EXPECT_EQ(m.region_count, std::vector<std::uint8_t>{128});
             // Labels follow the cells row by row: row 0 takes 1 to 8, so the first sea cell of
             // row 1, at x = 1, gets 9.
             EXPECT_EQ(m.labels[m.index(0, 0)], 1);
             EXPECT_EQ(m.labels[m.index(1, 1)], 9);
             EXPECT_EQ(m.labels[m.index(15, 15)], 128);
         }},
        {"two cells touching only diagonally are two regions",
         [] {
             return SeaWorld(16, 16, {{0, 0, std::vector<std::string>(16, std::string(16, 'g'))}});
         },
         [](SeaWorld& w, SeaMap& m) {
             w.lay(0, 3, 3, kPathSea);
             w.lay(0, 4, 4, kPathSea);
             m.update_island(w.world, w.table, 0);
         },
         [](const SeaMap&, const SeaMap& m) {
             EXPECT_EQ(m.region_count, std::vector<std::uint8_t>{2});
             EXPECT_EQ(m.labels[m.index(3, 3)], 1);
             EXPECT_EQ(m.labels[m.index(4, 4)], 2);
         }},
        {"an island's sea piece floats a ship, an empty island cell does not",
         [] {
             return SeaWorld(20, 20, {{2, 2, {"~ g"}}});
         },
         {},
         [](const SeaMap&, const SeaMap& m) {
             // The painted row starts at x = 2: sea piece, empty cell, land. x = 5 is already open
             // sea.
             EXPECT_EQ(m.sailable[m.index(2, 2)], 1);
             EXPECT_EQ(m.sailable[m.index(3, 2)], 0);
             EXPECT_EQ(m.sailable[m.index(4, 2)], 0);
             EXPECT_EQ(m.sailable[m.index(5, 2)], 1);
             // The sea piece joins the open sea round it.
             EXPECT_EQ(m.region_count, std::vector<std::uint8_t>(4, 1));
         }},
        {"an island index at or beyond the count changes nothing",
         [] {
             return SeaWorld(20, 20, {{2, 2, {"gg", "gg"}}});
         },
         [](SeaWorld& w, SeaMap& m) {
             // The world is changed so that an update wrongly falling on island 0 would show.
             // Index 1 equals the island count and is the first invalid one. The map ends up
             // behind the world, so the case sets current to false.
             w.lay(0, 0, 0, kPathSea);
             m.update_island(w.world, w.table, 1);
             m.update_island(w.world, w.table, 1, 0, 0, 1, 1);
             m.update_island(w.world, w.table, 0xFFFF, 0, 0, 1, 1);
         },
         [](const SeaMap& before, const SeaMap& after) { expect_same(before, after); }, false},
        {"a rectangle partly outside the island is clipped to it",
         [] {
             return SeaWorld(40, 40, {{20, 20, {"ggg", "ggg"}}});
         },
         [](SeaWorld& w, SeaMap& m) {
             // Corners are island-local and inclusive: -5 to 0 clips to the single cell (0, 0),
             // which is world tile (20, 20).
             w.lay(0, 0, 0, kPathSea);
             m.update_island(w.world, w.table, 0, -5, -5, 0, 0);
         },
         [](const SeaMap&, const SeaMap& m) {
             EXPECT_EQ(m.sailable[m.index(20, 20)], 1);
             EXPECT_EQ(m.sailable[m.index(19, 19)], 1);  // open sea, never written
         }},
        {"a rectangle wholly outside the island changes nothing",
         [] {
             return SeaWorld(40, 40, {{20, 20, {"ggg", "ggg"}}});
         },
         [](SeaWorld& w, SeaMap& m) {
             w.lay(0, 0, 0, kPathSea);
             // The island is 3 cells wide, so x = 3 is the first column past its east edge and x =
             // -1 the last one before its west edge.
             m.update_island(w.world, w.table, 0, 3, 0, 9, 9);
             m.update_island(w.world, w.table, 0, -9, -9, -1, 5);
         },
         [](const SeaMap& before, const SeaMap& after) { expect_same(before, after); }, false},
        {"a block gaining a region renumbers every later block",
         [] {
             return SeaWorld(48, 16, {{16, 0, std::vector<std::string>(16, std::string(16, 'g'))}});
         },
         [](SeaWorld& w, SeaMap& m) {
             w.lay(0, 5, 5, kPathSea);
             m.update_island(w.world, w.table, 0, 5, 5, 5, 5);
         },
         [](const SeaMap& before, const SeaMap& after) {
             // The middle block is all land and has no region, so it shares first number 1 with
             // the block after it. Its new region takes number 1 and pushes the last block's
             // region to 2.
             EXPECT_EQ(before.first_region, (std::vector<std::uint32_t>{0, 1, 1}));
             EXPECT_EQ(after.region_count, (std::vector<std::uint8_t>{1, 1, 1}));
             EXPECT_EQ(after.first_region, (std::vector<std::uint32_t>{0, 1, 2}));
             EXPECT_EQ(after.region_block, (std::vector<std::uint32_t>{0, 1, 2}));
         }},
        {"a relabel keeping every count keeps all numbers, though the region's cells changed",
         [] {
             std::vector<std::string> rows(16, std::string(16, 'g'));
             rows[5][5] = '~';
             return SeaWorld(48, 16, {{16, 0, rows}});
         },
         [](SeaWorld& w, SeaMap& m) {
             w.lay(0, 5, 6, kPathSea);
             m.update_island(w.world, w.table, 0, 5, 6, 5, 6);
         },
         [](const SeaMap& before, const SeaMap& after) {
             // The new cell joins the one above it, so the middle block still has one region.
             // Island column 5 is world column 16 + 5 = 21.
             EXPECT_EQ(after.first_region, before.first_region);
             EXPECT_EQ(after.region_block, before.region_block);
             EXPECT_EQ(after.labels[after.index(21, 6)], 1);
         }},
    };
    for (const SeaMapCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeaWorld world = c.world();
        SeaMap map = world.fresh();
        const SeaMap before = map;
        // Calling an empty std::function throws, so cases without a change skip it.
        if (c.change) c.change(world, map);
        c.check(before, map);
        expect_consistent(map);
        if (c.current) expect_same(map, world.fresh());
    }
}

TEST(SeaMap, CellsTheWorldGridGivesElsewhereAreLeftAlone) {
    // The second island's land covers the first island's sea pieces, so the
    // world grid gives those cells to the second; one more cell of the first
    // island's rectangle is handed to the sea by hand.
    SeaWorld w(30, 30, {{4, 4, {"gg~~", "gg~~"}}, {6, 4, {"ggg", "ggg"}}});
    ASSERT_EQ(w.world.cell(6, 4).island, 1);
    w.world.cells[w.world.width * 5 + 4].island = kNoIsland;  // (4, 5)
    SeaMap map = w.fresh();
    EXPECT_EQ(map.sailable[map.index(6, 4)], 0);  // the second island's land, not the first's sea
    EXPECT_EQ(map.sailable[map.index(4, 5)], 1);  // the sea's, whatever the island shows

    // Both forms of the update have to ask the world grid who holds a cell. The rectangle from (0,
    // 0) to (3, 1) spans the whole first island.
    map.update_island(w.world, w.table, 0);
    map.update_island(w.world, w.table, 0, 0, 0, 3, 1);
    EXPECT_EQ(map.sailable[map.index(6, 4)], 0);
    EXPECT_EQ(map.sailable[map.index(4, 5)], 1);
    // This cell is world tile (6, 4), which the second island does hold, so now the update must
    // reach the map.
    w.lay(1, 0, 0, kPathSea);
    map.update_island(w.world, w.table, 1, 0, 0, 0, 0);
    EXPECT_EQ(map.sailable[map.index(6, 4)], 1);
    expect_same(map, w.fresh());
}

// A seeded walk of changes on a 200 x 150 world of 12 islands: after each, the
// kept map equals one built afresh.
TEST(SeaMap, UpdatesAlwaysEqualAFreshRebuild) {
    std::vector<SeaWorld::Placed> islands;
    // The standard fixes the numbers mt19937 yields, and taking remainders keeps the walk the same
    // on every library; the results of its distributions may differ.
    std::mt19937 random(40);
    for (std::uint32_t i = 0; i < 12; ++i) {
        const std::uint32_t w = 10 + random() % 30;
        const std::uint32_t h = 8 + random() % 25;
        std::vector<std::string> rows;
        for (std::uint32_t y = 0; y < h; ++y) {
            std::string row;
            for (std::uint32_t x = 0; x < w; ++x) row += random() % 4 == 0 ? '~' : 'g';
            rows.push_back(row);
        }
        // Origins lie 49 tiles apart and islands are at most 39 x 32, so none overlap. The last
        // can reach column 188 and row 132, inside the world.
        islands.push_back({3 + (i % 4) * 49, 3 + (i / 4) * 49, rows});
    }
    SeaWorld w(200, 150, islands);
    SeaMap map = w.fresh();
    for (int step = 0; step < 1000; ++step) {
        SCOPED_TRACE(step);
        const auto island = static_cast<std::uint16_t>(random() % 12);
        const IslandMap& grid = w.world.islands[island].map;
        const auto x0 = static_cast<std::int32_t>(random() % grid.width);
        const auto y0 = static_cast<std::int32_t>(random() % grid.height);
        const bool single = random() % 2 == 0;
        // The rectangle can run past the island's edge. The laying loop stops there, while
        // update_island gets the full rectangle and has to clip it.
        const std::int32_t x1 = single ? x0 : x0 + static_cast<std::int32_t>(random() % 6);
        const std::int32_t y1 = single ? y0 : y0 + static_cast<std::int32_t>(random() % 6);
        for (std::int32_t y = y0; y <= y1 && y < static_cast<std::int32_t>(grid.height); ++y) {
            for (std::int32_t x = x0; x <= x1 && x < static_cast<std::int32_t>(grid.width); ++x) {
                w.lay(island, x, y, random() % 2 == 0 ? kPathSea : kPathBareGround);
            }
        }
        if (random() % 4 == 0) {
            map.update_island(w.world, w.table, island);
        } else {
            map.update_island(w.world, w.table, island, x0, y0, x1, y1);
        }
        const SeaMap fresh = w.fresh();
        // Fatal, since later steps build on the same kept map and would only repeat the first
        // difference.
        ASSERT_EQ(map.sailable, fresh.sailable);
        ASSERT_EQ(map.labels, fresh.labels);
        ASSERT_EQ(map.region_count, fresh.region_count);
        ASSERT_EQ(map.first_region, fresh.first_region);
        ASSERT_EQ(map.region_block, fresh.region_block);
    }
}

}  // namespace
}  // namespace tavro::sim
