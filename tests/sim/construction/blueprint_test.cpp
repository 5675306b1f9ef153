/*
 * Checks what can happen to a blueprint, a building planned but not yet built: it is added, found,
 * dropped, covered by a real building or turned into one. Orders go through Plans::run to
 * execute_blueprints, where the kind decides: 0 adds, 1 drops, 2 builds, 3 switches automatic
 * building. The result counts what was added, dropped, built or switched. Blueprints of different
 * players and islands share the one list world.blueprints, and its order matters: a lookup prefers
 * the later entry, while building starts with the city of the first. A running Simulation also
 * builds and drops them.
 */
#include "sim/construction/blueprint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/construction/build_check.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "tests/sim/build_site.h"
#include "tests/sim/construction/build_item.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {

// GoogleTest finds this through the type of the argument, so it has to stand in Blueprint's own
// namespace and not in the unnamed one below. The casts matter too: a std::uint8_t would be
// written as a character.
void PrintTo(const Blueprint& b, std::ostream* out) {
    *out << "{player " << int(b.player) << ", island " << b.island << ", " << b.building << " at (" << b.x
         << ", " << b.y << ") turned " << int(b.rotation) << ", animation " << int(b.animation) << "}";
}

namespace {

using namespace fixture;
using Kind = ConstructionEvent::Kind;

constexpr std::uint32_t kUnknown = 1;  // no building of the table has this id

// The player comes before the rotation: plan_of(kRoadB, 14, 10, 1) is a road of player 1, not
// turned. item() takes the rotation in that same place, so the two are easily mixed up.
Blueprint plan_of(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t player = 0,
                  std::uint8_t rotation = 0) {
    return Blueprint{player, 0, id, x, y, rotation, 0};
}

// City, corners and switch stay at their defaults; a test fills in those that its kind of order
// reads.
BlueprintOrder blueprint_order(std::uint8_t kind, std::vector<BuildItem> items = {}) {
    BlueprintOrder order;
    order.player = 0;
    order.kind = kind;
    order.island = 0;
    order.items = std::move(items);
    return order;
}

// The city stays at its default, and then the corners choose the blueprints. A test that sets the
// city chooses by city instead.
BlueprintOrder rectangle(std::uint8_t kind, TilePos from, TilePos to) {
    BlueprintOrder order = blueprint_order(kind);
    order.from = from;
    order.to = to;
    return order;
}

using fixture::item;

// The build check's island, with as many blueprints of player 0 as asked
// lying far off the map, of a building nobody knows: they count, and no
// footprint meets them.
struct Plans : BuildSite {
    std::vector<std::string> names = {"Hafen"};
    std::vector<ConstructionEvent> events;

