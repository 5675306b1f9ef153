/*
 * Decides whether planned buildings are accepted, and at what cost, by comparing whole BuildPlan
 * results with expected ones. A test sets up a BuildWorld, bends a few of its values, hands an
 * order to plan_build or plan_blueprint and reads back the refusal, type, position and rotation
 * per item, together with the plan's city, accepted count, cost and bill. Several tests plan
 * repeatedly against one world and edit it between calls, so they depend on planning leaving the
 * world unchanged and on the edits running in the written order. Tables of cases take a new world
 * per row where a row changes the setup.
 */
#include "sim/construction/build_check.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/orders/command.h"
#include "sim/world/world.h"
#include "tests/sim/construction/build_item.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::BuildWorld;
using R = BuildRefusal;

using fixture::item;

// Leaves door turning off, so that a rotation in a plan comes from the item or from a terrain rule
// and not from a nearby road. The fields not set here, such as ship, from_editor and
// independent_costs, keep their defaults until a test changes them.
BuildOrder order_of(std::uint8_t player, std::vector<BuildItem> items) {
    BuildOrder order;
    order.player = player;
    order.island = 0;
    order.items = std::move(items);
    order.face_road = false;
    return order;
}

// Keeps one entry per item in the order's sequence, so a single comparison checks the number of
// entries, which item was refused and why.
std::vector<R> refusals(const BuildPlan& plan) {
    std::vector<R> list;
    for (const PlannedBuild& entry : plan.items) list.push_back(entry.refusal);
    return list;
}

// Needs city 0 to exist on island 0, as the pointer is not tested. The result refers into the
// world, so a change to its stock is seen by the next plan.
City& city0(BuildWorld& w) {
    return *w.world.city(0, 0);
}

// The index of a text is the number of its enumerator, from 0 for "ok" to 25 for the enemy
// soldier. The table therefore pins the order of the enum: a reason inserted in the middle would
// shift the later texts and fail here.
TEST(RefusalName, EveryText) {
    const char* const names[] = {"ok",
                                 "unknown building",
                                 "outside the island",
                                 "terrain",
                                 "outside the city",
                                 "another player's city",
                                 "no further city on this island",
                                 "the city has a Kontor",
                                 "no coast",
                                 "no ore",
                                 "no rock face",
                                 "no river",
                                 "a unit is in the way",
                                 "not unlocked",
                                 "limit reached",
                                 "does not grow here",
                                 "overlaps",
                                 "not enough gold",
                                 "not enough tools",
                                 "not enough wood",
                                 "not enough bricks",
                                 "not enough cannons",
                                 "the ship is too far away",
                                 "the building cannot be moved",
                                 "no Kontor or market for the neutral buildings",
                                 "an enemy soldier is near"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_STREQ(refusal_name(static_cast<R>(i)), names[i]) << i;
    }
    // 26 is the first value behind the texts and 255 the largest a byte can hold. Both must give
    // the fallback text instead of reading past the names.
    EXPECT_STREQ(refusal_name(static_cast<R>(26)), "?");
    EXPECT_STREQ(refusal_name(static_cast<R>(255)), "?");
}

