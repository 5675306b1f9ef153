/*
 * Checks what the game screen works out from the page, the selection, the tool, the mouse and the
 * clock: which parts of the map are lit, which text the status line shows and what the interface
 * is told. Tests build a small town, wrap it in a Screen, which joins a viewer with an interface
 * and a map input, set some state and then ask the viewer for the result. Several results are kept
 * between calls, so some tests use one Screen for a whole series of steps whose order matters. The
 * last test needs just the interface and checks how its selection is numbered.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "assets/text_table.h"
#include "halvkit/platform/clock.h"
#include "render/tile_lighting.h"
#include "sim/outcome/score_sheet.h"
#include "sim/paths/catchment.h"
#include "tests/app/town_fixture.h"
#include "tests/app/viewer_fixture.h"

namespace {

namespace hp = halvkit::platform;
namespace tr = tavro::render;
using namespace tavro_test::town;
using tavro::app::BuildTool;
using tavro::app::Hud;
using tavro::app::MapInput;
using tavro::app::MapViewer;
using tavro::app::Selection;
using Mode = BuildTool::Mode;

// The town's buildings: player 0 has two farms, a house, a Kontor and a
// fishery; player 1, its trade partner, a Kontor; player 2 a Kontor too.
Town town() {
    Town t;
    // Two farms, so that selecting one can show that the other is lit as well.
    t.put(kFarm, 2, 2, 0);
    t.put(kFarm, 14, 2, 0);
    t.put(kHouse, 10, 10, 0);
    t.put(kKontor, 18, 10, 0, 1);
    t.put(kFishery, 22, 14, 0, 1);
    t.put(kKontor, 2, 8, 1, 0);
    t.put(kKontor, 6, 12, 2, 2);
    // The cities are tied to the Kontors above: city 0 of player 1 has the tile (2, 8), city 1 of
    // player 0 has (18, 10) and city 2 of player 2 has (6, 12). The fifth argument of each Kontor
    // is the number of its city, so the two lists have to be changed together.
    t.city(0, 1, ts::TilePos{2, 8});
    t.city(1, 0, ts::TilePos{18, 10});
    t.city(2, 2, ts::TilePos{6, 12});
    // Cities 0 and 1 trade, and city 2 trades with nobody. The lighting test needs both, a
    // partner's Kontor and one without trade.
    t.trade(0, 1);
    return t;
}

// The game screen over the town, with an interface and a map input but
// neither window nor installation.
struct Screen {
    std::unique_ptr<MapViewer> viewer;
    // Filled by the constructor but not handed to the interface. A test that wants status texts
    // points hud().texts here itself.
    ta::TextTable texts;

    explicit Screen(Town t = town(), tavro::app::ViewerOptions options = {}) {
        ta::FigureTable figures;
        // Forty blank figure types, enough that figure 21, the ship of the tile status test, lies
        // inside the table.
        figures.types.resize(40);
        viewer = std::make_unique<MapViewer>(ta::GameDirectory{}, std::move(t.table), std::move(t.world),
                                             ta::Palette{}, std::move(figures), std::move(options));
        viewer->local_player = 0;
        viewer->state->world.islands[0].set_explored(0);
        viewer->hud = std::make_unique<Hud>();
        // The size matters to the mouse tests: at 800 by 600 the map takes up 600 by 574 pixels,
        // and their edge cases lie exactly on that border.
        viewer->hud->layout(800, 600, 1.0);
        viewer->input = tavro_test::viewer::player_input(*viewer, viewer->hud.get());
        // Each text names its own section and index, for example "LEISTE 224", so an expected
        // string shows both where the viewer looked and under which number. 240 entries reach past
        // the highest index that is expected.
        for (const char* section : {"WOHNHAUS", "LEISTE", "GAME"}) {
            for (int i = 0; i < 240; ++i)
                texts.sections[section].push_back(std::string(section) + " " + std::to_string(i));
        }
    }
    ts::World& world() { return viewer->state->world; }
    Hud& hud() { return *viewer->hud; }
    MapInput& input() { return *viewer->input; }
    // The screen without its interface, which the map input forgets too.
    void drop_hud() {
        viewer->hud.reset();
        input().parts.hud = nullptr;
    }
    // Selects a building by its tile, with the other fields at their defaults. It goes through
    // set_selection, as that is where the serial number of the selection is kept.
    void select(std::uint16_t x, std::uint16_t y) {
        Selection selection;
        selection.kind = Selection::Kind::building;
        selection.x = x;
        selection.y = y;
        hud().set_selection(selection);
    }
};

// A catchment of the town's island as the map lights it, in world tiles.
tr::TileLighting::Circle world_circle(const ta::BuildingType& type, std::uint8_t rotation, ts::TilePos tile) {
    ts::Catchment c = ts::catchment_of(type, rotation, tile);
    // catchment_of is given a tile of the island, while the lighting works in world tiles, so the
    // island's origin has to be added to the centre.
    c.centre.x += static_cast<std::int32_t>(kIslandX);
    c.centre.y += static_cast<std::int32_t>(kIslandY);
    tr::TileLighting::Circle circle;
    circle.set(c);
    return circle;
}

// The lighting a case expects. The defaults mean that nothing is lit and that there is no player,
// so a Lit left untouched serves as the answer "none".
struct Lit {
    std::uint8_t mode = tr::TileLighting::off;
    std::uint8_t player = 255;
    std::vector<tr::TileLighting::Circle> circles;
    tr::TileLighting::Circle outline;
    bool borders = false;
    bool sea = false;
    std::vector<tr::TileLighting::Harbour> harbours;
};

void expect_lit(const tr::TileLighting& got, const Lit& want) {
    // Converted to int because gtest prints 8-bit numbers as characters, which would make a
    // failure hard to read.
    EXPECT_EQ(int{got.mode}, int{want.mode});
    EXPECT_EQ(int{got.player}, int{want.player});
    EXPECT_EQ(got.circles, want.circles);
    EXPECT_EQ(got.outline, want.outline);
    EXPECT_EQ(got.foreign_borders, want.borders);
    EXPECT_EQ(got.light_sea, want.sea);
    EXPECT_EQ(got.harbours, want.harbours);
    // The island of the harbours is compared only when some are expected. It needs no field in
    // Lit, since the town's buildings stand on island 0.
    if (!want.harbours.empty()) {
        EXPECT_EQ(got.harbour_island, 0);
    }
}

// Each case prepares a fresh Screen and compares its whole lighting. A tool that places something
// comes first; otherwise the page decides. The build page lights the player's territory or the
// circles of the selected type, the selection page lights circles, water or harbours, and the
// options page lights nothing.
TEST(MapLighting, WhatIsLitByToolPageAndSelection) {
    // Supplies the building types from which the expected circles are made. The screens under test
    // build towns of their own.
    const Town t = town();
    const ta::BuildingType& farm = t.type(kFarm);
    const ta::BuildingType& kontor = t.type(kKontor);
    const std::vector<tr::TileLighting::Circle> farms = {world_circle(farm, 0, {2, 2}),
                                                         world_circle(farm, 0, {14, 2})};
    const Lit territory{tr::TileLighting::territory_mode, 0, {}, {}, true, false, {}};
    const Lit none;
    struct Case {
        const char* what;
        std::function<void(Screen&)> set;
        Lit expected;
    };
    const auto page = [](std::uint32_t mode) { return [mode](Screen& s) { s.hud().mode = mode; }; };
    // Joins two preparations and runs them in the order given. This matters where the first
    // removes the interface and the second then uses the tool.
    const auto then = [](std::function<void(Screen&)> a, std::function<void(Screen&)> b) {
        return [a, b](Screen& s) {
            a(s);
            b(s);
        };
    };
    const auto selecting = [](std::uint16_t x, std::uint16_t y) {
        return [x, y](Screen& s) { s.select(x, y); };
    };
    const auto placing = [](std::uint32_t id) {
        return [id](Screen& s) {
            // The town's house is in no build menu: with a cost and a build
            // menu picture it is listed.
            for (ta::BuildingType& type : s.viewer->buildings.types) {
                // Types that already have a cost, like those the build menu offers anyway, are
                // left as they are.
                if (type.id != id || type.cost_money != 0) continue;
                type.cost_money = 1;
                type.build_gfx = 1;
            }
            // Has to follow the change to the table and precede select: the tool makes its list of
            // choices from the table, and a house missing from that list could not be selected.
            s.viewer->build_tool.table_replaced();
            s.viewer->build_tool.mode = Mode::build;
            EXPECT_TRUE(s.viewer->build_tool.select(id));
            // Turned once on purpose, so that the expected outline, worked out for rotation 1 at
            // tile (5, 6), also proves that the tool's rotation is used.
            s.viewer->build_tool.rotation = 1;
            EXPECT_TRUE(tavro_test::viewer::aim_at_spot(s.input(), BuildTool::Spot{0, 5, 6}));
        };
    };
    // In the partner's row the tile (3, 9) is clicked, but the harbour is expected at (2, 8). Any
    // tile of a building selects the whole of it, and the harbour is given by the tile it was put
    // on.
    const Case cases[] = {
        {"build page, nothing selected", page(Hud::kBuildPage), territory},
        {"build page, a farm selected",
         then(page(Hud::kBuildPage), selecting(2, 2)),
         {tr::TileLighting::circles_mode, 0, farms, {}, true, false, {}}},
        {"build page, a house selected", then(page(Hud::kBuildPage), selecting(10, 10)), territory},
        {"placing a farm: its outline at the spot",
         then(page(Hud::kInformationPage), placing(kFarm)),
         {tr::TileLighting::territory_mode, 0, {}, world_circle(farm, 1, {5, 6}), true, false, {}}},
        {"placing a house: no outline", placing(kHouse), territory},
        {"placing with nothing to choose",
         [](Screen& s) {
             // Build mode alone does not light the territory: with an empty list there is nothing
             // to place, so nothing is lit.
             s.viewer->build_tool.buildings.clear();
             s.viewer->build_tool.mode = Mode::build;
         },
         none},
        {"holding a layout to copy",
         [](Screen& s) {
             // The same mode with and without a held layout gives different results. Once a layout
             // is held it is about to be placed, so the territory is lit; while the player still
             // chooses what to copy, it is not.
             s.viewer->build_tool.mode = Mode::copy;
             s.viewer->build_tool.held = BuildTool::Layout{};
         },
         territory},
        {"choosing what to copy", [](Screen& s) { s.viewer->build_tool.mode = Mode::copy; }, none},
        {"selection page, a farm",
         then(page(Hud::kInformationPage), selecting(2, 2)),
         {tr::TileLighting::circles_mode, 0, farms, {}, false, false, {}}},
        {"selection page, the own Kontor lights its harbour",
         then(page(Hud::kInformationPage), selecting(18, 10)),
         {tr::TileLighting::circles_mode,
          0,
          {world_circle(kontor, 0, {18, 10})},
          {},
          false,
          false,
          {{18, 10}}}},
        {"selection page, a fishery lights the water",
         then(page(Hud::kInformationPage), selecting(22, 14)),
         {tr::TileLighting::circles_mode,
          0,
          {world_circle(t.type(kFishery), 0, {22, 14})},
          {},
          false,
          true,
          {}}},
        {"selection page, a partner's Kontor: only its harbour",
         then(page(Hud::kInformationPage), selecting(3, 9)),
         {tr::TileLighting::circles_mode, 0, {}, {}, false, false, {{2, 8}}}},
        {"selection page, a Kontor without trade", then(page(Hud::kInformationPage), selecting(6, 12)), none},
        {"selection page, a house", then(page(Hud::kInformationPage), selecting(10, 10)), none},
        {"selection page, a ship",
         then(page(Hud::kInformationPage),
              [](Screen& s) {
                  // The ship's selection carries the tile (2, 2), where a farm stands. The kind
                  // has to be looked at first, or the farm's circles would be lit.
                  s.hud().set_selection(Selection{Selection::Kind::ship, 0, 2, 2, 1, 255, 0, 0});
              }),
         none},
        {"options page, a farm", then(page(30014), selecting(2, 2)), none},
        {"no interface", [](Screen& s) { s.drop_hud(); }, none},
        {"no interface, placing a farm",
         then([](Screen& s) { s.drop_hud(); }, placing(kFarm)),
         {tr::TileLighting::territory_mode, 0, {}, world_circle(farm, 1, {5, 6}), true, false, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case, because the cases change the building table and may remove
        // the interface.
        Screen screen;
        c.set(screen);
        expect_lit(screen.viewer->tile_lighting(), c.expected);
    }

    SCOPED_TRACE("classic look and the editor");
    Screen classic;
    // With this setting the territory is still lit, but the foreign borders are not, unlike in the
    // first row of the table.
    classic.viewer->settings.display.graphics = 1;
    classic.hud().mode = Hud::kBuildPage;
    expect_lit(classic.viewer->tile_lighting(),
               Lit{tr::TileLighting::territory_mode, 0, {}, {}, false, false, {}});
    tavro::app::ViewerOptions editing;
    // In the editor the build page and a selected farm, which light circles in the game, light
    // nothing.
    editing.editor = true;
    Screen editor(town(), editing);
    editor.hud().mode = Hud::kBuildPage;
    editor.select(2, 2);
    expect_lit(editor.viewer->tile_lighting(), none);
}

// The circles of a selection are kept until another is selected or the
// screen counts construction.
TEST(MapLighting, CirclesAreWorkedOutAgainOnlyForANewSelectionOrConstruction) {
    Screen screen;
    screen.hud().mode = Hud::kInformationPage;
    screen.select(2, 2);
    // Asking for the lighting is also what fills the kept circles, so every call here is a step of
    // the test and not just a look at the result.
    const auto circles = [&screen] { return screen.viewer->tile_lighting().circles.size(); };
    EXPECT_EQ(circles(), 2u);
    // Builds straight on the island's map, which leaves the construction counter as it was. The
    // viewer therefore still answers with 2 circles, although a third farm stands.
    EXPECT_TRUE(
        screen.world().islands[0].map.build(screen.viewer->buildings.types[4], 2, 12, 0, 0, 0, 1).ok());
    EXPECT_EQ(circles(), 2u) << "the same selection without construction";
    screen.viewer->construction_counter += 1;
    EXPECT_EQ(circles(), 3u) << "after construction";
    EXPECT_TRUE(
        screen.world().islands[0].map.build(screen.viewer->buildings.types[4], 14, 6, 0, 0, 0, 1).ok());
    // The same tile again is the same selection, so the answer stays at 3 although four farms
    // stand now. Selecting the farm at (14, 2) counts as new and brings the 4.
    screen.select(2, 2);
    EXPECT_EQ(circles(), 3u) << "the same building selected again";
    screen.select(14, 2);
    EXPECT_EQ(circles(), 4u) << "another building";
}

// The text comes from the unit under the mouse, or else from the tile, and is empty as soon as the
// mouse leaves the map area or the interface or its texts are missing.
TEST(StatusLine, TileStatusUnderTheMouse) {
    Screen screen;
    screen.hud().texts = &screen.texts;
    ts::Ship ship;
    ship.id = 1;
    ship.figure = 21;
    ship.owner = 0;
    screen.world().add_ship(ship);
    struct Case {
        const char* what;
        std::function<void(Screen&)> set;
        std::string expected;
    };
    // Makes a preparation that first brings the wanted tile or ship under the mouse and then moves
    // the mouse to (x, y), with the map following where that point allows it. The ship is put back
    // to its corner each time, since all cases share one screen.
    const auto at = [](double x, double y, std::optional<BuildTool::Spot> spot,
                       std::optional<tavro::ui::UnitRef> unit) {
        return [=](Screen& s) {
            namespace tv = tavro_test::viewer;
            MapInput& input = s.input();
            // The ship lies away from everything unless it is the unit under the mouse.
            ts::Ship& ship = *s.world().ship(1);
            ship.fine_x = ship.fine_y = 0;
            if (spot) {
                ASSERT_TRUE(tv::aim_at_spot(input, *spot));
            } else {
                tv::aim_off_map(input);
            }
            if (unit && spot) {
                const tavro::render::TilePos tile = tv::spot_tile(input, *spot);
                // Ship positions have 4096 steps to a tile, and 2048 more is the middle of it. For
                // tile 5 that gives 5 * 4096 + 2048 = 22528.
                ship.fine_x = static_cast<std::int32_t>(tile.x * 4096 + 2048);
                ship.fine_y = static_cast<std::int32_t>(tile.y * 4096 + 2048);
                // The box exists only once the ship has been placed in view, so it is asked for
                // after the move. Its middle is a point that surely hits the ship.
                const auto box = input.unit_box(*unit);
                ASSERT_TRUE(box);
                tv::move_mouse(input, box->x + box->width / 2, box->y + box->height / 2);
            }
            // This is the whole screen and not just the map. At (600, 100) the ship is therefore
            // still found under the mouse, which proves that the empty status there comes from the
            // border of the map area and not from a missing unit.
            const bool on_map = x >= 0 && y >= 0 && x < 800 && y < 600;
            // Island 3 does not exist, so no tile of it can be checked under the mouse; such a
            // case just moves the mouse.
            if (on_map && spot && spot->island < s.world().islands.size()) {
                tv::bring_mouse_to(input, x, y);
                if (unit) {
                    EXPECT_EQ(input.unit_at_mouse(), unit);
                } else {
                    EXPECT_EQ(input.spot_at_mouse(), spot);
                }
            } else {
                tv::move_mouse(input, x, y);
            }
        };
    };
    // The house was put at (10, 10), so this is another of its tiles and not the one it is stored
    // under.
    const BuildTool::Spot house{0, 11, 10};
    const tavro::ui::UnitRef unit{tavro::ui::UnitRef::kShip, 1};
    // The upper limits are exclusive: 599.5 and 573.5 still lie on the map, 600 and 574 do not.
    // The last two rows take away the texts and then the interface without putting them back, so
    // they have to stay at the end.
    const Case cases[] = {
        {"a tile", at(100, 100, house, std::nullopt), "WOHNHAUS 0"},
        {"a unit before the tile", at(100, 100, house, unit), "LEISTE 224"},
        // 800 × 600 fits the interface at 0.78125: the map is 600 × 574.
        {"the map's last pixel", at(599.5, 573.5, house, std::nullopt), "WOHNHAUS 0"},
        {"right of the map", at(600, 100, house, unit), ""},
        {"below the map", at(100, 574, house, unit), ""},
        {"left of the map", at(-0.5, 100, house, unit), ""},
        {"nothing under the mouse", at(100, 100, std::nullopt, std::nullopt), ""},
        {"no such island", at(100, 100, BuildTool::Spot{3, 1, 1}, std::nullopt), ""},
        {"no text table",
         [&](Screen& s) {
             at(100, 100, house, unit)(s);
             s.hud().texts = nullptr;
         },
         ""},
        {"no interface",
         [&](Screen& s) {
             at(100, 100, house, unit)(s);
             s.drop_hud();
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(screen);
        EXPECT_EQ(screen.viewer->tile_status(), c.expected);
    }
}

// Which text the status line shows, first rule that applies: a notice, the
// tool's preview text, what lies under the mouse.
TEST(StatusLine, NoticeThenPreviewThenTileStatus) {
    // The rules meet at exact times. A notice given at 1000 shows at 4999 but not at 5000. A tool
    // hides it, unless template_notice_until is later than now: with 4000 it still shows at 2000
    // and is gone at 4000. A tool without a preview text gives an empty line and not the tile's
    // status.
    struct Case {
        const char* what;
        std::uint64_t now;
        std::uint64_t template_until;
        Mode mode;
        std::string preview;
        std::string expected;
    };
    // The notice is shown until 5000, the tile under the mouse is a house.
    const Case cases[] = {
        {"a notice", 4999, 0, Mode::none, "", "Saved"},
        {"a notice over the preview text", 1000, 0, Mode::none, "Costs", "Saved"},
        {"a template's notice over the copy tool", 2000, 4000, Mode::copy, "Copy", "Saved"},
        {"a notice yields to a tool", 2000, 0, Mode::build, "Costs", "Costs"},
        {"a template's notice ended", 4000, 4000, Mode::copy, "Copy", "Copy"},
        {"a tool without preview text", 2000, 0, Mode::demolish, "", ""},
        {"the notice ended", 5000, 0, Mode::none, "", "WOHNHAUS 0"},
        {"preview text without a tool", 6000, 0, Mode::none, "Plan", "Plan"},
        {"nothing else", 6000, 0, Mode::none, "", "WOHNHAUS 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        screen.hud().texts = &screen.texts;
        ASSERT_TRUE(tavro_test::viewer::aim_at_spot(screen.input(), BuildTool::Spot{0, 10, 10}));
        tavro_test::viewer::bring_mouse_to(screen.input(), 100, 100);
        // Given at 1000, so it lasts 4000 ms. The times in the table are chosen around its end.
        screen.viewer->presenter.notify("Saved", "", 1000);
        screen.viewer->template_notice_until = c.template_until;
        screen.viewer->build_tool.mode = c.mode;
        screen.viewer->preview_text = c.preview;
        EXPECT_EQ(screen.viewer->status_line(c.now), c.expected);
    }
}

// The tile status is made again when the mouse moves, after 100 ms, when the
// clock goes back and after a tool showed its preview; else the last one is
// shown. Changing what lies under the mouse shows which.
TEST(StatusLine, TileStatusAtMostEveryHundredMillisecondsUnlessTheMouseMoves) {
    Screen screen;
    screen.hud().texts = &screen.texts;
    // The same place as in the first step, so that step does not differ from the start by a mouse
    // move.
    screen.input().mouse_x = 50;
    screen.input().mouse_y = 50;
    const BuildTool::Spot house{0, 10, 10};
    const BuildTool::Spot kontor{0, 18, 10};  // the status text of a Kontor is empty
    struct Step {
        std::uint64_t now;
        BuildTool::Spot spot;
        double mouse_x;
        Mode mode;
        std::string expected;
    };
    // The text made at 1000 is kept at 1099 and made again at 1100. At 1121 only 21 ms have
    // passed, but the mouse went from 50 to 51. At 900 the clock has gone back. At 920 only 20 ms
    // have passed since then, but the tool's preview came between, so the status is made again.
    const Step steps[] = {
        {1000, house, 50, Mode::none, "WOHNHAUS 0"},
        {1050, kontor, 50, Mode::none, "WOHNHAUS 0"},
        {1099, kontor, 50, Mode::none, "WOHNHAUS 0"},
        {1100, kontor, 50, Mode::none, ""},
        {1120, house, 50, Mode::none, ""},
        {1121, house, 51, Mode::none, "WOHNHAUS 0"},
        {1150, kontor, 51, Mode::none, "WOHNHAUS 0"},
        {900, kontor, 51, Mode::none, ""},
        {910, house, 51, Mode::build, ""},
        {920, house, 51, Mode::none, "WOHNHAUS 0"},
    };
    // One screen for the whole list, since each step depends on the text and the time the previous
    // one left behind.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        // What lies under the mouse changes as the map scrolls under it.
        ASSERT_TRUE(tavro_test::viewer::aim_at_spot(screen.input(), step.spot));
        // Brings the chosen tile to the given point. While mouse_x stays the same, the viewer sees
        // a changed tile under a mouse that has not moved, which is what the kept text depends on.
        tavro_test::viewer::bring_mouse_to(screen.input(), step.mouse_x, 50);
        EXPECT_EQ(screen.input().spot_at_mouse(), step.spot);
        screen.viewer->build_tool.mode = step.mode;
        EXPECT_EQ(screen.viewer->status_line(step.now), step.expected);
    }
}

// Replaces the clock by one that moves 250 ms for each advance_fixed_clock. The destructor sets
// the step back to 0 even when an ASSERT leaves the test early, so the next test does not inherit
// it.
struct StatusClock {
    StatusClock() { hp::use_fixed_clock(250); }
    ~StatusClock() { hp::use_fixed_clock(0); }
};

TEST(StatusLine, TheInterfaceIsToldTextRotationsAndPlacing) {
    const StatusClock clock;
    Screen screen;
    screen.hud().texts = &screen.texts;
    // The view and the tool get different rotations, so that mixing up the two fields would be
    // noticed.
    screen.viewer->camera.view.rotation = 2;
    screen.viewer->build_tool.rotation = 3;
    screen.viewer->build_tool.mode = Mode::build;
    EXPECT_TRUE(screen.viewer->build_tool.select(kFarm));
    screen.viewer->preview_text = "Costs";
    screen.viewer->wood_shortage = true;
    screen.viewer->update_hud();
    EXPECT_EQ(screen.hud().status_text, "Costs");
    EXPECT_EQ(screen.hud().view_rotation, 2);
    EXPECT_EQ(screen.hud().tool_rotation, 3);
    EXPECT_TRUE(screen.hud().placing);
    EXPECT_TRUE(screen.hud().lacks_wood);
    // wood_shortage stays true in the viewer. Just the tool's mode changes, so the cleared flag in
    // the interface comes from placing having ended.
    screen.viewer->build_tool.mode = Mode::demolish;
    screen.viewer->update_hud();
    EXPECT_FALSE(screen.hud().placing);
    EXPECT_FALSE(screen.hud().lacks_wood) << "wood is missed only while placing";
}

// The player's figures are taken again once a second, and only while the
// selection page is shown.
TEST(StatusLine, FiguresOnceASecondOnTheSelectionPage) {
    const StatusClock clock;
    Screen screen;
    const auto refreshed = [&screen] { return screen.viewer->figures_cache.refreshed; };
    const std::uint64_t start = hp::ticks_ms();
    screen.hud().mode = Hud::kBuildPage;
    screen.viewer->update_hud();
    EXPECT_EQ(refreshed(), std::nullopt) << "not on the selection page";
    screen.hud().mode = Hud::kInformationPage;
    // The clock moves 250 ms after each pass. The first four passes, at 0 to 750 ms, keep the
    // first figures; the fifth, at 1000 ms, takes new ones; the sixth, at 1250 ms, keeps those.
    const std::uint64_t expected[] = {start, start, start, start, start + 1000, start + 1000};
    for (const std::uint64_t when : expected) {
        screen.viewer->update_hud();
        EXPECT_EQ(refreshed(), when);
        hp::advance_fixed_clock();
    }
    // The points are the player's score, taken with the figures.
    screen.world().players[0].gold = 50000;
    // The gold has already changed, but the kept points have not been taken again, so this is
    // still the old score.
    const std::int64_t before = screen.viewer->figures_cache.points;
    // Runs until the figures are taken once more. The clock stands at 1500 ms after the start, so
    // this happens in the third pass, at 2000 ms. The limit of 1000 passes keeps a screen that
    // stops refreshing from hanging the test.
    for (int i = 0; i < 1000 && refreshed() == start + 1000; ++i) {
        screen.viewer->update_hud();
        hp::advance_fixed_clock();
    }
    EXPECT_EQ(screen.viewer->figures_cache.points,
              ts::score_sheet(screen.world(), screen.viewer->buildings, 0).total);
    // The rise is pinned as well as the total, so the gold is proved to have reached the points.
    EXPECT_EQ(screen.viewer->figures_cache.points, before + 1000);
}

TEST(StatusLine, ThePointsButtonWithAtMostOneHumanOutsideTutorials) {
    using ts::PlayerKind;
    using ts::PlayerState;
    struct Case {
        const char* what;
        std::vector<std::pair<PlayerKind, PlayerState>> players;
        std::uint8_t tutorial;
        bool enabled;
    };
    // A human who has left no longer counts, but a defeated one does. A tutorial switches the
    // button off even with a single human.
    const Case cases[] = {
        {"one human",
         {{PlayerKind::human, PlayerState::active}, {PlayerKind::computer, PlayerState::active}},
         0,
         true},
        {"two humans",
         {{PlayerKind::human, PlayerState::active}, {PlayerKind::human, PlayerState::active}},
         0,
         false},
        {"a defeated human still plays",
         {{PlayerKind::human, PlayerState::active}, {PlayerKind::human, PlayerState::defeated}},
         0,
         false},
        {"a human who left",
         {{PlayerKind::human, PlayerState::active}, {PlayerKind::human, PlayerState::gone}},
         0,
         true},
        {"a tutorial", {{PlayerKind::human, PlayerState::active}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Town t = town();
        t.world.players.clear();
        for (const auto& [kind, state] : c.players)
            t.world.players.push_back(fx::make_player(kind, 0, state));
        t.world.tutorial = c.tutorial;
        Screen screen(std::move(t));
        screen.hud().info_panel =
            std::make_unique<tavro::app::InfoPanel>(tavro::assets::GadgetLayout{}, nullptr);
        // Starts from the opposite of the expected value, so the test passes only if update_hud
        // really sets it.
        screen.hud().info_panel->rating_allowed = !c.enabled;
        screen.viewer->update_hud();
        EXPECT_EQ(screen.hud().info_panel->rating_allowed, c.enabled);
    }
}

// The serial tells whether the selection is still the same thing. It stays while kind, island,
// tile and the fifth field agree, and goes up by one when any of them differs.
TEST(HudSelection, SerialKeptForTheSameThingOnly) {
    using Kind = Selection::Kind;
    Hud hud;
    struct Step {
        Selection next;
        std::int32_t serial;
    };
    // The second row differs from the first in its last two values alone, so the serial stays at
    // 1. The rows after it change one part at a time: the tile, the island, the kind, then the
    // fifth field. Selecting nothing twice still counts up, from 6 to 7, because nothing is not
    // the same thing as before.
    const Step steps[] = {
        {{Kind::building, 0, 2, 2, 0, 255, 0, 0}, 1},
        {{Kind::building, 0, 2, 2, 0, 255, 1, 77}, 1},  // clicked again
        {{Kind::building, 0, 2, 3, 0, 255, 0, 0}, 2},
        {{Kind::building, 1, 2, 3, 0, 255, 0, 0}, 3},
        {{Kind::ship, 1, 2, 3, 0, 255, 0, 0}, 4},
        {{Kind::ship, 1, 2, 3, 9, 255, 0, 0}, 5},
        {{Kind::none, 0, 0, 0, 0, 255, 0, 0}, 6},
        {{Kind::none, 0, 0, 0, 0, 255, 0, 0}, 7},
    };
    // The steps share one Hud, since each serial is counted from the selection before it.
    for (const Step& step : steps) {
        hud.set_selection(step.next);
        EXPECT_EQ(hud.selection.serial, step.serial);
        // Apart from the serial, which set_selection assigns, everything is stored as given. This
        // holds for the repeated click too: its new values 1 and 77 are taken over although the
        // serial stays.
        Selection stored = step.next;
        stored.serial = step.serial;
        EXPECT_EQ(hud.selection, stored);
    }
}

}  // namespace