    void fill(std::size_t count) {
        // Each filler gets its own x from 100000 up, by which plans() tells it from a kUnknown
        // blueprint that a test lays down itself.
        for (std::size_t i = 0; i < count; ++i)
            world.blueprints.push_back(plan_of(kUnknown, 100000 + static_cast<std::int32_t>(i), 0));
    }
    std::size_t run(const BlueprintOrder& order) {
        // Without this, placed() would also list the buildings of earlier orders.
        events.clear();
        return execute_blueprints(world, table, order, names, &events);
    }
    // The blueprints apart from the filler.
    std::vector<Blueprint> plans() const {
        std::vector<Blueprint> list;
        for (const Blueprint& b : world.blueprints)
            if (b.building != kUnknown || b.x < 100000) list.push_back(b);
        return list;
    }
    // The buildings placed, in order.
    std::vector<std::pair<std::uint32_t, TilePos>> placed() const {
        std::vector<std::pair<std::uint32_t, TilePos>> list;
        for (const ConstructionEvent& e : events)
            if (e.kind == Kind::placed) list.push_back({e.type->id, {e.x, e.y}});
        return list;
    }
};

// --- placing ----------------------------------------------------------------------------

TEST(PlanBlueprints, NoCityIsFoundedAndNothingStandsOutsideOne) {
    struct Case {
        const char* name;
        std::uint8_t player;
        bool homeless;  // player 0 has no city on the island
        std::vector<BuildItem> items;
        std::vector<BuildRefusal> refusals;
    };
    using R = BuildRefusal;
    // Each item has its expected refusal at the same index. The third and fourth cases share the
    // tile (52, 10): it is refused to both players, although player 2's road could found a city
    // there.
    const Case cases[] = {
        {"in the city, costs or not",
         0,
         false,
         {item(kHouseB, 10, 10), item(kBrickHouse, 14, 10)},
         {R::ok, R::ok}},
        {"a Kontor that would found a city", 0, true, {item(kHq, 10, 37)}, {R::outside_city}},
        {"a neutral town's road that would found one",
         2,
         false,
         {item(kRoadB, 52, 10), item(kRoadB, 52, 11)},
         {R::outside_city, R::outside_city}},
        {"a road of no city", 0, false, {item(kRoadB, 52, 10)}, {R::outside_city}},
        {"a Kontor in the city",
         0,
         false,
         {item(kRoadB, 10, 10), item(kHq, 12, 10)},
         {R::ok, R::city_has_kontor}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plans p;
        // The stock is empty, and still the brick house is expected to be ok: planning does not
        // ask for the goods, only building does.
        p.world.city(0, 0)->stock.assign(30, 0);
        if (c.homeless) p.world.cities[0].owner = 1;
        BuildOrder order;
        order.player = c.player;
        order.island = 0;
        order.items = c.items;
        order.face_road = false;
        BuildPlan without;
        // The plain check of the same order, for comparison. It accepts the founding cases in
        // full, so their outside_city comes from the planning of blueprints and not from an unfit
        // tile.
        plan_blueprint(p.world, p.table, order, without);
        const BuildPlan plan = plan_blueprints(p.world, p.table, order);
        ASSERT_EQ(plan.items.size(), c.refusals.size());
        std::uint64_t accepted = 0;
        for (std::size_t i = 0; i < c.refusals.size(); ++i) {
            EXPECT_EQ(plan.items[i].refusal, c.refusals[i]) << i;
            accepted += c.refusals[i] == R::ok ? 1 : 0;
        }
        EXPECT_EQ(plan.accepted, accepted);
        if (accepted == 0) {
            EXPECT_EQ(plan.cost, BuildBill{});
        }
        if (c.player == 2 || c.homeless) {
            EXPECT_EQ(without.accepted, c.items.size()) << "the plain check founds";
        }

        // The order has to add just as many blueprints as the plan accepted, so that what a plan
        // shows and what an order does cannot drift apart.
        const World before = p.world;
        BlueprintOrder add = blueprint_order(0, c.items);
        add.player = c.player;
        EXPECT_EQ(p.run(add), accepted);
        EXPECT_EQ(p.plans().size(), accepted);
        EXPECT_EQ(p.world.islands[0].map, before.islands[0].map) << "nothing is built";
        EXPECT_EQ(p.world.cities.size(), before.cities.size());
    }
}

TEST(AddBlueprints, TheItemsAsPlannedWithTheirAnimationMasked) {
    Plans p;
    // The animation 0x35 is stored as 5, its upper bits cut off, while rotation 3 is kept. Items
    // of one order are also checked against each other, so 2 of the 3 go in.
    EXPECT_EQ(p.run(blueprint_order(
                  0, {item(kHouseB, 10, 10, 3, 0x35), item(kRoadB, 10, 10), item(kRoadB, 14, 10, 1)})),
              2u);
    EXPECT_EQ(p.plans(),
              (std::vector<Blueprint>{Blueprint{0, 0, kHouseB, 10, 10, 3, 5}, plan_of(kRoadB, 14, 10, 0, 1)}))
        << "the road on the house is refused as overlapping";
    EXPECT_TRUE(p.events.empty());
}

// A new blueprint replaces the player's older ones it meets and counts as
// one less for each of them: with 19,998 blueprints, two of them under the
// first item, all three items still fit under the limit of 20,000.
TEST(AddBlueprints, ReplacesTheOlderOnesItMeetsAndCountsThemOff) {
    Plans p;
    // Houses are 2 x 2, so the new one at (11, 10) meets those at (10, 10) and (12, 11). The
    // unknown one on its tile has no footprint to meet.
    p.world.blueprints = {plan_of(kHouseB, 10, 10), plan_of(kHouseB, 12, 11), plan_of(kHouseB, 11, 10, 1),
                          plan_of(kUnknown, 11, 10), plan_of(kRoadB, 16, 10)};
    // Four of the five above are player 0's, so 19,994 fillers bring him to 19,998. Three more
    // would make 20,001, but less the two replaced it is 19,999.
    p.fill(kMaxBlueprints - 2 - 4);
    const std::size_t filler = p.world.blueprints.size() - 5;
    ASSERT_EQ(p.run(blueprint_order(0, {item(kHouseB, 11, 10), item(kRoadB, 30, 10), item(kRoadB, 31, 10)})),
              3u);
    EXPECT_EQ(p.plans(), (std::vector<Blueprint>{plan_of(kHouseB, 11, 10, 1), plan_of(kUnknown, 11, 10),
                                                 plan_of(kRoadB, 16, 10), plan_of(kHouseB, 11, 10),
                                                 plan_of(kRoadB, 30, 10), plan_of(kRoadB, 31, 10)}))
        << "another player's and an unknown building's stay";
    EXPECT_EQ(p.world.blueprints.size(), filler + 6);
}

TEST(AddBlueprints, NothingPastTwentyThousand) {
    for (const std::size_t held : {kMaxBlueprints, kMaxBlueprints - 1}) {
        SCOPED_TRACE(held);
        Plans p;
        p.fill(held);
        p.world.blueprints.push_back(plan_of(kRoadB, 10, 10, 1));  // another player's count apart
        // With 20,000 held nothing is added; with 19,999 the first road is and the second is not.
        // An order is filled up to the limit, not refused as a whole.
        EXPECT_EQ(p.run(blueprint_order(0, {item(kRoadB, 30, 10), item(kRoadB, 31, 10)})),
                  kMaxBlueprints - held);
        EXPECT_EQ(p.plans().size(), 1 + kMaxBlueprints - held);
    }
}

// --- dropping ---------------------------------------------------------------------------

TEST(DropBlueprints, ThoseMeetingTheRectangleBetweenTheCornersAndThoseOfUnknownBuildings) {
    Plans p;
    p.world.blueprints = {plan_of(kRoadB, 3, 2),    plan_of(kRoadB, 11, 5),   plan_of(kRoadB, 10, 5),
                          plan_of(kHouseB, 2, 1),   plan_of(kHouseB, 10, 6),  plan_of(kRoadB, 2, 2),
                          plan_of(kRoadB, 5, 3, 1), plan_of(kUnknown, 90, 90)};
    // The corners are given in reverse and span columns 3 to 10 and rows 2 to 5, ends included.
    // The house at (2, 1) goes because it reaches (3, 2), while (11, 5), (10, 6) and (2, 2) just
    // miss. The fourth one dropped is the unknown at (90, 90), far outside.
    EXPECT_EQ(p.run(rectangle(1, {10, 5}, {3, 2})), 4u);
    EXPECT_EQ(p.plans(), (std::vector<Blueprint>{plan_of(kRoadB, 11, 5), plan_of(kHouseB, 10, 6),
                                                 plan_of(kRoadB, 2, 2), plan_of(kRoadB, 5, 3, 1)}));
    EXPECT_EQ(p.run(rectangle(1, {0, 0}, {0, 0})), 0u);
}

// Corners at the ends of the i32 range and blueprints there: no sum leaves 64 bits.
TEST(DropBlueprints, FootprintsAndCornersAtTheEndsOfTheirRange) {
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
    Plans p;
    // A house at kHigh ends one past the greatest i32, so its far edge would overflow if it were
    // worked out in 32 bits.
    p.world.blueprints = {plan_of(kHouseB, kHigh, kHigh), plan_of(kHouseB, kLow, kLow),
                          plan_of(kHouseB, kHigh - 1, 0)};
    EXPECT_EQ(blueprint_at(p.world, p.table, 0, 0, {kHigh, kHigh}), 0u);
    EXPECT_EQ(p.run(rectangle(1, {kHigh, kHigh}, {kHigh, kHigh})), 1u);
    // Takes the house at (kHigh - 1, 0), whose second row is the rectangle's first. The one at
    // kLow ends at row kLow + 1 and is left for the last order.
    EXPECT_EQ(p.run(rectangle(1, {kLow, 1}, {kHigh, kHigh})), 1u);
    EXPECT_EQ(p.run(rectangle(1, {kLow, kLow}, {kHigh, kHigh})), 1u);
    EXPECT_TRUE(p.world.blueprints.empty());
}

// --- covered by buildings ---------------------------------------------------------------

ConstructionEvent placed(const assets::BuildingType& type, std::int32_t x, std::int32_t y) {
    // The event keeps only the address of the type, so the type must outlive it. The island stays
    // at its default, which stands for island 0 in these tests.
    ConstructionEvent e;
    e.kind = Kind::placed;
    e.x = x;
    e.y = y;
    e.type = &type;
    return e;
}

// A building standing turned at the event's tile covers its own turned
// footprint; without a building there, the type's.
TEST(DropCovered, TheBuildingsOwnTurnedSizeOrElseItsTypes) {
    Plans p;
    stand_building(p.world, p.table, kWorkshop, 10, 10, 0, 1);  // 3 x 2 turned: 2 wide, 3 high
    // The turned workshop covers columns 10 to 11 and rows 10 to 12: (11, 12) goes and (12, 10)
    // stays; its unturned size would give the opposite. At (20, 10) the type's 3 x 2 counts: (21,
    // 11) and player 1's (22, 10) go, (22, 12) stays.
    const std::vector<Blueprint> plans = {plan_of(kRoadB, 11, 12), plan_of(kRoadB, 12, 10),
                                          plan_of(kRoadB, 21, 11), plan_of(kRoadB, 22, 10, 1),
                                          plan_of(kRoadB, 22, 12)};
    p.world.blueprints = plans;
    p.world.blueprints.push_back(plan_of(kRoadB, 12, 10, 1));
    p.world.islands[0].map.cell(20, 10).graphic = MapCell::kEmpty;  // nothing stands there
    const ConstructionEvent events[] = {placed(p.type(kWorkshop), 10, 10), placed(p.type(kWorkshop), 20, 10)};
    drop_covered_blueprints(p.world, p.table, events);
    EXPECT_EQ(p.world.blueprints, (std::vector<Blueprint>{plan_of(kRoadB, 12, 10), plan_of(kRoadB, 22, 12),
                                                          plan_of(kRoadB, 12, 10, 1)}));
}

TEST(DropCovered, UnknownBuildingsGoWithAnyBuildingOnTheirIslandAndOtherEventsDropNothing) {
    Plans p;
    p.world.blueprints = {plan_of(kUnknown, 50, 50), plan_of(kRoadB, 30, 30)};
    ConstructionEvent removed = placed(p.type(kRoadB), 30, 30);
    removed.kind = Kind::removed;
    ConstructionEvent founded;
    founded.kind = Kind::city_founded;
    ConstructionEvent elsewhere = placed(p.type(kRoadB), 30, 30);
    elsewhere.island = 1;
    // One event at a time, so that each has to prove itself harmless. Two of them name the very
    // building and tile of the road blueprint; only the kind of the one and the island of the
    // other keep it.
    for (const ConstructionEvent& e : {removed, founded, elsewhere}) {
        drop_covered_blueprints(p.world, p.table, std::span<const ConstructionEvent>(&e, 1));
    }
    EXPECT_EQ(p.world.blueprints.size(), 2u);
    EXPECT_FALSE(blueprint_footprint(p.table, p.world.blueprints[0]).has_value());
    EXPECT_EQ(blueprint_at(p.world, p.table, 0, 0, {50, 50}), std::nullopt);
    // No overlap can reach a blueprint without a footprint, so it goes with any building placed on
    // its island: here a road at (5, 30), far from (50, 50).
    const ConstructionEvent road = placed(p.type(kRoadB), 5, 30);
    drop_covered_blueprints(p.world, p.table, std::span<const ConstructionEvent>(&road, 1));
    EXPECT_EQ(p.world.blueprints, std::vector<Blueprint>{plan_of(kRoadB, 30, 30)});
}

// Another player's building over a blueprint takes it away, through the
// events every order hands on.
TEST(DropCovered, AnotherPlayersBuildingOverABlueprint) {
    Plans p;
    p.world.blueprints = {plan_of(kChapel, 58, 10), plan_of(kChapel, 58, 12), plan_of(kChapel, 58, 10, 1)};
    assets::FigureTable figures;
    // The game works on p.world itself, so the outcome can be read from p. The building does not
    // ask whose blueprints it covers: player 1's own at (58, 10) goes along with player 0's.
    Simulation game(p.world, p.table, figures, Rules{}, Simulation::Parts{});
    BuildOrder order;
    order.player = 1;
    order.island = 0;
    order.items = {item(kChapel, 58, 10)};
    order.face_road = false;
    ASSERT_TRUE(game.execute(order).accepted);
    EXPECT_EQ(p.world.blueprints, std::vector<Blueprint>{plan_of(kChapel, 58, 12)});
}

// A batch of many buildings finds its blueprints as one by one would.
TEST(DropCovered, ALargeBatchAsOneByOne) {
    Plans p;
    halvkit::core::Random random;
    // The fixed seed makes a failing batch repeatable.
    random.seed(42, 1);
    for (int i = 0; i < 600; ++i) {
        // House, road and unknown each come up about a third of the time: the first draw gives a
        // third to the house, the second splits the rest in half.
        const auto id = random.below(3) == 0 ? kHouseB : random.below(2) == 0 ? kRoadB : kUnknown;
        // Taking 3 off allows negative positions, so that footprints also hang over the map's edge
        // or lie outside it.
        p.world.blueprints.push_back(plan_of(id, static_cast<std::int32_t>(random.below(70)) - 3,
                                             static_cast<std::int32_t>(random.below(46)) - 3,
                                             static_cast<std::uint8_t>(random.below(3)),
                                             static_cast<std::uint8_t>(random.below(4))));
    }
    // The batch is all on island 0, so this one must survive; as the last in the list it is found
    // with back().
    p.world.blueprints.push_back(Blueprint{0, 1, kRoadB, 10, 10, 0, 0});
    std::vector<ConstructionEvent> batch;
    for (int i = 0; i < 40; ++i) {
        batch.push_back(placed(p.type(random.below(2) == 0 ? kHouseB : kRoadB),
                               static_cast<std::int32_t>(random.below(64)),
                               static_cast<std::int32_t>(random.below(40))));
    }
    // Copied before either run, so both start from the same list. The blueprints left must agree
    // in their order too.
    World one_by_one = p.world;
    for (const ConstructionEvent& e : batch) {
        drop_covered_blueprints(one_by_one, p.table, std::span<const ConstructionEvent>(&e, 1));
    }
    drop_covered_blueprints(p.world, p.table, batch);
    EXPECT_EQ(p.world.blueprints, one_by_one.blueprints);
    // Keeps the comparison from passing because neither way dropped anything. The unknown ones
    // alone, about a third of the list, go with the first building.
    EXPECT_LT(p.world.blueprints.size(), 500u);
    EXPECT_EQ(p.world.blueprints.back().island, 1);
}

// --- building ---------------------------------------------------------------------------

TEST(BuildBlueprints, ARefusedGroupBuildsNothingAndItsBlueprintsWait) {
    Plans p;
    // The brick house costs more than the city can pay, so the order reaches it but builds
    // nothing.
    p.world.blueprints = {plan_of(kBrickHouse, 10, 10)};
    const World before = p.world;
    EXPECT_EQ(p.run(rectangle(2, {0, 0}, {63, 39})), 0u);
    EXPECT_EQ(p.world.blueprints, before.blueprints);
    EXPECT_EQ(p.world.islands[0].map, before.islands[0].map);
}

// The city of the first blueprint builds first; within a city roads come
// before trees and trees before the rest, each kind in the order it was added.
TEST(BuildBlueprints, CityByCityRoadsFirstEqualsInTheirOrder) {
    Plans p;
    // Both the city and its map cells name the owner, so both are changed here to keep the world
    // consistent.
    p.world.cities[1].owner = 0;
    IslandMap& map = p.world.islands[0].map;
    for (MapCell& cell : map.cells) {
        if (cell.city == 1) cell.owner = 0;
    }
    // The first blueprint lies in city 1, so that city builds first, including its chapel from the
    // end of the list. In city 0 the chapel was added before the tree and the roads and still
    // comes last.
    p.world.blueprints = {plan_of(kChapel, 58, 10),      plan_of(kChapel, 30, 12),
                          plan_of(kTreeGrowing, 32, 10), plan_of(kRoadB, 30, 10),
                          plan_of(kUnknown, 34, 10),     plan_of(kRoadB, 31, 10),
                          plan_of(kChapel, 59, 12),      plan_of(kBrickHouse, 60, 12)};
    const halvkit::core::Random before = p.world.random[4];
    // The unknown one vanishes without being counted, and the brick house stays.
    EXPECT_EQ(p.run(rectangle(2, {0, 0}, {63, 39})), 6u);
    using Placed = std::pair<std::uint32_t, TilePos>;
    EXPECT_EQ(p.placed(), (std::vector<Placed>{{kChapel, {58, 10}},
                                               {kChapel, {59, 12}},
                                               {kRoadB, {30, 10}},
                                               {kRoadB, {31, 10}},
                                               {kTreeGrowing, {32, 10}},
                                               {kChapel, {30, 12}}}));
    EXPECT_EQ(p.plans(), std::vector<Blueprint>{plan_of(kBrickHouse, 60, 12)})
        << "built ones are dropped, and one of a building nobody knows with them; the unaffordable waits";
    // Each building placed draws one number from this generator, so its state must be the old one
    // after six draws. A draw for the refused or the unknown blueprint would show here.
    halvkit::core::Random six = before;
    for (int i = 0; i < 6; ++i) (void)six.next();
    EXPECT_EQ(p.world.random[4], six);
}

TEST(BuildBlueprints, ACityOrARectangleChooses) {
    Plans p;
    p.world.blueprints = {plan_of(kRoadB, 30, 10), plan_of(kRoadB, 40, 10), plan_of(kRoadB, 58, 10, 1),
                          plan_of(kRoadB, 52, 20)};
    EXPECT_EQ(p.run(rectangle(2, {35, 5}, {45, 15})), 1u);
    EXPECT_EQ(p.placed().front().second, (TilePos{40, 10}));
    BlueprintOrder city = blueprint_order(2);
    // With a city set no corners are needed. Of the three blueprints left only (30, 10) fits: (58,
    // 10) is player 1's, and (52, 20) is player 0's but outside this city.
    city.city = 0;
    EXPECT_EQ(p.run(city), 1u);
    EXPECT_EQ(p.placed().front().second, (TilePos{30, 10}));
    EXPECT_EQ(p.plans(), (std::vector<Blueprint>{plan_of(kRoadB, 58, 10, 1), plan_of(kRoadB, 52, 20)}));
}

// --- automatic building -----------------------------------------------------------------

TEST(AutomaticBuilding, SwitchedForTheOwnersCityOnly) {
    Plans p;
    BlueprintOrder on = blueprint_order(3);
    on.city = 0;
    on.on = true;
    EXPECT_EQ(p.run(on), 1u);
    EXPECT_EQ(p.run(on), 0u) << "already on";
    EXPECT_TRUE(blueprint_auto(p.world, 0, 0, 0));
    BlueprintOrder foreign = on;
    // City 1 belongs to player 1, and city 7 does not exist; neither order may leave an entry
    // behind.
    foreign.city = 1;
    EXPECT_EQ(p.run(foreign), 0u);
    BlueprintOrder missing = on;
    missing.city = 7;
    EXPECT_EQ(p.run(missing), 0u);
    BlueprintOrder off = on;
    off.on = false;
    EXPECT_EQ(p.run(off), 1u);
    EXPECT_EQ(p.run(off), 0u);
    // Switching off removes the entry instead of marking it, so an empty list means that no city
    // builds by itself.
    EXPECT_TRUE(p.world.blueprint_auto.empty());

    BlueprintOrder unknown = on;
    unknown.player = 3;
    EXPECT_EQ(p.run(unknown), 0u);
    // Set back to a valid player, so that the island alone makes this order fail.
    unknown.player = 0;
    unknown.island = 1;
    EXPECT_EQ(p.run(unknown), 0u);
}

// In a running game the blueprints of a city with automatic building are
// built at every 5 s mark, and the entry of a city that changed hands goes.
TEST(AutomaticBuilding, EveryFiveSecondsInARunningGame) {
    Plans p;
    p.world.blueprints = {plan_of(kRoadB, 30, 10), plan_of(kRoadB, 58, 10, 1)};
    // The entries name player, island and city. {0, 0, 1} is not true yet, as city 1 is still
    // player 1's, and {1, 0, 1} stands there twice, so that the clean-up has to remove both
    // copies.
    p.world.blueprint_auto = {{0, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 0, 1}};
    p.world.time_ms = 2000;
    assets::FigureTable figures;
    Simulation game(p.world, p.table, figures, Rules{}, Simulation::Parts{});
    // Stops just short of the mark. The checks inside show that nothing is built early and that
    // entries are not tidied between marks, not even the one naming the wrong owner.
    while (game.clock_ms < 4950) {
        game.tick();
        ASSERT_EQ(p.world.blueprints.size(), 2u) << game.clock_ms;
        ASSERT_EQ(p.world.blueprint_auto.size(), 4u);
    }
    // Changed right before the mark, so the owner at that moment is the one that counts. Player 0
    // now builds by itself in city 1, but player 1's blueprint there is not built for him.
    p.world.cities[1].owner = 0;  // city 1 changes hands
    game.tick();
    ASSERT_EQ(game.clock_ms, 5000u);
    EXPECT_EQ(p.world.blueprints, (std::vector<Blueprint>{plan_of(kRoadB, 58, 10, 1)}))
        << "player 1's road waits for a city of its own";
    EXPECT_EQ(p.world.blueprint_auto, (std::vector<BlueprintAuto>{{0, 0, 0}, {0, 0, 1}}));
    // A missing blueprint could also have been just dropped; the map shows that the road was
    // built.
    const std::optional<BuildingAt> road = building_at(p.world, p.table, 0, {30, 10});
    ASSERT_TRUE(road.has_value());
    EXPECT_EQ(road->type->id, kRoadB);
}

// --- finding ----------------------------------------------------------------------------

TEST(BlueprintAt, TheLatestPlacedOfThePlayersOnTheIsland) {
    Plans p;
    // The results below are indices into this list. The first two houses both cover (11, 11), and
    // the later one, index 1, wins. Index 4 is later still but has no footprint, and 2 and 3
    // differ in player or island.
    p.world.blueprints = {plan_of(kHouseB, 10, 10), plan_of(kHouseB, 11, 11), plan_of(kHouseB, 11, 11, 1),
                          Blueprint{0, 1, kHouseB, 11, 11, 0, 0}, plan_of(kUnknown, 11, 11)};
    EXPECT_EQ(blueprint_at(p.world, p.table, 0, 0, {11, 11}), 1u);
    EXPECT_EQ(blueprint_at(p.world, p.table, 0, 0, {10, 10}), 0u);
    // The far corner of the 2 x 2 house at (11, 11); one step further, at (13, 13), there is
    // nothing.
    EXPECT_EQ(blueprint_at(p.world, p.table, 0, 0, {12, 12}), 1u);
    EXPECT_EQ(blueprint_at(p.world, p.table, 0, 0, {13, 13}), std::nullopt);
    EXPECT_EQ(blueprint_at(p.world, p.table, 1, 0, {11, 11}), 2u);
    EXPECT_EQ(blueprint_at(p.world, p.table, 0, 1, {11, 11}), 3u);
}

TEST(ExecuteBlueprints, AnUnknownIslandOrPlayerDoesNothing) {
    Plans p;
    // The second blueprint bears player 9, who does not exist. An order in that name would find
    // it, so only the check of the player keeps it in the list.
    p.world.blueprints = {plan_of(kRoadB, 30, 10), Blueprint{9, 0, kRoadB, 30, 10, 0, 0}};
    BlueprintOrder drop = rectangle(1, {0, 0}, {63, 39});
    drop.island = 1;
    EXPECT_EQ(p.run(drop), 0u);
    drop.island = 0;
    drop.player = 9;
    EXPECT_EQ(p.run(drop), 0u);
    // Kinds run from 0 to 3; another number does nothing and counts as 0 changes.
    BlueprintOrder odd = blueprint_order(4);
    EXPECT_EQ(p.run(odd), 0u);
    EXPECT_EQ(p.world.blueprints.size(), 2u);
}

}  // namespace
}  // namespace tavro::sim
