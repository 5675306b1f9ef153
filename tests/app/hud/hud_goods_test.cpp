// The interface's part of the goods window: made with the menus, opened,
// closed and given the mouse.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "assets/text_table.h"
#include "tests/app/hud/hud_fixture.h"
#include "ui/build_menu.h"

namespace {

namespace ta = tavro::assets;
namespace tu = tavro::ui;
using tavro::app::GoodsWindow;
using tavro::app::Hud;
using tavro_test::hud::HudFiles;

// Follows names and measures from the installation's files into the window, then leaves out first
// a layout file and then the texts.
TEST(HudGoods, MadeWithTheMenusFromTheInstallationsTexts) {
    // The build menu's first button, named from its category's section.
    const tu::BuildCategory* category = nullptr;
    std::uint32_t building = 0;
    // The building is searched for and not written down, so the test holds when the menu's order
    // changes. Categories of tools and those with an empty first place are passed over.
    for (const tu::BuildCategory& c : tu::build_menu().categories) {
        if (!c.tools && c.at(0)) {
            category = &c;
            building = *c.at(0);
            break;
        }
    }
    ASSERT_NE(category, nullptr);
    ta::TextTable texts;
    texts.sections["WARE"] = {"none", "gold", "ore"};
    // The window's class names are entries 3 to 7 of this section; g0 to g2 and g8 are there to
    // show that the neighbours are not taken.
    texts.sections["GAME"] = {"g0",       "g1",        "g2",     "Beggars", "Peasants",
                              "Citizens", "Merchants", "Nobles", "g8"};
    // Forty equal lines fill the section, so the category finds a line without the test knowing
    // which one it reads.
    texts.sections[category->section] = std::vector<std::string>(40, "Building line");
    HudFiles files;
    const std::unique_ptr<Hud> hud = files.create(&texts);
    ASSERT_TRUE(hud);
    ASSERT_TRUE(hud->goods_window);
    const GoodsWindow& window = *hud->goods_window;
    EXPECT_EQ(window.ware_names, texts.sections["WARE"]);
    EXPECT_EQ(window.class_names,
              (std::vector<std::string>{"Beggars", "Peasants", "Citizens", "Merchants", "Nobles"}));
    EXPECT_EQ(window.ware_sprite_base, 192) << "CTRL.GAD's GFXWARE";
    ASSERT_TRUE(window.building_name);
    EXPECT_EQ(window.building_name(building), category->name(0, texts.sections[category->section]));
    EXPECT_EQ(window.building_name(1), "") << "a building the menu does not hold";
    EXPECT_EQ(window.style.form.tone_colours, (std::array<std::uint32_t, 4>{10, 10, 11, 13}));
    EXPECT_EQ(window.style.form.translucent, 1);
    EXPECT_FALSE(hud->parchment.empty());

    hud->layout(2048, 1536, 2.0);
    EXPECT_EQ(window.form.scale, 2.0);
    const tu::Rect r = hud->goods_rect();
    const tu::Rect& map = hud->regions.map_view;
    // The window is 744 x 690 units, so scale 2 gives 1488 x 1380. It is centred in the map view,
    // but its top is held at the view's top when the view is lower than the window.
    EXPECT_EQ(r.w, 1488);
    EXPECT_EQ(r.h, 1380);
    EXPECT_EQ(r.x, map.x + (map.w - 1488) / 2);
    EXPECT_EQ(r.y, map.y + std::max(0, (map.h - 1380) / 2));

    // Without the main menu's layouts there is no window, and nothing opens.
    HudFiles bare;
    // The file is erased before create, which is when the Hud decides whether to make the window.
    bare.files.erase("HOST.GAD");
    const std::unique_ptr<Hud> plain = bare.create(&texts);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->goods_window);
    // Both ways of opening must cope with the absent window and leave goods_open false.
    plain->toggle_goods();
    plain->open_goods(14, 0);
    EXPECT_FALSE(plain->goods_open);

    // Without a text table the window is still made, but its name lists are empty and
    // building_name holds no function, so it has to be tested before a call.
    HudFiles untexted;
    const std::unique_ptr<Hud> silent = untexted.create();
    ASSERT_TRUE(silent && silent->goods_window);
    EXPECT_TRUE(silent->goods_window->ware_names.empty());
    EXPECT_TRUE(silent->goods_window->class_names.empty());
    EXPECT_FALSE(silent->goods_window->building_name);
}

