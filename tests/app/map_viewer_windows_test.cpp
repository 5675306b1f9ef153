/*
 * Checks how the viewer turns clicks in its blueprint window into orders, and when it closes that
 * window. The fixture builds a viewer over the sample game, writes a few blueprints straight into
 * its world and records the blueprint orders that pass the viewer's command watcher. A test then
 * sets the window's tile and pending clicks, calls update_blueprint_window() as a frame would, and
 * compares the window's model and the recorded orders with what the hand-written world calls for.
 * The tests run no game tick in between.
 */
#include <gtest/gtest.h>

#include <variant>

#include "app/map_viewer.h"
#include "sim/build_check.h"
#include "sim/world.h"
#include "tests/app/viewer_fixture.h"

namespace {

namespace ts = tavro::sim;
namespace ta = tavro::assets;
using namespace tavro::app;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_options;

// The sample game with a stand-in interface, two blueprints in one city and
// one in another, and the orders the window sends.
struct Window {
    // Declared before the viewer, so it is built first and destroyed after it.
    DataFolder data;
    std::unique_ptr<MapViewer> viewer;
    // Points into the viewer's own building types; null when none of them measures 2 × 2.
    const ta::BuildingType* house = nullptr;
    std::vector<ts::BlueprintOrder> sent;
    std::uint8_t city = 0;

    Window() {
        ViewerOptions options = sample_options();
        options.window_width = 320;
        options.window_height = 240;
        MapViewer::Seams seams;
        seams.make_hud = [] { return std::make_unique<Hud>(); };
        testing::internal::CaptureStderr();
        auto made = MapViewer::create(Sample::get().directory, options, std::move(seams));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(made.ok()) << log;
        // A constructor cannot use ASSERT, so a failed creation leaves the viewer null here. Each
        // test therefore asserts on viewer and house before it touches anything else.
        if (!made.ok()) return;
        viewer = std::move(made).value();
        if (!viewer->hud) viewer->hud = std::make_unique<Hud>();
        for (const ta::BuildingType& type : viewer->buildings.types) {
            if (type.id != 0 && type.size_x == 2 && type.size_y == 2) {
                house = &type;
                break;
            }
        }
        // The watcher holds this, so a Window has to stay where it was built. Commands of other
        // kinds pass by unrecorded.
        viewer->commands.watch = [this](const ts::Command& order) {
            if (const auto* blueprint = std::get_if<ts::BlueprintOrder>(&order)) sent.push_back(*blueprint);
        };
        // The whole island is given to the local player, rows 0 to 5 as city 0 and the rest as
        // city 1, so the sample's own borders have no say in what a city's bill counts.
        ts::IslandMap& map = world().islands[0].map;
        // Blueprints at (2, 2) and (6, 2) on land of city 0, one at (2, 8) on city 1's.
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x)
                map.set_owner(x, y, viewer->local_player, y < 6 ? 0 : 1);
        }
        const std::uint8_t player = viewer->local_player;
        if (house == nullptr) return;
        world().blueprints = {{player, 0, house->id, 2, 2, 0, 0},
                              {player, 0, house->id, 6, 2, 0, 0},
                              {player, 0, house->id, 2, 8, 0, 0},
                              {static_cast<std::uint8_t>(player + 1), 0, house->id, 8, 8, 0, 0}};
        Hud::BlueprintWindow& window = viewer->hud->blueprint_window;
        window.open = true;
        window.island = 0;
        window.tile = {2, 2};
    }
    ts::World& world() { return viewer->state->world; }
    Hud::BlueprintWindow& window() { return viewer->hud->blueprint_window; }
};

