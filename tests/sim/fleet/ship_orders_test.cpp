// Ship orders and ship commands: the queue, what a new order ends, cannons,
// cargo, sale and purchase, the white flag, patrol, hold, scuttling and the
// hand-over to the pirates; every refusal leaves the World as it was.

#include <gtest/gtest.h>

#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "tests/sim/fleet_fixture.h"
#include "tests/sim/ship_war_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using fixture::ShipWar;

// Ware ids as they stand in a cargo slot. Mounting draws on slots with ware 13 and unmounting
// fills them, ware 30 resists going overboard and blocks a sale, and ware 5 stands for ordinary
// goods.
constexpr std::uint8_t kCannonWare = 13;
constexpr std::uint8_t kUnitWare = 30;  // a land unit aboard
constexpr std::uint8_t kGoodsWare = 5;

// The order comes from player 0, who owns the ships under test; a test that needs another sender
// overwrites the player afterwards.
ShipOrder go_to(std::uint32_t ship, std::uint32_t x, std::uint32_t y, bool queued = false) {
    ShipOrder o;
    o.player = 0;
    o.ship = ship;
    o.target = fixture::point_target(x, y);
    o.queued = queued;
    return o;
}

// Fields not set here keep their defaults, and several tests lean on that: an overboard command
// without a slot means the whole hold, and a flag command without a value raises the flag.
ShipCommand command(std::uint32_t ship, std::uint8_t kind, std::uint8_t player = 0) {
    ShipCommand c;
    c.player = player;
    c.ship = ship;
    c.kind = kind;
    return c;
}

// Whether the Fleet's answer was a refusal that changed nothing.
void expect_refused_unchanged(ShipWar& sea, const std::function<bool()>& act) {
    // The comparison needs a full copy of the World taken before the call. Call this only after
    // start(), since it reads the Fleet's event list. The event count is checked as well, because
    // an event lives in the Fleet and would not show up as a World difference.
    const World before = sea.world;
    const std::size_t events = sea.fleet->events.size();
    EXPECT_FALSE(act());
    EXPECT_EQ(fixture::world_differences(before, sea.world), std::vector<std::string>{});
    EXPECT_EQ(sea.fleet->events.size(), events);
}

// A queued order joins the queue only when the ship has a target of its own. Without one, or under
// a running route or the white flag, the same order acts at once and clears route and flag.
TEST(ShipOrderQueue, QueuedOrdersQueueOnlyBehindWork) {
    struct Case {
        const char* name;
        bool has_target;
        bool route_active;
        bool white_flag;
        bool queues;
    };
    const Case cases[] = {
        {"no target and no queue: immediate", false, false, false, false},
        {"a target: queued", true, false, false, true},
        {"a running route: replaced", true, true, false, false},
        {"the white flag: replaced", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipWar sea;
        const std::uint32_t id = sea.ship(0, 10, 10);
        Ship& ship = sea.get(id);
        if (c.has_target) ship.target = fixture::point_target(20, 20);
        ship.route_active = c.route_active;
        ship.white_flag = c.white_flag;
        Fleet& fleet = sea.start();
        ASSERT_TRUE(fleet.order(go_to(id, 30, 30, true)));
        if (c.queues) {
            EXPECT_EQ(ship.queue, std::vector<Target>{fixture::point_target(30, 30)});
            EXPECT_EQ(ship.target, fixture::point_target(20, 20));
        } else {
            EXPECT_TRUE(ship.queue.empty());
            EXPECT_EQ(ship.target, fixture::point_target(30, 30));
            EXPECT_EQ(ship.order_target, fixture::point_target(30, 30));
            EXPECT_FALSE(ship.route_active);
            EXPECT_FALSE(ship.white_flag);
            // The previous target becomes the tile where the ship lies, (10, 10), and not the
            // target it was heading for, (20, 20).
            EXPECT_EQ(ship.previous_target, fixture::point_target(10, 10));
        }
    }
}

// The current target does not count toward the limit: with (20, 20) under way, sixteen more fit in
// the queue and the next one is refused.
TEST(ShipOrderQueue, TheSeventeenthTargetIsRefused) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    // Without this target the first queued order would act at once instead of queueing, and the
    // count below would come out one short.
    sea.get(id).target = fixture::point_target(20, 20);
    Fleet& fleet = sea.start();
    for (std::uint32_t i = 0; i < 16; ++i) ASSERT_TRUE(fleet.order(go_to(id, 30, 30 + i, true)));
    EXPECT_EQ(sea.get(id).queue.size(), 16u);
    expect_refused_unchanged(sea, [&] { return fleet.order(go_to(id, 40, 40, true)); });
}

