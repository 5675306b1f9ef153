/*
 * Exercises a ship's cargo slots: how much room they have, how goods are put in and taken out, and
 * which slots count at all. A figure that names a hold count makes every slot beyond it unusable;
 * with other figures all the ship's slots count. Most rules stand in one table of cases, each
 * running an operation on a fresh ship and comparing both the answer and the whole cargo
 * afterwards. The remaining tests cover single slots, hold counts, moving goods into usable holds
 * and the cheats.
 */
#include "sim/fleet/cargo.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "assets/figure_table.h"
#include "sim/fleet/fleet.h"
#include "sim/rules.h"
#include "sim/world/world.h"

namespace tavro::sim {
namespace {

constexpr std::uint16_t kThreeHolds = 21;  // a ship of three holds and two cannons
constexpr std::uint16_t kAnyHolds = 23;    // a ship whose figure names no hold count
constexpr std::uint16_t kUndefined = 25;   // in the table, not defined
constexpr std::uint16_t kBeyond = 500;     // beyond the table
constexpr std::uint8_t kCloth = 19;
constexpr std::uint8_t kFood = 14;

// Only three figures are marked present. kUndefined lies within the 40 entries but keeps its
// defaults, and kBeyond lies past their end, so lookups meet both kinds of unknown figure.
assets::FigureTable figure_table() {
    assets::FigureTable figures;
    figures.types.resize(40);
    figures.types[kThreeHolds].present = true;
    figures.types[kThreeHolds].holds = 3;
    figures.types[kThreeHolds].cannons = 2;
    figures.types[kAnyHolds].present = true;
    figures.types[Ship::kTradeCart].present = true;
    figures.types[Ship::kTradeCart].holds = 2;
    return figures;
}

Ship ship_with(std::uint16_t figure, std::vector<CargoSlot> cargo) {
    Ship ship;
    ship.figure = figure;
    ship.owner = 0;
    ship.cargo = std::move(cargo);
    return ship;
}

CargoSlot slot(std::uint8_t ware, std::uint32_t amount, std::uint16_t price = 0, std::uint32_t reserved = 0) {
    return CargoSlot{ware, amount, price, reserved};
}

// Equal to a slot of ware 0 with amount, price and reservation all 0, so comparing with it also
// proves that no price or reservation is left behind.
const CargoSlot kEmpty{};

// `fleet` has to stay the last member: members are built in the order they are declared, and it is
// given the four above it.
struct Holds : testing::Test {
    assets::BuildingTable buildings;
    assets::FigureTable figures = figure_table();
    Rules rules;
    World world{0, 0};
    Fleet fleet{world, buildings, figures, rules};
};

TEST_F(Holds, SlotArithmetic) {
    using Op = std::function<std::uint64_t(const Fleet&, Ship&)>;
    // For a ship of two slots with 600 in slot 1, this list counts that slot's room of 1000 twice
    // and ignores index 7: 2000.
    const std::array<std::uint8_t, 3> repeated = {1, 1, 7};
    const std::array<std::uint8_t, 4> beyond = {3, 0, 3, 200};
    const struct {
        const char* name;
        Ship ship;
        Op op;
        std::uint64_t result;
        std::vector<CargoSlot> after;
    } cases[] = {
        {"a slot beyond the hold count is never counted as room",
         ship_with(kThreeHolds, {slot(kCloth, 100), kEmpty, slot(kFood, 1600), kEmpty}),
         [](const Fleet& f, Ship& s) { return f.space_for(s, kCloth, kAllSlots); },
         1500 + 1600,
         {slot(kCloth, 100), kEmpty, slot(kFood, 1600), kEmpty}},
        {"a slot beyond the hold count is never filled",
         ship_with(kThreeHolds, {slot(kCloth, 1600), slot(kFood, 1600), slot(kFood, 1600), kEmpty}),
         [](const Fleet& f, Ship& s) {
             // The 500 find no room, since the three usable holds are full. Asking for slot 3 by
             // itself must answer 0 as well, though it is empty.
             f.add_cargo(s, kCloth, 500, 9);
             return f.space_for(s, kCloth, 3);
         },
         0,
         {slot(kCloth, 1600), slot(kFood, 1600), slot(kFood, 1600), kEmpty}},
        {"a slot beyond the hold count is never emptied",
         ship_with(kThreeHolds, {kEmpty, kEmpty, kEmpty, slot(kCloth, 700)}),
         [](const Fleet& f, Ship& s) {
             // Tries all three ways to reach the slot: over all slots, by its index and through a
             // list. The sum is 0 only if each of them takes nothing.
             return f.remove_cargo(s, kCloth, 700, kAllSlots) + f.remove_cargo(s, kCloth, 700, 3) +
                    f.remove_cargo_in(s, kCloth, 700, std::array<std::uint8_t, 1>{3});
         },
         0,
         {kEmpty, kEmpty, kEmpty, slot(kCloth, 700)}},
        {"1700 into two empty slots fill 1600 and 100",
         ship_with(kAnyHolds, {kEmpty, kEmpty}),
         [](const Fleet& f, Ship& s) {
             // Slots fill in order, the first up to 1600 before the second gets its 100; 1600 -
             // 100 = 1500 is the room then left.
             f.add_cargo(s, kCloth, 1700, 0);
             return f.space_for(s, kCloth, kAllSlots);
         },
         1500,
         {slot(kCloth, 1600), slot(kCloth, 100)}},
        {"1000 more top the second slot up to 1100",
         ship_with(kAnyHolds, {slot(kCloth, 1600), slot(kCloth, 100)}),
         [](const Fleet& f, Ship& s) {
             f.add_cargo(s, kCloth, 1000, 0);
             // Operations that have nothing to measure answer 0; such a case is decided by the
             // cargo alone.
             return 0;
         },
         0,
         {slot(kCloth, 1600), slot(kCloth, 1100)}},
        {"topping 800 at 10 up with 800 at 20 gives 1600 at 15",
         ship_with(kAnyHolds, {slot(kCloth, 800, 10, 4)}),
         [](const Fleet& f, Ship& s) {
             // The price becomes the average weighted by amount: (800 * 10 + 800 * 20) / 1600 =
             // 15. The reservation of 4 stays, unlike in a slot that was empty before.
             f.add_cargo(s, kCloth, 800, 20);
             return 0;
         },
         0,
         {slot(kCloth, 1600, 15, 4)}},
        {"an empty slot filled takes the price and gives up its reservation",
         ship_with(kAnyHolds, {slot(kFood, 1600), slot(0, 0, 3, 77)}),
         [](const Fleet& f, Ship& s) {
             f.add_cargo(s, kCloth, 300, 12);
             return 0;
         },
         0,
         {slot(kFood, 1600), slot(kCloth, 300, 12)}},
        {"what does not fit is dropped",
         ship_with(kAnyHolds, {slot(kCloth, 1500), slot(kFood, 10)}),
         [](const Fleet& f, Ship& s) {
             // Slot 0 has room for 100 and slot 1 holds another ware, so 800 of the 900 are lost
             // without any notice to the caller.
             f.add_cargo(s, kCloth, 900, 0);
             return 0;
         },
         0,
         {slot(kCloth, 1600), slot(kFood, 10)}},
        {"removing 2000 from two full slots empties the first",
         ship_with(kAnyHolds, {slot(kCloth, 1600, 8, 5), slot(kCloth, 1600, 8)}),
         [](const Fleet& f, Ship& s) { return f.remove_cargo(s, kCloth, 2000, kAllSlots); },
         2000,
         {slot(0, 0, 8), slot(kCloth, 1200, 8)}},
        {"removing from one slot takes no more than it holds",
         ship_with(kAnyHolds, {slot(kCloth, 300), slot(kCloth, 900)}),
         [](const Fleet& f, Ship& s) { return f.remove_cargo(s, kCloth, 1000, 1); },
         900,
         {slot(kCloth, 300), slot(0, 0)}},
        {"removing from listed slots clears an emptied one whole",
         ship_with(kAnyHolds, {slot(kCloth, 300, 6, 2), slot(kCloth, 900, 7, 3), slot(kFood, 50)}),
         [](const Fleet& f, Ship& s) {
             // Slot 2 holds food and is passed over, slot 0 gives its 300 and slot 1 the other
             // 200. The emptied slot loses its price too, whereas remove_cargo over all slots
             // leaves the price standing, as the case with two full slots shows.
             return f.remove_cargo_in(s, kCloth, 500, std::array<std::uint8_t, 3>{2, 0, 1});
         },
         500,
         {kEmpty, slot(kCloth, 700, 7, 3), slot(kFood, 50)}},
        {"a cart's slot holds at most 320",
         ship_with(Ship::kTradeCart, {kEmpty, slot(kCloth, 100)}),
         [](const Fleet& f, Ship& s) {
             // The room has to be measured before the goods go in: 320 in the empty slot and 320 -
             // 100 = 220 in the other.
             const std::uint32_t room = f.space_for(s, kCloth, kAllSlots);
             f.add_cargo(s, kCloth, 1000, 0);
             return room;
         },
         320 + 220,
         {slot(kCloth, 320), slot(kCloth, 320)}},
        {"a repeated index counts again, a slot beyond the holds not at all",
         ship_with(kAnyHolds, {kEmpty, slot(kCloth, 600)}),
         [repeated](const Fleet& f, Ship& s) { return f.space_in(s, kCloth, repeated); },
         2000,
         {kEmpty, slot(kCloth, 600)}},
        {"listed slots fill in list order, a repeated one as far as it has room",
         ship_with(kThreeHolds, {slot(kFood, 5), kEmpty, slot(kCloth, 1000, 30), slot(0, 0)}),
         [beyond](const Fleet& f, Ship& s) {
             // None of the 3000 goes in: slot 3 and index 200 lie beyond the three holds, and slot
             // 0 holds food.
             f.add_cargo_in(s, kCloth, 3000, 10, beyond);
             // Slot 2 takes 600 at its first turn and has no room at the second, so 100 are
             // dropped. The price is (1000 * 30 + 600 * 10) / 1600 = 22.5, rounded down to 22.
             f.add_cargo_in(s, kCloth, 700, 10, std::array<std::uint8_t, 2>{2, 2});
             return 0;
         },
         0,
         {slot(kFood, 5), kEmpty, slot(kCloth, 1600, 22), slot(0, 0)}},
        {"ware 0 is never put in",
         ship_with(kAnyHolds, {kEmpty, slot(kCloth, 1)}),
         [](const Fleet& f, Ship& s) {
             // Ware 0 is what an empty slot carries, so goods of ware 0 would make a slot look
             // empty while it held an amount.
             f.add_cargo(s, 0, 500, 1);
             f.add_cargo_in(s, 0, 500, 1, std::array<std::uint8_t, 1>{0});
             return 0;
         },
         0,
         {kEmpty, slot(kCloth, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const and the operations change the cargo, so each works on a copy.
        Ship ship = c.ship;
        EXPECT_EQ(c.op(fleet, ship), c.result);
        EXPECT_EQ(ship.cargo, c.after);
    }
}

TEST_F(Holds, TheRoomOfOneSlot) {
    const Ship ship = ship_with(kThreeHolds, {kEmpty, slot(kCloth, 600), slot(kFood, 600), slot(kCloth, 0)});
    const Ship full = ship_with(kAnyHolds, {slot(kCloth, 1600)});
    EXPECT_EQ(fleet.space_for(ship, kCloth, 0), 1600u);  // empty
    EXPECT_EQ(fleet.space_for(ship, kCloth, 1), 1000u);  // the same ware
    EXPECT_EQ(fleet.space_for(ship, kCloth, 2), 0u);     // another ware
    EXPECT_EQ(fleet.space_for(ship, kCloth, 3), 0u);     // beyond the holds
    EXPECT_EQ(fleet.space_for(full, kCloth, 0), 0u);     // full
}

TEST_F(Holds, RoomOfAnyNumberOfHoldsIsHeldAtTheLargestAmount) {
    // A saved ship may bring any number of holds; its figure names none.
    const Ship huge = ship_with(kAnyHolds, std::vector<CargoSlot>(3'000'000));
    // 3,000,000 empty slots of 1600 make 4,800,000,000, more than 32 bits hold. The sum must stop
    // at the largest value and not wrap round to a small one.
    EXPECT_EQ(fleet.space_for(huge, kCloth, kAllSlots), 0xFFFFFFFFu);
    // One empty slot listed three million times reaches the same total, since a repeated index
    // counts again.
    const std::vector<std::uint8_t> listed(3'000'000, 7);
    EXPECT_EQ(fleet.space_in(huge, kCloth, listed), 0xFFFFFFFFu);
}

TEST_F(Holds, CountsOfUsableSlotsAndRouteEntries) {
    // Usable slots are those the ship has, cut to the figure's hold count if it names one. Route
    // entries don't follow them exactly: a ship with one slot or none still gets 3, and one with
    // ten gets 8. Undefined figures and those beyond the table act like one without a hold count.
    const struct {
        Ship ship;
        std::size_t usable;
        std::size_t entries;
    } cases[] = {
        {ship_with(kThreeHolds, std::vector<CargoSlot>(5)), 3, 3},
        {ship_with(kThreeHolds, std::vector<CargoSlot>(2)), 2, 3},
        {ship_with(kAnyHolds, std::vector<CargoSlot>(1)), 1, 3},
        {ship_with(kAnyHolds, std::vector<CargoSlot>(4)), 4, 4},
        {ship_with(kAnyHolds, std::vector<CargoSlot>(10)), 10, 8},
        {ship_with(kUndefined, std::vector<CargoSlot>(6)), 6, 6},
        {ship_with(kBeyond, std::vector<CargoSlot>(7)), 7, 7},
        {ship_with(kAnyHolds, {}), 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ship.figure << " with " << c.ship.cargo.size());
        EXPECT_EQ(usable_holds(c.ship, figures), c.usable);
        EXPECT_EQ(fleet.holds(c.ship), c.usable);
        EXPECT_EQ(usable_route_entries(c.ship, figures), c.entries);
    }
}

TEST_F(Holds, TheFullestUsableHoldTheLaterAmongEquals) {
    // Slots 1 and 2 both hold 900 and the later one wins. With nothing loaded the answer is slot
    // 0, not the last, and in the third ship the 1600 lie beyond the holds and lose to the 5 in
    // slot 0.
    EXPECT_EQ(fullest_hold(ship_with(kAnyHolds, {slot(1, 500), slot(2, 900), slot(3, 900)}), figures), 2u);
    EXPECT_EQ(fullest_hold(ship_with(kAnyHolds, {kEmpty, kEmpty}), figures), 0u);
    EXPECT_EQ(fullest_hold(ship_with(kThreeHolds, {slot(1, 5), kEmpty, slot(2, 1), slot(3, 1600)}), figures),
              0u);
}

TEST_F(Holds, FittingMovesGoodsDownIntoEmptySlotsAndNeverRemovesOne) {
    Ship grown = ship_with(kThreeHolds, {slot(kCloth, 10)});
    fit_holds(grown, 3);
    EXPECT_EQ(grown.cargo, (std::vector<CargoSlot>{slot(kCloth, 10), kEmpty, kEmpty}));

    Ship moved =
        ship_with(kThreeHolds, {slot(1, 1), kEmpty, slot(2, 2), slot(3, 3, 4, 5), kEmpty, slot(4, 4)});
    // Slot 3 moves down into the empty slot 1 with its price and reservation. Slot 5 finds no
    // empty slot below 3 any more and stays, so no goods are lost and the list keeps its six
    // slots.
    fit_holds(moved, 3);
    EXPECT_EQ(moved.cargo,
              (std::vector<CargoSlot>{slot(1, 1), slot(3, 3, 4, 5), slot(2, 2), kEmpty, kEmpty, slot(4, 4)}));
    fit_holds(moved, 3);  // no empty slot below 3 is left: the goods stay
    EXPECT_EQ(moved.cargo.size(), 6u);
    EXPECT_EQ(moved.cargo[5], slot(4, 4));
}

TEST_F(Holds, Cheats) {
    world.add_ship(ship_with(kThreeHolds, {slot(kCloth, 1000), kEmpty, slot(kFood, 1600), kEmpty}));
    world.add_ship(ship_with(kUndefined, {kEmpty}));
    const std::uint32_t id = world.ships[0].id;
    // Cut to the room of the usable holds.
    EXPECT_EQ(fleet.cheat_cargo(id, kCloth, 5000), 600u + 1600u);
    EXPECT_EQ(world.ships[0].cargo,
              (std::vector<CargoSlot>{slot(kCloth, 1600, 0), slot(kCloth, 1600), slot(kFood, 1600), kEmpty}));
    // Refusals answer 0: the holds are full now, no ship has the id 999, and ware 0 can't be
    // loaded.
    EXPECT_EQ(fleet.cheat_cargo(id, kCloth, 5), 0u);
    EXPECT_EQ(fleet.cheat_cargo(999, kCloth, 5), 0u);
    EXPECT_EQ(fleet.cheat_cargo(world.ships[1].id, 0, 5), 0u);

    EXPECT_TRUE(fleet.cheat_cannon(id));
    EXPECT_TRUE(fleet.cheat_cannon(id));
    EXPECT_FALSE(fleet.cheat_cannon(id));  // two is the figure's limit
    EXPECT_EQ(world.ships[0].cannons, 2);
    // An undefined figure allows no cannon at all, so even the first is refused.
    EXPECT_FALSE(fleet.cheat_cannon(world.ships[1].id));
    EXPECT_FALSE(fleet.cheat_cannon(999));
}

}  // namespace
}  // namespace tavro::sim
