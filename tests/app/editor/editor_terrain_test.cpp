/*
 * GoogleTest cases that drive the map editor's terrain tools through a TerrainScreen and check
 * what the user and the map get. The usual path is to open a world, put tool settings in, send a
 * stroke over map tiles and then read the session's notice, its undo history, its stroke counter
 * and the terrain of single tiles. Opening starts a new session, so settings, page and notice have
 * to be set after it, and a notice meant to survive has to be set after the settings, which clear
 * it. World copies taken before a stroke serve to show that refused or cancelled work left nothing
 * behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/terrain_pieces.h"
#include "tests/app/editor/terrain_tools_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro_test::editing {
namespace {

namespace te = tavro::editor;
using Page = tapp::EditorPanel::Page;

// The order of these numbers matters: the stroke test below compares with kRandomTool and expects
// tools 0 to 4 to hold an open stroke after begin, while 5 to 9 hold none.
constexpr std::uint8_t kBrushTool = 0;
constexpr std::uint8_t kLandPaint = 1;
constexpr std::uint8_t kWaterPaint = 2;
constexpr std::uint8_t kCoastTool = 3;
constexpr std::uint8_t kRandomTool = 4;
constexpr std::uint8_t kFillTool = 5;
constexpr std::uint8_t kReplaceTool = 6;
constexpr std::uint8_t kPipetteTool = 7;
constexpr std::uint8_t kAreaTool = 8;
constexpr std::uint8_t kPasteTool = 9;

// One free island with land over x 70..89, y 60..79.
ts::World one_island(TerrainScreen& t) {
    ts::World world = t.e.sea(200, 150);
    // The rectangles are x, y, width and height. The island covers x 60..99 and y 50..89, which
    // leaves ten tiles of its own sea on each side of the land. Its local coordinates start at its
    // corner, so map tile 80,70 is local 20,20.
    t.island(world, Rect{60, 50, 40, 40}, Rect{70, 60, 20, 20});
    return world;
}

// An empty list means equal worlds. The tests compare against an empty list instead of asking for
// a bool, so a failure prints what differs.
std::vector<std::string> differences(const ts::World& a, const ts::World& b) {
    return tavro::sim::fixture::world_differences(a, b);
}

// Puts a value out of range into each checked field at once and reads back what the session kept.
// The pieces are searched for in the table, so the test does not depend on fixed piece numbers.
TEST(EditorTerrainTools, TheSettingsAreClampedToWhatExists) {
    TerrainScreen t;
    ASSERT_TRUE(t.open(t.e.sea()));
    const auto& table = t.e.viewer->buildings;
    // A group whose last piece turns and one whose first does not.
    std::optional<std::uint8_t> turning;
    std::optional<std::pair<std::uint8_t, std::uint64_t>> fixed;
    for (std::uint8_t group = 0; group < 8; ++group) {
        const auto pieces = te::terrain_pieces(table, static_cast<te::TerrainGroup>(group));
        // It has to be the last piece that turns, because the request for piece 1000 below ends on
        // the last one. If that piece did not turn, its rotation would come back as 0 and the
        // check for 2 would fail.
        if (!pieces.empty() && pieces.back()->rotations != 0 && !turning) turning = group;
        // The index is kept with the group, since the piece that does not turn may stand anywhere
        // in its group. Groups without pieces are passed over by the loop condition.
        for (std::uint64_t i = 0; i < pieces.size() && !fixed; ++i) {
            if (pieces[i]->rotations == 0) fixed = std::pair{group, i};
        }
    }
    // Both optionals are dereferenced from here on, so the test has to stop if the table offers no
    // such piece.
    ASSERT_TRUE(turning && fixed);
    const std::uint64_t count = te::terrain_pieces(table, static_cast<te::TerrainGroup>(*turning)).size();

    tapp::EditorTerrain asked;
    asked.tool = kBrushTool;
    // The group found is at most 7, so the sum is at most 15 and fits the byte. Group 2, for
    // example, asks for 10, and 10 & 7 is 2 again.
    asked.group = static_cast<std::uint8_t>(*turning + 8);  // the group is taken & 7
    asked.piece = 1000;
    // Rotation 6 is expected to come back as 2, as if full turns of four steps were taken off.
    asked.rotation = 6;
    asked.brush = 9;
    asked.shape = 4;
    t.session().notice = "before";
    t.settings(asked);
    const tapp::EditorTerrain& now = t.session().terrain;
    EXPECT_EQ(now.group, *turning);
    EXPECT_EQ(now.piece, count - 1);
    EXPECT_EQ(now.rotation, 2);
    EXPECT_EQ(now.brush, 1);
    EXPECT_EQ(now.shape, 1);
    EXPECT_EQ(t.session().notice, "");
    // Pointers are compared here, so both sides must lead to the same entry of the building table
    // and not merely to equal pieces.
    EXPECT_EQ(t.e.viewer->editor_terrain_piece(),
              te::terrain_pieces(table, static_cast<te::TerrainGroup>(*turning)).back());

    // This time group and piece are valid and pass unchanged; only the rotation has to give way,
    // from 3 to 0.
    asked.group = fixed->first;
    asked.piece = fixed->second;
    asked.rotation = 3;
    t.settings(asked);
    EXPECT_EQ(t.session().terrain.rotation, 0) << "a piece that does not turn";
}

// Sends only the begin of a stroke and looks at the state in between. Whether the click is taken
// depends on page, placing, tool and button together, so each row varies one of these from a
// neighbour.
TEST(EditorTerrainTools, StrokesGoByPageAndTheRightButtonOnlyWhereItPaints) {
    struct Case {
        const char* name;
        Page page;
        std::uint8_t tool;
        bool placing;
        bool right;
        bool with_tile;
        // The expected return value of editor_stroke. Taken does not mean that a stroke is open:
        // "fill, left" and "no tile, left" are both taken, yet the session holds no stroke
        // afterwards.
        bool taken;
    };
    const Case cases[] = {
        {"objects page, build tool, left", Page::objects, kBrushTool, false, false, true, true},
        {"objects page, build tool, right", Page::objects, kBrushTool, false, true, true, false},
        {"markers page, right", Page::markers, kBrushTool, false, true, true, false},
        {"another page", Page::document, kBrushTool, false, false, true, false},
        {"terrain page while placing", Page::terrain, kBrushTool, true, false, true, false},
        {"brush, right", Page::terrain, kBrushTool, false, true, true, true},
        {"land, right", Page::terrain, kLandPaint, false, true, true, true},
        {"water, right", Page::terrain, kWaterPaint, false, true, true, true},
        {"random, right", Page::terrain, kRandomTool, false, true, true, true},
        {"coast, right", Page::terrain, kCoastTool, false, true, true, false},
        {"fill, right", Page::terrain, kFillTool, false, true, true, false},
        {"replace, right", Page::terrain, kReplaceTool, false, true, true, false},
        {"pipette, right", Page::terrain, kPipetteTool, false, true, true, false},
        {"area, right", Page::terrain, kAreaTool, false, true, true, false},
        {"paste, right", Page::terrain, kPasteTool, false, true, true, false},
        {"fill, left", Page::terrain, kFillTool, false, false, true, true},
        {"no tile, left", Page::terrain, kBrushTool, false, false, false, true},
        {"no tile, right", Page::terrain, kBrushTool, false, true, false, false},
    };
    // One screen for every row: each enters the editor again on a fresh
    // island, which starts a new session with nothing of the row before.
    TerrainScreen t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(t.open(one_island(t)));
        t.settings(TerrainScreen::tool(c.tool));
        t.e.panel().page = c.page;
        // Placing in progress keeps the terrain tools from taking even the left button.
        if (c.placing) t.session().placing.emplace();
        // Planted so that a begin on the terrain or document page can be seen to drop it, also
        // when the click is not taken. On the objects and markers pages a start must still be
        // there afterwards.
        t.session().marker_stroke_start = tapp::EditorMapTile{1, 1};
        std::optional<tavro::render::TilePos> tile;
        if (c.with_tile) tile = tavro::render::TilePos{80, 70};
        bool taken = false;
        t.run([&] { taken = t.e.viewer->editor_stroke(tile, TerrainScreen::Stroke::begin, c.right); });
        EXPECT_EQ(taken, c.taken);
        const bool on_terrain = c.page == Page::terrain && !c.placing;
        // A stroke is held only if the terrain page took the click, there was a tile to begin on
        // and the tool is one of the first five. The remaining tools leave the pointer null even
        // when they take the click.
        EXPECT_EQ(t.session().stroke != nullptr,
                  on_terrain && c.taken && c.with_tile && c.tool <= kRandomTool);
        EXPECT_EQ(t.session().marker_stroke_start.has_value(),
                  c.page == Page::objects || c.page == Page::markers);
    }
    // The territory tool takes both buttons and remembers which.
    ASSERT_TRUE(t.open(one_island(t)));
    t.e.panel().page = Page::objects;
    t.session().objects.tool = tapp::EditorObjects::Tool::territory;
    t.run([&] {
        (void)t.e.viewer->editor_stroke(tavro::render::TilePos{80, 70}, TerrainScreen::Stroke::begin, true);
    });
    EXPECT_TRUE(t.session().territory_back);
}

// Runs whole strokes of two tiles, one below the other, and checks that each ends closed, leaves
// at most one undo step and shows the right notice.
TEST(EditorTerrainTools, LandAndWaterShapeIslandsAndEndAsOneStep) {
    struct Case {
        const char* name;
        std::uint8_t tool;
        bool right;
        // The map tile where the stroke starts. 80,70 is land and 65,70 is the island's own sea,
        // while 20,20 lies outside the island's rectangle, where there is no terrain to paint.
        std::pair<std::uint32_t, std::uint32_t> at;
        bool city_beside;
        std::string step;  // the undo step, empty for none
        std::string notice;
    };
    const Case cases[] = {
        {"water on the island's land", kWaterPaint, false, {80, 70}, false, "terrain", ""},
        {"land on the island's sea", kLandPaint, false, {65, 70}, false, "terrain", ""},
        {"the right button paints water with the land tool",
         kLandPaint,
         true,
         {80, 70},
         false,
         "terrain",
         ""},
        {"water on the open sea",
         kWaterPaint,
         false,
         {20, 20},
         false,
         "",
         "There is terrain only on islands."},
        {"the coast tidied", kCoastTool, false, {75, 70}, false, "terrain_coast", ""},
        {"land near an island in use stays water",
         kLandPaint,
         false,
         {100, 70},
         true,
         "terrain",
         "Island 2 has cities or buildings and is not joined with others."},
    };
    // One screen for every row: each enters the editor again on its own map.
    TerrainScreen t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ts::World world = t.e.sea(200, 150);
        // The first island is 43 wide here and ends at x 102, so the stroke at 100,70 is still in
        // its sea while the brush comes close to the second island, which starts at 103.
        if (c.city_beside) {
            // The island in use begins a tile after the other's rectangle.
            t.island(world, Rect{60, 50, 43, 40}, Rect{70, 60, 20, 20});
            t.island(world, Rect{103, 50, 40, 40}, Rect{104, 60, 20, 20});
            // The 1 is the index of the island added second. The notice counts from one and calls
            // it Island 2.
            TerrainScreen::give_city(world, 1);
        } else {
            t.island(world, Rect{60, 50, 40, 40}, Rect{70, 60, 20, 20});
        }
        if (c.tool == kCoastTool) {
            // A tile of sea laid into the land as it stands, for the coast to tidy.
            const auto sea = te::terrain_pieces(t.e.viewer->buildings, te::TerrainGroup::sea);
            ASSERT_FALSE(sea.empty());
            // The piece goes in at local 15,20, which is map tile 75,70, the start of the coast
            // row's stroke. It is loaded before the world is opened, so it is no undo step and
            // belongs to the state the stroke begins with.
            ASSERT_TRUE(world.islands[0].map.load(*sea.front(), 15, 20, 0, 0, 255, 255, true, 0).ok());
        }
        ASSERT_TRUE(t.open(std::move(world)));
        t.settings(TerrainScreen::tool(c.tool, 1));
        t.session().notice = "before";
        // A full copy, because the stroke changes the session's world in place.
        const ts::World before = t.world();
        const std::uint64_t counter = t.session().stroke_counter;
        (void)t.stroke({c.at, {c.at.first, c.at.second + 1}}, c.right);
        // The counter goes up even for the row on the open sea that changes nothing. Pasting
        // differs: a refused paste leaves the counter alone, as the area test shows.
        EXPECT_EQ(t.session().stroke_counter, counter + 1);
        EXPECT_EQ(t.session().stroke, nullptr);
        const auto& history = t.session().document.history;
        EXPECT_EQ(history.undo_list().size(), c.step.empty() ? 0u : 1u);
        EXPECT_EQ(history.next_undo(), c.step);
        EXPECT_EQ(t.session().notice, c.notice);
        // This row records a "terrain" step although no land appears, so comparing whole worlds
        // would not tell what matters. The tiles at x 100 and 101 are looked at instead and must
        // have level 0.
        if (c.city_beside) {
            // The island grew for the brush, but its tiles stay sea.
            for (const std::uint32_t x : {c.at.first, c.at.first + 1}) {
                const auto on = te::terrain_at(t.world(), t.e.viewer->buildings, x, c.at.second);
                ASSERT_TRUE(on);
                EXPECT_EQ(te::terrain_level(*t.e.viewer->buildings.by_id(on->id)), 0) << x;
            }
        } else if (c.step.empty()) {
            EXPECT_EQ(differences(t.world(), before), std::vector<std::string>{});
        } else if (c.tool != kCoastTool) {
            // The coast row is left out of this comparison and is judged by its step, notice and
            // counter.
            EXPECT_NE(differences(t.world(), before), std::vector<std::string>{});
        }
    }
}

// Finds one piece of a single tile and one larger piece, then paints with each. The small one must
// cover the whole brush, the large one must be laid edge to edge along a drag without overlapping
// itself.
TEST(EditorTerrainTools, TheBrushLaysSmallPiecesOnEveryTileAndLargeOnesSideBySide) {
    TerrainScreen t;
    ASSERT_TRUE(t.open(one_island(t)));
    const auto& table = t.e.viewer->buildings;
    std::optional<std::pair<std::uint8_t, std::uint64_t>> small;
    std::optional<std::pair<std::uint8_t, std::uint64_t>> large;
    for (std::uint8_t group = 0; group < 3; ++group) {
        const auto pieces = te::terrain_pieces(table, static_cast<te::TerrainGroup>(group));
        for (std::uint64_t i = 0; i < pieces.size(); ++i) {
            const auto& piece = *pieces[i];
            // Only pieces of level 2 are wanted, since both strokes go over the island's land.
            if (te::terrain_level(piece) != 2) continue;
            if (piece.size_x == 1 && piece.size_y == 1 && !small) small = std::pair{group, i};
            // The limit of four tiles keeps the drag on the land. With a width of 4 the three
            // pieces reach from x 71 to 82, well inside 70..89.
            if (piece.size_x > 1 && piece.size_x <= 4 && piece.size_y <= 4 && !large)
                large = std::pair{group, i};
        }
    }
    ASSERT_TRUE(small && large);

    tapp::EditorTerrain brush = TerrainScreen::tool(kBrushTool, 1);
    brush.group = small->first;
    brush.piece = small->second;
    brush.shape = 0;
    t.settings(brush);
    (void)t.stroke({{80, 70}});
    const std::uint32_t small_id = t.e.viewer->editor_terrain_piece()->id;
    // With these settings a stroke on 80,70 covers two by two tiles, with the pointed tile at the
    // low corner of both axes.
    for (const auto& [x, y] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{80, 70}, {81, 70}, {80, 71}, {81, 71}}) {
        const auto on = te::terrain_at(t.world(), table, x, y);
        ASSERT_TRUE(on);
        EXPECT_EQ(on->id, small_id) << x << "," << y;
    }
    EXPECT_EQ(t.session().document.history.next_undo(), "terrain");

    brush.group = large->first;
    brush.piece = large->second;
    t.settings(brush);
    const auto* piece = t.e.viewer->editor_terrain_piece();
    const std::uint32_t w = piece->size_x;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> drag;
    // The drag visits every tile, not just those where a new piece is due. At width 2 it goes over
    // 72..76, five tiles, and still only three pieces may result: at 72, 74 and 76.
    for (std::uint32_t x = 72; x <= 72 + 2 * w; ++x) drag.emplace_back(x, 65);
    (void)t.stroke(drag);
    // The pointed tile is the middle of the piece, or the one left of the middle for even widths.
    // Width 2 starts at 72 and width 3 at 71, so the row checked is 72..77 or 71..79.
    const std::uint32_t first = 72 - (w - 1) / 2;
    for (std::uint32_t x = first; x < first + 3 * w; ++x) {
        const auto on = te::terrain_at(t.world(), table, x, 65);
        ASSERT_TRUE(on) << x;
        EXPECT_EQ(on->id, piece->id) << x;
    }
    // One step for the small piece and one for the whole drag, however many tiles it went over.
    EXPECT_EQ(t.session().document.history.undo_list().size(), 2u);
}

TEST(EditorTerrainTools, LandRunsOnToTheMapsEdgeOnlyWithTheOpenEdge) {
    // One screen for every row: each enters the editor again on its own map.
    TerrainScreen t;
    for (const std::uint8_t open_edge : {0, 1}) {
        SCOPED_TRACE(open_edge);
        ts::World world = t.e.sea(200, 150);
        // The island's rectangle begins at x 0, so its border is also the map's border, and the
        // land begins at x 5. The stroke at x 1 has to be wide enough to reach tile 0.
        t.island(world, Rect{0, 50, 40, 40}, Rect{5, 60, 20, 20});
        ASSERT_TRUE(t.open(std::move(world)));
        tapp::EditorTerrain land = TerrainScreen::tool(kLandPaint, 2);
        land.open_edge = open_edge;
        t.settings(land);
        (void)t.stroke({{1, 70}, {1, 71}});
        const auto on = te::terrain_at(t.world(), t.e.viewer->buildings, 0, 70);
        ASSERT_TRUE(on);
        // Level 0 is sea. Without the open edge tile 0 must stay sea; with it the land runs out to
        // the border.
        EXPECT_EQ(te::terrain_level(*t.e.viewer->buildings.by_id(on->id)) != 0, open_edge == 1);
    }
}

TEST(EditorTerrainTools, RandomPaintingFollowsTheStrokeCounter) {
    std::vector<ts::World> runs;
    for (int run = 0; run < 2; ++run) {
        // Built inside the loop, so both runs start from the same state, stroke counter included.
        // The random choice must then give the same pieces tile for tile; a source of chance from
        // outside would show up as a difference.
        TerrainScreen t;
        ASSERT_TRUE(t.open(one_island(t)));
        tapp::EditorTerrain random = TerrainScreen::tool(kRandomTool, 4);
        random.group = 1;  // forest
        t.settings(random);
        (void)t.stroke({{78, 68}, {82, 72}});
        EXPECT_EQ(t.session().document.history.next_undo(), "terrain");
        runs.push_back(t.world());
    }
    EXPECT_EQ(differences(runs[0], runs[1]), std::vector<std::string>{});
}

// Fill and replace work only where the chosen group has the level of the terrain under the
// pointer. Tile 62,52 is in the island's rectangle but off its land, so ground is refused there,
// and 10,10 is on no island, so even the sea group is refused.
TEST(EditorTerrainTools, FillAndReplaceKeepToTheLevelAndTellTheirRefusals) {
    struct Case {
        const char* name;
        std::uint8_t tool;
        std::uint8_t group;
        std::pair<std::uint32_t, std::uint32_t> at;
        std::string notice;
        bool step;
    };
    const Case cases[] = {
        {"ground filled over ground", kFillTool, 0, {80, 70}, "", true},
        {"ground replaced over ground", kReplaceTool, 0, {80, 70}, "", true},
        {"ground on the island's sea",
         kFillTool,
         0,
         {62, 52},
         "Only on the same level: water, beach or land.",
         false},
        {"sea on the open sea", kFillTool, 7, {10, 10}, "There is terrain only on islands.", false},
    };
    // One screen for every row: each enters the editor again on its own map.
    TerrainScreen t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(t.open(one_island(t)));
        tapp::EditorTerrain settings = TerrainScreen::tool(c.tool);
        settings.group = c.group;
        t.settings(settings);
        t.session().notice = "before";
        const ts::World before = t.world();
        (void)t.stroke({c.at});
        // The log is added to the message because the notice alone may not tell why a row failed.
        EXPECT_EQ(t.session().notice, c.notice) << t.e.log;
        EXPECT_EQ(t.session().document.history.undo_list().size(), c.step ? 1u : 0u);
        if (!c.step) {
            EXPECT_EQ(differences(t.world(), before), std::vector<std::string>{});
        }
    }
}

// A successful pick switches to the brush with the picked piece, ready to paint. A failed one
// keeps the pipette chosen and marks the notice as a problem.
TEST(EditorTerrainTools, ThePipetteTakesTheTerrainOrNothing) {
    TerrainScreen t;
    ASSERT_TRUE(t.open(one_island(t)));
    t.settings(TerrainScreen::tool(kPipetteTool));
    (void)t.stroke({{80, 70}});
    const auto on = te::terrain_at(t.world(), t.e.viewer->buildings, 80, 70);
    ASSERT_TRUE(on);
    EXPECT_EQ(t.session().terrain.tool, kBrushTool);
    ASSERT_NE(t.e.viewer->editor_terrain_piece(), nullptr);
    EXPECT_EQ(t.e.viewer->editor_terrain_piece()->id, on->id);
    EXPECT_EQ(t.session().notice, "Piece " + std::to_string(on->id) + " taken.");

    // The pipette has to be chosen again, since the first pick has changed the tool to the brush.
    t.settings(TerrainScreen::tool(kPipetteTool));
    (void)t.stroke({{10, 10}});
    EXPECT_EQ(t.session().notice, "There is no terrain there.");
    EXPECT_TRUE(t.session().notice_problem);
    EXPECT_EQ(t.session().terrain.tool, kPipetteTool);
}

TEST(EditorTerrainTools, AnAreaIsCopiedTurnedMirroredAndPasted) {
    TerrainScreen t;
    ts::World world = one_island(t);
    // The second island covers x 110..149 with land over 120..139. A selection from 75 to 120
    // therefore starts on one island and ends on the other.
    t.island(world, Rect{110, 50, 40, 40}, Rect{120, 60, 20, 20});
    ASSERT_TRUE(t.open(std::move(world)));
    t.settings(TerrainScreen::tool(kAreaTool));
    (void)t.stroke({{75, 65}, {120, 70}});
    EXPECT_FALSE(t.session().area);
    EXPECT_EQ(t.session().notice, "The selection must lie on one island.");

    (void)t.stroke({{74, 64}, {78, 66}});
    ASSERT_TRUE(t.session().area);
    // The area holds the island's index and then both corners in island coordinates, the last one
    // included. Tiles 74,64 and 78,66 less the corner 60,50 give 14,14 and 18,16, which is 5 by 3
    // tiles.
    EXPECT_EQ(*t.session().area, (tapp::EditorArea{0, 14, 14, 18, 16}));
    // \xD7 is the multiplication sign as a single Latin-1 byte. The space after it ends the
    // escape; a hex digit in its place would be read as part of it.
    EXPECT_EQ(t.session().notice, "5 \xD7 3 tiles selected.");

    t.settings(TerrainScreen::tool(kPasteTool));
    (void)t.stroke({{125, 65}});
    EXPECT_EQ(t.session().notice, "Select something and copy it first.");

    // Copying takes 5 by 3 tiles, turning makes them 3 by 5, and mirroring must keep that size.
    // The clip stays turned for the pastes below.
    t.run([&] { t.e.viewer->editor_request(tapp::EditorRequest(TerrainScreen::Kind::copy_terrain), false); });
    EXPECT_EQ(t.session().clip.width, 5u);
    t.run([&] { t.e.viewer->editor_request(tapp::EditorRequest(TerrainScreen::Kind::turn_terrain), false); });
    EXPECT_EQ(t.session().clip.width, 3u);
    t.run(
        [&] { t.e.viewer->editor_request(tapp::EditorRequest(TerrainScreen::Kind::mirror_terrain), false); });
    EXPECT_EQ(t.session().clip.height, 5u);

    const ts::World before = t.world();
    const std::uint64_t counter = t.session().stroke_counter;
    (void)t.stroke({{10, 10}});
    EXPECT_EQ(t.session().notice, "There is terrain only on islands.");
    EXPECT_EQ(differences(t.world(), before), std::vector<std::string>{});
    EXPECT_EQ(t.session().stroke_counter, counter);

    // The targets lie in the second island's sea, 114 left of its land and 145 right of it. The
    // second paste thus does not fall on the first and has something to change of its own.
    for (const std::uint8_t exact : {0, 1}) {
        SCOPED_TRACE(exact);
        tapp::EditorTerrain paste = TerrainScreen::tool(kPasteTool);
        paste.paste_exact = exact;
        t.settings(paste);
        const std::size_t steps = t.session().document.history.undo_list().size();
        (void)t.stroke({{exact == 0 ? 114u : 145u, 70}});
        EXPECT_EQ(t.session().document.history.undo_list().size(), steps + 1) << t.e.log;
        EXPECT_EQ(t.session().document.history.next_undo(), "terrain_paste");
    }
    // Only the two pastes that went through are counted; the one on the open sea is not.
    EXPECT_EQ(t.session().stroke_counter, counter + 2);

    // On the map of a running game every tile refuses: nothing stays changed.
    t.world().simulation_state = {1};
    // Copied after the state was altered, so that the comparison at the end sees only what the
    // paste did.
    const ts::World running = t.world();
    const std::size_t steps = t.session().document.history.undo_list().size();
    (void)t.stroke({{125, 70}});
    EXPECT_FALSE(t.session().notice.empty());
    EXPECT_TRUE(t.session().notice_problem);
    EXPECT_NE(t.e.log.find("editor: paste refused\n"), std::string::npos);
    EXPECT_EQ(t.session().document.history.undo_list().size(), steps);
    EXPECT_EQ(differences(t.world(), running), std::vector<std::string>{});
}

// Painting land on land changes nothing, so there is no undo step and the notice is not touched. A
// stroke that does change tiles clears the notice, as the first rows of the island test expect.
TEST(EditorTerrainTools, APaintedStrokeThatChangedNothingLeavesTheNotice) {
    TerrainScreen t;
    ASSERT_TRUE(t.open(one_island(t)));
    t.settings(TerrainScreen::tool(kLandPaint));
    t.session().notice = "before";
    (void)t.stroke({{80, 70}});
    EXPECT_EQ(t.session().notice, "before");
    EXPECT_TRUE(t.session().document.history.undo_list().empty());
}

TEST(EditorTerrainTools, ThePreviewLeavesTheWorldAndTheCounterAlone) {
    TerrainScreen t;
    ASSERT_TRUE(t.open(one_island(t)));
    t.settings(TerrainScreen::tool(kBrushTool, 3));
    // A value other than 0 shows both a counter that was raised and one that was reset.
    t.session().stroke_counter = 5;
    const ts::World before = t.world();
    std::optional<te::TerrainStroke> scratch;
    // The preview paints through a stroke of its own on the session's world, not through the
    // session's stroke. Such a stroke has to be cancelled by whoever made it.
    scratch.emplace(t.world(), t.e.viewer->buildings);
    t.e.viewer->editor_paint(*scratch, 80, 70, false);
    // Without this the comparison below would prove nothing, because a paint that did nothing
    // would pass it too.
    EXPECT_TRUE(scratch->changed);
    scratch->cancel();
    EXPECT_EQ(differences(t.world(), before), std::vector<std::string>{});
    EXPECT_EQ(t.session().stroke_counter, 5u);
}

TEST(EditorTerrainTools, TheTurnKeyTurnsThePieceOrTheClip) {
    TerrainScreen t;
    ASSERT_TRUE(t.open(one_island(t)));
    const auto& table = t.e.viewer->buildings;
    std::optional<std::pair<std::uint8_t, std::uint64_t>> turning;
    for (std::uint8_t group = 0; group < 8 && !turning; ++group) {
        const auto pieces = te::terrain_pieces(table, static_cast<te::TerrainGroup>(group));
        for (std::uint64_t i = 0; i < pieces.size() && !turning; ++i) {
            if (pieces[i]->rotations != 0) turning = std::pair{group, i};
        }
    }
    ASSERT_TRUE(turning);
    tapp::EditorTerrain brush = TerrainScreen::tool(kBrushTool);
    brush.group = turning->first;
    brush.piece = turning->second;
    // The last rotation, so that the first turn has to wrap round to 0 and the second goes on to
    // 1.
    brush.rotation = 3;
    t.settings(brush);
    t.run([&] { t.e.viewer->editor_rotate_tool(); });
    EXPECT_EQ(t.session().terrain.rotation, 0);
    t.run([&] { t.e.viewer->editor_rotate_tool(); });
    EXPECT_EQ(t.session().terrain.rotation, 1);

    t.session().clip.width = 2;
    t.session().clip.height = 1;
    // One entry for each tile, so the list has to be as long as width times height, here 2 times
    // 1.
    t.session().clip.land = {1, 1};
    // The chosen tool decides what the key turns: with the paste tool it is the clip, whose sides
    // change places from 2 by 1 to 1 by 2.
    t.settings(TerrainScreen::tool(kPasteTool));
    t.run([&] { t.e.viewer->editor_rotate_tool(); });
    EXPECT_EQ(t.session().clip.width, 1u);
    EXPECT_EQ(t.session().clip.height, 2u);
}

// The text for code 1 is the same notice that the water, fill and paste strokes above expect on
// the open sea, so a new wording has to be changed there too. Code 9 must give an empty text.
TEST(EditorTerrainTools, RefusalTexts) {
    EXPECT_EQ(tapp::terrain_refusal(0), "Nothing changes there.");
    EXPECT_EQ(tapp::terrain_refusal(1), "There is terrain only on islands.");
    EXPECT_EQ(tapp::terrain_refusal(5), "The map is a running game; its islands stay as they are.");
    EXPECT_EQ(tapp::terrain_refusal(8), "Too narrow for a coast: paint larger there.");
    EXPECT_EQ(tapp::terrain_refusal(9), "");
}

}  // namespace
}  // namespace tavro_test::editing