// Each row isolates one reason for a refusal. The expected reason belongs to the last item, which
// lets the overlap row put an accepted house in front of the refused one.
TEST(PlanBuild, OneRefusalPerReason) {
    struct Case {
        const char* name;
        BuildOrder order;
        R refusal;  // of the last item
        // Runs on the new world before planning; null means that the fixture's terrain and stores
        // already lead to the expected result.
        std::function<void(BuildWorld&)> setup;
    };
    using namespace fixture;
    // Prepared outside the table because the ship is set on a finished order. The place (30, 30)
    // is ordinary for a house but lies beyond the ship's reach.
    BuildOrder far_ship = order_of(0, {item(kHouseB, 30, 30)});
    far_ship.ship = BuildWorld::kShip;
    // The setups stay close to the bounds they test. A house takes 64 tools, so a store of 63 is
    // one unit short, and its price of 100 is not met by 50 gold. Clearing bit 10 of the first
    // unlock word locks the palace, while setting built_once_a to 1 leaves it unlocked but uses up
    // its limit.
    const std::vector<Case> cases = {
        {"accepted", order_of(0, {item(kHouseB, 10, 20)}), R::ok, nullptr},
        {"unknown id", order_of(0, {item(29999, 10, 20)}), R::unknown_building, nullptr},
        {"off the island", order_of(0, {item(kHouseB, 10, 39)}), R::outside_island, nullptr},
        {"on rock", order_of(0, {item(kHouseB, 39, 30)}), R::terrain, nullptr},
        {"half outside the city", order_of(0, {item(kHouseB, 10, 35)}), R::outside_city, nullptr},
        {"in another's city", order_of(0, {item(kHouseB, 56, 10)}), R::foreign_city, nullptr},
        {"a second city", order_of(0, {item(kHq, 10, 36)}), R::no_further_city, nullptr},
        {"a Kontor in the city", order_of(0, {item(kHq, 10, 10)}), R::city_has_kontor, nullptr},
        {"a fishery inland", order_of(0, {item(kFishery, 10, 10)}), R::no_coast, nullptr},
        {"a mine on bare rock", order_of(0, {item(kMine, 41, 30)}), R::no_ore, nullptr},
        {"a mine without rock", order_of(0, {item(kMine, 50, 30)}), R::no_rock_face, nullptr},
        {"a mill without river", order_of(0, {item(kMill, 20, 10)}), R::no_river, nullptr},
        {"a unit on the spot", order_of(0, {item(kHouseB, 19, 19)}), R::unit_in_way, nullptr},
        {"a palace locked", order_of(0, {item(kPalace, 10, 20)}), R::not_unlocked,
         [](BuildWorld& w) { w.world.players[0].unlocked[0] &= ~(1u << 10); }},
        {"a second palace", order_of(0, {item(kPalace, 10, 20)}), R::limit_reached,
         [](BuildWorld& w) { w.world.players[0].built_once_a = 1; }},
        {"a field on barren ground", order_of(0, {item(kFieldGrowing, 11, 10)}), R::does_not_grow, nullptr},
        {"on the first item", order_of(0, {item(kHouseB, 10, 20), item(kHouseB, 11, 21)}), R::overlaps,
         nullptr},
        {"gold", order_of(0, {item(kHouseB, 10, 20)}), R::no_gold,
         [](BuildWorld& w) { w.world.players[0].gold = 50; }},
        {"tools", order_of(0, {item(kHouseB, 10, 20)}), R::no_tools,
         [](BuildWorld& w) { city0(w).stock[w.table.tools_ware] = 63; }},
        {"wood", order_of(0, {item(kHouseB, 10, 20)}), R::no_wood,
         [](BuildWorld& w) { city0(w).stock[w.table.wood_ware] = 0; }},
        {"bricks", order_of(0, {item(kBrickHouse, 10, 20)}), R::no_bricks, nullptr},
        {"cannons", order_of(0, {item(kCannonTower, 10, 20)}), R::no_cannons, nullptr},
        {"a ship too far", far_ship, R::ship_too_far, nullptr},
        {"a neutral market", order_of(2, {item(kMarket, 10, 37)}), R::neutral_trade_building, nullptr},
        {"a watch tower by an enemy", order_of(0, {item(kWatchTower, 34, 20)}), R::enemy_near, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A world per row keeps one row's setup, such as an emptied store, from deciding the
        // result of the next.
        BuildWorld w;
        if (c.setup) c.setup(w);
        const BuildPlan plan = plan_build(w.world, w.table, c.order);
        // Has to stop the test on a mismatch, since back() on an empty plan would be undefined.
        ASSERT_EQ(plan.items.size(), c.order.items.size());
        EXPECT_EQ(plan.items.back().refusal, c.refusal) << refusal_name(plan.items.back().refusal);
        // Items before the last must pass, so a refused row accepts one fewer than it orders: the
        // overlap row 2 - 1 = 1, a row with a single item 0.
        EXPECT_EQ(plan.accepted, c.refusal == R::ok ? c.order.items.size() : c.order.items.size() - 1);
    }
}

// City 255 means that the plan belongs to no city. It stays so both when the island does not exist
// and when there is no item to choose a city by.
TEST(PlanBuild, UnknownIslandOrNoItems) {
    BuildWorld w;
    // Two items show that the unknown island is reported for the whole order and not just for its
    // first entry.
    BuildOrder order = order_of(0, {item(fixture::kHouseB, 10, 20), item(fixture::kHouseB, 14, 20)});
    order.island = 1;
    BuildPlan plan = plan_build(w.world, w.table, order);
    EXPECT_EQ(refusals(plan), (std::vector<R>{R::outside_island, R::outside_island}));
    EXPECT_EQ(plan.city, 255);
    // Island 1 is the first number past the list and 65535 one far behind it, so a bounds test
    // that is off by one and a missing one both show.
    order.island = 65535;
    EXPECT_EQ(refusals(plan_build(w.world, w.table, order)),
              (std::vector<R>{R::outside_island, R::outside_island}));
    plan = plan_build(w.world, w.table, order_of(0, {}));
    EXPECT_TRUE(plan.items.empty());
    EXPECT_EQ(plan.city, 255);
}

// Pins what an accepted entry carries. The bill starts with tools and wood and ends with money, so
// this house costs 64 tools, 96 wood and 100 gold; at 32 units a ton that is 2 tons and 3 tons.
TEST(PlanBuild, AcceptedPlanAndItsCosts) {
    BuildWorld w;
    const BuildPlan plan = plan_build(w.world, w.table, order_of(0, {item(fixture::kHouseB, 10, 20, 5)}));
    ASSERT_EQ(plan.items.size(), 1u);
    const PlannedBuild& entry = plan.items[0];
    EXPECT_EQ(entry.refusal, R::ok);
    EXPECT_EQ(entry.type, w.table.by_id(fixture::kHouseB));
    EXPECT_EQ(entry.position, (TilePos{10, 20}));
    // The plan keeps the low two bits of the rotation asked for, so whoever reads the entry can
    // count on 0 to 3 even when the order held a larger number.
    EXPECT_EQ(entry.rotation, 1) << "5 & 3";
    EXPECT_EQ(plan.city, 0);
    EXPECT_EQ(plan.accepted, 1u);
    EXPECT_EQ(plan.cost, (BuildBill{64, 96, 0, 0, 100}));
    // The cost sums up the accepted items and the bill the placeable ones, so the two agree as
    // long as nothing is refused.
    EXPECT_EQ(plan.bill, plan.cost);
}

// The money and materials of an order, item by item.
TEST(CostChain, StickyRefusalsAndIndependentCosts) {
    using namespace fixture;
    BuildWorld w;
    // The plan deducts accepted items as it goes, without touching the store. The first house uses
    // up these 96 units and the second finds none left.
    city0(w).stock[w.table.wood_ware] = 3 * 32;  // one house's wood
    // House, house (no wood), brick house... every later placeable item gets 19.
    BuildOrder order = order_of(0, {item(kHouseB, 10, 20), item(kHouseB, 14, 20), item(kChapel, 18, 20),
                                    item(29999, 19, 20), item(kChapel, 20, 24)});
    // The first shortage is handed on to the placeable items behind it, even to the chapels, which
    // cost nothing. The unknown id keeps its own reason, because it has no costs to weigh.
    BuildPlan plan = plan_build(w.world, w.table, order);
    EXPECT_EQ(refusals(plan),
              (std::vector<R>{R::ok, R::no_wood, R::no_wood, R::unknown_building, R::no_wood}));
    EXPECT_EQ(plan.cost, (BuildBill{64, 96, 0, 0, 100}));
    // Both houses are in the bill although one was refused: 2 x 64 tools, 2 x 96 wood and 2 x 100
    // gold. The two chapels add nothing.
    EXPECT_EQ(plan.bill, (BuildBill{128, 192, 0, 0, 200})) << "every placeable item's costs";
    // A shortage now stays with its own item, but what the first house used remains used. The
    // second house still lacks wood, while the free chapels pass, which makes 1 + 2 = 3 accepted.
    order.independent_costs = true;
    plan = plan_build(w.world, w.table, order);
    EXPECT_EQ(refusals(plan), (std::vector<R>{R::ok, R::no_wood, R::ok, R::unknown_building, R::ok}));
    EXPECT_EQ(plan.accepted, 3u);

    // Without costs (a blueprint, or the editor) nothing is short.
    order.independent_costs = false;
    // Writes into a plan that still holds the result of the last call. The five entries expected
    // show that the old ones are replaced and not added to.
    plan_blueprint(w.world, w.table, order, plan);
    EXPECT_EQ(refusals(plan), (std::vector<R>{R::ok, R::ok, R::ok, R::unknown_building, R::ok}));
    // The editor reaches the same result through plan_build itself: of the five items just the
    // unknown id is refused.
    order.from_editor = true;
    EXPECT_EQ(plan_build(w.world, w.table, order).accepted, 4u);
}

// Store and hold are counted differently. Less than 32 units, one ton, in a city's store is worth
// nothing, while a ship's slots are added up to the unit. The chapel is made to cost 31 tools and
// both sides hold exactly 31, so the city fails and the ship passes.
TEST(CostChain, CityStoresBelowOneTonCountNothingButHoldsDo) {
    using namespace fixture;
    BuildWorld w;
    w.type(kChapel).cost_tools = 31;
    city0(w).stock[w.table.tools_ware] = 31;
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kChapel, 10, 20)})).items[0].refusal,
              R::no_tools);
    w.world.ships[0].cargo = {CargoSlot{w.table.tools_ware, 20, 0, 0},
                              CargoSlot{w.table.tools_ware, 11, 0, 0}};
    // The place moves to (4, 8) because a ship can build only near itself, and this tile is within
    // its reach.
    BuildOrder by_ship = order_of(0, {item(kChapel, 4, 8)});
    by_ship.ship = BuildWorld::kShip;
    EXPECT_EQ(plan_build(w.world, w.table, by_ship).items[0].refusal, R::ok) << "20 + 11 = 31 in the hold";
    // Ten tons lie in the hold here, so the refusal cannot come from too small an amount.
    w.world.ships[0].cargo.push_back(CargoSlot{w.table.cannons_ware, 320, 0, 0});
    by_ship.items = {item(kCannonTower, 4, 8)};
    EXPECT_EQ(plan_build(w.world, w.table, by_ship).items[0].refusal, R::no_cannons)
        << "no cannons from a ship";
    // One ton in the city's store pays for the same tower on the same tile once no ship is named.
    // This shows that the refusal above came from the ship and not from the place.
    city0(w).stock[w.table.cannons_ware] = 32;
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kCannonTower, 4, 8)})).items[0].refusal, R::ok);
}

