/*
 * Takes soldiers aboard ships and back to land, and checks what each step changes and when it is
 * refused. Boarding turns a unit into a ware in a hold, with its health scaled to an amount;
 * unloading turns that ware back into a soldier on the nearest free land. Most tests share one
 * harbour, with a ship just off the east coast, so the landing cell is known beforehand. Boarding
 * and landing both report through the military's event list, and a boarded soldier leaves the
 * world only when the game next runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "tests/sim/military_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Battlefield;

// The island covers world tiles 2 to 21; the ship lies in the sea east of it
// at tile (23, 10), land cell (47, 21). The land cells (43, 18) to (43, 24)
// are the nearest, at distance 4: the first examined, (43, 18), wins.
constexpr std::uint16_t kShipX = 23, kShipY = 10;
// Figure numbers above the ordinary ones. Such a unit travels in a hold that also names its
// figure, as its ware alone does not tell which unit it is.
constexpr std::uint16_t kPackageUnit = 33;
constexpr std::uint16_t kStrongUnit = 34;  // 100 points: 3,200 in 32nds

struct Harbour : Battlefield {
    explicit Harbour(const std::vector<std::string>& rows = fixture::open_ground(20, 20))
        : Battlefield({rows}) {
        // Figure 3 becomes a copy of the swordsman, so it has known values and a full health of
        // 320. The two package units differ in kind, 2 and 7, which decides the ware they travel
        // as.
        figures.types[3] = figures.types[fixture::kSwordsman];
        figures.types[kPackageUnit] = fixture::battle_figure(2, 320, 64, 8, 1000);
        figures.types[kStrongUnit] = fixture::battle_figure(7, 3200, 64, 8, 1000);
    }

    // Places the ship at the harbour's fixed tile with the given number of empty holds; 0 gives a
    // ship with no cargo slots at all.
    std::uint32_t ship_of(std::uint8_t owner, std::size_t holds = 8) {
        const std::uint32_t id = ship(owner, fixture::kCargoShip, kShipX, kShipY);
        world.ship(id)->cargo.assign(holds, CargoSlot{});
        return id;
    }
    Ship& boat(std::uint32_t id) { return *world.ship(id); }
};

// Slot 255 asks for every unit aboard, any other number for that slot alone.
UnloadOrder unload(std::uint8_t player, std::uint32_t ship, std::uint8_t slot = 255) {
    return UnloadOrder{player, ship, slot};
}

TEST(Boarding, FillsTheFirstFreeHoldAsTheUnitsWare) {
    struct Case {
        const char* name;
        std::uint16_t figure;
        std::uint32_t health;
        CargoSlot hold;
        std::uint32_t health_ashore;
    };
    // A full unit fills a hold with 1600, and a stored health of 0 counts as full. Other values
    // scale: 160 of 320 gives 800. The strong unit has 3200, so 1599 gives 799 after rounding down
    // and comes back as 799 * 2 = 1598. Health 1 would round down to 0, but at least 1 is stored,
    // and it returns as 2.
    const Case cases[] = {
        {"figure 3", 3, 0, {27, 1600, 0, 0}, 320},
        {"half health", fixture::kSwordsman, 160, {25, 800, 0, 0}, 160},
        {"a package unit of kind 2", kPackageUnit, 0, {29, 1600, 0, kPackageUnit}, 320},
        {"kind above 4", kStrongUnit, 1, {37, 1, 0, kStrongUnit}, 2},
        {"nearly dead", kStrongUnit, 1599, {37, 799, 0, kStrongUnit}, 1598},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harbour field;
        const std::uint32_t ship = field.ship_of(0, 3);
        // Goods in the first hold push the unit into the second, and must come through both steps
        // untouched.
        field.boat(ship).cargo[0] = CargoSlot{5, 320, 10, 0};
        const std::uint32_t id = field.soldier(0, c.figure, 40, 21);
        field.get(id).health = c.health;
        // Read before boarding, to compare with the place the event reports.
        const std::int32_t x = field.get(id).x;
        ASSERT_TRUE(field.military.board(field.get(id), field.boat(ship)));
        EXPECT_EQ(field.boat(ship).cargo[1], c.hold);
        // The soldier is still in the world at this point, only without an owner; the run below
        // removes it.
        EXPECT_EQ(field.get(id).owner, kNoPlayer);
        EXPECT_EQ(field.military.army_size(0), 1u);  // the unit counts aboard, not ashore
        ASSERT_EQ(field.military.events.size(), 1u);
        const MilitaryEvent& e = field.military.events[0];
        EXPECT_EQ(e.kind, MilitaryEvent::Kind::boarded);
        EXPECT_EQ(e.actor, Battlefield::soldier_target(id));
        EXPECT_EQ(e.subject, (Target{Target::kShip, 0, 0, 0, 0, ship, 0}));
        EXPECT_EQ(e.actor_player, 0);
        EXPECT_EQ(e.subject_player, 0);
        EXPECT_EQ(e.x, x);
        // Back ashore as itself, its health scaled back (rounded up).
        field.run(1);
        EXPECT_EQ(field.world.soldier(id), nullptr);
        ASSERT_TRUE(field.military.unload(unload(0, ship)));
        ASSERT_EQ(field.world.soldiers.size(), 1u);
        const Soldier& ashore = field.world.soldiers[0];
        EXPECT_EQ(ashore.figure, c.figure);
        EXPECT_EQ(ashore.health, c.health_ashore);
        EXPECT_EQ(ashore.owner, 0);
        // A land cell is 2048 units wide, and the soldier stands at its centre: 43 * 2048 + 1024 =
        // 89088.
        EXPECT_EQ(ashore.x, 43 * 2048 + 1024);
        EXPECT_EQ(ashore.y, 18 * 2048 + 1024);
        EXPECT_EQ(ashore.island, 0);
        EXPECT_EQ(ashore.pose, 1);
        EXPECT_EQ(ashore.target.kind, Target::kNothing);
        EXPECT_EQ(field.boat(ship).cargo[1], CargoSlot{});
        EXPECT_EQ(field.boat(ship).cargo[0], (CargoSlot{5, 320, 10, 0}));
    }
}

TEST(Boarding, RefusalsLeaveSoldierAndShipAlone) {
    Harbour field;
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 40, 21);
    const std::uint32_t unknown = field.soldier(0, 35, 40, 22);
    const std::uint32_t foreign = field.ship_of(1);
    const std::uint32_t sunk = field.ship_of(0);
    field.boat(sunk).sunk = true;
    // The cart gets four empty holds, so that lack of room cannot be the reason for its refusal.
    const std::uint32_t cart = field.ship(0, Ship::kTradeCart, 30, 30);
    field.boat(cart).cargo.assign(4, CargoSlot{});
    const std::uint32_t full = field.ship_of(0, 2);
    // An amount of 1 is enough to make a hold count as taken.
    field.boat(full).cargo = {CargoSlot{5, 1, 0, 0}, CargoSlot{6, 1, 0, 0}};
    // One usable hold, and it is full: the free second slot is beyond it.
    const std::uint32_t small = field.ship_of(0, 3);
    field.figures.types[fixture::kWarship].holds = 1;
    field.boat(small).figure = fixture::kWarship;
    field.boat(small).cargo[0] = CargoSlot{5, 1, 0, 0};
    const std::uint32_t none = field.ship_of(0, 0);
    struct Case {
        const char* name;
        std::uint32_t soldier;
        std::uint32_t ship;
    };
    const Case cases[] = {
        {"another owner's ship", id, foreign},
        {"a sunk ship", id, sunk},
        {"a trade cart", id, cart},
        {"full holds", id, full},
        {"full usable holds", id, small},
        {"no holds", id, none},
        {"an unknown figure", unknown, foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies of both sides, since a refusal must leave neither the unit's owner nor any hold
        // changed.
        const Soldier before = field.get(c.soldier);
        const Ship ship_before = field.boat(c.ship);
        EXPECT_FALSE(field.military.board(field.get(c.soldier), field.boat(c.ship)));
        EXPECT_EQ(field.get(c.soldier), before);
        EXPECT_EQ(field.boat(c.ship), ship_before);
    }
    EXPECT_TRUE(field.military.events.empty());
}

TEST(Boarding, ASoldierSentToItsShipGoesAboard) {
    Harbour field;
    const std::uint32_t ship = field.ship_of(0, 2);
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 36, 21);
    // No call to board here: the soldier gets the ship as its target, walks from cell 36 to the
    // coast and goes aboard within the 200 steps.
    field.get(id).target = Target{Target::kShip, 0, 0, 0, 0, ship, 0};
    field.run(200);
    EXPECT_EQ(field.world.soldier(id), nullptr);
    EXPECT_EQ(field.boat(ship).cargo[0].ware, 25);
    EXPECT_EQ(field.military.army_size(0), 1u);
}

TEST(Unloading, OnlyTheNamedSlotAndUnknownFiguresStay) {
    Harbour field;
    const std::uint32_t ship = field.ship_of(0, 6);
    field.boat(ship).cargo = {CargoSlot{25, 1600, 0, 0},  CargoSlot{5, 320, 0, 0},
                              CargoSlot{33, 1600, 0, 0},  CargoSlot{37, 800, 0, 0},
                              CargoSlot{29, 1600, 0, 77}, CargoSlot{26, 1600, 0, 0}};
    // Slot 1 holds goods, slot 4 a figure nobody knows.
    EXPECT_FALSE(field.military.unload(unload(0, ship, 1)));
    // A hold whose figure is unknown cannot become a soldier, so naming it is refused, just like
    // naming goods or slot 9 of a ship with six.
    EXPECT_FALSE(field.military.unload(unload(0, ship, 4)));
    EXPECT_FALSE(field.military.unload(unload(0, ship, 9)));
    ASSERT_TRUE(field.military.unload(unload(0, ship, 3)));
    ASSERT_EQ(field.world.soldiers.size(), 1u);
    EXPECT_EQ(field.world.soldiers[0].figure, fixture::kCannon);
    // The hold had 800 of 1600, so the cannon lands with half its full health, 320 of 640.
    EXPECT_EQ(field.world.soldiers[0].health, 320u);
    EXPECT_EQ(field.boat(ship).cargo[3], CargoSlot{});
    // Player 255 may unload the ship of player 0. Slots 0 and 2 land now, which makes three
    // soldiers with the cannon.
    ASSERT_TRUE(field.military.unload(unload(255, ship)));
    // Figure 2 (slot 5) and 77 are unknown: they stay aboard with the goods.
    EXPECT_EQ(field.world.soldiers.size(), 3u);
    EXPECT_EQ(field.boat(ship).cargo,
              (std::vector<CargoSlot>{CargoSlot{}, CargoSlot{5, 320, 0, 0}, CargoSlot{}, CargoSlot{},
                                      CargoSlot{29, 1600, 0, 77}, CargoSlot{26, 1600, 0, 0}}));
}

TEST(Unloading, Refusals) {
    Harbour field;
    const std::uint32_t ship = field.ship_of(0, 2);
    field.boat(ship).cargo[0] = CargoSlot{25, 1600, 0, 0};
    const std::uint32_t far = field.ship(0, fixture::kCargoShip, 50, 50);
    field.boat(far).cargo = {CargoSlot{25, 1600, 0, 0}};
    // Lies next to the harbour's ship, within reach of land, so its missing owner is what refuses
    // the order, even for player 255.
    const std::uint32_t nobody = field.ship(kNoPlayer, fixture::kCargoShip, kShipX, kShipY + 1);
    field.boat(nobody).cargo = {CargoSlot{25, 1600, 0, 0}};
    const std::uint32_t empty = field.ship_of(0, 0);
    struct Case {
        const char* name;
        UnloadOrder order;
    };
    const Case cases[] = {
        {"no such ship", unload(0, 999)},       {"another player", unload(1, ship)},
        {"nobody's ship", unload(255, nobody)}, {"no land within range", unload(0, far)},
        {"no cargo slots", unload(0, empty)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(field.military.unload(c.order));
    }
    field.boat(ship).sunk = true;
    EXPECT_FALSE(field.military.unload(unload(0, ship)));
    EXPECT_TRUE(field.world.soldiers.empty());
    // The range is the balance's: one tile reaches no land.
    field.boat(ship).sunk = false;
    // Entry 4 is the landing range in tiles, and a tile is two land cells. The coast is 4 cells
    // away, so a range of 1 falls short and 2 just reaches it.
    field.world.balance.general[4] = 1;
    EXPECT_FALSE(field.military.unload(unload(0, ship)));
    field.world.balance.general[4] = 2;
    EXPECT_TRUE(field.military.unload(unload(0, ship)));
}

TEST(Unloading, WallsOfOthersBlockUnlessTheRuleSaysSo) {
    struct Case {
        const char* name;
        char wall;  // along the island's east coast
        bool behind_walls;
        bool lands;
    };
    const Case cases[] = {
        {"another owner's wall", 'B', false, false},
        {"one's own wall", 'A', false, true},
        {"another owner's wall, landing behind walls", 'B', true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = fixture::open_ground(20, 20);
        // Column 19 is world tile 21, the last one of the island, so the wall fills land cells 42
        // and 43 all along the east coast.
        for (std::string& row : rows) row[19] = c.wall;
        Harbour field(rows);
        field.world.rule_copy.bugs.land_behind_walls = c.behind_walls;
        const std::uint32_t ship = field.ship_of(0, 1);
        field.boat(ship).cargo[0] = CargoSlot{25, 1600, 0, 0};
        EXPECT_EQ(field.military.unload(unload(0, ship)), c.lands);
        if (c.lands) {
            // With cells 42 and 43 under the wall, the nearest free column is 41. The soldier
            // lands beyond the wall, not on it.
            EXPECT_EQ(field.world.soldiers[0].x / 2048, 41);
            EXPECT_EQ(field.world.soldiers[0].y / 2048, 18);
        }
    }
}

TEST(Unloading, LandingAmongOtherPlayersCitiesTellsEachCity) {
    struct Case {
        const char* name;
        std::uint8_t ship_owner;
        std::size_t events;
    };
    // Both cities belong to player 1, and each gets its own event. Two soldiers land, yet there
    // are two events and not four, so the landing is told once for a city and not once for a unit.
    const Case cases[] = {{"two cities of another player", 0, 2}, {"at home", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harbour field;
        field.world.add_city(fixture::make_city(0, 0, 1));
        field.world.add_city(fixture::make_city(0, 1, 1));
        const std::uint32_t ship = field.ship_of(c.ship_owner, 2);
        field.boat(ship).cargo = {CargoSlot{25, 1600, 0, 0}, CargoSlot{25, 1600, 0, 0}};
        ASSERT_TRUE(field.military.unload(unload(c.ship_owner, ship)));
        EXPECT_EQ(field.world.soldiers.size(), 2u);  // both on one cell
        EXPECT_EQ(field.world.soldiers[0].x, field.world.soldiers[1].x);
        ASSERT_EQ(field.military.events.size(), c.events);
        for (const MilitaryEvent& e : field.military.events) {
            EXPECT_EQ(e.kind, MilitaryEvent::Kind::landed);
            EXPECT_EQ(e.actor, (Target{Target::kShip, 0, 0, 0, 0, ship, 0}));
            EXPECT_EQ(e.actor_player, c.ship_owner);
            EXPECT_EQ(e.subject_player, 1);
            // The event gives the corner of the landing cell, without the 1024 that puts the
            // soldiers at its centre.
            EXPECT_EQ(e.x, 43 * 2048);
            EXPECT_EQ(e.y, 18 * 2048);
        }
    }
}

}  // namespace
}  // namespace tavro::sim
