/*
 * Checks how ships, land units and trade carts are placed, loaded and removed in the map editor.
 * The fit queries answer with a UnitRefusal, while the place, cargo and remove calls return either
 * an operation or an error with a text. The change itself happens when the operation is applied,
 * and the fixture's edited does that on a copy, so one UnitWorld can serve a whole table of cases.
 * Later steps of a test work on the copy that edited returned, because the first world never
 * received the new record.
 */
#include "editor/units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/rules.h"
#include "tests/editor/units_fixture.h"

namespace tavro::editor {
namespace {

using fixture::edited;
using fixture::refusal_of;
using fixture::UnitWorld;
using halvkit::core::ErrorKind;
using sim::Ship;
using sim::Target;

// The values are cast from plain integers, so the table pins the numbering as well as the words.
// The last row, 10, lies one past the highest named value and must give "unknown". The placing
// tests below compare error texts with these same words, so a changed name has to be changed there
// too.
TEST(UnitRefusalNames, NamesEveryValueAndUnknownBeyond) {
    const std::vector<std::pair<int, const char*>> names = {
        {0, "none"},
        {1, "outside the map"},
        {2, "no water a ship sails on"},
        {3, "no ground a unit walks on"},
        {4, "taken by another"},
        {5, "no player to own it"},
        {6, "no such type"},
        {7, "no ground a cart drives on"},
        {8, "no Kontor or market of its owner within reach"},
        {9, "no further cart for its owner on the island"},
        {10, "unknown"},
    };
    for (const auto& [value, name] : names) {
        EXPECT_EQ(refusal_name(static_cast<UnitRefusal>(value)), name) << value;
    }
}

// Island tiles are world tiles less (10, 10), so the sea the fixture puts at island tile (23, 13)
// is asked for here at (33, 23), and the beach at (23, 0) at (33, 10).
TEST(ShipPlacing, WaterAndNeighbours) {
    UnitWorld w;
    // This ship is the neighbour that the next cases run into. It goes straight into the world
    // without an edit, so the test does not depend on place_ship.
    w.world.add_ship(w.ship_at(0, 60, 50, fixture::kSloop));
    struct Case {
        std::int64_t x, y;
        UnitRefusal expected;
    };
    // A ship needs its own tile and the eight around it free of other ships: one step away on both
    // axes, (61, 51), is refused, and two steps, (62, 52), is accepted. A cart does not count as
    // such a neighbour, since the tile beside one is accepted.
    const Case cases[] = {
        {-1, 5, UnitRefusal::outside},   {200, 5, UnitRefusal::outside},
        {61, 51, UnitRefusal::taken},     // diagonal neighbour
        {60, 50, UnitRefusal::taken},     // the same tile
        {62, 52, UnitRefusal::none},      // two tiles away
        {61, 91, UnitRefusal::none},      // beside player 7's cart
        {33, 23, UnitRefusal::none},      // sea inside island 0
        {33, 10, UnitRefusal::no_water},  // the beach
        {20, 20, UnitRefusal::no_water},  // grass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(ship_fits(w.world, w.table, c.x, c.y), c.expected);
    }
}

// The bond between the free trader and the trader's ship holds in both directions: nobody else
// gets that ship, and the free trader gets no other. An owner must also have a player who can own
// ships, and his state is not looked at.
TEST(ShipPlacing, TraderShipAndOwners) {
    UnitWorld w;
    struct Case {
        std::uint8_t owner;
        std::uint16_t figure;
        const char* expected;
    };
    // Being in the figure table is not enough for a ship. Figure 22 is defined by the fixture
    // along with 21 to 32 and is still no such type, while 48 has a slot in the table that was
    // never filled in. The package ship is accepted through the table's own list of ships.
    const Case cases[] = {
        {1, fixture::kTraderShip, "the trader's ship is the free trader's alone"},
        {fixture::kTraderSlot, fixture::kSloop, "the trader's ship is the free trader's alone"},
        {fixture::kTraderSlot, fixture::kTraderShip, "accepted"},
        {1, 22, "no such type"},  // a wreck
        {1, 48, "no such type"},  // not in the table
        {1, fixture::kPackageShip, "accepted"},
        {fixture::kPirateSlot, fixture::kPirateShip, "accepted"},
        {fixture::kNativeSlot, fixture::kSloop, "accepted"},
        {15, fixture::kSloop, "no player to own it"},  // the neutral buildings' player
        {8, fixture::kSloop, "accepted"},              // a blank human record: the state is not asked
        {40, fixture::kSloop, "no player to own it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.owner} << " figure " << c.figure);
        // The tile (70, 40) is open water that fits in every row, so the owner or the figure alone
        // decides the answer. No row applies its edit, hence an accepted ship does not take the
        // tile from the next one.
        const UnitEdit edit = place_ship(w.world, w.table, w.figures, c.owner, c.figure, 70, 40, 0);
        EXPECT_EQ(refusal_of(edit), c.expected);
        if (!edit.ok()) {
            EXPECT_EQ(edit.error().kind, ErrorKind::damaged);
        }
    }
    // A refusal by the tile comes out of place_ship with the same words that refusal_name gives
    // for it.
    const UnitEdit beach = place_ship(w.world, w.table, w.figures, 1, fixture::kSloop, 33, 10, 0);
    EXPECT_EQ(refusal_of(beach), "no water a ship sails on");
}

// The direction is given as 11 and stored as 3, so it wraps at eight directions. The holds come
// from the figure: the package ship is defined with 5 of them, not the 3 of the usual ships.
TEST(ShipPlacing, NewShipRecord) {
    UnitWorld w;
    const std::size_t before = w.world.ships.size();
    const UnitEdit edit = place_ship(w.world, w.table, w.figures, 1, fixture::kPackageShip, 70, 40, 11);
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    EXPECT_EQ(edit.value()->kind(), "ship_place");
    // Making the edit must leave the world alone; the ship appears only in the copy it is applied
    // to.
    EXPECT_EQ(w.world.ships.size(), before);
    const sim::World after = edited(w.world, edit);
    ASSERT_EQ(after.ships.size(), before + 1);
    const Ship& ship = after.ships.back();
    EXPECT_NE(ship.id, 0u);
    EXPECT_EQ(ship.x, 70);
    EXPECT_EQ(ship.y, 40);
    // A tile is 4096 fine units wide and a ship lies at its middle, so tile 70 gives 286720 + 2048
    // = 288768. The tile and the fine position are separate fields and have to agree.
    EXPECT_EQ(ship.fine_x, 70 * 4096 + 2048);
    EXPECT_EQ(ship.fine_y, 40 * 4096 + 2048);
    EXPECT_EQ(ship.figure, fixture::kPackageShip);
    EXPECT_EQ(ship.owner, 1);
    EXPECT_EQ(ship.direction, 3);
    EXPECT_EQ(ship.hit_points, fixture::kShipStrength);
    EXPECT_EQ(ship.cargo.size(), 5u);
    EXPECT_EQ(ship.free_trader, 0);
    EXPECT_TRUE(ship.trader_goods.empty());

    // The free trader's ship carries extra state: the flag is set and there is one entry of goods
    // for each ware number, ware 0 included. The ship of player 1 above has neither.
    const UnitEdit trader =
        place_ship(w.world, w.table, w.figures, fixture::kTraderSlot, fixture::kTraderShip, 70, 40, 0);
    ASSERT_TRUE(trader.ok());
    const sim::World with_trader = edited(w.world, trader);
    const Ship& own = with_trader.ships.back();
    EXPECT_EQ(own.free_trader, 1);
    EXPECT_EQ(own.trader_goods.size(), 25u);  // wares 0 to 24
}

// Ground, figure and owner are varied one at a time against the row that places figure 1 for
// player 1 at (30, 20). That tile is island tile (20, 10), and each accepted figure is accepted
// there.
TEST(UnitPlacing, FiguresAndOwners) {
    UnitWorld w;
    struct Case {
        std::uint8_t owner;
        std::uint16_t figure;
        std::int64_t x, y;
        const char* expected;
    };
    // Only the first figure of a family can be placed. The package family covers 41 to 44 and all
    // four are defined in the table, yet 41 is accepted and 42 is refused. The spearman is tied to
    // the native slot, and for player 1 the refusal names the owner and not the type.
    const Case cases[] = {
        {1, 2, 30, 20, "no such type"},  // the second colour of the swordsmen
        {1, 1, 30, 20, "accepted"},
        {1, 5, 30, 20, "accepted"},
        {1, fixture::kPackageFamily, 30, 20, "accepted"},
        {1, fixture::kPackageFamily + 1, 30, 20, "no such type"},
        {1, 17, 30, 20, "no such type"},  // not defined
        {1, fixture::kSpearman, 30, 20, "no player to own it"},
        {fixture::kNativeSlot, fixture::kSpearman, 30, 20, "accepted"},
        {fixture::kPirateSlot, 1, 30, 20, "accepted"},
        {15, 1, 30, 20, "accepted"},                               // the neutral player
        {fixture::kTraderSlot, 1, 30, 20, "no player to own it"},  // the trader has no units
        {30, 1, 30, 20, "no player to own it"},
        {1, 1, 60, 50, "no ground a unit walks on"},  // open sea
        {1, 1, 33, 23, "no ground a unit walks on"},  // sea inside the island
        {1, 1, 12, 12, "no ground a unit walks on"},  // the Kontor
        {1, 1, 32, 22, "accepted"},                   // the ruin
        {1, 1, 300, 20, "outside the map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.owner} << " figure " << c.figure << " at " << c.x << ", " << c.y);
        EXPECT_EQ(refusal_of(place_unit(w.world, w.table, w.figures, c.owner, c.figure, c.x, c.y, 0)),
                  c.expected);
    }
}

// A unit's x and y are fine coordinates themselves, unlike a ship's, which are tiles with the fine
// position kept beside them. The facing wraps as a ship's direction does: 13 is stored as 5.
TEST(UnitPlacing, NewUnitRecordAndTakenTile) {
    UnitWorld w;
    const UnitEdit edit = place_unit(w.world, w.table, w.figures, 1, 9, 30, 20, 13);
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    EXPECT_EQ(edit.value()->kind(), "unit_place");
    const sim::World after = edited(w.world, edit);
    ASSERT_EQ(after.soldiers.size(), 1u);
    const sim::Soldier& unit = after.soldiers.back();
    EXPECT_NE(unit.id, 0u);
    // A unit stands a quarter of the way into its tile and not at the middle: 30 × 4096 + 1024 =
    // 123904.
    EXPECT_EQ(unit.x, 30 * 4096 + 1024);
    EXPECT_EQ(unit.y, 20 * 4096 + 1024);
    EXPECT_EQ(unit.figure, 9);
    EXPECT_EQ(unit.owner, 1);
    EXPECT_EQ(unit.facing, 5);
    EXPECT_EQ(unit.pose, 1);
    EXPECT_EQ(unit.island, 0);
    EXPECT_EQ(unit.health, fixture::kUnitStrength);

    // Only the tile itself is taken by a unit; the tile next to it stays free, where a ship would
    // keep it closed.
    EXPECT_EQ(unit_fits(after, w.table, 30, 20), UnitRefusal::taken);
    EXPECT_EQ(unit_fits(after, w.table, 31, 20), UnitRefusal::none);
    // A unit aboard a ship stands nowhere, not on the tile at the map's corner.
    sim::World aboard = after;
    aboard.soldiers.back().x = -5;
    aboard.soldiers.back().y = -5;
    EXPECT_EQ(unit_fits(aboard, w.table, 10, 10), UnitRefusal::none);
}

// A cart needs a road tile and, within reach of it, a Kontor or market that belongs to its own
// owner. The road at world tiles (19, 13) to (19, 15) runs beside the market of city 0, and the
// road at (22, 22) stands alone.
TEST(CartPlacing, RoadsStoresAndOwners) {
    UnitWorld w;
    struct Case {
        std::uint8_t owner;
        std::int64_t x, y;
        UnitRefusal expected;
    };
    // Each refused row differs from the accepted first one in the owner or the tile. The lone road
    // and the road by another player's market give the same answer, because a store that is not
    // the owner's counts for nothing.
    const Case cases[] = {
        {0, 19, 13, UnitRefusal::none},
        {0, -1, 13, UnitRefusal::outside},
        {fixture::kPirateSlot, 19, 13, UnitRefusal::no_owner},
        {40, 19, 13, UnitRefusal::no_owner},
        {3, 19, 13, UnitRefusal::no_store},  // a gone human: its state is not asked
        {0, 20, 13, UnitRefusal::no_road},   // grass beside the road
        {0, 22, 22, UnitRefusal::no_store},  // the lone road
        {1, 19, 13, UnitRefusal::no_store},  // another's market
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.owner} << " at " << c.x << ", " << c.y);
        EXPECT_EQ(cart_fits(w.world, w.table, c.owner, c.x, c.y), c.expected);
    }
}

// Carts are kept in the list of ships and told apart by their figure. The test places one cart and
// then asks about a second one under different rules.
TEST(CartPlacing, NewCartRecordAndTheLimit) {
    UnitWorld w;
    const UnitEdit edit = place_cart(w.world, w.table, w.figures, 0, 19, 13, 9);
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    EXPECT_EQ(edit.value()->kind(), "cart_place");
    const sim::World after = edited(w.world, edit);
    const Ship& cart = after.ships.back();
    EXPECT_EQ(cart.figure, Ship::kTradeCart);
    EXPECT_EQ(cart.owner, 0);
    EXPECT_EQ(cart.x, 19);
    EXPECT_EQ(cart.y, 13);
    EXPECT_EQ(cart.fine_x, 19 * 4096 + 2048);
    EXPECT_EQ(cart.direction, 1);
    EXPECT_EQ(cart.hit_points, fixture::kShipStrength);
    // The fixture defines the cart's figure with 0 holds, and the record still gets 3, so this
    // number does not come from the table.
    EXPECT_EQ(cart.cargo.size(), 3u);  // the figure names no holds
    // The new cart already points at the city whose market made the tile valid, although it has
    // not driven anywhere yet.
    EXPECT_EQ(cart.previous_target, sim::city_target(0, 0));

    // The tile of the first cart is closed, but the next road tile is open, so carts may stand
    // side by side where ships may not.
    EXPECT_EQ(cart_fits(after, w.table, 0, 19, 13), UnitRefusal::taken);
    // The Kontor and the market give two places, unless the rules keep one cart per island.
    EXPECT_EQ(cart_fits(after, w.table, 0, 19, 14), UnitRefusal::none);
    // The optional parts have to be created before the rule inside them can be set. With several
    // carts switched off, the first cart uses up the island's only place and the same tile (19,
    // 14) is refused.
    sim::World one_cart = after;
    one_cart.scenario_info.emplace();
    one_cart.scenario_info->rules.emplace();
    one_cart.scenario_info->rules->trade_carts = false;
    EXPECT_EQ(cart_fits(one_cart, w.table, 0, 19, 14), UnitRefusal::no_cart_place);
    EXPECT_EQ(refusal_of(place_cart(one_cart, w.table, w.figures, 0, 19, 14, 0)),
              "no further cart for its owner on the island");
    // A description without rules is the default rules' several carts.
    one_cart.scenario_info->rules.reset();
    EXPECT_EQ(cart_fits(one_cart, w.table, 0, 19, 14), UnitRefusal::none);
    // The game's rules a save carries are not the map's.
    sim::World saved_rules = after;
    saved_rules.scenario_rules.emplace();
    saved_rules.scenario_rules->trade_carts = false;
    EXPECT_EQ(cart_fits(saved_rules, w.table, 0, 19, 14), UnitRefusal::none);

    // The cart's figure is looked up in the table even though the caller never names it, so a
    // table without it refuses the cart.
    assets::FigureTable no_cart = w.figures;
    no_cart.types[Ship::kTradeCart].present = false;
    EXPECT_EQ(refusal_of(place_cart(w.world, w.table, no_cart, 0, 19, 14, 0)), "no such type");
}

// A ship and a cart are placed one after the other in the same world, so that the limits of both
// kinds of hold can be compared.
TEST(ShipCargo, LimitsAndEmptying) {
    UnitWorld w;
    sim::World world =
        edited(w.world, place_ship(w.world, w.table, w.figures, 1, fixture::kSloop, 70, 40, 0));
    world = edited(world, place_cart(world, w.table, w.figures, 0, 19, 13, 0));
    // New records go to the end of the list, so the cart is last and the ship is the one before
    // it. The later calls go by id and not by position.
    const std::uint32_t ship = world.ships[world.ships.size() - 2].id;
    const std::uint32_t cart = world.ships.back().id;
    // The hold starts with all four fields set, so that emptying or refilling it shows whether
    // anything of the old load stays behind.
    world.ship(ship)->cargo[1] = sim::CargoSlot{fixture::kCloth, 300, 7, 9};
    struct Case {
        std::uint32_t id;
        std::uint64_t hold;
        std::uint8_t ware;
        std::uint32_t amount;
        const char* expected;
    };
    // A ship's hold takes 1600 and refuses 1601; a cart's takes 320 and refuses 400. The amount is
    // checked even for ware 0, which means an empty hold, so 2000 of nothing is refused. The sloop
    // has 3 holds, numbered 0 to 2, which makes hold 3 the first that does not exist.
    const Case cases[] = {
        {ship, 1, 0, 100, "accepted"},
        {ship, 1, 0, 2000, "more than a hold takes"},
        {ship, 1, fixture::kCloth, 1600, "accepted"},
        {ship, 1, fixture::kCloth, 1601, "more than a hold takes"},
        {cart, 0, fixture::kCloth, 320, "accepted"},
        {cart, 0, fixture::kCloth, 400, "more than a hold takes"},
        {ship, 3, fixture::kCloth, 10, "no such ship or hold"},
        {999, 0, fixture::kCloth, 10, "no such ship or hold"},
        {ship, 0, 1, 10, "ware 1 is no trade ware"},
        {ship, 0, 25, 10, "ware 25 is no trade ware"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.id << " hold " << c.hold << " ware " << int{c.ware} << " amount " << c.amount);
        EXPECT_EQ(refusal_of(set_ship_cargo(world, c.id, c.hold, c.ware, c.amount)), c.expected);
    }
    // Ware 0 clears the whole slot, and the amount of 100 given with it is dropped.
    const UnitEdit emptied = set_ship_cargo(world, ship, 1, 0, 100);
    ASSERT_TRUE(emptied.ok());
    EXPECT_EQ(emptied.value()->kind(), "ship_cargo");
    EXPECT_EQ(edited(world, emptied).ship(ship)->cargo[1], sim::CargoSlot{});
    const sim::World full = edited(world, set_ship_cargo(world, ship, 1, fixture::kTools, 1600));
    // A refill replaces the slot instead of adding to it: the 7 and 9 set above are back to 0, and
    // the neighbouring hold is untouched.
    EXPECT_EQ(full.ship(ship)->cargo[1], (sim::CargoSlot{fixture::kTools, 1600, 0, 0}));
    EXPECT_EQ(full.ship(ship)->cargo[0], sim::CargoSlot{});
    // An amount of 0 does not get past the other checks. A missing ship is not_found, and a ware
    // that cannot be traded is invalid.
    EXPECT_EQ(set_ship_cargo(world, 999, 0, 0, 0).error().kind, ErrorKind::not_found);
    EXPECT_EQ(set_ship_cargo(world, ship, 0, 1, 0).error().kind, ErrorKind::invalid);
}

// Removing a ship or unit must leave no target that names it. Single targets are reset to a blank
// one, while entries in a queue are taken out and the rest keep their order.
TEST(Removing, ClearsEveryReference) {
    UnitWorld w;
    sim::World world = w.world;
    world.add_ship(w.ship_at(1, 70, 40, fixture::kSloop));
    const std::uint32_t doomed = world.ships.back().id;
    world.add_ship(w.ship_at(2, 75, 40, fixture::kSloop));
    const std::uint32_t hunter = world.ships.back().id;
    // The unit is added last, and the references to the hunter and the walker are taken from this
    // world afterwards. Adding another ship or unit below them could move the records and leave
    // those references dangling.
    sim::World with_unit = edited(world, place_unit(world, w.table, w.figures, 1, 1, 30, 20, 0));
    const std::uint32_t unit = with_unit.soldiers.back().id;
    Target aim;
    aim.kind = Target::kShip;
    aim.id = doomed;
    Target point;
    point.kind = Target::kPoint;
    point.x = 3;
    Target soldier_aim;
    soldier_aim.kind = Target::kSoldier;
    soldier_aim.id = doomed;  // a unit of the same id is not the ship
    Ship& other = *with_unit.ship(hunter);
    other.target = aim;
    other.previous_target = aim;
    // The doomed ship stands in the queue twice, with an unrelated target between, so a removal
    // that stops at the first match would fail here.
    other.queue = {point, aim, soldier_aim, aim};
    sim::Soldier& walker = *with_unit.soldier(unit);
    walker.target = aim;
    walker.patrol[1] = aim;
    walker.queue = {aim, point};

    const UnitEdit removal = remove_ship(with_unit, doomed);
    ASSERT_TRUE(removal.ok());
    EXPECT_EQ(removal.value()->kind(), "ship_remove");
    const sim::World after = edited(with_unit, removal);
    EXPECT_EQ(after.ship(doomed), nullptr);
    const Ship& left = *after.ship(hunter);
    EXPECT_EQ(left.target, Target{});
    EXPECT_EQ(left.previous_target, Target{});
    EXPECT_EQ(left.queue, (std::vector<Target>{point, soldier_aim}));
    const sim::Soldier& stays = *after.soldier(unit);
    EXPECT_EQ(stays.target, Target{});
    // The patrol keeps its places: the second point becomes blank and is not closed up as a queue
    // entry would be.
    EXPECT_EQ(stays.patrol[1], Target{});
    EXPECT_EQ(stays.queue, (std::vector<Target>{point}));

    // The same rule the other way round: a ship's order points at a unit, and the unit is removed.
    sim::World aimed = with_unit;
    Target at_unit;
    at_unit.kind = Target::kSoldier;
    at_unit.id = unit;
    aimed.ship(hunter)->order_target = at_unit;
    const UnitEdit unit_removal = remove_unit(aimed, unit);
    ASSERT_TRUE(unit_removal.ok());
    EXPECT_EQ(unit_removal.value()->kind(), "unit_remove");
    const sim::World gone = edited(aimed, unit_removal);
    EXPECT_EQ(gone.soldier(unit), nullptr);
    EXPECT_EQ(gone.ship(hunter)->order_target, Target{});

    EXPECT_EQ(refusal_of(remove_ship(world, 999)), "no such ship");
    EXPECT_EQ(refusal_of(remove_unit(world, 999)), "no such unit");
    EXPECT_EQ(remove_unit(world, 999).error().kind, ErrorKind::not_found);
}

}  // namespace
}  // namespace tavro::editor