// A debt stops an item that has a price and lets a free one through: at -500 gold the chapel
// passes and the road does not.
TEST(CostChain, FreeBuildingsWithDebtsAndForeignShips) {
    using namespace fixture;
    BuildWorld w;
    w.world.players[0].gold = -500;
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kChapel, 10, 20)})).items[0].refusal, R::ok);
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kRoadB, 10, 20)})).items[0].refusal, R::no_gold);

    // Another player's ship pays nothing and reaches nowhere.
    BuildWorld v;
    v.world.ships[0].owner = 1;
    BuildOrder order = order_of(0, {item(kHouseB, 4, 8)});
    order.ship = BuildWorld::kShip;
    EXPECT_EQ(plan_build(v.world, v.table, order).items[0].refusal, R::ship_too_far);
    BuildPlan blueprint;
    plan_blueprint(v.world, v.table, order, blueprint);
    EXPECT_EQ(blueprint.items[0].refusal, R::ship_too_far) << "out of reach even without costs";
    // Nothing but the owner changes, and the answer moves from the distance to the missing wood.
    // Reach is therefore settled before the hold is counted.
    v.world.ships[0].owner = 0;
    EXPECT_EQ(plan_build(v.world, v.table, order).items[0].refusal, R::no_wood)
        << "its own ship holds tools only";
    order.ship = 999;
    EXPECT_EQ(plan_build(v.world, v.table, order).items[0].refusal, R::ship_too_far) << "an unknown ship";
}

