// Shipyards: orders, the working cycle's rate, material requests and
// deliveries, repairs, launching and the figures' ship types.

#include <gtest/gtest.h>

#include "assets/figure_table.h"
#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "tests/sim/fleet_fixture.h"
#include "tests/sim/ship_war_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using fixture::kShipMaterial;
using fixture::kYardProduce;
using fixture::kYardRaw;
using fixture::kYardWork;
using fixture::ShipWar;

// An island of land above a bay at world (10, 10), 12 x 8, the yard's
// origin at its cell (2, 2): the yard's centre is world tile (13, 12), and
// (11, 14) to (15, 14) are the nearest water.
std::vector<std::string> coast() {
    // Rows 0 to 3 are land at world y 10 to 13 and rows 4 to 7 are water at y 14 to 17, so the
    // water begins two tiles below the yard's centre.
    std::vector<std::string> rows(4, std::string(12, 'g'));
    for (int i = 0; i < 4; ++i) rows.push_back(std::string(12, '~'));
    return rows;
}

// Holds a world with one yard for player 0. The yard is kept as an index and looked up at each
// call, so the access stays valid if the list of buildings moves in memory.
struct Yard {
    ShipWar sea{60, {{TilePos{10, 10}, coast()}}};
    std::size_t index = 0;

    explicit Yard(std::uint32_t type = fixture::kSmallYard, std::uint8_t rotation = 0) {
        sea.yard(type, 0, 2, 2, 0, rotation);
        // The index is taken right after sea.yard() because it relies on the new yard being the
        // last building in the list.
        index = sea.world.cost_buildings.size() - 1;
    }
    CostBuilding& yard() { return sea.world.cost_buildings[index]; }
    Fleet& start() { return sea.start(); }
};

// Builds an order for the yard that the fixture places at cell (2, 2). Action 0 orders a ship, 1
// cancels it, 2 pauses or resumes and 3 repairs; for the last two, active tells start from stop.
// The ship type travels in the size field.
ShipyardOrder yard_order(std::uint8_t action, std::uint8_t ship_type = 0) {
    ShipyardOrder o;
    o.player = 0;
    o.island = 0;
    o.x = 2;
    o.y = 2;
    o.action = action;
    o.size = ship_type;
    return o;
}

// Figures without a ship type, such as the wreck 22, must give no value rather than type 0, which
// is a real type. Two figures may share a type, as 27 and 30 do here.
TEST(ShipyardTypes, FiguresNameTheirShipType) {
    assets::FigureTable figures = fixture::armed_ship_figures();
    figures.ships.push_back({30, 3});
    struct Case {
        std::uint32_t figure;
        std::optional<std::uint8_t> type;
    };
    for (const Case c : {Case{21, 0}, Case{22, std::nullopt}, Case{23, 1}, Case{25, 2}, Case{27, 3},
                         Case{30, 3}, Case{31, std::nullopt}, Case{1, std::nullopt}}) {
        SCOPED_TRACE(c.figure);
        EXPECT_EQ(figures.ship_type_of(c.figure), c.type);
    }
}

