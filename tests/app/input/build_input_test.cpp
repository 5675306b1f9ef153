#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/map_input.h"
#include "sim/construction/build_check.h"
#include "sim/construction/demolition.h"
#include "sim/construction/drag_path.h"
#include "sim/world/building_at.h"
#include "tests/app/input/map_input_fixture.h"
#include "ui/catalogue.h"

namespace {

using namespace tavro_test::input;
using Mode = tapp::BuildTool::Mode;
using Spot = tapp::BuildTool::Spot;

// The map input placing with the build tool: presses and releases of the
// left button over island tiles of the test world.
struct Placing : InputRig {
    void SetUp() override {
        InputRig::SetUp();
        input->selection.clear();
        state.world.islands[0].set_explored(0);
        // The types placed here get a build menu picture, so the tool lists them.
        for (const std::uint32_t id : {fx::kRoad, fx::kHq2, fx::kHouseB}) {
            tavro::assets::BuildingType& type = fx::type_of(w.table, id);
            type.build_gfx = 100;
            if (type.cost_money == 0) type.cost_money = 1;
        }
        tool.table_replaced();
    }
    ts::World& game() { return state.world; }
    std::pair<double, double> at(std::int32_t x, std::int32_t y) const {
        return tile_centre(fx::BuildWorld::kOriginX + static_cast<std::uint32_t>(x),
                           fx::BuildWorld::kOriginY + static_cast<std::uint32_t>(y));
    }
    // A left drag from one island tile to another.
    void drag(std::pair<std::int32_t, std::int32_t> from, std::pair<std::int32_t, std::int32_t> to) {
        const auto a = at(from.first, from.second);
        const auto b = at(to.first, to.second);
        stroke(SDL_BUTTON_LEFT, {a, {(a.first + b.first) / 2, (a.second + b.second) / 2}, b});
    }
    void click_tile(std::int32_t x, std::int32_t y) { drag({x, y}, {x, y}); }
    const tavro::assets::BuildingType* standing(std::int32_t x, std::int32_t y) const {
        const auto found = ts::building_at(state.world, w.table, 0, {x, y});
        return found ? found->type : nullptr;
    }
};

// A road dragged with the left button is one order of the path's tiles, and
// it stands once the simulation has run.
TEST_F(Placing, ADraggedRoadIsBuilt) {
    tool.set_mode(Mode::build);
    ASSERT_TRUE(tool.select(fx::kRoad));
    const auto path = ts::drag_path(game(), w.table, 0, ts::DragLine::road, {20, 22}, {26, 24}, 0);
    drag({20, 22}, {26, 24});
    ASSERT_EQ(sent.size(), 1u);
    const auto& order = std::get<ts::BuildOrder>(sent[0]);
    ASSERT_EQ(order.items.size(), path.size());
    for (std::size_t i = 0; i < path.size(); ++i)
        EXPECT_EQ((ts::TilePos{order.items[i].x, order.items[i].y}), path[i].tile);
    const ts::BuildPlan plan = ts::plan_build(game(), w.table, order);
    for (const ts::PlannedBuild& item : plan.items) EXPECT_EQ(item.refusal, ts::BuildRefusal::ok);
    state.simulation.tick();
    for (const ts::DragStep& step : path) {
        const auto* road = standing(step.tile.x, step.tile.y);
        EXPECT_EQ(road != nullptr ? road->kind : 0, fx::kKindRoad);
    }
    EXPECT_EQ(tool.placements, 1u);
    EXPECT_FALSE(tool.pressed);
    EXPECT_EQ(tool.mode, Mode::build);
}

// A release over the sea counts a placement and orders nothing.
TEST_F(Placing, AReleaseOverTheSeaOrdersNothing) {
    tool.set_mode(Mode::build);
    ASSERT_TRUE(tool.select(fx::kRoad));
    const auto island = at(20, 20);
    const auto sea = tile_centre(2, 2);
    stroke(SDL_BUTTON_LEFT, {island, sea});
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(tool.placements, 1u);
    EXPECT_FALSE(tool.pressed);
}

// A Kontor paid from the ship founds a city; the tool has done its work.
TEST_F(Placing, AKontorFoundedFromTheShipTurnsTheToolOff) {
    // The player's city on the island goes to the neutral player: a second
    // city of one's own on an island is refused.
    for (ts::City& city : game().cities) {
        if (city.owner == 0) city.owner = 2;
    }
    // The ship lies off the beach south of the city.
    ts::Ship& ship = *game().ship(fx::BuildWorld::kShip);
    ship.x = static_cast<std::uint16_t>(fx::BuildWorld::kOriginX);
    ship.y = static_cast<std::uint16_t>(fx::BuildWorld::kOriginY + 37);
    ship.fine_x = ship.x * 4096 + 2048;
    ship.fine_y = ship.y * 4096 + 2048;
    ship.cargo.push_back(ts::CargoSlot{w.table.wood_ware, 5 * 32, 0, 0});
    ASSERT_TRUE(tool.select_kontor(fx::BuildWorld::kShip));
    tool.set_mode(Mode::build);
    // A place where the simulation lets the ship found a city.
    std::optional<Spot> site;
    const ts::IslandMap& map = game().islands[0].map;
    for (std::int32_t y = 0; y + 2 < static_cast<std::int32_t>(map.height) && !site; ++y) {
        for (std::int32_t x = 0; x + 2 < static_cast<std::int32_t>(map.width) && !site; ++x) {
            const auto order = tool.build_order(game(), 0, {0, x + 1, y + 1});
            if (!order || !order->ship) continue;
            const ts::BuildPlan plan = ts::plan_build(game(), w.table, *order);
            if (!plan.items.empty() && plan.items[0].refusal == ts::BuildRefusal::ok)
                site = Spot{0, x + 1, y + 1};
        }
    }
    ASSERT_TRUE(site) << "no place to found a city";
    click_tile(site->x, site->y);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<ts::BuildOrder>(sent[0]).ship, fx::BuildWorld::kShip);
    EXPECT_EQ(tool.mode, Mode::none);
}