// A variant takes its costs from the type that its variant_base names and not from its own
// figures. When that id is not in the table, the result is an empty bill and not an error, so a
// wrong link makes a building free.
TEST(CostChain, BeachVariantsCostAsTheirBase) {
    using namespace fixture;
    BuildWorld w;
    const BuildBill base = build_costs(w.table, *w.table.by_id(kHq));
    EXPECT_EQ(base, (BuildBill{96, 128, 0, 0, 500}));
    EXPECT_EQ(build_costs(w.table, *w.table.by_id(kHqBeach)), base);
    EXPECT_EQ(build_costs(w.table, *w.table.by_id(kHqMouth)), base);
    EXPECT_EQ(build_costs(w.table, *w.table.by_id(kWallBeach)),
              build_costs(w.table, *w.table.by_id(kWallCheap)));
    w.type(kHqMouth).variant_base = 9999;
    EXPECT_EQ(build_costs(w.table, *w.table.by_id(kHqMouth)), BuildBill{})
        << "a missing template costs nothing";
}

// Arches of one order count together with those already standing: with a limit of 3 and 1 built,
// two pass and the third is refused. The refusal then carries over to the palaces, although the
// player has none yet.
TEST(CostChain, UniqueBuildingsWithinTheirLimits) {
    using namespace fixture;
    BuildWorld w;
    w.world.players[0].group13_limit = 3;
    w.world.players[0].group13_count = 1;
    BuildPlan plan = plan_build(w.world, w.table,
                                order_of(0, {item(kArch, 10, 20), item(kArch, 12, 20), item(kArch, 14, 20),
                                             item(kPalace, 16, 20), item(kPalace, 18, 20)}));
    EXPECT_EQ(refusals(plan),
              (std::vector<R>{R::ok, R::ok, R::limit_reached, R::limit_reached, R::limit_reached}))
        << "a limit refusal sticks too";
    // The room left must not be worked out as a plain unsigned difference: 3 - 5 would wrap to a
    // huge number and allow the arch.
    w.world.players[0].group13_count = 5;
    plan = plan_build(w.world, w.table, order_of(0, {item(kArch, 10, 20)}));
    EXPECT_EQ(plan.items[0].refusal, R::limit_reached) << "more built than allowed";
    BuildOrder editor = order_of(0, {item(kArch, 10, 20), item(kArch, 12, 20)});
    editor.from_editor = true;
    EXPECT_EQ(plan_build(w.world, w.table, editor).accepted, 2u);
    // The arch's own unlock bit goes with the rest of the word, so the order now passes by the
    // editor flag alone.
    w.world.players[0].unlocked[0] = 0;
    EXPECT_EQ(plan_build(w.world, w.table, editor).accepted, 2u) << "the editor unlocks everything";
}

// The tiles under a 2 by 2 house decide its city by their number. City 3 starts with two of them
// against one for city 2; moving a single tile afterwards turns the choice round without any
// change to the order.
TEST(CityChoice, MostTilesLowestNumberOnTies) {
    using namespace fixture;
    BuildWorld w;
    // The arguments are island, number and owner. Both new cities belong to player 0, so their
    // tiles do not count as foreign.
    w.world.add_city(make_city(0, 2, 0));
    w.world.add_city(make_city(0, 3, 0));
    IslandMap& map = w.map();
    // A house at (20, 24): tiles (20, 24), (21, 24) to city 3, (20, 25) to city 2.
    map.cell(20, 24).city = 3;
    map.cell(21, 24).city = 3;
    map.cell(20, 25).city = 2;
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kChapel, 20, 24), item(kHouseB, 20, 24)})).city,
              3);
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kHouseB, 20, 24)})).city, 3);
    map.cell(21, 24).city = 2;
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kHouseB, 20, 24)})).city, 2)
        << "a tie: the lower";
    // The tile of city 9 gives no vote, so city 2 still leads with two tiles to city 3's one.
    map.cell(21, 25).city = 9;  // no such city: not counted
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kHouseB, 20, 24)})).city, 2);
}

// One house on another player's land refuses the known items together, including the one at (10,
// 20), which is accepted when ordered alone. The unknown id is sorted out earlier and keeps its
// own reason.
TEST(CityChoice, ForeignTilesRefuseTheWholeOrder) {
    using namespace fixture;
    BuildWorld w;
    const BuildPlan plan = plan_build(
        w.world, w.table, order_of(0, {item(kHouseB, 53, 10), item(kHouseB, 10, 20), item(29999, 1, 1)}));
    EXPECT_EQ(refusals(plan), (std::vector<R>{R::foreign_city, R::foreign_city, R::unknown_building}));
    EXPECT_EQ(plan.city, 255);
}

