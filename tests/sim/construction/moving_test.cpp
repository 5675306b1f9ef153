#include "sim/construction/moving.h"

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/build_check.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::BuildWorld;
using R = BuildRefusal;

// The build island with a house of player 0 at (10, 20).
struct MoveSite : BuildWorld {
    MoveSite() { lay(fixture::kHouseB, 10, 20); }
    void lay(std::uint32_t id, std::int32_t x, std::int32_t y) {
        IslandMap& map = world.islands[0].map;
        const MapCell& at = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        ASSERT_TRUE(map.build(*table.by_id(id), x, y, 0, 0, at.owner, at.city).ok());
    }
    MoveOrder order(std::int32_t from_x, std::int32_t from_y, std::uint32_t to_x, std::uint32_t to_y) const {
        MoveOrder move;
        move.player = 0;
        move.island = 0;
        move.from = {from_x, from_y};
        move.to_x = to_x;
        move.to_y = to_y;
        return move;
    }
};

TEST(MovableAt, StatusByBuilding) {
    struct Case {
        const char* name;
        std::function<void(MoveSite&)> setup;
        std::uint16_t island;
        TilePos tile;
        std::uint8_t player;
        std::uint8_t status;
    };
    const auto lay = [](std::uint32_t id, std::int32_t x, std::int32_t y) {
        return [=](MoveSite& s) { s.lay(id, x, y); };
    };
    const auto shipyard = [](std::uint8_t order, std::uint32_t ship) {
        return [=](MoveSite& s) {
            CostBuilding yard;
            yard.island = 0;
            yard.x = 10;
            yard.y = 20;
            yard.order = order;
            yard.ship = ship;
            s.world.add_cost_building(yard);
        };
    };
    const auto none = [](MoveSite&) {};
    const Case cases[] = {
        {"a house, asked at any of its tiles", none, 0, {11, 21}, 0, MovablePiece::movable},
        {"the same house for another player", none, 0, {10, 20}, 1, MovablePiece::none},
        {"ground of the city", none, 0, {20, 10}, 0, MovablePiece::fixed},
        {"ground of no city", none, 0, {52, 10}, 0, MovablePiece::none},
        {"an island the world lacks", none, 4, {10, 20}, 0, MovablePiece::none},
        {"a watch tower holds land",
         lay(fixture::kWatchTower, 14, 20),
         0,
         {14, 20},
         0,
         MovablePiece::holds_land},
        {"a tower holds land", lay(fixture::kTower, 14, 20), 0, {14, 20}, 0, MovablePiece::holds_land},
        {"a road is no movable kind", lay(fixture::kRoadB, 14, 20), 0, {14, 20}, 0, MovablePiece::fixed},
        {"the Kontor has its destroy flag", none, 0, {4, 3}, 0, MovablePiece::fixed},
        {"a water mill moves", lay(fixture::kMill, 14, 20), 0, {15, 21}, 0, MovablePiece::movable},
        {"a burning house",
         [](MoveSite& s) {
             Disaster fire;
             fire.island = 0;
             fire.x = 10;
             fire.y = 20;
             s.world.disasters.push_back(fire);
         },
         0,
         {11, 20},
         0,
         MovablePiece::disaster},
        {"a yard at work", shipyard(3, 0), 0, {10, 20}, 0, MovablePiece::shipyard_busy},
        {"a yard holding a ship", shipyard(255, 9), 0, {10, 20}, 0, MovablePiece::shipyard_busy},
        {"an idle yard", shipyard(255, 0), 0, {10, 20}, 0, MovablePiece::movable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveSite s;
        c.setup(s);
        const MovablePiece piece = movable_at(s.world, s.table, c.player, c.island, c.tile);
        EXPECT_EQ(piece.status, c.status);
    }
    MoveSite s;
    const MovablePiece house = movable_at(s.world, s.table, 0, 0, {11, 21});
    EXPECT_EQ(house.type, s.table.by_id(fixture::kHouseB));
    EXPECT_EQ(house.origin, (TilePos{10, 20}));
    EXPECT_EQ(house.city, 0);
    EXPECT_EQ(std::make_pair(house.width, house.height), std::make_pair(2, 2));
}

// The new place is checked with the old footprint empty, and the world is
// as it was afterwards.
TEST(PlanMove, TheOldFootprintIsNotInTheWay) {
    MoveSite s;
    const IslandMap before = s.world.islands[0].map;
    const BuildPlan plan = plan_move(s.world, s.table, s.order(10, 20, 11, 21), false);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    EXPECT_EQ(plan.items[0].type, s.table.by_id(fixture::kHouseB));
    EXPECT_EQ(plan.items[0].position, (TilePos{11, 21}));
    EXPECT_EQ(s.world.islands[0].map, before);

    // Without the lift the house would stand in its own way.
    BuildPlan direct;
    plan_order(s.world, s.table,
               move_build_order(movable_at(s.world, s.table, 0, 0, {10, 20}), s.order(10, 20, 11, 21)),
               direct, PlanOptions{PlanOptions::kMoving});
    EXPECT_NE(direct.items[0].refusal, R::ok);
}

TEST(PlanMove, RefusalsOfThePieceAndOfAnotherCity) {
    MoveSite s;
    BuildPlan plan = plan_move(s.world, s.table, s.order(52, 10, 30, 10), false);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].refusal, R::cannot_move);
    EXPECT_EQ(plan.items[0].type, nullptr);
    EXPECT_EQ(plan.items[0].position, (TilePos{30, 10}));

    MoveOrder turned = s.order(4, 3, 20, 10);
    turned.rotation = 6;
    plan = plan_move(s.world, s.table, turned, true);
    EXPECT_EQ(plan.items[0].refusal, R::cannot_move);
    EXPECT_EQ(plan.items[0].type, s.table.by_id(fixture::kHq));
    EXPECT_EQ(plan.items[0].rotation, 2);
    EXPECT_EQ(plan.cost, BuildBill{});

    // A second city of the same player, east of the first.
    IslandMap& map = s.world.islands[0].map;
    for (std::uint32_t y = 0; y <= 35; ++y) {
        for (std::uint32_t x = 51; x <= 53; ++x) map.set_owner(x, y, 0, 2);
    }
    City second = fixture::make_city(0, 2, 0);
    s.world.add_city(second);
    plan = plan_move(s.world, s.table, s.order(10, 20, 51, 10), false);
    EXPECT_EQ(plan.items[0].refusal, R::outside_city);
    EXPECT_EQ(plan.accepted, 0u);
    EXPECT_EQ(plan.cost, BuildBill{});
}

}  // namespace
}  // namespace tavro::sim