TEST(ShipOrderQueue, RefusedOrdersChangeNothing) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    const std::uint32_t sunk = sea.ship(0, 12, 12);
    sea.get(sunk).sunk = true;
    Fleet& fleet = sea.start();
    ShipOrder stranger = go_to(id, 30, 30);
    stranger.player = 1;
    // One order for each ground of refusal: an unknown ship, a sunk ship, a ship of another
    // player, and a tile off the map.
    const ShipOrder orders[] = {go_to(99, 30, 30), go_to(sunk, 30, 30), stranger, go_to(id, 500, 500)};
    for (const ShipOrder& o : orders) {
        SCOPED_TRACE(o.ship);
        expect_refused_unchanged(sea, [&] { return fleet.order(o); });
    }
}

// The order ends the wait by setting the elapsed time equal to the full duration, so a 60-second
// wait is already over when the next tick looks at it. Exploring, repair and hold are dropped in
// the same call.
TEST(ShipOrderImmediate, ANewOrderEndsAWaitAndTheShipSetsOutInTheSameTick) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    Ship& ship = sea.get(id);
    ship.activity = 3;
    ship.duration_us = 60'000'000;
    ship.exploring = 5;
    ship.in_repair = 1;
    ship.hold = true;
    Fleet& fleet = sea.start();
    ShipOrder o = go_to(id, 30, 10);
    // An attack move shows up on the ship as engage.
    o.attack_move = true;
    ASSERT_TRUE(fleet.order(o));
    EXPECT_EQ(ship.elapsed_us, ship.duration_us);
    EXPECT_EQ(ship.exploring, 0);
    EXPECT_EQ(ship.in_repair, 0);
    EXPECT_FALSE(ship.hold);
    EXPECT_TRUE(ship.engage);
    ASSERT_EQ(sea.events_of(ShipEvent::Kind::exploring_ended).size(), 1u);
    // Breaking off exploring still reports its end, but with no island, so a listener must expect
    // kNoIsland here.
    EXPECT_EQ(sea.events_of(ShipEvent::Kind::exploring_ended)[0].island, kNoIsland);
    sea.run(1);
    EXPECT_TRUE(ship.activity == 1 || ship.activity == 2) << "setting out toward the target";
}

// One cannon takes 32 units of cargo. From 80 units two can be mounted, 2 * 32 = 64, and 16 stay
// in the slot, although three were asked for. A request that can be met in part is accepted.
TEST(ShipCommandCannons, MountingTakesWholeTonsAndKeepsTheRest) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    sea.get(id).cargo[1] = CargoSlot{kCannonWare, 80, 0, 0};
    Fleet& fleet = sea.start();
    ShipCommand mount = command(id, 0);
    mount.count = 3;
    ASSERT_TRUE(fleet.command(mount));
    EXPECT_EQ(sea.get(id).cannons, 2);
    // The parentheses are needed: the preprocessor would otherwise split the macro's arguments at
    // the commas inside the braces.
    EXPECT_EQ(sea.get(id).cargo[1], (CargoSlot{kCannonWare, 16, 0, 0}));
    // The 16 units left are less than one cannon, so nothing can be mounted and the command is
    // refused.
    expect_refused_unchanged(sea, [&] { return fleet.command(mount); });
}

// The frigate starts with 11 cannons and ends at 12 although five were asked for. The one cannon
// comes from slot 0, whose 32 units are used up, so the slot returns to its empty state instead of
// keeping the ware with amount 0. Slot 2 is not touched.
TEST(ShipCommandCannons, MountingStopsAtTheFiguresMostAndClearsAnEmptiedSlot) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10, fixture::kFrigate, 11);
    sea.get(id).cargo[0] = CargoSlot{kCannonWare, 32, 0, 0};
    sea.get(id).cargo[2] = CargoSlot{kCannonWare, 64, 0, 0};
    Fleet& fleet = sea.start();
    ShipCommand mount = command(id, 0);
    mount.count = 5;
    ASSERT_TRUE(fleet.command(mount));
    EXPECT_EQ(sea.get(id).cannons, 12);
    EXPECT_EQ(sea.get(id).cargo[0], CargoSlot{});
    EXPECT_EQ(sea.get(id).cargo[2].amount, 64u);
}

