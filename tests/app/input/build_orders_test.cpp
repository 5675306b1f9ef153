#include <gtest/gtest.h>

#include <functional>

#include "app/input/build_tool.h"
#include "sim/construction/build_check.h"
#include "sim/construction/drag_path.h"
#include "tests/sim/world_fixture.h"

namespace {

using tavro::app::BuildTool;
using Layout = BuildTool::Layout;
using Mode = BuildTool::Mode;
namespace fx = tavro::sim::fixture;
namespace ta = tavro::assets;
namespace ts = tavro::sim;

// The build world with the types given listed by the tool: each gets a build
// menu picture and, when it costs nothing, a gold piece.
struct ToolWorld : fx::BuildWorld {
    std::unique_ptr<BuildTool> tool;

    explicit ToolWorld(std::initializer_list<std::uint32_t> ids) {
        for (const std::uint32_t id : ids) {
            ta::BuildingType& t = type(id);
            if (t.build_gfx == 0) t.build_gfx = 100;
            if (t.cost_money == 0 && t.cost_tools == 0 && t.cost_wood == 0 && t.cost_bricks == 0)
                t.cost_money = 1;
        }
        tool = std::make_unique<BuildTool>(table);
    }
    // The tool building `id`, dragged from `from` when given.
    BuildTool& building(std::uint32_t id, std::optional<BuildTool::Spot> from = std::nullopt,
                        std::uint8_t rotation = 0) {
        tool->set_mode(Mode::build);
        EXPECT_TRUE(tool->select(id)) << id;
        tool->rotation = rotation;
        if (from) tool->press(*from);
        return *tool;
    }
    std::optional<ts::BuildOrder> order_at(const BuildTool::Spot& spot) const {
        return tool->build_order(world, 0, spot);
    }
};

// A world of one grass island of w x h tiles, made for the test; the island
// is added by the caller once it is built on.
ts::WorldIsland lone_island(ToolWorld& w, std::uint32_t width, std::uint32_t height) {
    w.world = ts::World{256, 256};
    return fx::make_island(3, 10, 10, width, height, w.table.by_id(fx::kGrass));
}

std::vector<ts::TilePos> places(const ts::BuildOrder& order) {
    std::vector<ts::TilePos> tiles;
    for (const ts::BuildItem& item : order.items) tiles.push_back({item.x, item.y});
    return tiles;
}

// The shapes a drag makes: rows of houses, a pier line, an area of fields,
// and single items for clicks, other types and drags begun elsewhere.
TEST(BuildToolOrders, TheShapesOfADrag) {
    const struct {
        const char* what;
        std::uint32_t id;
        std::optional<BuildTool::Spot> from;
        BuildTool::Spot to;
        std::uint8_t rotation;
        std::vector<ts::TilePos> tiles;
    } cases[] = {
        {"houses 2 x 2, rows first",
         fx::kHouse,
         BuildTool::Spot{0, 10, 10},
         {0, 15, 13},
         0,
         {{10, 10}, {12, 10}, {14, 10}, {10, 12}, {12, 12}, {14, 12}}},
        {"houses toward the top left",
         fx::kHouse,
         BuildTool::Spot{0, 15, 13},
         {0, 10, 10},
         1,
         {{15, 13}, {13, 13}, {11, 13}, {15, 11}, {13, 11}, {11, 11}}},
        {"a pier line", fx::kPier, BuildTool::Spot{0, 0, 0}, {0, 3, 1}, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"a steep pier line",
         fx::kPier,
         BuildTool::Spot{0, 5, 5},
         {0, 4, 8},
         0,
         {{5, 5}, {5, 6}, {4, 7}, {4, 8}}},
        {"fields, rows from the smaller y",
         fx::kFieldGrowing,
         BuildTool::Spot{0, 5, 7},
         {0, 3, 6},
         0,
         {{3, 6}, {4, 6}, {5, 6}, {3, 7}, {4, 7}, {5, 7}}},
        {"a field clicked", fx::kFieldGrowing, std::nullopt, {0, 5, 5}, 0, {{5, 5}}},
        {"a road begun on another island", fx::kRoad, BuildTool::Spot{1, 2, 2}, {0, 5, 5}, 0, {{5, 5}}},
        {"houses begun on another island", fx::kHouse, BuildTool::Spot{1, 2, 2}, {0, 9, 9}, 0, {{9, 9}}},
        {"a market dragged", fx::kMarket, BuildTool::Spot{0, 2, 2}, {0, 9, 9}, 2, {{9, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolWorld w{c.id};
        w.building(c.id, c.from, c.rotation);
        const std::optional<ts::BuildOrder> order = w.order_at(c.to);
        ASSERT_TRUE(order);
        EXPECT_EQ(places(*order), c.tiles);
        for (const ts::BuildItem& item : order->items) {
            EXPECT_EQ(item.building, c.id);
            EXPECT_EQ(item.rotation, c.rotation);
            EXPECT_EQ(item.animation, 0);
        }
        EXPECT_EQ(order->player, 0);
        EXPECT_EQ(order->island, c.to.island);
        EXPECT_FALSE(order->ship);
        EXPECT_FALSE(order->face_road) << "the plant-fields switch is off";
        EXPECT_FALSE(order->from_editor || order->independent_costs || order->blueprint_missing);
    }
}

// A road drag follows the simulation's line, each piece turned its way; the
// plant-fields switch goes into the order.
TEST(BuildToolOrders, ARoadFollowsTheDragPath) {
    ToolWorld w{fx::kRoad};
    w.building(fx::kRoad, BuildTool::Spot{0, 10, 20}, 1);
    w.tool->plant_fields = true;
    const std::optional<ts::BuildOrder> order = w.order_at({0, 20, 24});
    ASSERT_TRUE(order);
    const std::vector<ts::DragStep> path =
        ts::drag_path(w.world, w.table, 0, ts::DragLine::road, {10, 20}, {20, 24}, 1);
    ASSERT_GT(path.size(), 10u);
    ASSERT_EQ(order->items.size(), path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        EXPECT_EQ(order->items[i],
                  (ts::BuildItem{fx::kRoad, path[i].tile.x, path[i].tile.y, path[i].direction, 0}));
    }
    EXPECT_TRUE(order->face_road);
}

// A drag stops at the 512th item: a 30 x 20 area gives 17 whole rows and two
// tiles of the 18th.
TEST(BuildToolOrders, ADragStopsAt512Items) {
    ToolWorld w{fx::kFieldGrowing};
    w.building(fx::kFieldGrowing, BuildTool::Spot{0, 5, 5});
    const std::optional<ts::BuildOrder> order = w.order_at({0, 34, 24});
    ASSERT_TRUE(order);
    ASSERT_EQ(order->items.size(), 512u);
    EXPECT_EQ(places(*order).back(), (ts::TilePos{6, 22}));
}

// Without a type, or in a mode that places nothing, there is no order.
TEST(BuildToolOrders, NoOrderWithoutSomethingToPlace) {
    ToolWorld w{fx::kRoad};
    for (const Mode mode : {Mode::none, Mode::demolish, Mode::move, Mode::copy}) {
        w.tool->set_mode(mode);
        EXPECT_FALSE(w.order_at({0, 5, 5})) << static_cast<int>(mode);
        EXPECT_FALSE(w.tool->blueprint_order(w.world, 0, {0, 5, 5}));
    }
    w.tool->hold_layout(Layout{{}, 2, 2, 0, 0});
    EXPECT_FALSE(w.order_at({0, 5, 5})) << "an empty layout";
}

// A held layout is centred on the spot, keeps its items' own rotations and
// asks for blueprints where it lacks goods; the plant-fields switch stays out.
TEST(BuildToolOrders, AHeldLayoutIsCentredOnTheSpot) {
    ToolWorld w{fx::kRoad, fx::kHouse};
    w.tool->plant_fields = true;
    const Layout layout{{{fx::kRoad, 0, 0, 1, 1, 1}, {fx::kHouse, 1, 0, 3, 2, 2}}, 3, 2, 40, 7};
    ASSERT_TRUE(w.tool->hold_layout(layout));
    const std::optional<ts::BuildOrder> order = w.order_at({0, 10, 10});
    ASSERT_TRUE(order);
    EXPECT_EQ(order->items,
              (std::vector<ts::BuildItem>{{fx::kRoad, 9, 10, 1, 0}, {fx::kHouse, 10, 10, 3, 0}}));
    EXPECT_FALSE(order->face_road);
    EXPECT_FALSE(order->from_editor);
    EXPECT_TRUE(order->independent_costs);
    EXPECT_TRUE(order->blueprint_missing);
    EXPECT_FALSE(order->ship);
}

// The ship that pays for a Kontor: the chosen one while it is the player's,
// else the nearest ship that floats and is no cart (the first of a tie);
// none on the player's own city.
TEST(BuildToolOrders, TheShipThatPaysForAKontor) {
    // Island tile (52, 10) lies between the cities, at world tile (62, 20).
    const BuildTool::Spot open{0, 52, 10};
    const auto ship_at = [](fx::BuildWorld& w, std::uint32_t id, std::uint8_t owner, std::uint16_t x,
                            std::uint16_t y) -> ts::Ship& {
        ts::Ship ship;
        ship.id = id;
        ship.owner = owner;
        ship.x = x;
        ship.y = y;
        w.world.add_ship(ship);
        return *w.world.ship(id);
    };
    const struct {
        const char* what;
        std::function<void(ToolWorld&)> setup;
        BuildTool::Spot spot;
        std::optional<std::uint32_t> ship;
    } cases[] = {
        {"the only ship", [](ToolWorld&) {}, open, fx::BuildWorld::kShip},
        {"the own city: none, even with a chosen ship",
         [](ToolWorld& w) { w.tool->kontor_ship = fx::BuildWorld::kShip; },
         {0, 10, 10},
         std::nullopt},
        {"the chosen ship, not the nearest",
         [&](ToolWorld& w) {
             ship_at(w, 20, 0, 62, 21);
             w.tool->kontor_ship = fx::BuildWorld::kShip;
         },
         open, fx::BuildWorld::kShip},
        {"a chosen ship of another player: the nearest",
         [&](ToolWorld& w) {
             ship_at(w, 20, 0, 60, 20);
             ship_at(w, 21, 1, 62, 20);
             w.tool->kontor_ship = 21;
         },
         open, 20},
        {"a tie: the first in the world's order",
         [&](ToolWorld& w) {
             ship_at(w, 30, 0, 64, 20);
             ship_at(w, 31, 0, 60, 20);
         },
         open, 30},
        {"a sunk ship and a cart are nearer",
         [&](ToolWorld& w) {
             ship_at(w, 40, 0, 62, 21).sunk = true;
             ship_at(w, 41, 0, 62, 20).figure = 37;
             ship_at(w, 42, 0, 58, 20);
         },
         open, 42},
        {"no ship of the player's", [](ToolWorld& w) { w.world.ship(fx::BuildWorld::kShip)->owner = 1; },
         open, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolWorld w{fx::kHq2};
        w.building(fx::kHq2);
        c.setup(w);
        const std::optional<ts::BuildOrder> order = w.order_at(c.spot);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->ship, c.ship);
        // A city founded from a ship cannot be planned as a blueprint.
        const std::optional<ts::BlueprintOrder> plan = w.tool->blueprint_order(w.world, 0, c.spot);
        EXPECT_EQ(plan.has_value(), !c.ship.has_value());
        if (plan) {
            EXPECT_EQ(*plan, (ts::BlueprintOrder{0, 0, 0, order->items, {}, {}, 255, false}));
        }
    }
}

// The move of the building in hand, centred on the spot with the tool's
// rotation; nothing off its island or without a type.
TEST(BuildToolOrders, TheMoveOfTheBuildingInHand) {
    ToolWorld w{};
    BuildTool& tool = *w.tool;
    tool.set_mode(Mode::move);
    EXPECT_FALSE(tool.move_order(0, {0, 10, 10})) << "nothing in hand";
    tool.moving = BuildTool::Moving{0, {20, 20}, w.table.by_id(fx::kMarket)};
    tool.rotation = 1;
    tool.plant_fields = true;
    const std::optional<ts::MoveOrder> move = tool.move_order(0, {0, 10, 10});
    ASSERT_TRUE(move);
    EXPECT_EQ(*move, (ts::MoveOrder{0, 0, {20, 20}, 10, 9, 1, true}));
    tool.rotation = 0;
    EXPECT_EQ(tool.move_order(0, {0, 10, 10})->to_x, 9u);
    EXPECT_FALSE(tool.move_order(0, {1, 10, 10})) << "another island";
    tool.moving->type = nullptr;
    EXPECT_FALSE(tool.move_order(0, {0, 10, 10}));
}

// The demolished rectangle and the tiles of what comes down in it.
TEST(BuildToolOrders, DemolishingARectangle) {
    ToolWorld w{};
    ASSERT_TRUE(w.map().build(*w.table.by_id(fx::kHouseB), 20, 10, 0, 0, 0, 0).ok());
    ASSERT_TRUE(w.map().build(*w.table.by_id(fx::kRoad), 23, 10, 0, 0, 0, 0).ok());
    BuildTool& tool = *w.tool;
    EXPECT_FALSE(tool.demolish_order(0, {0, 21, 11})) << "not in demolish mode";
    EXPECT_TRUE(tool.demolish_preview(w.world, 0, {0, 21, 11}).empty());
    tool.set_mode(Mode::demolish);
    EXPECT_EQ(tool.demolish_order(0, {0, 21, 11}), (ts::DemolishOrder{0, 0, {21, 11}, {21, 11}}));
    EXPECT_EQ(tool.demolish_preview(w.world, 0, {0, 21, 11}),
              (std::vector<ts::TilePos>{{20, 10}, {21, 10}, {20, 11}, {21, 11}}));
    tool.press({0, 23, 12});
    EXPECT_EQ(tool.demolish_order(0, {0, 21, 10}), (ts::DemolishOrder{0, 0, {23, 12}, {21, 10}}));
    EXPECT_EQ(tool.demolish_preview(w.world, 0, {0, 21, 10}), (std::vector<ts::TilePos>{{23, 10}}))
        << "a drag takes down roads, not the house";
    EXPECT_TRUE(tool.demolish_preview(w.world, 0, {4, 21, 10}).empty()) << "no such island";
}

// Which type stands for a building found on the map.
TEST(BuildToolCopy, TheTypeOrderedForAFoundBuilding) {
    ToolWorld w{fx::kRoad,       fx::kWallCheap, fx::kHouse, fx::kFieldGrowing,
                fx::kPlantation, fx::kPine,      fx::kHq,    fx::kMarket};
    ta::BuildingType& native = w.type(fx::kHouseB);
    native.native_flag = true;
    w.tool = std::make_unique<BuildTool>(w.table);
    ASSERT_EQ(w.tool->basic_house, w.table.by_id(fx::kHouse));
    const struct {
        const char* what;
        std::uint32_t found;
        std::optional<std::uint32_t> ordered;
    } cases[] = {
        {"a listed type", fx::kMarket, fx::kMarket},
        {"a beach wall: its base", fx::kWallBeach, fx::kWallCheap},
        {"a withered field: its growing record", fx::kFieldWithered, fx::kFieldGrowing},
        {"a ripe field", fx::kFieldRipe, fx::kFieldGrowing},
        {"a house of a higher class: the basic house", fx::kHouse2, fx::kHouse},
        {"a tree's second look", fx::kPine2, fx::kPine2},
        {"a ripe tree's second look", fx::kPine2Ripe, fx::kPine2},
        {"the palm, past the pine's looks", fx::kPalm, std::nullopt},
        {"a Kontor", fx::kHq, std::nullopt},
        {"a ruin", fx::kRuin, std::nullopt},
        {"a native house", fx::kHouseB, std::nullopt},
        {"a destroy flag", fx::kOutpost, std::nullopt},
        {"a type not listed", fx::kChapel, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ta::BuildingType* ordered = w.tool->orderable(*w.table.by_id(c.found));
        EXPECT_EQ(ordered != nullptr ? std::optional(ordered->id) : std::nullopt, c.ordered);
    }
}

// A world to copy from: player 0's farm with two fields, a field of another
// crop, a house of class 1, a road, and what is never copied.
struct CopyWorld : ToolWorld {
    std::uint32_t other_field = 0;

    CopyWorld() : ToolWorld{fx::kRoad, fx::kHouse, fx::kFieldGrowing, fx::kPlantation, fx::kMarket} {
        // A second crop that no farm here farms.
        fx::TableBuilder more(table);
        ta::BuildingType growing = *table.by_id(fx::kFieldGrowing);
        growing.id = 20501;
        growing.record = 0;
        growing.build_gfx = 100;
        growing.cost_money = 1;
        more.add(growing);
        ta::BuildingType ripe = *table.by_id(fx::kFieldRipe);
        ripe.id = 20502;
        ripe.record = 0;
        ripe.ware = 47;
        more.add(ripe);
        table = more.table;
        other_field = growing.id;
        tool = std::make_unique<BuildTool>(table);
        const auto put = [this](std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t rotation = 0,
                                std::uint8_t owner = 0) {
            ASSERT_TRUE(map().build(*table.by_id(id), x, y, rotation, 0, owner, owner == 0 ? 0 : 255).ok())
                << id;
        };
        put(fx::kPlantation, 20, 10);
        put(fx::kFieldGrowing, 22, 10);
        put(fx::kFieldRipe, 22, 11);
        put(other_field, 23, 11);
        put(fx::kHouse2, 20, 13, 1);
        put(fx::kRoad, 24, 13);
        put(fx::kRoad, 25, 13, 0, 2);  // another player's
        tool->set_mode(Mode::copy);
    }
};

TEST(BuildToolCopy, TheFarmWithItsFieldsRoadsFirstHousesAsTheBasicHouse) {
    CopyWorld w;
    w.tool->press({0, 19, 9});
    const Layout layout = w.tool->copy_layout(w.world, 0, {0, 25, 14});
    EXPECT_EQ(layout.origin_x, 20);
    EXPECT_EQ(layout.origin_y, 10);
    EXPECT_EQ(layout.width, 5);
    EXPECT_EQ(layout.height, 5);
    EXPECT_EQ(layout.items, (std::vector<Layout::Item>{{fx::kRoad, 4, 3, 0, 1, 1},
                                                       {fx::kFieldGrowing, 2, 0, 0, 1, 1},
                                                       {fx::kFieldGrowing, 2, 1, 0, 1, 1},
                                                       {fx::kPlantation, 0, 0, 0, 2, 2},
                                                       {fx::kHouse, 0, 3, 1, 2, 2}}));

    // Without the farm its fields stay behind.
    w.tool->press({0, 22, 10});
    const Layout fields = w.tool->copy_layout(w.world, 0, {0, 25, 14});
    EXPECT_EQ(fields.items, (std::vector<Layout::Item>{{fx::kRoad, 0, 0, 0, 1, 1}}));
}

// A building partly inside the rectangle is taken once at its real top-left;
// the rectangle is clamped to the island; a crop without ware is never taken.
TEST(BuildToolCopy, EdgesOfTheRectangle) {
    CopyWorld w;
    w.tool->press({0, 21, 11});
    const Layout layout = w.tool->copy_layout(w.world, 0, {0, 21, 11});
    EXPECT_EQ(layout.items, (std::vector<Layout::Item>{{fx::kPlantation, 0, 0, 0, 2, 2}}));
    EXPECT_EQ(layout.origin_x, 20);
    EXPECT_EQ(layout.origin_y, 10);

    // Clamped: from (5, 5) to (-3, 40) on a 30 x 30 island scans x 0..5 and
    // y 5..29.
    ToolWorld edge{fx::kRoad};
    ts::WorldIsland small = lone_island(edge, 30, 30);
    for (const auto& [x, y] : {std::pair{0, 5}, {5, 29}, {6, 29}, {0, 4}, {5, 5}})
        ASSERT_TRUE(small.map.build(*edge.table.by_id(fx::kRoad), x, y, 0, 0, 0, 0).ok());
    (void)edge.world.add_island(small, &edge.table);
    edge.tool->set_mode(Mode::copy);
    edge.tool->press({0, 5, 5});
    const Layout clamped = edge.tool->copy_layout(edge.world, 0, {0, -3, 40});
    EXPECT_EQ(clamped.items,
              (std::vector<Layout::Item>{
                  {fx::kRoad, 0, 0, 0, 1, 1}, {fx::kRoad, 5, 0, 0, 1, 1}, {fx::kRoad, 5, 24, 0, 1, 1}}));
    EXPECT_EQ(clamped.origin_x, 0);
    EXPECT_EQ(clamped.origin_y, 5);
    EXPECT_EQ(clamped.width, 6);
    EXPECT_EQ(clamped.height, 25);

    // A field whose crop bears no ware.
    w.type(fx::kFieldRipe).ware = 0;
    w.tool->press({0, 19, 9});
    for (const Layout::Item& item : w.tool->copy_layout(w.world, 0, {0, 25, 14}).items)
        EXPECT_NE(item.id, fx::kFieldGrowing);
}

// Taking a copy into the tool, its preview, and a template's layout.
TEST(BuildToolCopy, TakingPreviewingAndHolding) {
    CopyWorld w;
    BuildTool& tool = *w.tool;
    tool.press({0, 19, 12});
    EXPECT_EQ(tool.copy_preview(w.world, 0, {0, 21, 14}),
              (std::vector<ts::TilePos>{{20, 13}, {21, 13}, {20, 14}, {21, 14}}));
    EXPECT_TRUE(tool.copy_preview(w.world, 0, {3, 21, 14}).empty()) << "no such island";
    EXPECT_TRUE(tool.take_layout(w.world, 0, {0, 21, 14}));
    EXPECT_FALSE(tool.pressed);
    ASSERT_TRUE(tool.held);
    EXPECT_EQ(tool.held->items.size(), 1u);
    EXPECT_TRUE(tool.copy_preview(w.world, 0, {0, 21, 14}).empty()) << "a layout is held";
    EXPECT_FALSE(tool.take_layout(w.world, 0, {0, 45, 20})) << "an empty copy keeps what is held";
    EXPECT_EQ(tool.held->items.size(), 1u);
    tool.set_mode(Mode::build);
    EXPECT_FALSE(tool.take_layout(w.world, 0, {0, 21, 14})) << "only in copy mode";

    // A template of unknown buildings is refused: copy mode, nothing held.
    EXPECT_FALSE(tool.hold_layout(Layout{{{4000000000u, 0, 0, 0, 1, 1}}, 1, 1, 0, 0}));
    EXPECT_EQ(tool.mode, Mode::copy);
    EXPECT_FALSE(tool.held);
}

// A copy of 5,358 roads and houses keeps every road first and cuts the rest
// at 4,096.
TEST(BuildToolCopy, AtMost4096ItemsRoadsFirst) {
    ToolWorld w{fx::kRoad, fx::kHouse};
    ts::WorldIsland island = lone_island(w, 150, 100);
    std::size_t roads = 0;
    std::size_t block = 0;
    for (std::int32_t y = 0; y < 100; y += 2) {
        for (std::int32_t x = 0; x < 150; x += 2, ++block) {
            if (block % 7 != 0) {
                ASSERT_TRUE(island.map.build(*w.table.by_id(fx::kHouse), x, y, 0, 0, 0, 0).ok());
                continue;
            }
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                ASSERT_TRUE(island.map.build(*w.table.by_id(fx::kRoad), x + dx, y + dy, 0, 0, 0, 0).ok());
            roads += 4;
        }
    }
    ASSERT_EQ(roads + (block - roads / 4), 5358u);
    (void)w.world.add_island(island, &w.table);
    w.tool->set_mode(Mode::copy);
    w.tool->press({0, 0, 0});
    const Layout layout = w.tool->copy_layout(w.world, 0, {0, 149, 99});
    ASSERT_EQ(layout.items.size(), 4096u);
    for (std::size_t i = 0; i < layout.items.size(); ++i)
        ASSERT_EQ(layout.items[i].id, i < roads ? fx::kRoad : fx::kHouse) << i;
}

}  // namespace
