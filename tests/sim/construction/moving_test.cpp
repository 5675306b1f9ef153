/*
 * Exercises moving a building in the three stages it passes through. movable_at finds the piece
 * under a tile and says whether it may go, plan_move tests the new place with the old footprint
 * lifted and then restores the map, and execute_move carries the move out on the world, its
 * records, events and stocks. The tests of the first two stages start from MoveSite, which lays
 * tiles only, while those of the last start from Moves, whose building also has its house,
 * production or shipyard record.
 */
#include "sim/construction/moving.h"

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "halvkit/core/random.h"
#include "sim/construction/build_check.h"
#include "sim/world/world.h"
#include "tests/sim/build_site.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::BuildWorld;
using R = BuildRefusal;

// The build island with a house of player 0 at (10, 20).
struct MoveSite : BuildWorld {
    MoveSite() { lay(fixture::kHouseB, 10, 20); }
    // Owner and city come from the cell at (x, y), so the piece belongs to whoever holds that
    // ground. The helper returns void because ASSERT_TRUE needs that, and a failed assertion
    // leaves only this helper, not the test that called it.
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
            // The record is put at the origin of the house from MoveSite, so the status follows
            // from the yard's order and ship and not from the type on the map. Order 255 with ship
            // 0 counts as idle; order 3, or ship 9 with order 255, makes it busy.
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
        {"a triumphal arch moves", lay(fixture::kArchGate, 14, 20), 0, {16, 20}, 0, MovablePiece::movable},
        {"a plain gate does not", lay(fixture::kGate, 14, 20), 0, {16, 20}, 0, MovablePiece::fixed},
        {"a burning house",
         [](MoveSite& s) {
             // The fire burns at the origin (10, 20) while the case asks at (11, 20), so a
             // disaster is matched to the building and not to the asked tile.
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
    // The house covers (10, 20) to (11, 21) and would cover (11, 21) to (12, 22), so the two
    // places share the tile (11, 21).
    const BuildPlan plan = plan_move(s.world, s.table, s.order(10, 20, 11, 21), false);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    EXPECT_EQ(plan.items[0].type, s.table.by_id(fixture::kHouseB));
    EXPECT_EQ(plan.items[0].position, (TilePos{11, 21}));
    // The lift is only for the check: a plan that left the old footprint empty would lose a
    // building nobody has moved yet.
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
    // The tile (52, 10) lies in no city, so there is no piece and no type, yet the plan still has
    // one item that carries the refusal and the target.
    BuildPlan plan = plan_move(s.world, s.table, s.order(52, 10, 30, 10), false);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].refusal, R::cannot_move);
    EXPECT_EQ(plan.items[0].type, nullptr);
    EXPECT_EQ(plan.items[0].position, (TilePos{30, 10}));

    // The Kontor at (4, 3) is found but fixed, so its type is reported this time. The rotation
    // wraps at four: 6 becomes 2.
    MoveOrder turned = s.order(4, 3, 20, 10);
    turned.rotation = 6;
    plan = plan_move(s.world, s.table, turned, true);
    EXPECT_EQ(plan.items[0].refusal, R::cannot_move);
    EXPECT_EQ(plan.items[0].type, s.table.by_id(fixture::kHq));
    EXPECT_EQ(plan.items[0].rotation, 2);
    EXPECT_EQ(plan.cost, BuildBill{});

    // A second city of the same player, east of the first.
    IslandMap& map = s.world.islands[0].map;
    // The strip spans the target's columns 51 and 52, so the house would stand wholly in city 2.
    // The land is player 0's own, which leaves the change of city as the reason for the refusal.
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

// --- carrying a move out ------------------------------------------------------------

constexpr std::size_t kMoveStream = 4;
constexpr TilePos kFrom{10, 20};

// The build island as a loaded game holds it, with one building of player 0
// standing at (10, 20) in city 0 and the city's count of residents true.
struct Moves : fixture::BuildSite {
    std::vector<ConstructionEvent> events;

    explicit Moves(std::uint32_t id) {
        fixture::stand_building(world, table, id, kFrom.x, kFrom.y, 0);
        // Houses count residents in 64ths and the city in whole residents, hence the division.
        // Buildings without a house record skip this.
        if (const House* house = world.house(0, 10, 20))
            world.city(0, 0)->residents[0] = house->residents / 64;
    }