// Two cannons make 64 units, which would bring slot 0 to 1644. The load is not split to top that
// slot up; it goes whole into the first empty slot, past slot 1 with its other ware.
TEST(ShipCommandCannons, UnmountingSkipsAFullSlotForAnEmptyOne) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10, fixture::kFrigate, 4);
    Ship& ship = sea.get(id);
    ship.cargo[0] = CargoSlot{kCannonWare, 1580, 0, 0};
    ship.cargo[1] = CargoSlot{kGoodsWare, 100, 0, 0};
    Fleet& fleet = sea.start();
    ShipCommand unmount = command(id, 1);
    unmount.count = 2;
    ASSERT_TRUE(fleet.command(unmount));
    EXPECT_EQ(ship.cannons, 2);
    EXPECT_EQ(ship.cargo[0].amount, 1580u);
    EXPECT_EQ(ship.cargo[2], (CargoSlot{kCannonWare, 64, 0, 0}));
    // A count of zero is a refusal, not a success that does nothing.
    unmount.count = 0;
    expect_refused_unchanged(sea, [&] { return fleet.command(unmount); });
}

// With a slot given, only that slot is emptied; without one, the whole hold goes except land
// units.
TEST(ShipCommandCargo, OverboardKeepsLandUnits) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    Ship& ship = sea.get(id);
    ship.cargo[0] = CargoSlot{kGoodsWare, 100, 0, 0};
    ship.cargo[1] = CargoSlot{kUnitWare, 2, 0, 0};
    ship.cargo[2] = CargoSlot{kCannonWare, 64, 0, 0};
    Fleet& fleet = sea.start();
    ShipCommand one = command(id, 2);
    one.slot = 2;
    ASSERT_TRUE(fleet.command(one));
    EXPECT_EQ(ship.cargo[2], CargoSlot{});
    EXPECT_EQ(ship.cargo[0].amount, 100u);
    ASSERT_TRUE(fleet.command(command(id, 2)));
    EXPECT_EQ(ship.cargo[0], CargoSlot{});
    EXPECT_EQ(ship.cargo[1], (CargoSlot{kUnitWare, 2, 0, 0}));
    // Only the land units are left, so there is nothing to throw and the command is refused.
    expect_refused_unchanged(sea, [&] { return fleet.command(command(id, 2)); });
}

// The factor counts in 128ths of the ship's price: 256 gives 256 / 128 = 2 times the price, 64
// gives half. A second offer changes the factor but adds no event, so the one event still carries
// the first price.
TEST(ShipCommandSale, OfferingTwiceRecordsOneOfferAndTheNewPrice) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    Fleet& fleet = sea.start();
    ShipCommand offer = command(id, 4);
    offer.price_factor = 256;
    ASSERT_TRUE(fleet.command(offer));
    offer.price_factor = 64;
    ASSERT_TRUE(fleet.command(offer));
    EXPECT_EQ(sea.get(id).sale_factor, 64);
    const auto offers = sea.events_of(ShipEvent::Kind::offered_for_sale);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].money, fixture::kSloopPrice * 2);
    EXPECT_EQ(fleet.sale_price(sea.get(id)), fixture::kSloopPrice / 2);
    offer.price_factor = 385;
    expect_refused_unchanged(sea, [&] { return fleet.command(offer); });
    ASSERT_TRUE(fleet.command(command(id, 5)));
    EXPECT_FALSE(sea.get(id).for_sale);
    // The ship is no longer on offer, so withdrawing it again is refused.
    expect_refused_unchanged(sea, [&] { return fleet.command(command(id, 5)); });
}

// The sender of this command is the buyer, not the owner as in the other commands. The same sum
// leaves the buyer and reaches the seller, and the event names the seller as player and the buyer
// as other.
TEST(ShipCommandSale, BuyingPaysTheSellerAndHandsTheShipOver) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    sea.get(id).for_sale = true;
    sea.world.players[0].gold = 100;
    sea.world.players[1].gold = 5000;
    Fleet& fleet = sea.start();
    ASSERT_TRUE(fleet.command(command(id, 6, 1)));
    EXPECT_EQ(sea.get(id).owner, 1);
    EXPECT_FALSE(sea.get(id).for_sale);
    EXPECT_EQ(sea.world.players[0].gold, 100 + fixture::kSloopPrice);
    EXPECT_EQ(sea.world.players[1].gold, 5000 - fixture::kSloopPrice);
    const auto sold = sea.events_of(ShipEvent::Kind::sold);
    ASSERT_EQ(sold.size(), 1u);
    EXPECT_EQ(sold[0].player, 0);
    EXPECT_EQ(sold[0].other, 1);
    EXPECT_EQ(sold[0].money, fixture::kSloopPrice);
}

