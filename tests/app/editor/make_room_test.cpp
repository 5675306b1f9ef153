#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/editor/terrain_tools_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro_test::editing {
namespace {

constexpr std::uint8_t kLandTool = 1;

// Two free islands whose land lies 7 tiles apart, rectangles touching.
void two_islands(TerrainScreen& t, ts::World& world) {
    t.island(world, Rect{35, 40, 32, 40}, Rect{45, 45, 18, 30});
    t.island(world, Rect{67, 40, 31, 40}, Rect{70, 45, 18, 30});
}

TEST(EditorMakeRoom, TheBrushSquareGrowsJoinsOrMakesAnIsland) {
    // Plain functions: a std::function per case compiled some twenty
    // functions of its own.
    struct Case {
        const char* name;
        void (*world)(TerrainScreen&, ts::World&);
        std::uint8_t brush;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
        std::vector<Rect> islands;
        std::string notice;
        std::size_t not_joined_logs;
    };
    const auto free_island = [](TerrainScreen& t, ts::World& w) {
        t.island(w, Rect{60, 50, 40, 40}, Rect{70, 60, 20, 20});
    };
    const Case cases[] = {
        {"open sea: a new island 14 tiles around",
         [](TerrainScreen&, ts::World&) {},
         0,
         {{100, 75}},
         {{86, 61, 29, 29}},
         "New island 1 made.",
         0},
        {"open sea at the map's edge",
         [](TerrainScreen&, ts::World&) {},
         0,
         {{3, 75}},
         {{0, 61, 18, 29}},
         "New island 1 made.",
         0},
        {"near the edge of a free island: overhang + 12",
         free_island,
         0,
         {{98, 70}},
         {{60, 50, 53, 40}},
         "Island 1 grown.",
         0},
        {"growth limited by the map's edge",
         [](TerrainScreen& t, ts::World& w) {
             t.island(w, Rect{150, 50, 48, 40}, Rect{160, 60, 20, 20});
         },
         0,
         {{197, 70}},
         {{150, 50, 50, 40}},
         "Island 1 grown.",
         0},
        {"a square inside an island", free_island, 0, {{80, 70}}, {{60, 50, 40, 40}}, "", 0},
        {"a free neighbour joined, then grown",
         two_islands,
         3,
         {{66, 43}},
         {{35, 27, 63, 53}},
         "Islands joined into island 1.",
         0},
        {"a neighbour of an island in use, noticed once in a drag",
         [](TerrainScreen& t, ts::World& w) {
             two_islands(t, w);
             TerrainScreen::give_city(w, 0);
         },
         3,
         {{66, 43}, {66, 44}, {66, 45}},
         {{35, 40, 32, 40}, {67, 40, 31, 40}},
         "Island 1 has cities or buildings and is not joined with others.",
         1},
    };
    // One screen for every row: each enters the editor again on its own map.
    TerrainScreen t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ts::World world = t.e.sea(200, 150);
        c.world(t, world);
        ASSERT_TRUE(t.open(std::move(world)));
        t.settings(TerrainScreen::tool(kLandTool, c.brush));
        t.session().notice.clear();
        (void)t.stroke(c.tiles, false, false);
        EXPECT_EQ(t.session().notice, c.notice) << t.e.log;
        EXPECT_EQ(TerrainScreen::count(t.e.log, "editor: islands not joined\n"), c.not_joined_logs);
        (void)t.stroke({}, false, true);
        ASSERT_EQ(t.world().islands.size(), c.islands.size());
        for (std::size_t i = 0; i < c.islands.size(); ++i) EXPECT_EQ(island_rect(t.world(), i), c.islands[i]);
    }
}

// When the growth with its margin fails, it is tried once more with the bare
// overhang. Only the island's size limit fails the one and passes the other
// (the margins stop at the map's edge, and the new sea may lie over other
// islands' sea): an island 65530 tiles wide grown by its margin would reach
// 65536.
TEST(EditorMakeRoom, AFailedGrowthIsTriedAgainWithTheBareOverhang) {
    constexpr std::uint32_t kWide = 65530;
    TerrainScreen t;
    ts::World world = t.e.sea(kWide + 40, 20);
    // A sea island made as wide as that by growing it, with land near its
    // right edge.
    const auto& table = t.e.viewer->buildings;
    auto made = tavro::editor::add_sea_island(world, 10, 4, 40, 10, 0, table);
    ASSERT_TRUE(made.ok()) << made.error().message;
    made.value()->apply(world);
    const auto* sea = table.by_id(tavro::editor::kOpenSea);
    ASSERT_NE(sea, nullptr);
    const auto grown = world.grow_island(0, 0, 0, kWide - 40, 0, *sea, &table);
    ASSERT_TRUE(grown.ok()) << grown.error().message;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> land;
    for (std::uint32_t y = 2; y < 7; ++y) {
        for (std::uint32_t x = kWide - 20; x < kWide - 12; ++x) land.emplace_back(x, y);
    }
    tavro::editor::TerrainStroke shaped(world, table);
    ASSERT_TRUE(shaped.shape(0, land, true, 7));
    (void)shaped.finish("fixture");
    ASSERT_EQ(island_rect(world, 0), (Rect{10, 4, kWide, 10}));
    ASSERT_TRUE(t.open(std::move(world)));
    t.settings(TerrainScreen::tool(kLandTool, 0));
    t.session().notice.clear();
    // The brush square's box of two tiles around sticks out one tile past
    // the island's right edge: with the margin the island would be
    // kWide + 13 wide, bare kWide + 1.
    const std::uint32_t right = 10 + kWide;
    (void)t.stroke({{right - 2, 9}}, false, false);
    EXPECT_EQ(t.session().notice, "Island 1 grown.") << t.e.log;
    (void)t.stroke({}, false, true);
    ASSERT_EQ(t.world().islands.size(), 1u);
    EXPECT_EQ(island_rect(t.world(), 0), (Rect{10, 4, kWide + 1, 10}));
}

TEST(EditorMakeRoom, AStrokeThatJoinedGrewAndPaintedIsUndoneAndRedoneWhole) {
    TerrainScreen t;
    ts::World world = t.e.sea(200, 150);
    two_islands(t, world);
    ASSERT_TRUE(t.open(std::move(world)));
    t.settings(TerrainScreen::tool(kLandTool, 3));
    const ts::World before = t.world();
    (void)t.stroke({{66, 43}, {66, 47}, {64, 50}});
    ASSERT_EQ(t.world().islands.size(), 1u);
    const ts::World after = t.world();
    auto& history = t.session().document.history;
    ASSERT_EQ(history.undo_list().size(), 1u);
    EXPECT_EQ(history.next_undo(), "terrain");
    ASSERT_TRUE(history.undo(t.world()));
    EXPECT_EQ(tavro::sim::fixture::world_differences(t.world(), before), std::vector<std::string>{});
    ASSERT_TRUE(history.redo(t.world()));
    EXPECT_EQ(tavro::sim::fixture::world_differences(t.world(), after), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavro_test::editing