// Player 2 is a neutral one in this fixture. Its order goes to its own city 4, even though the
// tile built on belongs to no city, where an ordinary player would get outside_city.
TEST(CityChoice, NeutralPlayersBuildInTheirOwnCity) {
    using namespace fixture;
    BuildWorld w;
    City own = make_city(0, 4, 2);
    w.world.add_city(own);
    const BuildPlan plan = plan_build(w.world, w.table, order_of(2, {item(kChapel, 10, 37)}));
    EXPECT_EQ(plan.city, 4);
    EXPECT_EQ(plan.items[0].refusal, R::ok) << "tiles of no city are open to neutral players";
    // An unknown first item makes the order no neutral one.
    const BuildPlan unknown =
        plan_build(w.world, w.table, order_of(2, {item(29999, 10, 37), item(kChapel, 10, 37)}));
    // The neutral rule looks at the first item. With an unknown id there, no city is chosen, and
    // the chapel is judged by the ordinary rule for land outside a city.
    EXPECT_EQ(unknown.city, 255);
    EXPECT_EQ(unknown.items[1].refusal, R::outside_city);
}

// A take-over is a single upgrade ordered on the Kontor of another player's city. The first plan
// shows that it is recognised even when it cannot go ahead: take_over and the city are set while
// the item is refused for want of a ship.
TEST(CityChoice, TakeOverOfADefencelessCity) {
    using namespace fixture;
    BuildWorld w;
    BuildOrder order = order_of(0, {item(kHq2, 56, 3)});
    BuildPlan plan = plan_build(w.world, w.table, order);
    EXPECT_TRUE(plan.take_over);
    EXPECT_EQ(plan.city, 1);
    EXPECT_EQ(plan.items[0].refusal, R::ship_too_far) << "a take-over without a ship";
    EXPECT_TRUE(plan.items[0].upgrade);
    // The order may name any tile of the old building, here (56, 3); the plan moves the item to
    // the building's origin.
    EXPECT_EQ(plan.items[0].position, (TilePos{55, 2}));

    order.ship = BuildWorld::kShip;
    // Ships stand in world coordinates and items in those of the island, so the island's origin
    // has to be added to 56 and 8.
    w.world.ships[0].x = static_cast<std::uint16_t>(BuildWorld::kOriginX + 56);
    w.world.ships[0].y = static_cast<std::uint16_t>(BuildWorld::kOriginY + 8);
    w.world.players[0].gold = 1000;
    // With the player's own store empty, the materials can come from nowhere but the hold, so an
    // accepted item proves that the ship pays.
    city0(w).stock.clear();
    w.world.ships[0].cargo = {CargoSlot{w.table.tools_ware, 320, 0, 0},
                              CargoSlot{w.table.wood_ware, 320, 0, 0}};
    plan = plan_build(w.world, w.table, order);
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    EXPECT_EQ(plan.cost.money, 700);

    // A watch tower defends the city; a second item, a non-upgrading type or
    // a market without the destroy flag refuse the take-over.
    struct Case {
        const char* name;
        std::function<void(BuildWorld&, BuildOrder&)> change;
    };
    // Each row breaks one condition, after which the order is treated as an ordinary one on
    // foreign land. No ship is set, so a take-over recognised in spite of the change would show as
    // ship_too_far and not as foreign_city.
    const Case cases[] = {
        {"watch tower",
         [](BuildWorld& v, BuildOrder&) {
             (void)v.map().build(*v.table.by_id(kWatchTower), 60, 10, 0, 0, 1, 1);
         }},
        {"market", [](BuildWorld& v,
                      BuildOrder&) { (void)v.map().build(*v.table.by_id(kMarket), 58, 10, 0, 0, 1, 1); }},
        {"two items", [](BuildWorld&, BuildOrder& o) { o.items.push_back(item(kChapel, 10, 20)); }},
        {"not an upgrade", [](BuildWorld& v, BuildOrder&) { v.type(kHq2).upgrade_flag = false; }},
        {"another family", [](BuildWorld& v, BuildOrder&) { v.type(kHq2).cross_base = 1; }},
        {"not destroyable", [](BuildWorld& v, BuildOrder&) { v.type(kHq).destroy_flag = false; }},
        {"a player that does not settle",
         [](BuildWorld& v, BuildOrder&) { v.world.players[0].kind = PlayerKind::nobody; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildWorld v;
        BuildOrder o = order_of(0, {item(kHq2, 56, 3)});
        c.change(v, o);
        const BuildPlan refused = plan_build(v.world, v.table, o);
        EXPECT_FALSE(refused.take_over);
        EXPECT_EQ(refused.items[0].refusal, R::foreign_city);
    }
}

// A Kontor outside the cities founds a new one if its player has none on the island and the island
// has room. The test clears these two hurdles one after the other and then fills the island up to
// the editor's own limit.
TEST(Founding, CitiesPerIslandAndTheEditorsThirtyFirst) {
    using namespace fixture;
    BuildWorld w;
    // The order names no ship and its city does not stand yet, so there is no store to take
    // materials from; the Kontor is made to need none.
    w.type(kHq).cost_tools = w.type(kHq).cost_wood = 0;
    w.world.max_cities_per_island = 3;
    // Player 1 founds a third city outside every city.
    BuildOrder order = order_of(1, {item(kHq, 10, 36)});
    EXPECT_EQ(plan_build(w.world, w.table, order).items[0].refusal, R::no_further_city)
        << "city 1 is its own";
    // Player 1 now holds no city here, while the island still counts two, one below the limit of
    // 3.
    w.world.cities[1].owner = 0;
    w.world.cities[1].island = 0;
    const BuildPlan plan = plan_build(w.world, w.table, order);
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    // The item is accepted although no city is named: the new city gets its number when the order
    // is carried out.
    EXPECT_EQ(plan.city, 255);
    w.world.add_city(make_city(0, 5, 0));
    EXPECT_EQ(plan_build(w.world, w.table, order).items[0].refusal, R::no_further_city) << "3 cities stand";

    // The numbers 6 to 33 add 28 cities to 0, 1 and 5, which makes 31.
    for (std::uint8_t n = 6; n < 34; ++n) w.world.add_city(make_city(0, n, 0));
    ASSERT_EQ(w.world.cities.size(), 31u);
    order.from_editor = true;
    EXPECT_EQ(plan_build(w.world, w.table, order).items[0].refusal, R::no_further_city) << "31 stand";
    w.world.cities.pop_back();
    // The last city was taken straight out of the list, so the lookup by number has to be rebuilt
    // before the next plan.
    w.world.index_cities();
    EXPECT_EQ(plan_build(w.world, w.table, order).items[0].refusal, R::ok) << "the editor's 31st";
    // The same 30 cities are far above the limit of 3 that holds for a player, so the order passes
    // with the editor flag and fails without it.
    order.from_editor = false;
    EXPECT_EQ(plan_build(w.world, w.table, order).items[0].refusal, R::no_further_city);

    // A player that is none of the players cannot found a city; 255 can.
    BuildWorld v;
    v.type(kHq).cost_tools = v.type(kHq).cost_wood = 0;
    // Neither 9 nor 255 names a player whose gold could pay, so the price goes as well and the
    // refusal can come only from the founding rule.
    v.type(kHq).cost_money = 0;
    BuildOrder stranger = order_of(9, {item(kHq, 10, 36)});
    EXPECT_EQ(plan_build(v.world, v.table, stranger).items[0].refusal, R::no_further_city);
    stranger.player = 255;
    EXPECT_EQ(plan_build(v.world, v.table, stranger).items[0].refusal, R::ok);
}

// The plan may put another type in place of the one ordered. Whoever carries it out must read the
// type from the entry, not from the item's id.
TEST(Fields, FertileWitheredOrRefused) {
    using namespace fixture;
    // Tobacco is possible in the north: level 2; (10, 10) is fertile, (11, 10) is not.
    BuildWorld w;
    BuildPlan plan = plan_build(w.world, w.table, order_of(0, {item(kFieldGrowing, 10, 10)}));
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    EXPECT_EQ(plan.items[0].type, w.table.by_id(kFieldGrowing));
    // The field is still accepted on its fertile tile; the drought changes just what is planted
    // there.
    w.world.islands[0].drought = 128;
    plan = plan_build(w.world, w.table, order_of(0, {item(kFieldGrowing, 10, 10)}));
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    EXPECT_EQ(plan.items[0].type, w.table.by_id(kFieldWithered)) << "planted withered in a drought";
    // Lets a field through on ground that does not bear it. Without this rule the same tile (11,
    // 10) gives does_not_grow. The drought set above is still on at this point.
    w.world.rule_copy.bugs.infertile_fields = true;
    plan = plan_build(w.world, w.table, order_of(0, {item(kFieldGrowing, 11, 10)}));
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    EXPECT_EQ(plan.items[0].type, w.table.by_id(kFieldWithered));
}

TEST(Variants, SouthernTreesAndBeachWalls) {
    using namespace fixture;
    BuildWorld w;
    // Bit 0 of the fertility stands for ware 45, so the shift picks the bit of the tree ware and
    // clears the others.
    w.world.islands[0].fertility = 1u << (kTreeWare - 45);
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kPine, 10, 10)})).items[0].type,
              w.table.by_id(kPine));
    // The order stays a pine; the island's climate alone makes the plan answer with a palm.
    w.world.islands[0].climate = 1;
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kPine, 10, 10)})).items[0].type,
              w.table.by_id(kPalm));

    // A wall laid on the beach becomes its beach variant, turned as the beach.
    w.map().cell(1, 8).rotation = 3;
    const BuildPlan plan = plan_build(w.world, w.table, order_of(0, {item(kWallCheap, 1, 8)}));
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    EXPECT_EQ(plan.items[0].type, w.table.by_id(kWallBeach));
    EXPECT_EQ(plan.items[0].rotation, 3);
    // The entry holds the beach variant but is charged the price of its base wall.
    EXPECT_EQ(plan.cost.money, 10);
}