// A demolition whose buildings' land others need waits for the answer.
TEST_F(Placing, ADemolitionOfLandOthersNeedAsksFirst) {
    ASSERT_TRUE(game().islands[0].map.build(*w.table.by_id(fx::kHouseB), 20, 10, 0, 0, 0, 0).ok());
    tool.set_mode(Mode::demolish);
    click_tile(4, 3);
    EXPECT_TRUE(sent.empty());
    const ts::DemolishLoss loss = ts::demolish_loss(game(), w.table, ts::DemolishOrder{0, 0, {4, 3}, {4, 3}});
    ASSERT_NE(loss.houses + loss.buildings, 0u);
    EXPECT_EQ(hud.question, tavro::ui::tr("dialog.demolish_land",
                                          {std::to_string(loss.houses), std::to_string(loss.buildings)}));
    input->answer(true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<ts::DemolishOrder>(sent[0]), (ts::DemolishOrder{0, 0, {4, 3}, {4, 3}}));
}

// With blueprints on, a placement plans blueprints.
TEST_F(Placing, BlueprintsOnPlanTheBuildings) {
    tool.set_mode(Mode::build);
    ASSERT_TRUE(tool.select(fx::kRoad));
    tool.blueprints = true;
    click_tile(20, 22);
    ASSERT_EQ(sent.size(), 1u);
    const auto& plan = std::get<ts::BlueprintOrder>(sent[0]);
    EXPECT_EQ(plan.kind, 0);
    EXPECT_EQ(plan.items, (std::vector<ts::BuildItem>{{fx::kRoad, 20, 22, 0, 0}}));
    EXPECT_EQ(plan.city, 255);
}

// The first release picks the building up, the second sends the move and
// drops it.
TEST_F(Placing, AMoveTakesTwoReleases) {
    ASSERT_TRUE(game().islands[0].map.build(*w.table.by_id(fx::kHouseB), 20, 10, 0, 0, 0, 0).ok());
    tool.set_mode(Mode::move);
    click_tile(21, 11);
    EXPECT_TRUE(sent.empty());
    ASSERT_TRUE(tool.moving);
    EXPECT_EQ(tool.moving->origin, (ts::TilePos{20, 10}));
    click_tile(30, 20);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<ts::MoveOrder>(sent[0]), (ts::MoveOrder{0, 0, {20, 10}, 30, 20, 0, false}));
    EXPECT_FALSE(tool.moving);
    EXPECT_EQ(tool.placements, 2u);
}

// A copy drag picks the buildings up; the next release places them as a
// layout: no fields planted, blueprints for what cannot be paid.
TEST_F(Placing, ACopyIsPickedUpThenPlaced) {
    ASSERT_TRUE(game().islands[0].map.build(*w.table.by_id(fx::kHouseB), 20, 10, 0, 0, 0, 0).ok());
    ASSERT_TRUE(game().islands[0].map.build(*w.table.by_id(fx::kRoad), 22, 10, 0, 0, 0, 0).ok());
    tool.set_mode(Mode::copy);
    tool.plant_fields = true;
    drag({19, 9}, {22, 12});
    EXPECT_TRUE(sent.empty());
    ASSERT_TRUE(tool.held);
    EXPECT_EQ(tool.held->items.size(), 2u);
    click_tile(31, 21);
    ASSERT_EQ(sent.size(), 1u);
    const auto& order = std::get<ts::BuildOrder>(sent[0]);
    ASSERT_NE(tool.basic_house, nullptr);
    EXPECT_EQ(order.items,
              (std::vector<ts::BuildItem>{{fx::kRoad, 32, 21, 0, 0}, {tool.basic_house->id, 30, 21, 0, 0}}));
    EXPECT_FALSE(order.face_road);
    EXPECT_TRUE(order.independent_costs);
    EXPECT_TRUE(order.blueprint_missing);
    EXPECT_TRUE(tool.held) << "the layout stays in hand for the next place";
}

}  // namespace
