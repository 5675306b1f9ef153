/*
 * Checks what the map viewer puts over the map and into the window title, and which sprites it
 * hands out for picking units. Most tests build a small fixed world with a viewer, interface and
 * mouse input, set the state a case needs, and compare the returned draw items, values or strings
 * with ones worked out by hand or through the simulation's own functions. The viewer owns the
 * interface while the input holds a plain pointer to it, so tests that drop the interface clear
 * both. The last test uses the sample world with prepared graphics instead and rebuilds the
 * expected draw commands itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "app/windows/island_crops.h"
#include "render/figure_sprites.h"
#include "sim/disasters/eruption.h"
#include "sim/towns/upkeep.h"
#include "tests/app/viewer_fixture.h"
#include "tests/sim/world_fixture.h"
#include "ui/catalogue.h"
#include "ui/panel.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace tr = tavro::render;
namespace tu = tavro::ui;
namespace fx = tavro::sim::fixture;
using tavro::app::BuildTool;
using tavro::app::Hud;
using tavro::app::MapViewer;

constexpr std::uint8_t kNativesFaction = 3;

// Island 0 (explored by player 0): city 0 of player 0 in rows 0 to 5, city 1
// of player 1 in rows 6 to 9 and city 2 of the natives (player 2) below.
// Island 1, which player 0 has not explored, holds city 0 of player 1.
struct Overlays {
    // Held by pointer because the constructor first builds the building table and the world as
    // locals and moves them in at the end. Tests reach the world through world() afterwards.
    std::unique_ptr<MapViewer> viewer;

    // The scale enlarges both the window and the layout: 2.0 lays the interface out for 1600 by
    // 1200 pixels, 1.0 for 800 by 600.
    explicit Overlays(double scale = 1.0) {
        ta::BuildingTable table = fx::standard_table();
        ts::World world(64, 64);
        world.set_factions(ts::base_factions());
        world.players.push_back(fx::make_player(ts::PlayerKind::human));
        world.players.push_back(fx::make_player(ts::PlayerKind::computer));
        world.players.push_back(fx::make_player(ts::PlayerKind::nobody, kNativesFaction));
        world.players[0].gold = 1234;
        world.players[0].colour = 2;
        world.players[1].colour = 5;
        world.players[2].colour = 7;
        // Points into the local table, which is also lent to add_island below. The table may
        // therefore be moved into the viewer only after both islands are in place.
        const ta::BuildingType* grass = table.by_id(fx::kGrass);
        // Both islands start at row 20 and measure 16 by 12 tiles, so island 0 covers columns 10
        // to 25 and island 1 columns 40 to 55. Expected tile numbers in the tests are these
        // origins plus the spot: spot 4,2 on island 0 is tile 14,22.
        for (const auto& [number, x] : {std::pair{0, 10}, std::pair{1, 40}}) {
            EXPECT_TRUE(world
                            .add_island(fx::make_island(static_cast<std::uint16_t>(number),
                                                        static_cast<std::uint32_t>(x), 20, 16, 12, grass),
                                        &table)
                            .ok());
        }
        world.islands[0].set_explored(0);
        ts::IslandMap& map = world.islands[0].map;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                // Rows 0 to 5, 6 to 9 and 10 to 11 give the three cities. On this island a city's
                // number equals its owner's, which is why the same value is passed twice below.
                const std::uint8_t city = y < 6 ? 0 : y < 10 ? 1 : 2;
                map.set_owner(x, y, city, city);
            }
        }
        ts::IslandMap& far = world.islands[1].map;
        for (std::uint32_t y = 0; y < far.height; ++y) {
            // Here owner and city number differ: player 1 holds city 0, matching the fourth city
            // added below.
            for (std::uint32_t x = 0; x < far.width; ++x) far.set_owner(x, y, 1, 0);
        }
        ts::City own = fx::make_city(0, 0, 0);
        own.stock.assign(30, 0);
        // Stock counts in 32nds of a unit. The three amounts are picked to show rounding down: 167
        // is 5 units and 7 left over, 384 is exactly 12, and 31 is just short of one.
        own.stock[22] = 5 * 32 + 7;
        own.stock[23] = 12 * 32;
        own.stock[24] = 31;
        own.residents = {100, 20};
        world.add_city(own);
        ts::City foreign = fx::make_city(0, 1, 1);
        foreign.residents = {40};
        // Two units of each good, so a resource bar that showed a foreign city's stock would
        // differ from the expected one without materials.
        foreign.stock.assign(30, 64);
        // The order of the add_city calls matters: the tests index world.cities with 0, 1 and 2
        // for the own, the foreign and the natives' city.
        world.add_city(foreign);
        world.add_city(fx::make_city(0, 2, 2));
        world.add_city(fx::make_city(1, 0, 1));
        viewer = std::make_unique<MapViewer>(ta::GameDirectory{}, std::move(table), std::move(world),
                                             ta::Palette{}, tavro_test::viewer::small_figures(),
                                             tavro::app::ViewerOptions{});
        // The camera projects with the world's size, as the game's does.
        viewer->camera.view.width = 64;
        viewer->camera.view.height = 64;
        viewer->local_player = 0;
        viewer->hud = std::make_unique<Hud>();
        viewer->hud->layout(static_cast<std::int32_t>(800 * scale), static_cast<std::int32_t>(600 * scale),
                            scale);
        // Comes after the interface exists, since the input keeps the raw pointer given here.
        // Replacing or resetting the interface later means updating input->parts.hud too.
        viewer->input = tavro_test::viewer::player_input(*viewer, viewer->hud.get());
    }

    ts::World& world() { return viewer->state->world; }
    const tu::Rect& map() const { return viewer->hud->regions.map_view; }
    // Turns layout units into pixels with the scale the interface was laid out with, so expected
    // positions hold for each scale a test chooses.
    std::int32_t px(std::int64_t v) const { return tu::to_pixels(v, viewer->hud->regions.scale); }
    // A failed ASSERT leaves only this helper, not the test that called it. The test then runs on
    // with the mouse wherever it was, so the first reported failure is the one to read.
    void aim(std::uint16_t island, std::int32_t x, std::int32_t y) {
        ASSERT_TRUE(tavro_test::viewer::aim_at_spot(*viewer->input, BuildTool::Spot{island, x, y}));
    }
    // Also checks that no island spot lies under the mouse, so a change to the island positions
    // shows up here rather than as a puzzling text difference.
    void aim_at_sea(std::uint32_t x, std::uint32_t y) {
        ASSERT_TRUE(tavro_test::viewer::aim_at_tile(*viewer->input, tr::TilePos{x, y}));
        ASSERT_FALSE(viewer->input->spot_at_mouse());
    }
};

// Builds an expected text item. Items are compared as a whole, so the sheet, the colour and the
// body colour of -1 set here are part of what the tests demand, not just position and text.
tu::DrawItem text_item(std::int64_t x, std::int64_t y, std::string text, tu::Align align) {
    tu::DrawItem item;
    item.kind = tu::DrawItem::Kind::text;
    item.x = static_cast<std::int32_t>(x);
    item.y = static_cast<std::int32_t>(y);
    item.sheet = 1;
    item.colour = 0;
    item.body_colour = -1;
    item.align = align;
    item.text = std::move(text);
    return item;
}

TEST(CornerLines, WhatTheSwitchesAndTheMouseShow) {
    Overlays o(2.0);
    const tu::Rect map = o.map();
    // Right-aligned lines are anchored 8 units inside the map's right edge, with the first one 40
    // units below its top. The sums run in 64 bits and text_item narrows them.
    const std::int64_t right = std::int64_t{map.x} + map.w - o.px(8);
    const std::int64_t first = std::int64_t{map.y} + o.px(40);
    EXPECT_TRUE(o.viewer->corner_items().empty());

    // The frame rate alone, rounded.
    o.viewer->view_switches[2] = true;
    // 59.6 must come out as 60, which tells rounding from cutting off.
    o.viewer->title_fps = 59.6;
    EXPECT_EQ(o.viewer->corner_items(), std::vector<tu::DrawItem>{text_item(
                                            right, first, tu::tr("overlay.fps", {"60"}), tu::Align::right)});

    // The coordinates over the sea, then on an island with its number + 1.
    o.viewer->view_switches[3] = true;
    o.aim_at_sea(3, 4);
    // With both switches on, the frame rate keeps the first line and the coordinates follow 14
    // units lower.
    EXPECT_EQ(
        o.viewer->corner_items(),
        (std::vector<tu::DrawItem>{text_item(right, first, tu::tr("overlay.fps", {"60"}), tu::Align::right),
                                   text_item(right, first + o.px(14),
                                             tu::tr("overlay.coordinates", {"3", "4"}), tu::Align::right)}));
    // Without the frame rate the coordinates move up into the first line, so a line's place
    // depends on what is shown above it.
    o.viewer->view_switches[2] = false;
    // Spot 5,6 of island 1 is tile 40 + 5, 20 + 6, so the text carries 45 and 26, then the island
    // number raised to 2, then the spot. The island is unexplored, and the coordinates appear all
    // the same.
    o.aim(1, 5, 6);
    EXPECT_EQ(o.viewer->corner_items(),
              std::vector<tu::DrawItem>{
                  text_item(right, first, tu::tr("overlay.coordinates_island", {"45", "26", "2", "5", "6"}),
                            tu::Align::right)});

    // The number entry: its digits and "_", bottom left, also with nothing typed.
    o.viewer->view_switches[3] = false;
    // Both view switches are off here, so the entry line must appear by itself, independent of
    // them.
    o.viewer->input->cheats.open = true;
    const std::int64_t left = std::int64_t{map.x} + o.px(8);
    const std::int64_t bottom = std::int64_t{map.y} + map.h - o.px(20);
    EXPECT_EQ(o.viewer->corner_items(),
              std::vector<tu::DrawItem>{text_item(left, bottom, "_", tu::Align::left)});
    o.viewer->input->cheats.digits = "947";
    EXPECT_EQ(o.viewer->corner_items(),
              std::vector<tu::DrawItem>{text_item(left, bottom, "947_", tu::Align::left)});

    // Nothing without an interface.
    o.viewer->view_switches[2] = true;
    // The frame rate switch was just turned on and the number entry is still open, so without the
    // missing interface there would be lines to show.
    o.viewer->hud.reset();
    o.viewer->input->parts.hud = nullptr;
    EXPECT_TRUE(o.viewer->corner_items().empty());
}

// Checks the conversion of four screen values into a box on a pole. The box is as high and wide as
// the distance between the last two values, at least 4 pixels, and centred on the pole, with half
// the width rounded down: width 5 at 200 starts at 198.
TEST(UnitArms, BoxesFromTheScreenPoints) {
    const tu::Rect map{100, 50, 400, 300};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        // In order: the pole's column, its foot, its top where the box begins, and the tip of the
        // box. Rows grow downwards, so the tip is the smallest of the three heights.
        double t, c, u, v;
        std::optional<Hud::UnitArms> expected;
    };
    // The map spans columns 100 to 500 and rows 50 to 350. Sideways a box may lie up to its own
    // width outside: with width 10, column 90 is kept while 89 and 511 are dropped. Vertically
    // there is no such margin: a foot at 49 or a tip at 351 is already out.
    const Case cases[] = {
        {"a 10-pixel box", 200.5, 120.2, 110.9, 100.0, Hud::UnitArms{195, 100, 10, 10, 200, 110, 120}},
        {"a 3-pixel box grows to 4", 200.0, 120.0, 110.0, 107.0,
         Hud::UnitArms{198, 106, 4, 4, 200, 110, 120}},
        {"a 5-pixel box stays", 200.0, 120.0, 110.0, 105.0, Hud::UnitArms{198, 105, 5, 5, 200, 110, 120}},
        {"one box width left of the map", 90.0, 120.0, 110.0, 100.0,
         Hud::UnitArms{85, 100, 10, 10, 90, 110, 120}},
        {"beyond a box width left", 89.0, 120.0, 110.0, 100.0, std::nullopt},
        {"beyond a box width right", 511.0, 120.0, 110.0, 100.0, std::nullopt},
        {"its foot above the map", 200.0, 49.0, 40.0, 30.0, std::nullopt},
        {"its tip below the map", 200.0, 380.0, 370.0, 351.0, std::nullopt},
        {"a point that is not a number", nan, 120.0, 110.0, 100.0, std::nullopt},
        {"an infinite point", 200.0, 120.0, inf, 100.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Hud::UnitArms> got = tavro::app::arms_entry(c.t, c.c, c.u, c.v, map);
        // Has to stop the test on a mismatch, because the comparisons below read both optionals
        // once the result has a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->x, c.expected->x);
        EXPECT_EQ(got->y, c.expected->y);
        EXPECT_EQ(got->width, c.expected->width);
        EXPECT_EQ(got->height, c.expected->height);
        EXPECT_EQ(got->pole_x, c.expected->pole_x);
        EXPECT_EQ(got->pole_top, c.expected->pole_top);
        EXPECT_EQ(got->pole_bottom, c.expected->pole_bottom);
    }
    // Huge boxes saturate instead of wrapping.
    const tu::Rect everything{
        std::numeric_limits<std::int32_t>::min() / 2, std::numeric_limits<std::int32_t>::min() / 2,
        std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
    // The rectangle reaches past one billion in each direction, so the pole counts as on the map.
    // The box height of about 1.001e12 and the tip at -1e12 both exceed 32 bits and must stop at
    // the limits.
    const std::optional<Hud::UnitArms> huge = tavro::app::arms_entry(0.0, 1.0e9, 1.0e9, -1.0e12, everything);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->width, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(huge->y, std::numeric_limits<std::int32_t>::min());
}

// Of five soldiers just the first may get a box; each other one fails a single condition. That way
// a dropped condition shows as a wrong entry count.
TEST(UnitArms, OwnSoldiersThatStandAndHaveAFigure) {
    Overlays o;
    ts::World& world = o.world();
    // Soldiers 1 to 5: own, own dying, own healing, foreign, own without a figure.
    const std::uint8_t owners[] = {0, 0, 0, 1, 0};
    const std::uint8_t activities[] = {0, 3, 4, 0, 0};
    for (std::uint32_t i = 0; i < 5; ++i) {
        ts::Soldier soldier;
        soldier.id = i + 1;
        soldier.owner = owners[i];
        soldier.activity = activities[i];
        world.soldiers.push_back(soldier);
        // Soldier 5 is added to the world before this point and gets no figure, which leaves a
        // soldier the figure list cannot find.
        if (i == 4) continue;
        tr::FigureInstance figure;
        figure.x = 18.0 + i;
        figure.y = 24.0;
        figure.height = tr::kLandHeight;
        // An entry pairs the soldier's id with the index of its figure in instances, so the two
        // lists must be filled in step.
        o.viewer->soldier_figures.entries.push_back({i + 1, static_cast<std::uint32_t>(i)});
        o.viewer->soldier_figures.instances.push_back(figure);
    }
    // Brings the figures into view. Boxes outside the map are dropped, and the test would then
    // find no entry for the wrong reason.
    o.viewer->camera.center_on(tr::TilePos{18, 24});
    std::vector<Hud::UnitArms> entries;
    o.viewer->unit_arms(entries);
    EXPECT_TRUE(entries.empty()) << "with the switch off";

    o.viewer->view_switches[4] = true;
    o.viewer->unit_arms(entries);
    // Heights are measured from the land level: 1.4 is the pole's foot, 2.0 its top and 2.9 the
    // tip of the box.
    const auto point = [&](double height) {
        return o.viewer->overlay_point(18.0, 24.0, tr::kLandHeight + height);
    };
    const auto expected = tavro::app::arms_entry(point(1.4).first, point(1.4).second, point(2.0).second,
                                                 point(2.9).second, o.map());
    ASSERT_TRUE(expected);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].x, expected->x);
    EXPECT_EQ(entries[0].y, expected->y);
    EXPECT_EQ(entries[0].width, expected->width);
    EXPECT_EQ(entries[0].pole_bottom, expected->pole_bottom);
    // The view's points are those of the figure's head and above.
    std::int32_t hx = 0;
    std::int32_t hy = 0;
    // Projects the same point a second way, through the text projection and then the camera, so
    // that an error inside overlay_point cannot cancel itself out in the comparison above. The 64s
    // are the world's size.
    tr::text_figure_point(tr::WorldView{o.viewer->camera.view.zoom, o.viewer->camera.view.rotation, 64, 64},
                          18.0, 24.0, tr::kLandHeight + 2.0, hx, hy);
    double sx = 0.0;
    double sy = 0.0;
    o.viewer->camera.world_to_screen(hx, hy, sx, sy);
    EXPECT_EQ(entries[0].pole_top, static_cast<std::int32_t>(std::floor(sy)));

    // Without a player record for the local player there are none.
    o.viewer->local_player = 9;
    // The list still holds the entry from the call before, so an empty result also shows that
    // unit_arms clears what it is given. The world has players 0 to 2, so 9 has no record.
    o.viewer->unit_arms(entries);
    EXPECT_TRUE(entries.empty());
}

TEST(StockNoteOverlay, RiseFromHalfAUnitAndExpire) {
    Overlays o;
    o.world().time_ms = 60000;
    // Notes are stamped in the viewer's own note time, so the test takes its times from there and
    // not from the world's clock directly.
    const double now = o.viewer->stock_note_time();
    o.viewer->stock_notes.notes = {{20.5, 24.5, "+1", now}, {22.5, 25.0, "old", now - 2000.0}};
    o.viewer->camera.center_on(tr::TilePos{20, 24});
    const auto at = [&](double height) {
        // The expected position is the note's spot projected at the given height, with both
        // coordinates rounded down to whole pixels.
        const auto [x, y] = o.viewer->overlay_point(20.5, 24.5, height);
        return text_item(static_cast<std::int64_t>(std::floor(x)), static_cast<std::int64_t>(std::floor(y)),
                         "+1", tu::Align::centre);
    };
    const std::vector<tu::DrawItem> fresh = o.viewer->stock_note_items(now);
    // Both notes are still returned, also the one exactly 2000 ms old: building the items does not
    // remove any. That happens in draw_stock_notes.
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0], at(0.5));
    // The height grows by 2 units in 1000 ms, from 0.5 to 2.5.
    EXPECT_EQ(o.viewer->stock_note_items(now + 1000.0)[0], at(2.5));
    // Makes sure the two heights land on different pixel rows; otherwise the checks above would
    // also pass for a note that never rises.
    EXPECT_NE(at(0.5).y, at(2.5).y);

    // The old note is gone after the next drawing, also without an interface.
    o.viewer->hud.reset();
    o.viewer->input->parts.hud = nullptr;
    o.viewer->draw_stock_notes();
    ASSERT_EQ(o.viewer->stock_notes.notes.size(), 1u);
    EXPECT_EQ(o.viewer->stock_notes.notes[0].text, "+1");
}

TEST(ResourceBar, ValuesByTheCityUnderTheMouse) {
    // Plain functions: a std::function per case compiled some twenty
    // functions of its own.
    struct Case {
        const char* what;
        void (*set)(Overlays&);
        Hud::Resources expected;
    };
    // Serves only to work out expected populations and is never changed. Each case builds its own
    // identical world, so the values carry over.
    Overlays reference;
    const ts::World& world = reference.world();
    // Takes the number of inhabitants from the simulation, workers included, so that a change of
    // the fixture's residents or of the formula does not need new numbers here.
    const auto population = [&world, &reference](std::size_t city) {
        return std::uint64_t{ts::city_einwohner(
            world.cities[city], ts::city_workers(world, reference.viewer->buildings, world.cities[city]))};
    };
    Hud::Resources gold;
    gold.money = 1234;
    gold.has_money = true;
    Hud::Resources own = gold;
    // Whole units of goods 22, 23 and 24 in the own city: 167 / 32 is 5, 384 / 32 is 12 and 31 /
    // 32 is 0.
    own.materials = {5, 12, 0};
    own.has_materials = true;
    own.population = population(0);
    own.has_population = true;
    // The banner is the owner's colour, not the player number: 2 for player 0, and 5 for player 1
    // below.
    own.owner_banner = 2;
    Hud::Resources costed = own;
    costed.money_change = 300;
    costed.has_money_change = true;
    // Costs are rounded down to whole units like the stock: 37 / 32 is 1, 64 / 32 is 2 and 20 / 32
    // is 0. The money of 300 is passed on unchanged.
    costed.material_changes = {1, 2, 0};
    costed.has_material_changes = true;
    Hud::Resources foreign = gold;
    foreign.population = population(1);
    foreign.has_population = true;
    foreign.owner_banner = 5;
    // The natives are marked by a flag of their own and leave the banner at its default, although
    // player 2 does have a colour.
    Hud::Resources natives = gold;
    natives.population = population(2);
    natives.has_population = true;
    natives.owner_natives = true;
    // A computer-controlled local player loses the money display but keeps the values of the own
    // city.
    Hud::Resources computer = own;
    computer.money = 0;
    computer.has_money = false;
    const Case cases[] = {
        {"over the sea", [](Overlays& o) { o.aim_at_sea(3, 3); }, gold},
        {"over the own city", [](Overlays& o) { o.aim(0, 4, 2); }, own},
        {"with a preview cost",
         [](Overlays& o) {
             o.aim(0, 4, 2);
             // The cost counts once preview_costed is set with it. The last of the five values is
             // money; the first three are the materials shown in the bar, in 32nds.
             o.viewer->preview_cost = {32 + 5, 64, 20, 0, 300};
             o.viewer->preview_costed = true;
         },
         costed},
        {"over a foreign city", [](Overlays& o) { o.aim(0, 4, 7); }, foreign},
        {"over the natives' village", [](Overlays& o) { o.aim(0, 4, 11); }, natives},
        {"over a city on an island not explored", [](Overlays& o) { o.aim(1, 4, 4); }, gold},
        {"as a computer player",
         [](Overlays& o) {
             o.world().players[0].kind = ts::PlayerKind::computer;
             o.aim(0, 4, 2);
         },
         computer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh viewer per case keeps the mouse, the preview and the changed player kind from
        // leaking into the next one.
        Overlays o;
        c.set(o);
        const Hud::Resources got = o.viewer->resources();
        const Hud::Resources& want = c.expected;
        EXPECT_EQ(got.money, want.money);
        EXPECT_EQ(got.has_money, want.has_money);
        EXPECT_EQ(got.money_change, want.money_change);
        EXPECT_EQ(got.has_money_change, want.has_money_change);
        EXPECT_EQ(got.materials, want.materials);
        EXPECT_EQ(got.has_materials, want.has_materials);
        EXPECT_EQ(got.material_changes, want.material_changes);
        EXPECT_EQ(got.has_material_changes, want.has_material_changes);
        EXPECT_EQ(got.population, want.population);
        EXPECT_EQ(got.has_population, want.has_population);
        EXPECT_EQ(got.owner_banner, want.owner_banner);
        EXPECT_EQ(got.owner_natives, want.owner_natives);
    }
}

TEST(DebugTitle, WholeStrings) {
    // The helpers are static so that the cases are plain functions: a
    // std::function per case compiled some twenty functions of its own.
    static constexpr auto base = [](Overlays& o) { return "Tavrolan - " + o.viewer->game_title() + " | "; };
    // Uses the viewer's own label function for the player part, so the cases test where the label
    // stands and not how it is worded.
    static constexpr auto label = [](Overlays& o, std::uint8_t p) {
        const ts::World& w = o.world();
        return tavro::app::player_label(w.players[p], p, o.viewer->banners, w);
    };
    // The 7 sprites and 3 batches must match what the loop below stores in the viewer before each
    // case.
    static constexpr auto tail = [](double fps) {
        return std::string(" | ") + std::to_string(static_cast<int>(std::lround(fps))) +
               " fps, 7 sprites, 3 batches";
    };
    // Adds a soldier of 200 full hit points and selects it by its id 7. With health 50 the title
    // reads 50 / 200, or 25 %.
    static constexpr auto soldier = [](Overlays& o, std::uint32_t health) {
        o.viewer->figures.types[11].present = true;
        o.viewer->figures.types[11].health = 200;
        ts::Soldier unit;
        unit.id = 7;
        unit.owner = 0;
        unit.figure = 11;
        unit.health = health;
        o.world().add_soldier(unit);
        o.viewer->input->selection.units = {tu::UnitRef{tu::UnitRef::kSoldier, 7}};
    };
    static constexpr auto ship = [](Overlays& o, std::uint8_t exploring) {
        ts::Ship boat;
        boat.id = 3;
        // One byte beyond ASCII, expected in the title as the two UTF-8 bytes C3 A4. A hex escape
        // swallows any hex digits after it, so a name with a letter from a to f or a digit right
        // behind it would need a split literal.
        boat.name = "Kr\xE4he";
        boat.owner = 1;
        boat.exploring = exploring;
        // Three cargo slots for two expected parts: 5 * 32 + 31 shows as 5 t, rounded down, the
        // slot with good 0 is left out despite its amount, and 32 is exactly 1 t.
        boat.cargo = {{23, 5 * 32 + 31, 0, 0}, {0, 64, 0, 0}, {45, 32, 0, 0}};
        o.world().add_ship(boat);
        o.viewer->input->selection.units = {tu::UnitRef{tu::UnitRef::kShip, 3}};
    };
    // Reads the speed from the simulation, which needs ship 3 in the world. The loop therefore
    // calls a case's set before its expected.
    static constexpr auto speed = [](Overlays& o) {
        char text[32];
        std::snprintf(text, sizeof text, " %.1f tiles/s",
                      o.viewer->state->simulation.fleet.speed_milli(*o.world().ship(3)) / 1000.0);
        return std::string(text);
    };
    struct Case {
        const char* what;
        void (*set)(Overlays&);
        std::string (*expected)(Overlays&);
    };
    const Case cases[] = {
        {"the view alone", [](Overlays&) {},
         [](Overlays& o) { return base(o) + "GFX x1.00 | rotation 0" + tail(0); }},
        {"a smaller zoom turned, through the canvas",
         [](Overlays& o) {
             // Zoom level, rotation and canvas are changed together, so the parts are checked in
             // combination. The camera's scale of 1.5 appears as x1.50.
             o.viewer->camera.view.zoom = tr::Zoom::medium;
             o.viewer->camera.view.rotation = 3;
             o.viewer->camera.scale = 1.5;
             o.viewer->canvas_drawn = true;
         },
         [](Overlays& o) { return base(o) + "MGFX x1.50 (canvas) | rotation 3" + tail(0); }},
        {"the smallest zoom", [](Overlays& o) { o.viewer->camera.view.zoom = tr::Zoom::small; },
         [](Overlays& o) { return base(o) + "SGFX x1.00 | rotation 0" + tail(0); }},
        {"a tile of the sea", [](Overlays& o) { o.aim_at_sea(3, 4); },
         [](Overlays& o) { return base(o) + "GFX x1.00 | rotation 0 | tile 3,4" + tail(0); }},
        {"a tile of an own city with a name beyond ASCII",
         [](Overlays& o) {
             o.world().cities[0].name = "K\xF6ln";
             o.aim(0, 4, 2);
         },
         [](Overlays& o) {
             return base(o) + "GFX x1.00 | rotation 0 | tile 14,22 (island 0, K\xC3\xB6ln, " + label(o, 0) +
                    ") | " + tavro::app::crops_text(o.world().islands[0], o.world().balance.climates) +
                    tail(0);
         }},
        {"a tile of an island not explored", [](Overlays& o) { o.aim(1, 2, 3); },
         [](Overlays& o) {
             // Spot 2,3 of island 1 is tile 42,23. The city name stays empty between the commas,
             // and no crops part follows, unlike on the explored island above.
             return base(o) + "GFX x1.00 | rotation 0 | tile 42,23 (island 1, , " + label(o, 1) + ")" +
                    tail(0);
         }},
        {"a soldier with 0 hit points", [](Overlays& o) { soldier(o, 0); },
         [](Overlays& o) {
             // Health 0 reads as unhurt, so the title shows 100 % and not 0 %.
             return base(o) + "GFX x1.00 | rotation 0 | unit #11 (" + label(o, 0) + ") 100 %" + tail(0);
         }},
        {"a wounded soldier in attack mode",
         [](Overlays& o) {
             soldier(o, 50);
             o.viewer->input->order_mode = 1;
         },
         [](Overlays& o) {
             return base(o) + "GFX x1.00 | rotation 0 | unit #11 (" + label(o, 0) + ") 25 % | ATTACK" +
                    tail(0);
         }},
        {"two units on patrol",
         [](Overlays& o) {
             // Neither unit exists in the world: with more than one selected, the title gives the
             // count without looking them up.
             o.viewer->input->selection.units = {tu::UnitRef{tu::UnitRef::kSoldier, 1},
                                                 tu::UnitRef{tu::UnitRef::kShip, 2}};
             o.viewer->input->order_mode = 2;
         },
         [](Overlays& o) { return base(o) + "GFX x1.00 | rotation 0 | 2 selected | PATROL" + tail(0); }},
        {"a ship exploring at step 1", [](Overlays& o) { ship(o, 1); },
         [](Overlays& o) {
             // Step 1 shows 90 %, ten percent less per step. Step 11 would fall below zero and
             // stops at 0 %, as does the step of 200 further down.
             return base(o) + "GFX x1.00 | rotation 0 | ship Kr\xC3\xA4he (" + label(o, 1) + ")" + speed(o) +
                    ", 5 t #23, 1 t #45, exploring 90 %" + tail(0);
         }},
        {"a ship at exploring step 11 on a trade route",
         [](Overlays& o) {
             ship(o, 11);
             o.world().ship(3)->route_active = true;
         },
         [](Overlays& o) {
             return base(o) + "GFX x1.00 | rotation 0 | ship Kr\xC3\xA4he (" + label(o, 1) + ")" + speed(o) +
                    ", 5 t #23, 1 t #45, trade route, exploring 0 %" + tail(0);
         }},
        {"a damaged exploring step", [](Overlays& o) { ship(o, 200); },
         [](Overlays& o) {
             return base(o) + "GFX x1.00 | rotation 0 | ship Kr\xC3\xA4he (" + label(o, 1) + ")" + speed(o) +
                    ", 5 t #23, 1 t #45, exploring 0 %" + tail(0);
         }},
        {"an own ship at an island not explored",
         [](Overlays& o) {
             ship(o, 0);
             ts::Ship& boat = *o.world().ship(3);
             boat.owner = 0;
             // Tile 42,22 lies on island 1, which player 0 has not explored. Together with the
             // ship belonging to the local player, that brings up the hint; the next case keeps
             // the owner but not the place and gets none.
             boat.x = 42;
             boat.y = 22;
         },
         [](Overlays& o) {
             return base(o) + "GFX x1.00 | rotation 0 | ship Kr\xC3\xA4he (" + label(o, 0) + ")" + speed(o) +
                    ", 5 t #23, 1 t #45, X: explore island" + tail(0);
         }},
        {"an own ship at sea",
         [](Overlays& o) {
             ship(o, 0);
             o.world().ship(3)->owner = 0;
         },
         [](Overlays& o) {
             return base(o) + "GFX x1.00 | rotation 0 | ship Kr\xC3\xA4he (" + label(o, 0) + ")" + speed(o) +
                    ", 5 t #23, 1 t #45" + tail(0);
         }},
        {"the demolition tool with its text",
         [](Overlays& o) {
             // The preview text appears behind the tool's description only while a mode is set.
             // The last case leaves a text behind without a mode and expects nothing of it.
             o.viewer->build_tool.set_mode(BuildTool::Mode::demolish);
             o.viewer->preview_text = "nothing";
         },
         [](Overlays& o) {
             return base(o) + "GFX x1.00 | rotation 0 | " + o.viewer->build_tool.describe() + ": nothing" +
                    tail(0);
         }},
        {"no tool part without a mode", [](Overlays& o) { o.viewer->preview_text = "left over"; },
         [](Overlays& o) { return base(o) + "GFX x1.00 | rotation 0" + tail(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Overlays o;
        // Set before the case runs, as the fixed counts in tail rely on them.
        o.viewer->drawn_sprites = 7;
        o.viewer->drawn_batches = 3;
        c.set(o);
        EXPECT_EQ(o.viewer->debug_title(0.0), c.expected(o));
    }
    Overlays o;
    o.viewer->drawn_sprites = 7;
    o.viewer->drawn_batches = 3;
    // The cases all pass 0 frames per second, so this is the one check that the rate is rounded:
    // 59.6 gives 60.
    EXPECT_EQ(o.viewer->debug_title(59.6), base(o) + "GFX x1.00 | rotation 0" + tail(59.6));
}

// With nothing copied, saving opens the list of templates; with a held layout in copy mode it
// opens the page that names and saves it.
TEST(SaveTemplate, OpensTheSavePageOrTheList) {
    // Declared before the viewer so that it outlives it: locals are destroyed in reverse order.
    tavro_test::viewer::DataFolder data;
    Overlays o;
    o.viewer->save_template();
    EXPECT_EQ(o.viewer->hud->template_window.page, tavro::app::TemplateWindow::kList);

    o.viewer->hud->template_window.close();
    o.viewer->build_tool.set_mode(BuildTool::Mode::copy);
    // A single house of 2 by 2 tiles in a layout of the same size. The width of 2 is found again
    // in the pending template below.
    o.viewer->build_tool.held = BuildTool::Layout{{{fx::kHouse, 0, 0, 0, 2, 2}}, 2, 2, 0, 0};
    o.viewer->save_template();
    EXPECT_EQ(o.viewer->hud->template_window.page, tavro::app::TemplateWindow::kSave);
    // The name field starts with the store's next free suggestion instead of being blank.
    EXPECT_EQ(o.viewer->hud->template_window.name_text, o.viewer->template_store().next_name());
    EXPECT_EQ(o.viewer->hud->templates_model.pending.width, 2);

    // Each round sets exactly one of the two flags. The layout is still held in copy mode, so the
    // open menu or end screen alone must keep the window shut.
    for (const bool end_screen : {false, true}) {
        SCOPED_TRACE(end_screen);
        o.viewer->hud->template_window.close();
        o.viewer->hud->menu_open = !end_screen;
        o.viewer->hud->end_screen_open = end_screen;
        o.viewer->save_template();
        EXPECT_FALSE(o.viewer->hud->template_window.is_open());
    }
    o.viewer->hud.reset();
    o.viewer->input->parts.hud = nullptr;
    // Nothing is compared after this call; the test asks that it returns without an interface to
    // open a window in.
    o.viewer->save_template();
}

// Pins the order of the collected list: craters island by island, then the lava lump, then the
// ambient figures. That makes 3 + 1 + 1 entries, and the crater on an unexplored island counts
// like the others.
TEST(EffectFigures, CratersLavaThenCombatAndAmbientLife) {
    Overlays o;
    ts::World& world = o.world();
    world.time_ms = 5000;
    world.islands[0].craters = {{3, 4, 0}};
    world.islands[1].craters = {{1, 1, 0}, {6, 2, 0}};
    ts::LavaLump lump;
    lump.island = 0;
    // Coordinates carry 16 fractional bits, so this is 15 and 100/65536. The odd remainder makes a
    // loss of the fraction visible in the comparison with lava_position.
    lump.x = (15 << 16) + 100;
    lump.y = (26 << 16);
    lump.z = 258867;
    lump.vx = 30000;
    lump.vz = -2000;
    // The lump's times are in microseconds while the world's are in milliseconds. At 5000 ms the
    // lump has flown for 4,000,000 microseconds, which gives the time offset of 4000, and the
    // moment lies between its last and next step.
    lump.launch_us = 1'000'000;
    lump.last_us = 4'800'000;
    lump.next_us = 5'300'000;
    lump.size = 2;
    world.volcanoes.lumps = {lump};
    tr::EffectFigure ambient;
    ambient.figure = 500;
    o.viewer->ambient.effects = {ambient};

    o.viewer->collect_effects();
    // A reference to the viewer's list and not a copy, which the storage check at the end depends
    // on.
    const std::vector<tr::EffectFigure>& got = o.viewer->effect_figures;
    ASSERT_EQ(got.size(), 5u);
    const auto crater = [](double x, double y, std::uint16_t island) {
        tr::EffectFigure f;
        f.x = x;
        f.y = y;
        f.height = 3.2;
        f.figure = 68;
        f.sheet = 6;
        f.island = island;
        return f;
    };
    // A crater's figure stands 2 tiles past its spot in both directions: island origin 10,20 plus
    // spot 3,4 plus 2 is 15,26. The same sum gives 43,23 and 48,24 on island 1.
    EXPECT_EQ(got[0], crater(15.0, 26.0, 0));
    EXPECT_EQ(got[1], crater(43.0, 23.0, 1));
    EXPECT_EQ(got[2], crater(48.0, 24.0, 1));
    // The expected flight position is taken at the world's time converted to microseconds, so it
    // must be changed along with time_ms above.
    const std::array<double, 3> at = ts::lava_position(lump, 5'000'000);
    EXPECT_EQ(got[3].x, at[0]);
    EXPECT_EQ(got[3].y, at[1]);
    EXPECT_EQ(got[3].height, at[2]);
    EXPECT_EQ(got[3].ground, ts::lava_ground(world, o.viewer->buildings, at[0], at[1]));
    EXPECT_EQ(got[3].figure, 69);
    // The animation follows the lump's size of 2.
    EXPECT_EQ(got[3].anim, 2);
    EXPECT_EQ(got[3].time_offset, 4000u);
    EXPECT_EQ(got[3].sheet, 6);
    EXPECT_EQ(got[3].island, 0);
    EXPECT_EQ(got[4], ambient);

    // The list keeps its room from frame to frame.
    const tr::EffectFigure* storage = got.data();
    o.viewer->collect_effects();
    EXPECT_EQ(o.viewer->effect_figures.data(), storage);
}

TEST(MapHitTests, NothingWhileTheGraphicsAreNotReady) {
    Overlays o;
    ts::Soldier unit;
    unit.id = 4;
    o.world().add_soldier(unit);
    tr::FigureInstance figure;
    figure.x = 18.0;
    figure.y = 24.0;
    // The soldier has both a world record and a figure, so missing graphics are the one reason
    // left for getting no sprites.
    o.viewer->soldier_figures.entries.push_back({4, 0});
    o.viewer->soldier_figures.instances.push_back(figure);
    EXPECT_FALSE(o.viewer->unit_sprites(tu::UnitRef{tu::UnitRef::kSoldier, 4}));
    // Starts with three entries to show that the call empties the list even when it has nothing to
    // add.
    std::vector<tr::TileHit> hits(3);
    o.viewer->tiles_at_pixel(100, 100, hits);
    EXPECT_TRUE(hits.empty());
    // A level still being prepared holds nothing yet.
    o.viewer->zoom_graphics[0].emplace();
    EXPECT_FALSE(o.viewer->unit_sprites(tu::UnitRef{tu::UnitRef::kSoldier, 4}));
    o.viewer->tiles_at_pixel(100, 100, hits);
    EXPECT_TRUE(hits.empty());
}

// The sample's ships, carts and soldiers as the map input picks them: the
// hull and its flag of a ship, the cart figure of a trade cart, a soldier's
// figure without its shadow.
TEST(MapHitTests, SpritesOfTheSampleUnits) {
    tavro_test::viewer::DataFolder data;
    std::unique_ptr<MapViewer> viewer = tavro_test::viewer::sample_viewer();
    ASSERT_TRUE(viewer);
    // Sprites can be looked up only in a prepared level, so this comes before the viewer is asked
    // for any.
    ASSERT_TRUE(viewer->ensure_graphics(viewer->camera.view.zoom).ok());
    // The sample's carts look like its carriers: the sample defines no cart
    // figure of its own.
    ta::FigureTable& figures = viewer->figures;
    // Grows the table when the cart's number lies past its end and never shrinks it. It happens
    // before the copy below, so no element moves while it is being copied.
    figures.types.resize(std::max<std::size_t>(figures.types.size(), ts::Ship::kTradeCart + 1));
    for (std::size_t i = 0; i < figures.types.size(); ++i) {
        // Takes the first defined figure with animations, and passes over the cart's own slot so
        // that it is not copied onto itself.
        if (i == ts::Ship::kTradeCart || !figures.types[i].present || figures.types[i].anims.empty())
            continue;
        figures.types[ts::Ship::kTradeCart] = figures.types[i];
        // The copy brought along the number of its source; it has to match the slot it now sits
        // in.
        figures.types[ts::Ship::kTradeCart].number = ts::Ship::kTradeCart;
        break;
    }
    viewer->update(16);
    // One cart drives on the road north of the Kontor, where it is seen.
    for (ts::Ship& ship : viewer->state->world.ships) {
        if (ship.figure != ts::Ship::kTradeCart) continue;
        const ts::WorldIsland& town = viewer->state->world.islands[0];
        // The first cart is placed on a whole tile at a fixed spot of island 0, with no fine
        // offset, so that its figure does not depend on where the sample had left it.
        ship.x = static_cast<std::uint16_t>(town.x + 4);
        ship.y = static_cast<std::uint16_t>(town.y + 3);
        ship.fine_x = 0;
        ship.fine_y = 0;
        break;
    }
    // Moving the ship record does not move its figure. The figures are advanced once more before
    // they are compared.
    viewer->advance_figures(16, 16);
    ASSERT_FALSE(viewer->cart_figures.instances.empty());
    const tavro::app::ZoomGraphics* level = viewer->graphics();
    ASSERT_TRUE(level != nullptr && level->prepared);
    tr::WorldLayers layers;
    viewer->world_layers(*level, layers);
    const ts::World& world = viewer->state->world;
    const tr::WorldView view{viewer->camera.view.zoom, viewer->camera.view.rotation, world.width,
                             world.height};
    // Having no result and expecting no commands count as equal. Otherwise number and order must
    // agree and each command is compared byte for byte, so no field can differ unnoticed.
    const auto same = [](const std::optional<tavro::app::MapInput::UnitSprites>& got,
                         const std::vector<tr::DrawCommand>& want) {
        if (!got) return want.empty();
        if (got->count != want.size()) return false;
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (std::memcmp(&got->commands[i], &want[i], sizeof(tr::DrawCommand)) != 0) return false;
        }
        return true;
    };
    // Builds the commands expected for a cart or soldier from the renderer's own function,
    // dropping those of mode 1, the shadow. An undrawable figure gives an empty list.
    const auto figure_commands = [&](const tr::FigureInstance& figure) {
        std::vector<tr::DrawCommand> commands;
        tr::FigureSprites drawn;
        if (!tr::land_figure_sprites(figure, world, view, layers, drawn)) return commands;
        for (std::size_t i = 0; i < drawn.count; ++i) {
            if (drawn.commands[i].mode != 1) commands.push_back(drawn.commands[i]);
        }
        return commands;
    };
    // Units without sprites pass the comparison too, so these counters make sure that at least one
    // cart and one ship were really compared.
    std::size_t carts = 0;
    std::size_t ships = 0;
    for (const ts::Ship& ship : world.ships) {
        SCOPED_TRACE(ship.id);
        const auto got = viewer->unit_sprites(tu::UnitRef{tu::UnitRef::kShip, ship.id});
        std::vector<tr::DrawCommand> want;
        if (ship.figure == ts::Ship::kTradeCart) {
            if (const tr::FigureInstance* cart = viewer->cart_figures.find(ship.id))
                want = figure_commands(*cart);
            carts += want.empty() ? 0 : 1;
        } else {
            tr::ShipSprites drawn;
            // Uses the viewer's animation time, as a different one could select another frame and
            // make equal ships look different.
            if (tr::ship_sprites(ship, world, view, layers, viewer->animation_clock.game_ms, drawn)) {
                // The hull goes before the flag, and the order is part of the comparison.
                if (drawn.hull.present) want.push_back(drawn.hull.command);
                if (drawn.flag.present) want.push_back(drawn.flag.command);
            }
            ships += want.empty() ? 0 : 1;
        }
        EXPECT_TRUE(same(got, want));
    }
    EXPECT_GT(carts, 0u);
    EXPECT_GT(ships, 0u);
    std::size_t soldiers = 0;
    for (const ts::Soldier& soldier : world.soldiers) {
        SCOPED_TRACE(soldier.id);
        std::vector<tr::DrawCommand> want;
        if (const std::optional<tr::FigureInstance> figure = viewer->soldier_figures.find(soldier.id))
            want = figure_commands(*figure);
        soldiers += want.empty() ? 0 : 1;
        EXPECT_TRUE(same(viewer->unit_sprites(tu::UnitRef{tu::UnitRef::kSoldier, soldier.id}), want));
    }
    EXPECT_GT(soldiers, 0u);
    // Figures whose own sprites lie past the sheet leave the soldiers only
    // their shadows: nothing to pick.
    std::vector<std::uint32_t> shadows;
    // Gathers the figures that serve as shadows, so that the loop below leaves their graphics
    // alone and the soldiers still have a shadow to draw.
    for (const ta::FigureType& type : figures.types) shadows.push_back(type.shadow);
    for (std::size_t i = 0; i < figures.types.size(); ++i) {
        // The number lies far beyond the sheet and still leaves 255 before 32 bits wrap, so small
        // offsets added to it do not come back round to valid sprites.
        if (std::find(shadows.begin(), shadows.end(), i) == shadows.end()) figures.types[i].gfx = 0xFFFFFF00u;
    }
    for (const ts::Soldier& soldier : world.soldiers) {
        SCOPED_TRACE(soldier.id);
        // A soldier reduced to its shadow has to give no result at all, not a result with zero
        // commands.
        EXPECT_FALSE(viewer->unit_sprites(tu::UnitRef{tu::UnitRef::kSoldier, soldier.id}));
    }
    // A unit the world does not have gives none.
    EXPECT_FALSE(viewer->unit_sprites(tu::UnitRef{tu::UnitRef::kShip, 999999}));
    EXPECT_FALSE(viewer->unit_sprites(tu::UnitRef{tu::UnitRef::kSoldier, 999999}));
}

}  // namespace