// Covers the types that the plan turns by itself, and houses that look for a road. For fisheries
// and doors the rotation tells the side: 0 right, 1 below, 2 left, 3 above. Mills count the other
// way, as the river on the right gives 2.
TEST(Orientation, CoastDoorsRocksAndRivers) {
    using namespace fixture;
    struct Case {
        const char* name;
        BuildItem item;
        bool face_road;
        R refusal;
        std::uint8_t rotation;
        std::function<void(BuildWorld&)> setup;
    };
    // The inner lambda copies the tile list because it runs long after this call has ended; a
    // reference to the parameter would dangle by then.
    const auto road = [](std::vector<TilePos> tiles) {
        return [tiles](BuildWorld& w) {
            for (const TilePos t : tiles) (void)w.map().build(*w.table.by_id(kRoad), t.x, t.y, 0, 0, 0, 0);
        };
    };
    // A fishery needs beach along its whole side, so one tile of two is not enough. Doors take the
    // nearest road, and equal distances have a fixed order. Roads at (21, 7) and (20, 14) are both
    // the third tile from the house at (20, 10), and below wins; (18, 10) and (23, 10) are both
    // the second, and right wins. With roads touching on the right and above, above wins.
    const std::vector<Case> cases = {
        {"fishery, beach on the left", item(kFishery, 2, 10), false, R::ok, 2, nullptr},
        {"fishery, beach on the right", item(kFishery, 20, 10, 1), false, R::ok, 0,
         [](BuildWorld& w) {
             for (int y = 10; y < 12; ++y) (void)w.map().build(*w.table.by_id(kBeach), 22, y, 0, 0, 0, 0);
         }},
        {"fishery, beach above", item(kFishery, 20, 10), false, R::ok, 3,
         [](BuildWorld& w) {
             for (int x = 20; x < 22; ++x) (void)w.map().build(*w.table.by_id(kBeach), x, 9, 0, 0, 0, 0);
         }},
        {"fishery, beach below", item(kFishery, 20, 10), false, R::ok, 1,
         [](BuildWorld& w) {
             for (int x = 20; x < 22; ++x) (void)w.map().build(*w.table.by_id(kBeach), x, 12, 0, 0, 0, 0);
         }},
        {"fishery, half a beach", item(kFishery, 20, 10), false, R::no_coast, 0,
         [](BuildWorld& w) { (void)w.map().build(*w.table.by_id(kBeach), 22, 10, 0, 0, 0, 0); }},
        {"door: no road keeps", item(kHouseB, 20, 10, 2), true, R::ok, 2, nullptr},
        {"door: road below", item(kHouseB, 20, 10), true, R::ok, 1, road({{20, 14}})},
        {"door: road above", item(kHouseB, 20, 10), true, R::ok, 3, road({{21, 8}})},
        {"door: above and below alike", item(kHouseB, 20, 10), true, R::ok, 1, road({{21, 7}, {20, 14}})},
        {"door: road right", item(kHouseB, 20, 10), true, R::ok, 0, road({{23, 11}})},
        {"door: road left", item(kHouseB, 20, 10), true, R::ok, 2, road({{18, 11}})},
        {"door: left and right alike", item(kHouseB, 20, 10), true, R::ok, 0, road({{18, 10}, {23, 10}})},
        {"door: side before level", item(kHouseB, 20, 10), true, R::ok, 3, road({{22, 10}, {20, 9}})},
        {"door: five tiles is too far", item(kHouseB, 20, 10, 2), true, R::ok, 2, road({{27, 10}})},
        {"door: face_road off", item(kHouseB, 20, 10), false, R::ok, 0, road({{20, 12}})},
        {"mine facing west", item(kMine, 46, 30), false, R::ok, 0, nullptr},
        {"mine between two rocks", item(kMine, 41, 32), false, R::no_rock_face, 0, nullptr},
        {"mine, rock north", item(kMine, 41, 30), false, R::no_ore, 0,
         [](BuildWorld& w) {
             (void)w.map().build(*w.table.by_id(kGrass), 40, 30, 0, 0, 0, 0);
             (void)w.map().build(*w.table.by_id(kRock), 41, 29, 0, 0, 0, 0);
         }},
        {"mill on the river", item(kMill, 33, 10), false, R::ok, 0, nullptr},
        {"mill with the river right", item(kMill, 32, 10), false, R::ok, 2, nullptr},
        {"mill off the river", item(kMill, 30, 10), false, R::no_river, 0, nullptr},
        {"harbour on the beach", item(kHarbour, 1, 28), false, R::ok, 2, nullptr},
        {"harbour inland", item(kHarbour, 10, 28), false, R::no_coast, 0, nullptr},
        {"beach house", item(kBeachHouse, 1, 12), false, R::ok, 2,
         [](BuildWorld& w) { w.map().cell(1, 12).rotation = 2; }},
        {"beach house, cell turned 15", item(kBeachHouse, 1, 12), false, R::no_coast, 0,
         [](BuildWorld& w) { w.map().cell(1, 12).rotation = 15; }},
        {"beach house off the map", item(kBeachHouse, -1, 12), false, R::no_coast, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildWorld w;
        if (c.setup) c.setup(w);
        BuildOrder order = order_of(0, {c.item});
        order.face_road = c.face_road;
        const BuildPlan plan = plan_build(w.world, w.table, order);
        EXPECT_EQ(plan.items[0].refusal, c.refusal) << refusal_name(plan.items[0].refusal);
        // Refused rows carry a 0 that means nothing, so their rotation is not compared.
        if (c.refusal == R::ok) {
            EXPECT_EQ(plan.items[0].rotation, c.rotation);
        }
    }
}

// An upgrade of equal size takes over the origin and the rotation of the building it replaces.
// Ordered at (5, 4) with rotation 1, the Kontor is planned at (3, 2) with rotation 0.
TEST(Upgrades, EqualSizeInPlaceOtherSizesAsNewBuildings) {
    using namespace fixture;
    BuildWorld w;
    // The Kontor at (3, 2) upgraded from any of its tiles.
    BuildPlan plan = plan_build(w.world, w.table, order_of(0, {item(kHq2, 5, 4, 1)}));
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    EXPECT_TRUE(plan.items[0].upgrade);
    EXPECT_EQ(plan.items[0].position, (TilePos{3, 2}));
    EXPECT_EQ(plan.items[0].rotation, 0);
    EXPECT_EQ(plan.cost.money, 700);

    // A larger one would cover its neighbours: it stands as a new building
    // and meets its own old tiles.
    plan = plan_build(w.world, w.table, order_of(0, {item(kHqBig, 3, 2)}));
    EXPECT_FALSE(plan.items[0].upgrade);
    EXPECT_EQ(plan.items[0].refusal, R::terrain);

    // Roads of another family upgrade in place; of the same family they are terrain.
    (void)w.map().build(*w.table.by_id(kRoad), 10, 20, 0, 0, 0, 0);
    // The same road on its own tile is no upgrade, so the standing one counts as an obstacle like
    // any other.
    EXPECT_EQ(plan_build(w.world, w.table, order_of(0, {item(kRoad, 10, 20)})).items[0].refusal, R::terrain);
    // Two things are needed here: the flag on the new type and a cross_base equal to that of the
    // standing road. The take-over cases show that a different cross_base rules an upgrade out.
    w.type(kRoadB).upgrade_flag = true;
    w.type(kRoadB).cross_base = w.type(kRoad).cross_base;
    plan = plan_build(w.world, w.table, order_of(0, {item(kRoadB, 10, 20)}));
    EXPECT_EQ(plan.items[0].refusal, R::ok);
    EXPECT_TRUE(plan.items[0].upgrade);
}

// Puts coordinates at both ends of the 32-bit range, ids that do not exist and very long orders
// through the plan. Signed overflow is undefined in C++, so a sum such as x plus a width must not
// be formed unguarded at INT32_MAX.
TEST(HostileInput, ExtremesAndFloods) {
    using namespace fixture;
    BuildWorld w;
    struct Case {
        const char* name;
        BuildItem item;
        R refusal;
    };
    // The reason depends on the type. Fishery, mine, mill, harbour and beach house look for their
    // terrain first and report the missing coast, rock or river, while houses and the Kontor
    // report that they lie outside the island.
    const Case cases[] = {
        {"INT32_MIN", item(kHouseB, INT32_MIN, INT32_MIN, 255), R::outside_island},
        {"INT32_MAX", item(kHouseB, INT32_MAX, INT32_MAX, 3), R::outside_island},
        {"a Kontor at INT32_MAX", item(kHq, INT32_MAX, 0), R::outside_island},
        {"a fishery at INT32_MIN", item(kFishery, INT32_MIN, 5), R::no_coast},
        {"a mine at INT32_MAX", item(kMine, INT32_MAX, INT32_MAX), R::no_rock_face},
        {"a mill at INT32_MIN", item(kMill, INT32_MIN, INT32_MAX), R::no_river},
        {"a harbour beyond", item(kHarbour, INT32_MAX - 1, INT32_MIN), R::no_coast},
        {"a beach house beyond", item(kBeachHouse, INT32_MAX, 3), R::no_coast},
        {"a door beyond", item(kHouseB, INT32_MAX, INT32_MIN), R::outside_island},
        {"id 0", item(0, 10, 20), R::unknown_building},
        {"id 2^32 − 1", item(0xFFFFFFFFu, 10, 20), R::unknown_building},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildOrder order = order_of(0, {c.item});
        // Road search and ship are switched on for all rows so that they meet the extreme
        // coordinates too. The place must still be given as the reason, not the ship's distance.
        order.face_road = true;
        order.ship = BuildWorld::kShip;
        const BuildPlan plan = plan_build(w.world, w.table, order);
        EXPECT_EQ(plan.items[0].refusal, c.refusal) << refusal_name(plan.items[0].refusal);
    }
    BuildOrder far = order_of(0, {item(kChapel, 50, 35)});
    far.ship = BuildWorld::kShip;
    // Puts the ship at the end of the 16-bit range. A squared difference of 46,341 or more no
    // longer fits a signed 32-bit number, so the distance needs a wider type or another way to
    // compare.
    w.world.ships[0].x = 65535;
    w.world.ships[0].y = 0;
    EXPECT_EQ(plan_build(w.world, w.table, far).items[0].refusal, R::ship_too_far);

    BuildOrder island = order_of(0, {item(kHouseB, 10, 20)});
    island.island = 65535;
    EXPECT_EQ(plan_build(w.world, w.table, island).items[0].refusal, R::outside_island);

    // 4,096 items: one road, then the same road again and again; and as many
    // unknown ids.
    BuildOrder flood = order_of(0, std::vector<BuildItem>(4096, item(kRoad, 10, 12)));
    BuildPlan plan = plan_build(w.world, w.table, flood);
    ASSERT_EQ(plan.items.size(), 4096u);
    // The first road takes the tile and the other 4,095 are refused against it.
    EXPECT_EQ(plan.accepted, 1u);
    EXPECT_EQ(plan.items[1].refusal, R::overlaps);
    EXPECT_EQ(plan.items[4095].refusal, R::overlaps);
    flood.items.assign(4096, item(12345, 10, 12));
    // Reuses the plan of the first flood. Count, city and entries must start afresh, or the old
    // accepted road would show through.
    plan_build(w.world, w.table, flood, plan);
    EXPECT_EQ(plan.accepted, 0u);
    EXPECT_EQ(plan.city, 255);
    EXPECT_EQ(plan.items[4095].refusal, R::unknown_building);
}

}  // namespace
}  // namespace tavro::sim