TEST(BlueprintWindow, TheModelComesFromTheWorld) {
    Window w;
    ASSERT_TRUE(w.viewer && w.house);
    w.viewer->update_blueprint_window();
    const BlueprintModel& model = w.window().model;
    ASSERT_TRUE(model.present);
    EXPECT_TRUE(w.window().open);
    EXPECT_EQ(model.count, 2u) << "the city's own blueprints";
    EXPECT_EQ(model.bill.money, w.house->cost_money);
    EXPECT_EQ(model.bill.wood, w.house->cost_wood);
    const ts::BuildBill each = ts::build_costs(w.viewer->buildings, *w.house);
    // City 0 holds the blueprints at (2, 2) and (6, 2), hence twice the price of one house. The
    // one at (2, 8) lies on city 1's land and the one at (8, 8) is the next player's.
    EXPECT_EQ(model.city_bill.money, 2 * each.money);
    EXPECT_EQ(model.city_bill.tools, 2 * each.tools);
    EXPECT_FALSE(model.automatic);
    EXPECT_TRUE(w.sent.empty());
}

// Clicks since the last frame become orders in the order clicked; the
// automatic switch sends the opposite of what the world holds now.
TEST(BlueprintWindow, ClicksBecomeOrders) {
    Window w;
    ASSERT_TRUE(w.viewer && w.house);
    const std::uint8_t player = w.viewer->local_player;
    // Clicks 2 and 5 give orders for the window's tile, with (2, 2) as both corners; click 3 gives
    // one without a tile. Click 4 carries the new state of the switch. Click 1, like the unknown
    // 9, sends nothing, so {5, 1, 2} gives just two orders.
    const struct {
        std::vector<std::uint8_t> clicks;
        bool automatic;
        std::vector<ts::BlueprintOrder> orders;
    } cases[] = {
        {{2, 5},
         false,
         {{player, 2, 0, {}, {2, 2}, {2, 2}, 255, false}, {player, 1, 0, {}, {2, 2}, {2, 2}, 255, false}}},
        {{5, 1, 2},
         false,
         {{player, 1, 0, {}, {2, 2}, {2, 2}, 255, false}, {player, 2, 0, {}, {2, 2}, {2, 2}, 255, false}}},
        {{3}, false, {{player, 2, 0, {}, {}, {}, 0, false}}},
        {{4}, false, {{player, 3, 0, {}, {}, {}, 0, true}}},
        {{4}, true, {{player, 3, 0, {}, {}, {}, 0, false}}},
        {{1, 9}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clicks));
        w.sent.clear();
        // The cases share one Window, so the orders and the automatic entry of the case before
        // must go first.
        w.world().blueprint_auto.clear();
        if (c.automatic) w.world().blueprint_auto.push_back({player, 0, 0});
        w.window().actions = c.clicks;
        w.viewer->update_blueprint_window();
        EXPECT_EQ(w.sent, c.orders);
        EXPECT_TRUE(w.window().actions.empty());
        EXPECT_EQ(w.window().model.automatic, c.automatic);
    }
}

// A window closed, or whose blueprint is gone or only covers its tile, sends
// nothing.
TEST(BlueprintWindow, AVanishedBlueprintClosesTheWindow) {
    Window w;
    ASSERT_TRUE(w.viewer && w.house);
    w.window().open = false;
    w.window().actions = {2};
    w.viewer->update_blueprint_window();
    EXPECT_TRUE(w.window().actions.empty()) << "a closed window drops its clicks";
    EXPECT_TRUE(w.sent.empty());

    // A window belongs to the tile where its blueprint starts: the 2 × 2 house at (2, 2) also
    // covers (3, 3), yet that tile does not name it.
    const struct {
        ts::TilePos tile;
        const char* why;
    } cases[] = {{{3, 3}, "a tile the blueprint only covers"},
                 {{8, 8}, "another player's blueprint"},
                 {{0, 0}, "none"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        w.window().open = true;
        w.window().tile = c.tile;
        // Set by hand, so that finding it false afterwards proves the update cleared it.
        w.window().model.present = true;
        w.window().actions = {2};
        w.viewer->update_blueprint_window();
        EXPECT_FALSE(w.window().open);
        EXPECT_FALSE(w.window().model.present);
        EXPECT_EQ(w.window().actions, std::vector<std::uint8_t>{2}) << "the clicks stay";
        EXPECT_TRUE(w.sent.empty());
    }
}

}  // namespace