TEST(ShipCommandSale, PurchasesRefused) {
    struct Case {
        const char* name;
        bool soldiers;
        std::int32_t gold;
        std::int32_t limit;
        std::uint8_t buyer;
        bool limit_event;
    };
    const Case cases[] = {
        {"soldiers aboard", true, 5000, 100, 1, false},
        {"too little money", false, fixture::kSloopPrice - 1, 100, 1, false},
        {"the fleet limit", false, 5000, 1, 1, true},
        {"the owner itself", false, 5000, 100, 0, false},
        {"no such player", false, 5000, 100, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipWar sea;
        const std::uint32_t id = sea.ship(0, 10, 10);
        // The buyer already owns this ship, so a limit of 1 is reached before the purchase.
        sea.ship(1, 30, 30);
        sea.get(id).for_sale = true;
        if (c.soldiers) sea.get(id).cargo[2] = CargoSlot{kUnitWare, 1, 0, 0};
        sea.world.players[1].gold = c.gold;
        sea.rules.ships = c.limit;
        Fleet& fleet = sea.start();
        // The shared refusal helper does not fit here: at the fleet limit the World stays the
        // same, but one event is raised.
        const World before = sea.world;
        EXPECT_FALSE(fleet.command(command(id, 6, c.buyer)));
        EXPECT_EQ(fixture::world_differences(before, sea.world), std::vector<std::string>{});
        const auto limits = sea.events_of(ShipEvent::Kind::fleet_limit);
        // This counts events of every kind, so the other refusals are shown to be silent.
        EXPECT_EQ(fleet.events.size(), c.limit_event ? 1u : 0u);
        if (c.limit_event) {
            ASSERT_EQ(limits.size(), 1u);
            EXPECT_EQ(limits[0].ship, id);
            EXPECT_EQ(limits[0].player, 1);
        }
    }
}

// Raising the flag also clears the plundered mark and the target. Raising it again is accepted but
// reports nothing new.
TEST(ShipCommandFlag, RaisingStopsTheShipAndLoweringKeepsItsPlace) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    sea.get(id).target = fixture::point_target(30, 30);
    sea.get(id).plundered = true;
    Fleet& fleet = sea.start();
    ShipCommand flag = command(id, 7);
    ASSERT_TRUE(fleet.command(flag));
    EXPECT_TRUE(sea.get(id).white_flag);
    EXPECT_FALSE(sea.get(id).plundered);
    EXPECT_EQ(sea.get(id).target, Target{});
    ASSERT_TRUE(fleet.command(flag));
    EXPECT_EQ(sea.events_of(ShipEvent::Kind::white_flag).size(), 1u);
    flag.white_flag = false;
    ASSERT_TRUE(fleet.command(flag));
    EXPECT_FALSE(sea.get(id).white_flag);
}

// Stop 0 is the ship's own tile and stop 1 the one ordered. The old route is wiped rather than
// overwritten in part, or stop 5 would remain and draw the ship to (50, 50).
TEST(ShipCommandPatrol, PatrolRunsARouteBetweenHereAndTheTile) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    sea.get(id).route.stops[5].target = fixture::point_target(50, 50);
    sea.get(id).route_once = true;
    sea.get(id).queue = {fixture::point_target(40, 40)};
    Fleet& fleet = sea.start();
    ShipCommand patrol = command(id, 9);
    patrol.x = 30;
    patrol.y = 20;
    ASSERT_TRUE(fleet.command(patrol));
    const Ship& ship = sea.get(id);
    EXPECT_TRUE(ship.route_active);
    EXPECT_FALSE(ship.route_once);
    EXPECT_EQ(ship.route.stops[0].target, fixture::point_target(10, 10));
    EXPECT_EQ(ship.route.stops[1].target, fixture::point_target(30, 20));
    EXPECT_EQ(ship.route.stops[5].target, Target{});
    EXPECT_TRUE(ship.queue.empty());
    // The patrol begins with stop 0, the tile the ship is already on.
    EXPECT_EQ(ship.target, fixture::point_target(10, 10));
    patrol.x = 600;
    expect_refused_unchanged(sea, [&] { return fleet.command(patrol); });
}

