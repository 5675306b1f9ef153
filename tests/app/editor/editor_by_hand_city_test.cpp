#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "app/hud/hud.h"
#include "sim/world/world.h"
#include "tests/app/editor/by_hand.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/editor/object_tools_fixture.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/input/mouse_aim.h"
#include "ui/form.h"

// The helpers have a namespace of their own: the folder's test files share
// one translation unit.
namespace {
namespace editor_by_hand_city {

namespace tapp = tavro::app;
namespace ts = tavro::sim;
namespace tu = tavro::ui;
using CityHandPage = tapp::EditorPanel::Page;
using tapp::EditorPick;
using tapp::Hud;
using tavro_test::editing::EditorScreen;

// The selection page's buttons for a city and a ship, and the goods
// page's way back.
constexpr std::int32_t kCityHandStock = 87;
constexpr std::int32_t kCityHandTrade = 188;
constexpr std::int32_t kCityHandCargo = 1000;
constexpr std::int32_t kCityHandBack = 89;

// The sample game as a map that no longer runs.
ts::World halted_sample(const EditorScreen& e) {
    ts::World world = e.game_world();
    world.simulation_state.clear();
    return world;
}

// Clicks the ship where the map draws it: true when a point outside the
// interface picks it.
bool click_ship(EditorScreen& e, const ts::Ship& ship) {
    tapp::MapViewer& viewer = *e.viewer;
    tapp::MapInput& input = *viewer.input;
    viewer.camera.center_on({ship.x, ship.y});
    const auto [cx, cy] = input.screen_of(ship.x + 0.5, ship.y + 0.5);
    for (double dy = -64; dy <= 16; dy += 2) {
        for (double dx = -24; dx <= 24; dx += 2) {
            const std::optional<tu::UnitRef> unit = input.unit_at(cx + dx, cy + dy);
            if (!unit || unit->id != ship.id || viewer.hud->covers(cx + dx, cy + dy)) continue;
            tavro_test::viewer::move_mouse(input, cx + dx, cy + dy);
            tavro_test::by_hand::click_window(input, {input.mouse_x, input.mouse_y});
            return true;
        }
    }
    return false;
}

// A click of the HUD's mouse on the panel's widget, the frame after it
// run: false when the panel shows no such widget or shows it disabled.
bool city_hand_click(EditorScreen& e, std::int32_t id, tu::MouseButton button = tu::MouseButton::left) {
    e.frame();
    Hud& hud = *e.viewer->hud;
    const auto [x, y] = tavro_test::by_hand::panel_widget_point(hud, id);
    if (x < 0) return false;
    const tu::Form::Widget* w = tavro_test::editor_panel::widget(hud.editor_panel->form, id);
    if (w == nullptr || !w->enabled) return false;
    hud.mouse(x, y, true, button);
    hud.mouse(x, y, false, button);
    e.frame();
    return true;
}

const ts::City& halvstad(EditorScreen& e) {
    return *e.world().city(0, 0);
}

}  // namespace editor_by_hand_city
}  // namespace

// The city picked on the map by its Kontor: a good's "+" on the stock page
// adds 10 t to the store, and Sell on the good's trade page makes the
// Kontor sell it; each is one step of the history.
TEST(EditorByHandCity, StockAndTradeChangeTheCity) {
    using namespace editor_by_hand_city;
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(halted_sample(e)).ok()) << e.log;
    e.frame();
    const ts::City& city = halvstad(e);
    ASSERT_TRUE(city.kontor_x && city.kontor_y);
    const ts::WorldIsland& island = e.world().islands[city.island];
    ASSERT_TRUE(
        tavro_test::by_hand::click_map_tile(*e.viewer, island.x + *city.kontor_x, island.y + *city.kontor_y));
    e.frame();
    ASSERT_EQ(e.session().selection.kind, EditorPick::building);
    ASSERT_EQ(e.panel().page, CityHandPage::selection);
    ASSERT_TRUE(e.viewer->hud->editor_model.city);
    EXPECT_EQ(e.viewer->hud->editor_model.city->name, "Halvstad");

    ASSERT_TRUE(city_hand_click(e, kCityHandStock)) << "Stock is enabled";
    ASSERT_EQ(e.panel().page, CityHandPage::city_goods);
    const tapp::EditorCity shown = *e.viewer->hud->editor_model.city;
    ASSERT_FALSE(shown.goods.empty());
    const tapp::EditorGood good = shown.goods.front();
    ASSERT_LT(good.amount, shown.room);
    const std::size_t steps = e.session().document.history.undo_list().size();
    ASSERT_TRUE(city_hand_click(e, 140));
    const std::uint32_t expected = std::min<std::uint32_t>((good.amount / 320 + 1) * 320, shown.room);
    EXPECT_EQ(halvstad(e).stock.at(good.good), expected) << e.log;
    EXPECT_EQ(e.session().document.history.undo_list().size(), steps + 1);
    EXPECT_EQ(e.panel().page, CityHandPage::city_goods);

    // Back to the selection, its Trade button, then a good nobody trades.
    ASSERT_TRUE(city_hand_click(e, kCityHandBack));
    ASSERT_EQ(e.panel().page, CityHandPage::selection);
    ASSERT_TRUE(city_hand_click(e, kCityHandTrade)) << "Trade is enabled";
    ASSERT_EQ(e.panel().page, CityHandPage::city_trade);
    const tapp::EditorCity trading = *e.viewer->hud->editor_model.city;
    std::optional<std::size_t> untraded;
    for (std::size_t k = 0; k < trading.trades.size() && k < e.panel().rows_shown; ++k) {
        if (trading.trades[k].mode == 0) {
            untraded = k;
            break;
        }
    }
    ASSERT_TRUE(untraded) << "a good Halvstad does not trade yet on the first page";
    const std::uint8_t ware = trading.trades[*untraded].good;
    ASSERT_TRUE(city_hand_click(e, 100 + static_cast<std::int32_t>(*untraded)));
    ASSERT_EQ(e.panel().page, CityHandPage::city_ware);
    ASSERT_TRUE(city_hand_click(e, 176)) << "Sell is enabled";
    ASSERT_LT(ware, halvstad(e).trade.size());
    EXPECT_NE(halvstad(e).trade[ware].sell, 0) << e.log;
    ASSERT_TRUE(e.viewer->hud->editor_model.city);
    EXPECT_EQ(e.viewer->hud->editor_model.city->trades.at(*untraded).mode, 1);
    EXPECT_EQ(e.session().document.history.undo_list().size(), steps + 2);
}

