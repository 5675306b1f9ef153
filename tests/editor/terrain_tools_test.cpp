/*
 * Checks the tiles of brushes and lines as plain ordered coordinate lists, then runs fill and
 * replace on small fixture worlds. The brush and line functions need no world. Fill and replace
 * change the world they are given at once and hand back an operation, which a history can then
 * undo and redo; a refused call returns an error and must leave the world as it was. Some tests
 * paint island 1 from rows of text, so three coordinate systems meet: the text's, the island's
 * (two tiles further on) and the world's.
 */
#include "editor/terrain_tools.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/history.h"
#include "editor/terrain_stroke.h"
#include "editor/tile_edit.h"
#include "sim/world/world.h"
#include "tests/editor/terrain_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor {
namespace {

using Tiles = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Both corners are included and the tiles come row by row, x fastest. The brush tests compare
// whole vectors, so this order is part of what they expect of brush_tiles.
Tiles square(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    Tiles tiles;
    for (std::uint32_t y = y0; y <= y1; ++y) {
        for (std::uint32_t x = x0; x <= x1; ++x) tiles.emplace_back(x, y);
    }
    return tiles;
}

TEST(BrushTiles, SizesAndShapes) {
    Tiles round5 = square(8, 8, 12, 12);
    // Dropping the four corners leaves 25 - 4 = 21 tiles; erase_if keeps the rest in row order.
    std::erase_if(round5, [](const auto& t) {
        return (t.first == 8 || t.first == 12) && (t.second == 8 || t.second == 12);
    });
    Tiles diamond5;
    for (const auto& t : square(8, 8, 12, 12)) {
        // A tile belongs when its side steps from (10, 10) number at most two, which gives rows of
        // 1, 3, 5, 3 and 1 tiles, 13 in all. The casts come before the subtraction because 8 - 10
        // would wrap in unsigned arithmetic.
        if (std::abs(static_cast<int>(t.first) - 10) + std::abs(static_cast<int>(t.second) - 10) <= 2) {
            diamond5.push_back(t);
        }
    }
    struct Case {
        const char* name;
        std::int64_t x;
        std::int64_t y;
        std::uint32_t size;
        BrushShape shape;
        Tiles tiles;
    };
    std::vector<Case> cases;
    // Up to size 2 the shape makes no difference, so each shape must give the same tiles. Size 0
    // counts as size 1.
    for (const BrushShape shape : {BrushShape::square, BrushShape::round, BrushShape::diamond}) {
        cases.push_back({"size 0", 10, 10, 0, shape, {{10, 10}}});
        cases.push_back({"size 1", 10, 10, 1, shape, {{10, 10}}});
        // An even size has no middle tile: the given tile is the upper left one of the four, so
        // (10, 10) covers 10 to 11 both ways.
        cases.push_back(
            {"size 2: the centre's square to the lower right", 10, 10, 2, shape, square(10, 10, 11, 11)});
        cases.push_back({"size 2 on the map's corner", 0, 0, 2, shape, square(0, 0, 1, 1)});
    }
    cases.push_back({"size 3 round is full", 10, 10, 3, BrushShape::round, square(9, 9, 11, 11)});
    cases.push_back({"size 5 square", 10, 10, 5, BrushShape::square, square(8, 8, 12, 12)});
    cases.push_back({"size 5 round without corners", 10, 10, 5, BrushShape::round, round5});
    cases.push_back({"size 5 diamond", 10, 10, 5, BrushShape::diamond, diamond5});
    // A value outside the enum falls back to the full square instead of an empty brush.
    cases.push_back({"an unknown shape", 10, 10, 5, static_cast<BrushShape>(7), square(8, 8, 12, 12)});
    // The centre may lie off the map, hence the signed coordinates. Size 3 around (-1, -1) spans
    // -2 to 0, which leaves the single tile (0, 0).
    cases.push_back({"off the map's top left", -1, -1, 3, BrushShape::square, {{0, 0}}});
    // Around (39, 29) the brush spans 38 to 40 and 28 to 30; the 40 by 30 map ends at 39 and 29,
    // so four tiles remain.
    cases.push_back({"off the map's bottom right", 39, 29, 3, BrushShape::square, square(38, 28, 39, 29)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(static_cast<int>(c.shape));
        EXPECT_EQ(brush_tiles(c.x, c.y, c.size, 40, 30, c.shape), c.tiles);
    }
    EXPECT_EQ(round5.size(), 21u);
    EXPECT_EQ(diamond5.size(), 13u);
}

// Tests the larger sizes by their properties instead of listed tiles: the reach from the centre,
// no tile twice, and clipping that removes tiles without shifting the others.
TEST(BrushTiles, LargeSizesStayOnTheMap) {
    for (const std::uint32_t size : {7u, 9u, 13u, 17u}) {
        for (const BrushShape shape : {BrushShape::square, BrushShape::round, BrushShape::diamond}) {
            SCOPED_TRACE(size);
            SCOPED_TRACE(static_cast<int>(shape));
            // The largest size, 17, reaches 8 tiles from the centre, so 12 to 28 lies wholly on
            // the map and nothing is clipped.
            const Tiles inside = brush_tiles(20, 20, size, 40, 40, shape);
            // Even the smallest size, 7, reaches 3 tiles and so crosses the left border (1 - 3 =
            // -2) and the bottom one (38 + 3 = 41).
            const Tiles edge = brush_tiles(1, 38, size, 40, 40, shape);
            const std::int64_t b = size;
            const std::size_t full = static_cast<std::size_t>(b * b);
            // Just the square fills all b * b tiles; round and diamond must both leave some out at
            // these sizes.
            EXPECT_EQ(inside.size() == full, shape == BrushShape::square);
            std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
            for (const auto& [x, y] : inside) {
                EXPECT_LE(std::abs(static_cast<std::int64_t>(x) - 20), b / 2);
                EXPECT_LE(std::abs(static_cast<std::int64_t>(y) - 20), b / 2);
                // The insertion fails for a tile that is already in the set, so this catches a
                // brush that lists a tile twice.
                EXPECT_TRUE(seen.emplace(x, y).second);
            }
            EXPECT_FALSE(edge.empty());
            for (const auto& [x, y] : edge) {
                EXPECT_LT(x, 40u);
                EXPECT_LT(y, 40u);
            }
            // The part on the map is that of the brush in open water.
            std::size_t on_map = 0;
            // The same brush moved by 20 both ways on a map of 80 by 80, where it fits whole: at
            // size 17 it spans x 13 to 29 and y 50 to 66. The small map's left border is then x =
            // 20 and its bottom border y = 60. The other two borders are out of reach and need no
            // test.
            for (const auto& [x, y] : brush_tiles(21, 58, size, 80, 80, shape)) {
                if (x >= 20 && y < 60) ++on_map;
            }
            EXPECT_EQ(edge.size(), on_map);
        }
    }
}

// Checks rules that hold for any line first, then the exact path of four short ones, since the
// rules alone leave open where the line turns.
TEST(LineTiles, JoinsTheEndsBySideSteps) {
    struct Case {
        std::int64_t x0, y0, x1, y1;
    };
    // Covers a single tile, straight lines, ties, steep and flat slopes, backward directions and
    // negative coordinates.
    const Case cases[] = {{3, 4, 3, 4},  {0, 0, 3, 0},  {0, 0, 1, 1},    {0, 0, 0, -3}, {-2, -5, 4, 1},
                          {7, 2, -3, 6}, {5, 5, 1, 20}, {-1, 0, -9, -2}, {0, 0, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        const auto tiles = line_tiles(c.x0, c.y0, c.x1, c.y1);
        const std::int64_t dx = std::llabs(c.x1 - c.x0);
        const std::int64_t dy = std::llabs(c.y1 - c.y0);
        // Each step moves along one axis only, so the length is the sum of both distances plus the
        // start: (0, 0) to (2, 1) takes 2 + 1 + 1 = 4 tiles. The assertion also keeps front() and
        // back() below from being called on an empty list.
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(dx + dy + 1));
        EXPECT_EQ(tiles.front(), std::make_pair(c.x0, c.y0));
        EXPECT_EQ(tiles.back(), std::make_pair(c.x1, c.y1));
        for (std::size_t i = 1; i < tiles.size(); ++i) {
            // A sum of exactly one rules out a diagonal step (2) as well as a repeated tile (0).
            EXPECT_EQ(std::llabs(tiles[i].first - tiles[i - 1].first) +
                          std::llabs(tiles[i].second - tiles[i - 1].second),
                      1);
        }
    }
    using Line = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(line_tiles(0, 0, 1, 1), (Line{{0, 0}, {0, 1}, {1, 1}})) << "a tie steps in y";
    EXPECT_EQ(line_tiles(0, 0, 3, 0), (Line{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    // Ties step in y in this direction too, so the way back passes (1, 0) where the way there
    // passed (0, 1). A reversed line is not the same set of tiles.
    EXPECT_EQ(line_tiles(1, 1, 0, 0), (Line{{1, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(line_tiles(0, 0, 2, 1), (Line{{0, 0}, {1, 0}, {1, 1}, {2, 1}}));
}

namespace tt = fixture;
using halvkit::core::ErrorKind;
using Tool = std::function<halvkit::core::Result<std::unique_ptr<Operation>>(
    sim::World&, const assets::BuildingTable&, std::uint32_t, std::uint32_t, TerrainPiece)>;

// Lays rows of 'F' forest, '.' meadow, '0' to '3' turning meadow in that
// rotation (phase 5) and 'r' meadow turned once on island 1 from tile (2, 2).
void paint(tt::TerrainWorld& t, const std::vector<std::string>& rows) {
    // A character with no meaning here leaves its tile as the fixture made it, and rows may differ
    // in length.
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            // The text's first character lands on tile (2, 2), so tests add 2 to a text position
            // to get the island's tile.
            const auto tx = static_cast<std::uint32_t>(2 + x);
            const auto ty = static_cast<std::uint32_t>(2 + y);
            if (c == 'F') t.lay(t.map(1), tt::kNorthForest, tx, ty);
            if (c == '.') t.lay(t.map(1), tt::kMeadow, tx, ty);
            if (c == 'r') t.lay(t.map(1), tt::kMeadow, tx, ty, 1);
            // The digit is the rotation itself: '3' - '0' = 3.
            if (c >= '0' && c <= '3') {
                t.lay(t.map(1), tt::kTurningMeadow, tx, ty, static_cast<std::uint8_t>(c - '0'), 5);
            }
        }
    }
}

// The world tile of island 1's tile.
std::uint32_t second_x(std::uint32_t x) {
    return tt::TerrainWorld::kOriginX + tt::TerrainWorld::kSide - 1 + x;
}
// Only x differs by the width: island 1's rows begin at the same world row, kOriginY.
std::uint32_t second_y(std::uint32_t y) {
    return tt::TerrainWorld::kOriginY + y;
}

// Runs both tools through one table of refusals and successes. Each success also goes through undo
// and redo.
TEST(FillAndReplace, Results) {
    // An empty error means that the call succeeds, and text is then compared with the operation's
    // kind() instead of the error's message.
    struct Case {
        const char* name;
        Tool tool;
        std::uint32_t x;
        std::uint32_t y;
        TerrainPiece piece;
        std::optional<ErrorKind> error;
        const char* text;  // or the edit's kind
    };
    const Tool fill = fill_terrain;
    const Tool replace = replace_terrain;
    const std::uint32_t meadow_x = tt::TerrainWorld::wx(5);
    const std::uint32_t meadow_y = tt::TerrainWorld::wy(8);
    // An id missing from the table and the id of a building both count as "no terrain". An edit
    // that would leave all tiles as they are is an error as well, so no empty operation comes
    // back.
    const Case cases[] = {
        {"fill with a large piece",
         fill,
         meadow_x,
         meadow_y,
         {tt::kMountain, 0},
         ErrorKind::unsupported,
         "only a piece of one tile fills"},
        {"replace with a missing piece",
         replace,
         meadow_x,
         meadow_y,
         {12345, 0},
         ErrorKind::not_found,
         "no terrain 12345"},
        {"fill with no terrain",
         fill,
         meadow_x,
         meadow_y,
         {tt::kWorkshop, 0},
         ErrorKind::not_found,
         "no terrain 20621"},
        {"fill on the open sea", fill, 2, 2, {tt::kRock, 0}, ErrorKind::not_found, "no island there"},
        {"replace off the map", replace, 128, 5, {tt::kRock, 0}, ErrorKind::not_found, "no island there"},
        {"replace a building",
         replace,
         second_x(3),
         second_y(4),
         {tt::kRock, 0},
         ErrorKind::unsupported,
         "the tiles cannot be painted"},
        {"replace a territory building",
         replace,
         second_x(8),
         second_y(8),
         {tt::kRock, 0},
         ErrorKind::unsupported,
         "the tiles cannot be painted"},
        {"replace a mountain",
         replace,
         tt::TerrainWorld::wx(11),
         tt::TerrainWorld::wy(21),
         {tt::kRock, 0},
         ErrorKind::unsupported,
         "only a piece of one tile is replaced"},
        {"fill meadow", fill, meadow_x, meadow_y, {tt::kRock, 0}, std::nullopt, "terrain_fill"},
        {"replace meadow", replace, meadow_x, meadow_y, {tt::kRock, 0}, std::nullopt, "terrain_replace"},
        {"fill a city",
         fill,
         tt::TerrainWorld::wx(31),
         tt::TerrainWorld::wy(31),
         {tt::kRock, 0},
         ErrorKind::unsupported,
         "the tiles cannot be painted"},
        {"replace meadow by beach",
         replace,
         meadow_x,
         meadow_y,
         {tt::shape_ids::kBeach[0], 0},
         ErrorKind::unsupported,
         "the tiles cannot be painted"},
        {"fill meadow with itself",
         fill,
         meadow_x,
         meadow_y,
         {tt::kMeadow, 0},
         ErrorKind::damaged,
         "nothing changes"},
        {"replace the second island's meadow by itself",
         replace,
         second_x(12),
         second_y(12),
         {tt::kMeadow, 0},
         ErrorKind::damaged,
         "nothing changes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tt::TerrainWorld t;
        // Gives island 1 the two buildings that the refused replacements aim at. The workshop's
        // case picks tile (3, 4), one row below the position given here. Each case gets a fresh
        // world, so no edit carries over.
        t.lay(t.map(1), tt::kWorkshop, 3, 3);
        t.lay(t.map(1), tt::kGroundPlot, 8, 8);
        // The copy must be taken before the call, because the tool writes to t.world itself.
        const sim::World before = t.world;
        auto result = c.tool(t.world, t.table, c.x, c.y, c.piece);
        // Stops the test on a mismatch, since the lines below read either the error or the value
        // depending on the case.
        ASSERT_EQ(result.ok(), !c.error);
        if (c.error) {
            EXPECT_EQ(result.error().kind, *c.error);
            EXPECT_EQ(result.error().message, c.text);
            EXPECT_EQ(sim::fixture::world_differences(before, t.world), std::vector<std::string>{});
            continue;
        }
        ASSERT_NE(result.value(), nullptr);
        EXPECT_EQ(result.value()->kind(), c.text);
        const sim::World after = t.world;
        EXPECT_NE(sim::fixture::world_differences(before, t.world), std::vector<std::string>{});
        History history(1 << 24);
        // The change is already in the world, so the operation is recorded, not performed.
        history.record(std::move(result.value()));
        ASSERT_TRUE(history.undo(t.world));
        EXPECT_EQ(sim::fixture::world_differences(before, t.world), std::vector<std::string>{});
        ASSERT_TRUE(history.redo(t.world));
        // Redo must give the state the tool itself left, not merely some state that differs from
        // the start.
        EXPECT_EQ(sim::fixture::world_differences(after, t.world), std::vector<std::string>{});
    }
}

TEST(FillAndReplace, FillReachesJoinedTilesOfTheSameRotation) {
    tt::TerrainWorld t;
    // The fill starts at text position (1, 1). The turned meadow at (3, 1) borders the area, while
    // (4, 2) and (4, 4) touch it only at the corner of (3, 3); all three must stay. The tiles at
    // the right are a separate pocket.
    paint(t, {
                 "FFFFFFFF",
                 "F..rFF.F",
                 "F.FF.F.F",
                 "F...F.FF",
                 "FFFF.FFF",
             });
    const sim::IslandMap before = t.map(1);
    auto result = fill_terrain(t.world, t.table, second_x(3), second_y(3), TerrainPiece{tt::kRock, 0});
    ASSERT_TRUE(result.ok()) << result.error().message;
    // These casts are unchecked: they rely on fill_terrain returning a TerrainEdit whose tiles()
    // is a TileEdit.
    const auto& edit = static_cast<const TerrainEdit&>(*result.value());
    const auto& tiles = static_cast<const TileEdit&>(*edit.tiles());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reached;
    for (const TileEdit::Change& change : tiles.changes()) {
        // Counts the buildings layer only, so a tile changed in both layers is listed once, and
        // takes off the offset of 2 to get back to text positions.
        if (change.layer == Layer::buildings) reached.emplace_back(change.x - 2u, change.y - 2u);
        EXPECT_EQ(change.after.graphic, t.type(tt::kRock).gfx);
    }
    // The order is checked too: (1, 1) adds (2, 1) to the east before (1, 2) to the south, and (1,
    // 2) then leads on to (1, 3), (2, 3) and (3, 3).
    EXPECT_EQ(reached, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                           {1, 1}, {2, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}}))
        << "east, west, south, north of each tile in turn; no other rotation, no diagonal";
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 20; ++x) {
            // For x or y below 2 the subtraction wraps to a huge number, which matches no entry,
            // so the border tiles count as not filled.
            const bool filled =
                std::find(reached.begin(), reached.end(), std::pair{x - 2u, y - 2u}) != reached.end();
            if (!filled) {
                // Compares the whole cell, so a changed rotation, owner or stage outside the area
                // fails as well as a changed graphic.
                EXPECT_EQ(t.map(1).cell(x, y), before.cell(x, y)) << x << "," << y;
            }
        }
    }
}

// Starts on open meadow, where the fill is allowed, and checks that it goes round the tiles it may
// not paint instead of failing. Starting on the city's tile itself is an error, as the table above
// shows.
TEST(FillAndReplace, FillStopsAtWhatMayNotBePainted) {
    tt::TerrainWorld t;
    auto result = fill_terrain(t.world, t.table, tt::TerrainWorld::wx(5), tt::TerrainWorld::wy(8),
                               TerrainPiece{tt::kRock, 0});
    ASSERT_TRUE(result.ok());
    const sim::IslandMap& map = t.map();
    const std::uint16_t rock = static_cast<std::uint16_t>(t.type(tt::kRock).gfx);
    // A tile far from the start at (5, 8) has to be rock; otherwise the checks below would also
    // pass for a fill that barely spread.
    EXPECT_EQ(map.cell(41, 41).graphic, rock);
    EXPECT_NE(map.cell(tt::TerrainWorld::kShipX, tt::TerrainWorld::kShipY).graphic, rock);
    EXPECT_NE(map.cell(tt::TerrainWorld::kUnitX, tt::TerrainWorld::kUnitY).graphic, rock);
    EXPECT_NE(map.cell(31, 31).graphic, rock) << "a city's tile";
    EXPECT_NE(map.cell(1, 5).graphic, rock) << "the forest";
}

// Replace matches the piece under the given tile whatever its rotation, unlike fill, which stops
// at another rotation. The new piece decides whether the old rotations survive.
TEST(FillAndReplace, ReplaceKeepsRotationsAndPhases) {
    for (const bool turning : {true, false}) {
        SCOPED_TRACE(turning);
        tt::TerrainWorld t;
        paint(t, {"0123", ".21F"});
        const std::uint32_t id = turning ? tt::kRiver : tt::kMeadow3;
        // Island tile (4, 3) is the '1' in the second text row, yet the tiles with rotations 0, 2
        // and 3 must change as well. The 2 is the rotation asked for.
        auto result = replace_terrain(t.world, t.table, second_x(4), second_y(3), TerrainPiece{id, 2});
        ASSERT_TRUE(result.ok()) << result.error().message;
        const sim::IslandMap& map = t.map(1);
        // The rotations painted above, by row and column. The first entry of the second row only
        // fills the place of the plain meadow, which the loop skips.
        const std::uint8_t rotations[2][3] = {{0, 1, 2}, {0, 2, 1}};
        for (std::uint32_t y = 0; y < 2; ++y) {
            for (std::uint32_t x = 0; x < 3; ++x) {
                if (y == 1 && x == 0) continue;
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const sim::MapCell& cell = map.cell(2 + x, 2 + y);
                EXPECT_EQ(cell.graphic, t.type(id).gfx);
                // The river keeps each tile's own rotation and ignores the requested 2; kMeadow3
                // takes the 2 everywhere.
                EXPECT_EQ(cell.rotation, turning ? rotations[y][x] : 2);
                // The phase that paint() laid stays in both cases.
                EXPECT_EQ(cell.stage, 5);
            }
        }
        EXPECT_EQ(map.cell(5, 2).graphic, t.type(id).gfx) << "rotation 3";
        EXPECT_EQ(map.cell(2, 3).graphic, t.type(tt::kMeadow).gfx) << "plain meadow stays";
    }
}

}  // namespace
}  // namespace tavro::editor