TEST(ShipCommandHold, HoldStopsTheShipAndKeepsItThere) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    sea.get(id).target = fixture::point_target(30, 30);
    Fleet& fleet = sea.start();
    ASSERT_TRUE(fleet.command(command(id, 10)));
    EXPECT_TRUE(sea.get(id).hold);
    EXPECT_EQ(sea.get(id).target, Target{});
}

// Nobody is credited: the sunk event names no other player, and player 1's counters stay at zero.
TEST(ShipCommandScuttle, ScuttlingSinksAndCountsOnlyTheOwnersLoss) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    sea.get(id).cargo[0] = CargoSlot{kUnitWare, 1, 0, 0};
    Fleet& fleet = sea.start();
    ASSERT_TRUE(fleet.command(command(id, 8)));
    EXPECT_TRUE(sea.get(id).sunk);
    EXPECT_EQ(sea.world.players[0].scores, (std::array<std::uint32_t, 4>{0, 1, 0, 1}));
    EXPECT_EQ(sea.world.players[1].scores, (std::array<std::uint32_t, 4>{}));
    const auto sunk = sea.events_of(ShipEvent::Kind::sunk);
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].other, kNoPlayer);
    expect_refused_unchanged(sea, [&] { return fleet.command(command(id, 8)); });
}

// The ship passes to the player whose faction behaves as pirates. The faction's behaviour decides,
// not the player's presence: in the last case the same player exists, but as a free trader.
TEST(ShipCommandPirates, OnlyAComputersShipGoesOverWhilePiratesExist) {
    struct Case {
        const char* name;
        PlayerKind owner;
        bool pirates;
        bool accepted;
    };
    const Case cases[] = {
        {"a computer's ship", PlayerKind::computer, true, true},
        {"a person's ship", PlayerKind::human, true, false},
        {"no pirates", PlayerKind::computer, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipWar sea;
        sea.world.factions = {Faction{}, Faction{}};
        sea.world.factions[1].behaviour =
            c.pirates ? FactionBehaviour::pirates : FactionBehaviour::free_trader;
        sea.world.players[0].kind = c.owner;
        // This player gets index 2, after the two the fixture already has, and belongs to faction
        // 1.
        sea.add_player(PlayerKind::nobody, 1);
        const std::uint32_t id = sea.ship(0, 10, 10);
        Fleet& fleet = sea.start();
        if (c.accepted) {
            ASSERT_TRUE(fleet.command(command(id, 11)));
            EXPECT_EQ(sea.get(id).owner, 2);
        } else {
            expect_refused_unchanged(sea, [&] { return fleet.command(command(id, 11)); });
        }
    }
}

// Of the kinds 0 to 12 only 2 and 3 are accepted. The cart stands on a 6 by 6 island from (10, 10)
// to (15, 15), and (13, 13) lies on it too.
TEST(ShipCommandCarts, ACartTakesOnlyOverboardAndRenaming) {
    ShipWar sea(60, {{TilePos{10, 10}, std::vector<std::string>(6, std::string(6, 'g'))}});
    const std::uint32_t id = sea.ship(0, 12, 12, Ship::kTradeCart);
    // Overboard needs something to throw, since an empty hold is a refusal for ships.
    sea.get(id).cargo[0] = CargoSlot{kGoodsWare, 10, 0, 0};
    Fleet& fleet = sea.start();
    for (std::uint8_t kind = 0; kind <= 12; ++kind) {
        // The cast makes the trace print a number; a std::uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(kind));
        ShipCommand c = command(id, kind);
        c.name = "Karre";
        c.x = 13;
        c.y = 13;
        if (kind == 2 || kind == 3) {
            EXPECT_TRUE(fleet.command(c));
        } else {
            expect_refused_unchanged(sea, [&] { return fleet.command(c); });
        }
    }
    EXPECT_EQ(sea.get(id).name, "Karre");
}

// Both ends of the range are tested: zero and 41 bytes are refused, 40 is accepted. A tab stands
// for the control characters.
TEST(ShipCommandRename, NamesAreOneToFortyBytesWithoutControls) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 10, 10);
    Fleet& fleet = sea.start();
    for (const std::string& bad : {std::string(), std::string(41, 'a'), std::string("a\tb")}) {
        ShipCommand c = command(id, 3);
        c.name = bad;
        expect_refused_unchanged(sea, [&] { return fleet.command(c); });
    }
    ShipCommand c = command(id, 3);
    c.name = std::string(40, 'z');
    EXPECT_TRUE(fleet.command(c));
    EXPECT_EQ(sea.get(id).name, c.name);
}

}  // namespace
}  // namespace tavro::sim