    // The order names the tile right of the origin, so a move has to find the origin by itself and
    // the building must be at least two tiles wide. Events are cleared first, so the list holds
    // those of the latest move only.
    MoveResult move(std::uint32_t to_x, std::uint32_t to_y, bool paid = false, std::uint32_t percent = 0) {
        MoveOrder order;
        order.player = 0;
        order.island = 0;
        order.from = {kFrom.x + 1, kFrom.y};
        order.to_x = to_x;
        order.to_y = to_y;
        events.clear();
        return execute_move(world, table, order, paid, percent, &events);
    }

    // The events without the ground the building is set down on.
    std::vector<ConstructionEvent> changes() const {
        std::vector<ConstructionEvent> list;
        for (const ConstructionEvent& e : events) {
            if (e.kind == ConstructionEvent::Kind::removed && e.type != nullptr &&
                e.type->kind == fixture::build_kind::kGround)
                continue;
            list.push_back(e);
        }
        return list;
    }

    const assets::BuildingType* type_at(std::int32_t x, std::int32_t y) const {
        return type_of_cell(
            table, world.islands[0].map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    }
};

TEST(ExecuteMove, AHouseKeepsItsClassResidentsAndStateAndTheCityItsCount) {
    Moves m(fixture::kHouseB);
    House& house = *m.world.house(0, 10, 20);
    // 468 in 64ths is 7 whole residents and a rest of 20. The rest shows that the raw count is
    // carried over, since one rebuilt from the city's 7 would come out as 448.
    house.residents = 64 * 7 + 20;
    house.group = 9;
    house.claim_step = 3;
    m.world.city(0, 0)->residents[0] = 7;
    // A copy of the stream, advanced by hand once at the end and compared with the real one. A
    // different number of draws would shift whatever is drawn from the stream afterwards.
    const halvkit::core::Random before = m.world.random[kMoveStream];

    const MoveResult result = m.move(20, 24);
    ASSERT_TRUE(result.moved);
    EXPECT_EQ(result, (MoveResult{true, {}, {}})) << "free moves cost and give back nothing";
    EXPECT_EQ(m.world.house(0, 10, 20), nullptr);
    const House* moved = m.world.house(0, 20, 24);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->residents, 64u * 7 + 20);
    EXPECT_EQ(moved->resident_class, 0);
    EXPECT_EQ(moved->group, 9);
    EXPECT_EQ(moved->claim_step, 3);
    EXPECT_EQ(moved->city, 0);
    // Taking the house away and setting it down must cancel out, or the city would count its 7
    // residents twice or lose them.
    EXPECT_EQ(m.world.city(0, 0)->residents[0], 7u);
    EXPECT_EQ(m.type_at(10, 20)->id, fixture::kGrass);
    EXPECT_EQ(m.type_at(21, 25)->id, fixture::kHouseB);

    halvkit::core::Random one = before;
    (void)one.next();
    EXPECT_EQ(m.world.random[kMoveStream], one) << "one draw per move";
    const std::vector<ConstructionEvent> changes = m.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].kind, ConstructionEvent::Kind::removed);
    EXPECT_EQ(std::make_pair(changes[0].x, changes[0].y), std::make_pair(10, 20));
    EXPECT_EQ(changes[1].kind, ConstructionEvent::Kind::placed);
    EXPECT_EQ(std::make_pair(changes[1].x, changes[1].y), std::make_pair(20, 24));
    EXPECT_EQ(changes[1].city, 0);
    EXPECT_EQ(changes[1].type, m.table.by_id(fixture::kHouseB));
    EXPECT_EQ(changes[1].player, 255);
    EXPECT_EQ(changes[1].production, std::nullopt);
}

TEST(ExecuteMove, AWorkshopKeepsItsStockAndSwitchAndReportsItsProduction) {
    Moves m(fixture::kWorkshop);
    Production& p = m.world.productions[*m.world.production_index(0, 10, 20)];
    p.on = 0;
    p.input1 = 40;
    p.input2 = 7;
    p.output = 96;
    p.work = 5;
    p.time = 300;
    // Copied by value, because p refers into the productions vector, which the move itself works
    // on.
    const Production kept = p;
    ASSERT_TRUE(m.move(30, 10).moved);
    EXPECT_EQ(m.world.production_index(0, 10, 20), std::nullopt);
    const std::optional<std::uint32_t> index = m.world.production_index(0, 30, 10);
    ASSERT_TRUE(index.has_value());
    const Production& now = m.world.productions[*index];
    EXPECT_EQ(std::make_tuple(now.on, now.input1, now.input2, now.output, now.work, now.time),
              std::make_tuple(kept.on, kept.input1, kept.input2, kept.output, kept.work, kept.time));
    EXPECT_EQ(m.changes().back().production, index);
}