// The ship picked on the map: an empty hold on its cargo page gets the
// first ware it may carry and fills up.
TEST(EditorByHandCity, CargoFillsAHold) {
    using namespace editor_by_hand_city;
    EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(halted_sample(e)).ok()) << e.log;
    e.frame();
    const ts::Ship* ship = e.world().ship(2);
    ASSERT_NE(ship, nullptr);
    ASSERT_FALSE(ship->cargo.empty());
    ASSERT_TRUE(click_ship(e, *ship));
    e.frame();
    ASSERT_EQ(e.session().selection.kind, EditorPick::ship);
    ASSERT_EQ(e.session().selection.id, 2u);
    ASSERT_TRUE(e.viewer->hud->editor_model.ship);

    ASSERT_EQ(e.panel().page, CityHandPage::selection);
    ASSERT_TRUE(city_hand_click(e, kCityHandCargo)) << "Cargo is enabled";
    ASSERT_EQ(e.panel().page, CityHandPage::ship_cargo);
    const tapp::EditorShip shown = *e.viewer->hud->editor_model.ship;
    ASSERT_FALSE(shown.wares.empty());
    std::optional<std::size_t> empty;
    for (std::size_t i = 0; i < shown.cargo.size() && !empty; ++i) {
        if (shown.cargo[i].good == 0) empty = i;
    }
    ASSERT_TRUE(empty) << "an empty hold";
    ASSERT_TRUE(city_hand_click(e, 1010 + static_cast<std::int32_t>(*empty)));
    ship = e.world().ship(2);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->cargo.at(*empty).ware, shown.wares.front().good) << e.log;
    EXPECT_EQ(ship->cargo.at(*empty).amount, shown.hold);
    EXPECT_EQ(e.panel().page, CityHandPage::ship_cargo);
    ASSERT_TRUE(e.viewer->hud->editor_model.ship);
    EXPECT_EQ(e.viewer->hud->editor_model.ship->cargo.at(*empty).good, shown.wares.front().good);
}

// Ships put on the sea by clicks that come without a motion first: each
// goes where its click is, so the second, far from the first, is placed
// too rather than refused for the first ship beside the old mouse point.
TEST(EditorByHandCity, ShipsGoWhereTheClicksAreWithoutAMotionBefore) {
    using namespace editor_by_hand_city;
    tavro_test::editing::ObjectScreen s;
    ASSERT_TRUE(s.open(s.free_island()));
    tapp::EditorObjects ship;
    ship.tool = tapp::EditorObjects::Tool::ship;
    ship.owner = s.owner_index(0, true, false).value_or(0);
    s.choose(ship);
    tapp::MapViewer& viewer = s.viewer();
    tapp::MapInput& input = *viewer.input;
    viewer.camera.center_on({250, 200});
    const std::pair<double, double> first = input.screen_of(248.5, 200.5);
    const std::pair<double, double> second = input.screen_of(251.5, 200.5);
    for (const auto& at : {first, second}) ASSERT_FALSE(viewer.hud->covers(at.first, at.second));
    tavro_test::viewer::move_mouse(input, first.first, first.second);
    s.t.run([&] { tavro_test::by_hand::click_window(input, first); });
    ASSERT_EQ(s.world().ships.size(), 1u) << s.t.e.log;
    s.t.run([&] { tavro_test::by_hand::click_window(input, second); });
    ASSERT_EQ(s.world().ships.size(), 2u) << "refused: " << s.session().notice;
    const ts::Ship& placed = s.world().ships.back();
    EXPECT_EQ(placed.x, 251);
    EXPECT_EQ(placed.y, 200);
}