// Opening for a good must override whatever the window showed last.
TEST(HudGoods, AKontorsGoodOpensItsDetailForTheIsland) {
    HudFiles files;
    const std::unique_ptr<Hud> hud = files.create();
    ASSERT_TRUE(hud && hud->goods_window);
    GoodsWindow& window = *hud->goods_window;
    // Tab, scroll and a half-done press are left over on purpose, and the display window is open,
    // so the checks below can tell a reset from a default.
    window.tab = 4;
    window.scroll = 6;
    window.form.pressing = true;
    hud->display_open = true;
    hud->open_goods(22, 3);
    EXPECT_TRUE(hud->goods_open);
    EXPECT_FALSE(hud->display_open);
    EXPECT_EQ(window.tab, 0u);
    EXPECT_TRUE(window.detail);
    EXPECT_EQ(window.detail_ware, 22u);
    EXPECT_TRUE(window.one_island);
    EXPECT_EQ(window.island, 3u);
    EXPECT_EQ(window.scroll, 0u);
    EXPECT_FALSE(window.form.pressing);
    // Escape: the detail, then the window.
    EXPECT_TRUE(hud->back());
    EXPECT_FALSE(window.detail);
    EXPECT_TRUE(hud->goods_open);
    EXPECT_TRUE(hud->back());
    EXPECT_FALSE(hud->goods_open);
    // A new game closes the window and forgets a chosen ship.
    hud->open_goods(22, 3);
    // The ship is chosen after opening, so that it is reset_game that has to clear it.
    window.chosen_ship = GoodsWindow::ShipTarget{1, 2.0, 3.0};
    hud->reset_game();
    EXPECT_FALSE(hud->goods_open);
    EXPECT_FALSE(window.chosen_ship);
}

// The form is filled by hand because nothing is drawn here, and the clicks are aimed at those
// rows.
TEST(HudGoods, TheWindowTakesEveryStepAndItsShipRowsMoveTheView) {
    HudFiles files;
    const std::unique_ptr<Hud> hud = files.create();
    ASSERT_TRUE(hud && hud->goods_window);
    hud->layout(1024, 768, 1.0);
    GoodsWindow& window = *hud->goods_window;
    hud->toggle_goods();
    ASSERT_TRUE(hud->goods_open);
    const tu::Rect r = hud->goods_rect();
    // Returns the action of one half of a click, so the press and the release can be checked
    // apart.
    const auto step = [&hud](std::int32_t x, std::int32_t y, bool down) {
        return hud->mouse(x, y, down, tu::MouseButton::left);
    };
    // What the last draw laid out: a ship row and the close cross.
    window.form.clear();
    window.form.row(2000, {20, 140, 100, 28}, false);
    window.form.row(4, {704, 8, 30, 30}, false);
    window.ship_targets = {{7, 12.0, 34.0}};
    // The point (30, 150) lies in the ship row, which spans 20 to 120 across and 140 to 168 down.
    // The press gives no action yet; the release does.
    EXPECT_EQ(step(r.x + 30, r.y + 150, true), std::nullopt);
    const std::optional<Hud::Action> go = step(r.x + 30, r.y + 150, false);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->kind, Hud::Action::Kind::go_to_ship);
    // Row 2000 stands for the first entry of ship_targets, so ship 7 and its place 12, 34 come
    // back in the action.
    EXPECT_EQ(go->id, 7u);
    EXPECT_EQ(go->x, 12.0);
    EXPECT_EQ(go->y, 34.0);
    EXPECT_FALSE(window.chosen_ship) << "taken by the interface";
    EXPECT_FALSE(hud->goods_open);

    hud->toggle_goods();
    EXPECT_EQ(step(5, 5, true), std::nullopt) << "outside it, too, the window takes the step";
    EXPECT_EQ(step(5, 5, false), std::nullopt);
    EXPECT_TRUE(hud->goods_open);
    // The point (710, 20) lies in the cross, which spans 704 to 734 across and 8 to 38 down.
    // Closing is done inside the interface, so neither step returns an action.
    EXPECT_EQ(step(r.x + 710, r.y + 20, true), std::nullopt);
    EXPECT_EQ(step(r.x + 710, r.y + 20, false), std::nullopt);
    EXPECT_FALSE(hud->goods_open) << "the cross closes it";
}

}  // namespace