TEST(ShipyardOrders, OrderingAShip) {
    struct Case {
        const char* name;
        std::uint32_t yard_type;
        std::uint8_t ship_type;
        std::uint32_t figure;
        bool switch_on;
        std::int32_t limit;
        bool accepted;
    };
    // Figure 0 means that none was named. A named figure must belong to the ordered type, so 25
    // goes with type 2 while 21, of type 0, does not. With the matching figure, the small yard
    // takes type 2 even with the switch off.
    const Case cases[] = {
        {"a small ship", fixture::kSmallYard, 0, 0, false, 100, true},
        {"a warship at a small yard", fixture::kSmallYard, 1, 0, false, 100, false},
        {"a warship at a small yard with the switch", fixture::kSmallYard, 1, 0, true, 100, true},
        {"a warship at a wide yard", fixture::kWideYard, 3, 0, false, 100, true},
        {"its own figure", fixture::kSmallYard, 2, 25, false, 100, true},
        {"a figure of another type", fixture::kSmallYard, 2, 21, false, 100, false},
        {"a wreck's figure", fixture::kSmallYard, 0, 22, false, 100, false},
        {"type 4", fixture::kWideYard, 4, 0, false, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Yard y(c.yard_type);
        y.sea.world.rule_copy.bugs.small_yard_warships = c.switch_on;
        // Both start away from zero so that the reset by an accepted order can be seen.
        y.yard().wait_s = 9;
        y.yard().short_cycles = 4;
        Fleet& fleet = y.start();
        ShipyardOrder o = yard_order(0, c.ship_type);
        o.figure = c.figure;
        if (!c.accepted) {
            // A refused order must leave no trace, so the whole world is copied before the call
            // and compared after it.
            const World before = y.sea.world;
            EXPECT_FALSE(fleet.shipyard(o));
            EXPECT_EQ(fixture::world_differences(before, y.sea.world), std::vector<std::string>{});
            continue;
        }
        ASSERT_TRUE(fleet.shipyard(o));
        EXPECT_EQ(y.yard().order, c.ship_type);
        EXPECT_EQ(y.yard().ship_figure, c.figure);
        EXPECT_EQ(y.yard().flag, 1);
        EXPECT_EQ(y.yard().wait_s, 0);
        EXPECT_EQ(y.yard().short_cycles, 0);
        EXPECT_FALSE(fleet.shipyard(o)) << "one ship at a time";
    }
}

TEST(ShipyardOrders, TheFleetLimitCountsOrderedShipsAndTellsTheOwner) {
    Yard y;
    y.sea.rules.ships = 2;
    y.sea.ship(0, 40, 40);
    Fleet& fleet = y.start();
    ASSERT_TRUE(fleet.shipyard(yard_order(0)));
    // This cancels the ship just ordered. Otherwise the last order would be refused because the
    // yard is busy, and the limit would not be put to the test.
    ASSERT_TRUE(fleet.shipyard(yard_order(1)));
    y.sea.ship(0, 45, 45);
    EXPECT_FALSE(fleet.shipyard(yard_order(0)));
    const auto limits = y.sea.events_of(ShipEvent::Kind::fleet_limit);
    // Only the refusal reports the limit; the accepted order sent no event. With two ships afloat
    // and a limit of 2, a third is one too many. The event names ship 0 because it concerns no
    // particular ship.
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_EQ(limits[0].ship, 0u);
    EXPECT_EQ(limits[0].player, 0);
    EXPECT_EQ(limits[0].island, 0);
}

TEST(ShipyardOrders, CancelPauseAndStrangers) {
    Yard y;
    Fleet& fleet = y.start();
    EXPECT_FALSE(fleet.shipyard(yard_order(1))) << "nothing to cancel";
    ASSERT_TRUE(fleet.shipyard(yard_order(0)));
    y.yard().progress = 50;
    ShipyardOrder stranger = yard_order(2);
    stranger.player = 1;
    EXPECT_FALSE(fleet.shipyard(stranger));
    ASSERT_TRUE(fleet.shipyard(yard_order(2)));
    EXPECT_EQ(y.yard().flag, 0);
    ShipyardOrder resume = yard_order(2);
    resume.active = true;
    // Resuming has to clear the wait as well as set the flag, so that the yard takes up work at
    // once instead of sitting out the old 8 seconds.
    y.yard().wait_s = 8;
    ASSERT_TRUE(fleet.shipyard(resume));
    EXPECT_EQ(y.yard().flag, 1);
    EXPECT_EQ(y.yard().wait_s, 0);
    ASSERT_TRUE(fleet.shipyard(yard_order(1)));
    // 255 stands for no order, because 0 is a valid ship type. Cancelling also gives up the
    // progress of 50 made so far.
    EXPECT_EQ(y.yard().order, 255);
    EXPECT_EQ(y.yard().progress, 0u);
    EXPECT_EQ(y.yard().flag, 0);
    // Cell (3, 2) is the yard's centre, world tile (13, 12), yet the order is refused: it has to
    // name the yard's origin. The yard is free again by now, so being busy cannot be the reason.
    ShipyardOrder elsewhere = yard_order(0);
    elsewhere.x = 3;
    EXPECT_FALSE(fleet.shipyard(elsewhere));
}

// A cycle first books the work of the rate set by the cycle before, then sets the rate for the
// next one. Full rate is 128, so wood for half a cycle gives 64 however much cloth there is.
TEST(ShipyardCycle, HalfTheMaterialWorksAtHalfRate) {
    Yard y;
    CostBuilding& yard = y.yard();
    yard.flag = 1;
    yard.order = 0;
    yard.material_a = kYardRaw / 2;
    yard.material_b = kYardWork * 10;
    Fleet& fleet = y.start();
    fleet.yard_cycle(yard);
    EXPECT_EQ(yard.rate, 64);
    EXPECT_EQ(yard.wait_s, fixture::kYardInterval / 2);
    EXPECT_EQ(yard.progress, 0u);
    // The second cycle books 64 / 128 of a full one: half the produce, half the cloth and the last
    // of the wood. With no wood left the new rate is 0, which counts as a short cycle with a wait
    // of 11.
    fleet.yard_cycle(yard);
    EXPECT_EQ(yard.progress, kYardProduce / 2);
    EXPECT_EQ(yard.material_a, 0u);
    EXPECT_EQ(yard.material_b, kYardWork * 10 - kYardWork / 2);
    EXPECT_EQ(yard.rate, 0);
    EXPECT_EQ(yard.wait_s, 11);
    EXPECT_EQ(yard.short_cycles, 1);
}

TEST(ShipyardCycle, ShortOfMaterialTheYardIdlesAndCountsUpToFifteen) {
    Yard y;
    CostBuilding& yard = y.yard();
    yard.flag = 1;
    yard.order = 0;
    yard.material_a = kYardRaw / 4;  // rate 32 would do; a quarter less is short
    // Cloth is a single unit under a quarter of a cycle's need, and the scarcer material decides,
    // so the wood does not help.
    yard.material_b = kYardWork / 4 - 1;
    Fleet& fleet = y.start();
    // Twenty cycles run past the limit on purpose: the count has to stay at 15 and neither grow on
    // nor wrap round to 0.
    for (int i = 0; i < 20; ++i) fleet.yard_cycle(yard);
    EXPECT_EQ(yard.rate, 0);
    EXPECT_EQ(yard.wait_s, 11);
    EXPECT_EQ(yard.short_cycles, 15);
    EXPECT_EQ(yard.progress, 0u);
}

TEST(ShipyardCycle, TheYardAsksForOneMaterialAtATime) {
    struct Case {
        const char* name;
        std::uint32_t a;
        std::uint32_t b;
        std::optional<std::uint16_t> wanted;
    };
    // Stocks compare by the cycles they last, not by amount. Wood for one cycle against cloth for
    // half a cycle asks for cloth; three cycles of cloth still ask for more, four do not.
    const Case cases[] = {
        {"nothing: wood", 0, 0, fixture::kYardWood},
        {"less cloth than wood: cloth", kYardRaw, kYardWork / 2, fixture::kYardCloth},
        {"plenty of wood: cloth", kYardRaw * 4, kYardWork * 3, fixture::kYardCloth},
        {"plenty of both: nothing", kYardRaw * 4, kYardWork * 4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Yard y;
        y.yard().flag = 1;
        y.yard().order = 0;
        y.yard().material_a = c.a;
        y.yard().material_b = c.b;
        Fleet& fleet = y.start();
        fleet.yard_cycle(y.yard());
        if (!c.wanted) {
            EXPECT_TRUE(fleet.fetch_requests.empty());
            EXPECT_EQ(y.yard().fetch_pending, 0);
            continue;
        }
        ASSERT_EQ(fleet.fetch_requests.size(), 1u);
        EXPECT_EQ(fleet.fetch_requests[0], (Fleet::FetchRequest{0, 2, 2, *c.wanted}));
        EXPECT_EQ(y.yard().fetch_pending, 1);
        // The yard is still short, but the pending mark holds back a second request until a
        // delivery clears it.
        fleet.yard_cycle(y.yard());
        EXPECT_EQ(fleet.fetch_requests.size(), 1u) << "one open request";
    }
}

TEST(ShipyardCycle, DeliveriesFillTheStocksAndWakeAnIdleYard) {
    Yard y;
    y.yard().flag = 1;
    y.yard().order = 0;
    y.yard().fetch_pending = 1;
    y.yard().wait_s = 11;
    // A yard that ran short waits 11 seconds. A delivery sets this to 0 so that the material is
    // used without sitting out the rest.
    y.yard().material_a = 0xFFFFFFF0u;
    Fleet& fleet = y.start();
    fleet.yard_delivery(0, 2, 2, fixture::kYardCloth, 40);
    EXPECT_EQ(y.yard().material_b, 40u);
    EXPECT_EQ(y.yard().fetch_pending, 0);
    EXPECT_EQ(y.yard().wait_s, 0);
    // The stock begins 15 below the largest 32-bit value, so adding 100 would wrap round to 84. It
    // has to stop at the maximum instead.
    fleet.yard_delivery(0, 2, 2, fixture::kYardWood, 100);
    EXPECT_EQ(y.yard().material_a, 0xFFFFFFFFu);
    // A request no carrier could serve comes back as a delivery of nothing.
    y.yard().fetch_pending = 1;
    // Even an empty delivery must clear the pending mark, or the yard could not ask again. The
    // stocks stay as they were.
    fleet.yard_delivery(0, 2, 2, fixture::kYardWood, 0);
    EXPECT_EQ(y.yard().fetch_pending, 0);
    EXPECT_EQ(y.yard().material_b, 40u);
}

TEST(ShipyardCycle, ABurningYardUsesNothingButStillAsks) {
    Yard y;
    y.yard().flag = 1;
    y.yard().order = 0;
    // Rate 128 with material for a full cycle would normally use up both stocks and add a full
    // cycle's progress. The fire on the yard's origin cell has to stop that booking and drop the
    // rate to 0.
    y.yard().rate = 128;
    y.yard().material_a = kYardRaw;
    y.yard().material_b = kYardWork;
    Disaster fire;
    fire.kind = Disaster::fire;
    fire.island = 0;
    fire.x = 2;
    fire.y = 2;
    y.sea.world.disasters.push_back(fire);
    Fleet& fleet = y.start();
    fleet.yard_cycle(y.yard());
    EXPECT_EQ(y.yard().material_a, kYardRaw);
    EXPECT_EQ(y.yard().progress, 0u);
    EXPECT_EQ(y.yard().rate, 0);
    EXPECT_EQ(y.yard().wait_s, 11);
    EXPECT_EQ(fleet.fetch_requests.size(), 1u);
}

TEST(ShipyardLaunch, AFinishedShipIsLaunchedOnTheNearestFreeWater) {
    struct Case {
        const char* name;
        std::vector<TilePos> ships;
        TilePos tile;
        std::uint8_t rotation;
    };
    // A launch tile must lie at least two tiles from other ships. With one at (11, 14), (12, 14)
    // is too close and (13, 14) is taken. A ship at (12, 15) rules out x 11 to 13, which leaves
    // (14, 14).
    const Case cases[] = {
        {"the first of the nearest", {}, {11, 14}, 0},
        {"two tiles off a ship", {{11, 14}}, {13, 14}, 0},
        {"a ship in the bay", {{12, 15}}, {14, 14}, 0},
        {"a turned yard faces its way", {}, {11, 14}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Yard y(fixture::kSmallYard, c.rotation);
        for (const TilePos& at : c.ships) y.sea.ship(1, at.x, at.y);
        y.yard().flag = 1;
        y.yard().order = 0;
        // The ship's whole material is already worked in, so a single cycle launches it without
        // any stock in the yard.
        y.yard().progress = kShipMaterial;
        Fleet& fleet = y.start();
        fleet.set_ship_names({"Mowe"});
        fleet.yard_cycle(y.yard());
        const auto launched = y.sea.events_of(ShipEvent::Kind::launched);
        ASSERT_EQ(launched.size(), 1u);
        const Ship& ship = y.sea.get(launched[0].ship);
        EXPECT_EQ((TilePos{ship.x, ship.y}), c.tile);
        EXPECT_EQ(ship.owner, 0);
        EXPECT_EQ(ship.figure, fixture::kSloop);
        EXPECT_EQ(ship.name, "Mowe");
        // Two direction steps make a quarter turn: rotation 1 gives 1 * 2 = 2.
        EXPECT_EQ(ship.direction, (c.rotation * 2) & 6);
        EXPECT_EQ(ship.hit_points, fixture::kWarshipHealth);
        EXPECT_EQ(launched[0].island, 0);
        EXPECT_EQ(y.yard().order, 255);
        EXPECT_EQ(y.yard().flag, 0);
        EXPECT_EQ(y.yard().progress, 0u);
        EXPECT_EQ(y.yard().wait_s, 11);
    }
}

TEST(ShipyardLaunch, WithoutFreeWaterTheShipWaitsAndTheOwnerComplainsAfterAHundredTries) {
    Yard y;
    y.sea.world.players[0].kind = PlayerKind::computer;
    y.sea.world.diplomacy.relation(0, 1).peace = treaty_in_force;
    y.sea.world.diplomacy.relation(1, 0).peace = treaty_in_force;
    // Ships stand on every second tile in both directions, so each tile between them has a ship
    // right beside it. That leaves no launch tile near the yard; tiles further out stay free, but
    // the search does not take them.
    for (std::int32_t x = 9; x <= 18; x += 2) {
        for (std::int32_t yy = 8; yy <= 16; yy += 2) y.sea.ship(1, x, yy);
    }
    y.yard().flag = 1;
    y.yard().order = 0;
    y.yard().progress = kShipMaterial;
    Fleet& fleet = y.start();
    const std::size_t ships = y.sea.world.ships.size();
    // The copy of the event lists is taken before the first try, so that 99 failures can be shown
    // to send nothing.
    const std::vector<DiplomacyEvents> quiet = y.sea.world.diplomacy.event_lists;
    for (int i = 0; i < 99; ++i) fleet.yard_cycle(y.yard());
    EXPECT_EQ(y.yard().launch_failures, 99);
    EXPECT_TRUE(y.sea.world.diplomacy.event_lists == quiet);
    fleet.yard_cycle(y.yard());
    // The hundredth failure complains and starts the count afresh. The order stays at type 0, so
    // the finished ship is kept and the yard can go on trying.
    EXPECT_EQ(y.yard().launch_failures, 0);
    EXPECT_EQ(y.sea.world.ships.size(), ships);
    EXPECT_EQ(y.yard().order, 0);
    EXPECT_FALSE(y.sea.world.diplomacy.event_lists == quiet) << "the owner complained";
}

TEST(ShipyardRepair, ARepairHealsAboutTwoThirdsOfTheShipsMaterialAndEndsByItself) {
    Yard y;
    const std::uint32_t id = y.sea.ship(0, 13, 14, fixture::kSloop);
    Fleet& fleet = y.start();
    y.sea.get(id).hit_points = 1;
    ShipyardOrder repair = yard_order(3);
    repair.repair_ship = id;
    repair.active = true;
    ASSERT_TRUE(fleet.shipyard(repair));
    EXPECT_EQ(y.sea.get(id).in_repair, 1);
    EXPECT_EQ(y.yard().ship, id);
    EXPECT_EQ(y.yard().flag, 1);
    y.yard().material_a = kYardRaw * 100;
    y.yard().material_b = kYardWork * 100;
    std::uint64_t work = 0;
    int cycles = 0;
    // Each pass adds the work before calling the cycle, because the cycle books the current rate
    // and then replaces it. The first pass adds nothing, as the rate is still 0. The limit of 100
    // keeps a repair that never ends from hanging the test.
    while (y.sea.get(id).in_repair == 1 && cycles < 100) {
        work += (std::uint64_t{y.yard().rate} * kYardProduce) >> 7;
        fleet.yard_cycle(y.yard());
        ++cycles;
    }
    EXPECT_EQ(y.sea.get(id).hit_points, fixture::kWarshipHealth);
    EXPECT_NEAR(static_cast<double>(work), kShipMaterial * 2.0 / 3.0, kYardProduce);
    EXPECT_EQ(y.sea.events_of(ShipEvent::Kind::repaired).size(), 1u);
    // The repair frees the ship at once, but the yard lets go of it only in the following cycle.
    // With nothing ordered it then rests.
    fleet.yard_cycle(y.yard());
    EXPECT_EQ(y.yard().ship, 0u);
    EXPECT_EQ(y.yard().flag, 0) << "no ship ordered: the yard rests";
}

TEST(ShipyardRepair, AShipLeavingReachIsNoLongerRepairedUnlessTheSwitchIsSet) {
    for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote);
        Yard y;
        y.sea.world.rule_copy.bugs.remote_repair = remote;
        const std::uint32_t id = y.sea.ship(0, 13, 14, fixture::kSloop);
        Fleet& fleet = y.start();
        y.sea.get(id).hit_points = 100;
        ShipyardOrder repair = yard_order(3);
        repair.repair_ship = id;
        repair.active = true;
        ASSERT_TRUE(fleet.shipyard(repair));
        // A ship is ordered as well, so the yard has other work to turn to when the repair ends.
        // Repair comes first while it lasts, which is why progress stays at 0 with the switch set.
        ASSERT_TRUE(fleet.shipyard(yard_order(0)));
        y.yard().material_a = kYardRaw * 10;
        y.yard().material_b = kYardWork * 10;
        // This cycle only sets the rate. The ship leaves before the next one, whose full produce
        // goes either into its hit points or, with the switch off, into the new ship.
        fleet.yard_cycle(y.yard());
        y.sea.get(id).x = 40;
        fleet.yard_cycle(y.yard());
        EXPECT_EQ(y.sea.get(id).in_repair, remote ? 1 : 0);
        EXPECT_EQ(y.yard().progress, remote ? 0u : kYardProduce);
        EXPECT_EQ(y.sea.get(id).hit_points > 100, remote);
    }
}

TEST(ShipyardRepair, RepairOrdersAreChecked) {
    Yard y;
    const std::uint32_t near = y.sea.ship(0, 13, 14, fixture::kSloop);
    const std::uint32_t far = y.sea.ship(0, 40, 40, fixture::kSloop);
    const std::uint32_t foreign = y.sea.ship(1, 14, 15, fixture::kSloop);
    const std::uint32_t whole = y.sea.ship(0, 12, 15, fixture::kSloop);
    Fleet& fleet = y.start();
    for (const std::uint32_t id : {near, far, foreign}) y.sea.get(id).hit_points = 100;
    // Each of these lacks something that the near ship has: one is out of reach, one belongs to
    // player 1, one is undamaged and 99 is no ship at all.
    for (const std::uint32_t id : {far, foreign, whole, 99u}) {
        SCOPED_TRACE(id);
        ShipyardOrder o = yard_order(3);
        o.player = 255;
        o.repair_ship = id;
        o.active = true;
        const World before = y.sea.world;
        EXPECT_FALSE(fleet.shipyard(o));
        EXPECT_EQ(fixture::world_differences(before, y.sea.world), std::vector<std::string>{});
    }
    ShipyardOrder o = yard_order(3);
    o.repair_ship = near;
    o.active = true;
    ASSERT_TRUE(fleet.shipyard(o));
    o.active = false;
    // Stopping a repair has to clear both sides of the link, the ship's in_repair and the yard's
    // ship. If one were left, ship and yard would disagree.
    ASSERT_TRUE(fleet.shipyard(o));
    EXPECT_EQ(y.sea.get(near).in_repair, 0);
    EXPECT_EQ(y.yard().ship, 0u);
}

TEST(ShipyardTick, ACycleRunsWhenTheWaitIsBelowTwoSeconds) {
    Yard y;
    y.yard().flag = 1;
    y.yard().order = 0;
    y.yard().wait_s = 3;
    Fleet& fleet = y.start();
    // Milliseconds add up across calls and only whole seconds count, so 999 changes nothing and 1
    // more takes the wait from 3 to 2. The next second leaves 1, and the one after finds it below
    // two and runs a cycle.
    fleet.yards_tick(999);
    EXPECT_EQ(y.yard().wait_s, 3);
    fleet.yards_tick(1);
    EXPECT_EQ(y.yard().wait_s, 2);
    fleet.yards_tick(1000);
    EXPECT_EQ(y.yard().wait_s, 1);
    fleet.yards_tick(1000);
    EXPECT_EQ(y.yard().wait_s, 11) << "a short cycle ran";
    EXPECT_EQ(y.yard().short_cycles, 1);
}

// The fleet tick takes its list of ships at its start; a ship the yard
// launches later in the same tick is left alone until the next one, also
// when a wreck leaving at the tick's end has moved the others in the list.
TEST(ShipyardTick, AShipLaunchedDuringTheFleetTickMovesFromTheNextTick) {
    Yard y;
    // The wreck is added first, so its removal moves the sailing ship from place 1 to 0 and the
    // new ship from 2 to 1. A loop by position over the live list could then treat the wrong ship.
    const std::uint32_t wreck = y.sea.ship(1, 20, 30);
    y.sea.get(wreck).owner = kNoPlayer;
    y.sea.get(wreck).sunk = true;
    const std::uint32_t sailing = y.sea.ship(1, 30, 30);
    y.yard().flag = 1;
    y.yard().order = 0;
    y.yard().progress = kShipMaterial;
    Fleet& fleet = y.start();
    // The tick's 50 ms bring the clock from 950 to 1000, so the yard's cycle and the launch fall
    // within this very tick.
    fleet.yard_clock = 950;  // the yard's second ends in the next tick
    fleet.tick(50);
    const auto launched = y.sea.events_of(ShipEvent::Kind::launched);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(y.sea.world.ship(wreck), nullptr);
    ASSERT_EQ(y.sea.world.ships.size(), 2u);
    EXPECT_EQ(y.sea.world.ships.back().id, launched[0].ship);
    const Ship& born = y.sea.get(launched[0].ship);
    EXPECT_EQ(born.activity, 0) << "not advanced in the tick that launched it";
    EXPECT_EQ(born.elapsed_us, 0u);
    EXPECT_EQ(born.duration_us, 0u);
    EXPECT_EQ(y.sea.get(sailing).activity, 3) << "the ship listed at the start ran";
    EXPECT_EQ(y.sea.get(sailing).elapsed_us, 50'000u);

    fleet.tick(50);
    const Ship& next = y.sea.get(launched[0].ship);
    EXPECT_EQ(next.activity, 3) << "idle, it decided and waits";
    EXPECT_EQ(next.duration_us, 1'000'000u);
    // The new ship has had one tick and shows 50,000 microseconds, while the older one has had two
    // and shows 100,000.
    EXPECT_EQ(next.elapsed_us, 50'000u);
    EXPECT_EQ(y.sea.get(sailing).elapsed_us, 100'000u);
}

}  // namespace
}  // namespace tavro::sim