TEST(ExecuteMove, AShipyardKeepsItsQueue) {
    Moves m(fixture::kShipyard);
    CostBuilding& yard = m.world.cost_buildings.front();
    yard.queue = {CastleSlot{7, 1, 1, 300, 20}, CastleSlot{8, 0, 0, 0, 0}};
    yard.value_a = 11;
    // The whole record is compared, with only x and y changed, so a field dropped on the way would
    // show, the queue and value_a included.
    CostBuilding expected = yard;
    expected.x = 30;
    expected.y = 10;
    ASSERT_TRUE(m.move(30, 10).moved);
    EXPECT_EQ(m.world.cost_buildings, std::vector<CostBuilding>{expected});
}

// The old footprint is empty ground for the check: a building may move onto
// part of where it stood.
TEST(ExecuteMove, OntoPartOfItsOwnFootprint) {
    Moves m(fixture::kHouseB);
    ASSERT_TRUE(m.move(11, 21).moved);
    EXPECT_EQ(m.type_at(10, 20)->id, fixture::kGrass);
    const std::optional<BuildingAt> at = building_at(m.world, m.table, 0, {12, 22});
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->origin, (TilePos{11, 21}));
    ASSERT_NE(m.world.house(0, 11, 21), nullptr);
    EXPECT_EQ(m.world.houses.size(), 1u);
}

TEST(ExecuteMove, ARefusedMoveChangesNothing) {
    struct Case {
        const char* name;
        TilePos to;
    } const cases[] = {
        {"into the neighbouring city of the same player", {52, 10}},
        {"onto the Kontor", {3, 2}},
        {"off the island", {63, 20}},
    };
    // The house is 2 x 2, so at (3, 2) it would reach the Kontor's tile (4, 3), and at (63, 20) it
    // would need column 64 of an island 64 wide. The second city is there in each case, so the
    // cases differ in the target alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Moves m(fixture::kHouseB);
        IslandMap& map = m.world.islands[0].map;
        for (std::uint32_t y = 0; y <= 35; ++y) {
            for (std::uint32_t x = 51; x <= 53; ++x) map.set_owner(x, y, 0, 2);
        }
        City second = fixture::make_city(0, 2, 0);
        m.world.add_city(second);
        // The move is asked as paid with a 50 percent refund, so gold or wares given back before
        // the refusal would show up against this copy.
        const World before = m.world;
        const MoveResult result =
            m.move(static_cast<std::uint32_t>(c.to.x), static_cast<std::uint32_t>(c.to.y), true, 50);
        EXPECT_EQ(result, MoveResult{});
        EXPECT_EQ(fixture::world_differences(before, m.world), std::vector<std::string>{});
        EXPECT_TRUE(m.events.empty());
    }
}

// A paid move gives the refund of the old building back and pays the new
// place in full: the house costs 100 gold, 2 t tools and 3 t wood.
TEST(ExecuteMove, APaidMoveRefundsTheOldPlaceAndPaysTheNew) {
    Moves m(fixture::kHouseB);
    const City& city = *m.world.city(0, 0);
    const MoveResult result = m.move(20, 24, true, 50);
    ASSERT_TRUE(result.moved);
    // Wares are counted in 32nds of a ton: 2 t tools are 64 and 3 t wood are 96, so half is 32 and
    // 48, with 50 gold. The stocks go from 320 to 288 tools and 272 wood, the gold from 1000 to
    // 950.
    EXPECT_EQ(result.refund, (BuildBill{32, 48, 0, 0, 50}));
    EXPECT_EQ(result.cost, (BuildBill{64, 96, 0, 0, 100}));
    EXPECT_EQ(m.world.players[0].gold, 1000 + 50 - 100);
    EXPECT_EQ(city.stock[m.table.tools_ware], 320u + 32 - 64);
    EXPECT_EQ(city.stock[m.table.wood_ware], 320u + 48 - 96);

    // A refund of more than all is all.
    Moves again(fixture::kHouseB);
    // 250 percent gives the same as 100 percent, so the refund is capped at what the building
    // costs.
    EXPECT_EQ(again.move(20, 24, true, 250).refund, (BuildBill{64, 96, 0, 0, 100}));
}

}  // namespace
}  // namespace tavro::sim
