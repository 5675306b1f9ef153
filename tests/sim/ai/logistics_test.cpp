/*
 * Checks what a logistics round of the computer player orders and what it changes in ship notes,
 * stocks and the yard's record. Round builds a small world with a home city and collects the
 * orders the engine reports; YardRound adds a shipyard to it. A test places ships, sets their
 * state by hand and then calls either the whole round or one step of it, such as yard_service or
 * unload_at. Notes, orders and seam counters carry over between rounds of the same test, so later
 * expectations build on earlier ones unless the test clears them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/fleet/harbour_reach.h"
#include "tests/sim/ai/supply_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::SupplyGame;

// The computer's home on island 0 with its Kontor at island cell (3, 7),
// world (4, 8); every order its rounds give is kept.
struct Round {
    SupplyGame t;
    std::size_t home_city = 0;
    std::vector<Command> orders;

    // The watcher is set once the home exists, so the list holds only what the engine reports
    // after that. It captures this, so a Round has to stay where it was built: the engine of a
    // copy would still write into the old object. The command's result is ignored, so an order is
    // kept whatever its result says.
    explicit Round(Rules rules = {}) : t(std::move(rules)) {
        home_city = t.city(0, 0, SupplyGame::kComputer, 3, 7);
        t.home(home_city);
        t.g.game.figures.types[fixture::kSloop].cannons = 4;
        t.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
    }
    Engine& e() { return t.e(); }
    AiPlayer& p() { return t.p(); }
    City& home() { return t.at(home_city); }
    // Nothing in Round resets these counters, so a value covers all rounds since it was built; a
    // test that runs twice has to expect the sum.
    std::uint32_t seam(Engine::Seam which) const {
        return t.g.sim->computers.engine->seam_calls[static_cast<std::size_t>(which)];
    }
    void run() { e().logistics(p()); }
    // A running route of two stops for the ship.
    void give_route(std::uint32_t id) {
        // Both stops name the same city, which is enough for a route that counts as running. The
        // ship's current target is left alone, so a test that needs the ship under way sets it as
        // well.
        Ship& ship = t.s(id);
        ship.route.stops[0].target = Target{Target::kCity, 0, 0, 0, 0, 0, 0};
        ship.route.stops[1].target = Target{Target::kCity, 0, 0, 0, 0, 0, 0};
        ship.route_active = true;
    }
    template <typename T>
    std::size_t count_of() const {
        // Counts by the type held in the variant, over the orders since the list was last cleared
        // and not just those of the latest round.
        std::size_t n = 0;
        for (const Command& c : orders) n += std::holds_alternative<T>(c) ? 1 : 0;
        return n;
    }
};

// Three rounds on one world: the pirate's record, then the computer with a character that bars
// logistics, then the same computer with another character. The first two must leave no trace at
// all.
TEST(Logistics, ThePiratesRecordAndTheNoLogisticsFlagDoNothing) {
    Round r;
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40, {SupplyGame::kCloth});
    AiPlayer* pirate = nullptr;
    for (AiPlayer& record : r.t.g.state().players) {
        if (record.pirate) pirate = &record;
    }
    ASSERT_NE(pirate, nullptr);
    r.e().logistics(*pirate);
    r.t.w().players[SupplyGame::kComputer].set_character(0x40);
    r.run();
    EXPECT_TRUE(r.orders.empty());
    // A value-initialised array is all zeros, so this one comparison shows that no seam was
    // entered, whichever seams the engine has.
    EXPECT_EQ(r.t.g.sim->computers.engine->seam_calls, (decltype(Engine::seam_calls){}));
    EXPECT_TRUE(r.p().ship_notes.empty());
    // The counter-check: with this character the same ship is sent to a city at once, so the
    // silence before came from the flag and not from a world with nothing to do.
    r.t.w().players[SupplyGame::kComputer].set_character(0x20);
    r.run();
    EXPECT_EQ(r.t.s(id).target.kind, Target::kCity);
}

TEST(Logistics, WithoutAHomeCityOnlyTheMissionsAndPatrolsRun) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        Round r(classic ? fixture::classic_ai_rules() : Rules{});
        r.t.city(1, 0, SupplyGame::kComputer);
        r.p().city_count = 2;
        // The constructor has already set a home, so it is taken away by hand while the city count
        // stays above zero. That separates having no home from having no cities.
        r.p().has_home = false;
        const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40, {SupplyGame::kCloth});
        r.t.s(id).for_sale = true;
        r.run();
        EXPECT_TRUE(r.orders.empty());
        // Being taken off sale is part of picking a ship for a task, so the offer still standing
        // shows that the ship was not picked.
        EXPECT_TRUE(r.t.s(id).for_sale);
        // The two seams lie on different sides of the home check: loading for a colony goes on
        // without a home, planning a new one does not.
        EXPECT_EQ(r.seam(Engine::Seam::continue_colony_load), 1u);
        EXPECT_EQ(r.seam(Engine::Seam::colony_plan), 0u);
        // The fleet is not sized, and the lone ship with goods neither scouts
        // nor patrols.
        EXPECT_EQ(r.p().fleet_target, 0);
        for (const ShipNote& n : r.p().ship_notes) {
            EXPECT_FALSE(n.patrol);
            EXPECT_EQ(n.mission, 0u);
        }
    }
}

TEST(Logistics, WithAHomeCityTheFleetIsSizedAndGrown) {
    Round r;
    r.t.w().players[SupplyGame::kComputer].gold = 5000;
    r.run();
    EXPECT_EQ(r.seam(Engine::Seam::colony_plan), 1u);
    EXPECT_EQ(r.p().fleet_target, 1);  // one city
    // The target is one ship and the computer owns none, but there is no ship on offer yet, so the
    // round passes without a purchase.
    EXPECT_EQ(r.count_of<ShipCommand>(), 0u);
    // A person's ship on offer is bought.
    const std::uint32_t offered = r.t.ship(SupplyGame::kPartner, 40, 40);
    r.t.s(offered).for_sale = true;
    r.run();
    EXPECT_EQ(r.count_of<ShipCommand>(), 1u);
    EXPECT_EQ(r.t.s(offered).owner, SupplyGame::kComputer);
    // The ship it bought went on patrol, so the next offer is bought too.
    EXPECT_TRUE(Engine::note(r.p(), offered).patrol);
    const std::uint32_t second = r.t.ship(SupplyGame::kPartner, 30, 30);
    r.t.s(second).for_sale = true;
    // The fleet target follows the number of cities: the second city raises it from 1 to 2. The
    // home is set again after the city is added and before the round runs.
    r.t.city(1, 0, SupplyGame::kComputer);
    r.t.home(r.home_city);
    r.run();
    EXPECT_EQ(r.p().fleet_target, 2);
    EXPECT_EQ(r.t.s(second).owner, SupplyGame::kComputer);
}

TEST(Logistics, AnIdleShipIsUsedBeforeOneIsBought) {
    Round r;
    r.t.w().players[SupplyGame::kComputer].gold = 5000;
    r.t.city(1, 0, SupplyGame::kComputer);
    r.t.home(r.home_city);
    // One ship against a target of 2 leaves the fleet one short, and there is gold and an offer.
    // The purchase is held back only because this ship has nothing to do.
    r.t.ship(SupplyGame::kComputer, 40, 40);
    const std::uint32_t offered = r.t.ship(SupplyGame::kPartner, 30, 30);
    r.t.s(offered).for_sale = true;
    r.run();
    EXPECT_EQ(r.p().fleet_target, 2);
    EXPECT_EQ(r.count_of<ShipCommand>(), 0u);
    EXPECT_EQ(r.t.s(offered).owner, SupplyGame::kPartner);
}

TEST(Logistics, AWhiteFlagComesDownWhenNoPirateIsNear) {
    struct Case {
        const char* what;
        // The offset is added on both axes: 24 puts the pirate at (54, 54) and the ship stays at
        // (30, 30). The flag still holds at 24 and comes down from 25 on.
        std::int32_t pirate_dx;  // 0: no pirate
        bool plundered;
        bool classic;
        bool sails_on;
    };
    const Case cases[] = {
        {"no pirate", 0, false, false, true},
        {"a pirate 24 tiles away", 24, false, false, false},
        {"a pirate 25 tiles away", 25, false, false, true},
        {"plundered", 1, true, false, true},
        {"the classic AI", 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r(c.classic ? fixture::classic_ai_rules() : Rules{});
        const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 30, 30);
        r.give_route(id);
        r.t.s(id).white_flag = true;
        r.t.s(id).plundered = c.plundered;
        r.t.s(id).target = r.t.s(id).route.stops[1].target;
        if (c.pirate_dx != 0) r.t.ship(SupplyGame::kPirate, 30 + c.pirate_dx, 30 + c.pirate_dx);
        // The returned reference is dropped on purpose: asking for a note is enough to give the
        // ship one, so it is known to the computer before the round starts.
        Engine::note(r.p(), id);
        r.run();
        EXPECT_EQ(!r.t.s(id).white_flag, c.sails_on);
        // Lowering the flag and setting the route going again belong together, so exactly one
        // route edit is expected when the flag falls and none when it stays up.
        EXPECT_EQ(r.count_of<RouteEdit>(), c.sails_on ? 1u : 0u);
    }
}

TEST(Logistics, PatrolNotesCountTheirLegsAndEndWithTheCities) {
    Round r;
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 30, 30);
    r.give_route(id);
    r.t.s(id).target = Target{Target::kCity, 0, 0, 0, 0, 0, 0};
    ShipNote& n = Engine::note(r.p(), id);
    n.patrol = true;
    // The timer counts legs, not rounds. It falls when route_stop differs from route_mark, and the
    // mark then catches up: stop 1 takes it from 1 to 0, and stop 2 moves the mark but leaves the
    // timer at 0 instead of wrapping round.
    n.timer = 1;
    r.t.s(id).route_stop = 1;
    r.run();
    EXPECT_EQ(Engine::note(r.p(), id).route_mark, 1);
    EXPECT_EQ(Engine::note(r.p(), id).timer, 0);
    r.t.s(id).route_stop = 2;
    r.run();
    EXPECT_EQ(Engine::note(r.p(), id).route_mark, 2);
    EXPECT_EQ(Engine::note(r.p(), id).timer, 0);
    EXPECT_TRUE(Engine::note(r.p(), id).patrol);
    EXPECT_TRUE(r.orders.empty());

    // With no city left the patrol is called off.
    r.p().city_count = 0;
    r.run();
    EXPECT_FALSE(Engine::note(r.p(), id).patrol);
    EXPECT_FALSE(r.t.s(id).route_active);
    ASSERT_EQ(r.count_of<RouteEdit>(), 1u);
    EXPECT_EQ(std::get<RouteEdit>(r.orders[0]).op, 4);
    EXPECT_TRUE(std::get<RouteEdit>(r.orders[0]).once);

    // A patrol whose route stopped is over.
    r.p().city_count = 1;
    // The route is still inactive from the round before, and a city is back in the count. So it is
    // the stopped route that ends this patrol, not the lack of cities.
    Engine::note(r.p(), id).patrol = true;
    r.run();
    EXPECT_FALSE(Engine::note(r.p(), id).patrol);
}

TEST(Logistics, ASupplyRunEndsWhenItsShipLiesIdle) {
    Round r;
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 30, 30);
    r.t.s(id).target = Target{Target::kCity, 0, 0, 0, 0, 0, 0};
    Engine::note(r.p(), id).supply_run = true;
    Engine::note(r.p(), id).mission = 10;  // kept from the supply pick
    r.run();
    EXPECT_TRUE(Engine::note(r.p(), id).supply_run);
    // Losing the target is not enough to end the run. With activity 1 it goes on; only no target
    // together with activity 3 counts as lying idle.
    r.t.s(id).target = Target{};
    r.t.s(id).activity = 1;
    r.run();
    EXPECT_TRUE(Engine::note(r.p(), id).supply_run);
    r.t.s(id).activity = 3;
    r.run();
    EXPECT_FALSE(Engine::note(r.p(), id).supply_run);
}

TEST(Logistics, AShipWithGoodsTheHomeLacksGoesHomeAndUnloadsThere) {
    Round r;
    // Cannons in the home's stock do nothing while the ship is away; they matter in the second
    // round, when it lies at home and can be armed.
    r.t.stock(r.home_city, SupplyGame::kCannons, 40);
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40, {0, SupplyGame::kCloth, 47});
    r.run();
    EXPECT_EQ(r.t.s(id).target, (Target{Target::kCity, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(r.orders.size(), 1u);
    // At home it unloads its goods (not the crop, ware 47) and takes a cannon.
    r.orders.clear();
    r.t.s(id).target = Target{};
    r.t.s(id).x = 4;
    r.t.s(id).y = 10;
    ASSERT_TRUE(r.e().ship_at_city(r.t.s(id), r.home()));
    r.run();
    // Unloaded, it is sent on nothing but a patrol.
    EXPECT_EQ(r.count_of<ShipOrder>(), 0u);
    EXPECT_TRUE(Engine::note(r.p(), id).patrol);
    EXPECT_EQ(r.home().stock[SupplyGame::kCloth], 32u);
    EXPECT_EQ(
        r.home().ledger.wares.at(SupplyGame::kCloth).running[static_cast<std::size_t>(GoodsFlow::shipped_in)],
        32u);
    EXPECT_EQ(r.t.s(id).cargo[1], CargoSlot{});
    EXPECT_EQ(r.t.s(id).cargo[2].ware, 47);
    // A cannon costs 32 units of stock: 40 - 32 leaves 8, too few for a second one.
    EXPECT_EQ(r.t.s(id).cannons, 1);
    EXPECT_EQ(r.home().stock[SupplyGame::kCannons], 8u);
}

TEST(Logistics, UnloadingFillsTheStoreUpToItsRoom) {
    struct Case {
        const char* what;
        bool keep_colony_wares;
        bool empty_slots;
        std::uint32_t cloth_left;
        std::uint32_t wood_left;
    };
    // 100 of cloth with room for 60, 50 of wood with room for all.
    const Case cases[] = {
        {"the rest stays", false, false, 40, 0},
        {"the colony wares stay", true, false, 40, 50},
        {"the slots are emptied", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r;
        City& home = r.home();
        // Capacity holds for each ware by itself. The cloth already in store leaves room for 100 -
        // 40 = 60, while the wood finds the full 100.
        home.capacity = 100;
        r.t.stock(r.home_city, SupplyGame::kCloth, 40);
        const std::uint32_t id =
            r.t.ship(SupplyGame::kComputer, 4, 10, {SupplyGame::kCloth, SupplyGame::kWood, 30});
        Ship& ship = r.t.s(id);
        ship.cargo[0].amount = 100;
        ship.cargo[0].price = 7;
        ship.cargo[1].amount = 50;
        // With empty_slots the 40 of cloth that do not fit are lost, not stored: the store ends at
        // 100 in every case, and only the ship's slot differs.
        r.e().unload_at(home, ship, c.keep_colony_wares, c.empty_slots);
        EXPECT_EQ(home.stock[SupplyGame::kCloth], 100u);
        EXPECT_EQ(stock_of(home, SupplyGame::kWood), c.keep_colony_wares ? 0u : 50u);
        EXPECT_EQ(ship.cargo[0].amount, c.cloth_left);
        // A slot that runs down to nothing must also give up its ware number, or it would still
        // look taken.
        EXPECT_EQ(ship.cargo[0].ware, c.cloth_left == 0 ? 0 : SupplyGame::kCloth);
        EXPECT_EQ(ship.cargo[1].amount, c.wood_left);
        if (c.wood_left == 0) {
            EXPECT_EQ(ship.cargo[1], CargoSlot{});
        }
        EXPECT_EQ(ship.cargo[2].ware, 30);  // land units are no goods
        const std::size_t shipped_in = static_cast<std::size_t>(GoodsFlow::shipped_in);
        // The ledger counts what went into the store, so it shows 60 even in the case where all
        // 100 left the ship.
        EXPECT_EQ(home.ledger.wares.at(SupplyGame::kCloth).running[shipped_in], 60u);
    }
}

TEST(Logistics, GoodsAHomeHasNoRoomForStayAboard) {
    Round r;
    r.t.stock(r.home_city, SupplyGame::kCloth, r.home().capacity);
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40, {SupplyGame::kCloth});
    r.run();
    // It is not sent home; with nothing the home lacks aboard it may patrol.
    EXPECT_EQ(r.count_of<ShipOrder>(), 0u);
    EXPECT_TRUE(Engine::note(r.p(), id).patrol);
}

TEST(Logistics, APickedShipIsTakenOffSale) {
    Round r;
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40);
    r.t.s(id).for_sale = true;
    r.run();
    EXPECT_FALSE(r.t.s(id).for_sale);
    // Only the first order is fixed. Withdrawing the offer has to come before whatever the ship is
    // picked for, and the orders that follow are left open.
    ASSERT_GE(r.orders.size(), 1u);
    const ShipCommand& withdraw = std::get<ShipCommand>(r.orders[0]);
    EXPECT_EQ(withdraw.kind, 5);
    EXPECT_EQ(withdraw.ship, id);
    EXPECT_EQ(withdraw.player, SupplyGame::kComputer);
}

// The computer's shipyard at island cell (5, 0), centre world (7, 2); a
// ship at world (10, 0) lies in its reach but not in the home's.
struct YardRound : Round {
    CostBuilding* yard = nullptr;

    YardRound() {
        yard = &t.yard(home_city, 5, 0);
        t.g.game.figures.types[fixture::kSloop].cannons = 4;
    }
    // Condition is given in 128ths of full health, the scale health128 reports. The division
    // rounds down, so a test at an exact limit checks the result with health128 first.
    std::uint32_t ship_at_yard(std::uint32_t condition) {
        const std::uint32_t id = t.ship(SupplyGame::kComputer, 10, 0);
        t.s(id).hit_points = fixture::kSloopHealth * condition / 128;
        return id;
    }
    // The yard is the last cost building as long as a test adds no other after the constructor has
    // run.
    CostBuilding& record() { return t.w().cost_buildings.back(); }
};

TEST(Logistics, AYardThatIsGoneIsForgotten) {
    YardRound r;
    ASSERT_TRUE(r.e().yard_service(r.p()));
    // The yard is recognised by the owner of its map cell, so handing the cell to another player
    // is enough to make the computer forget it.
    r.t.w().islands[0].map.cell(5, 0).owner = SupplyGame::kPartner;
    EXPECT_FALSE(r.e().yard_service(r.p()));
    EXPECT_FALSE(r.p().has_yard);
    // A yard on the map without its record answers no, and is kept.
    r.t.w().islands[0].map.cell(5, 0).owner = SupplyGame::kComputer;
    r.p().has_yard = true;
    r.t.w().cost_buildings.clear();
    EXPECT_FALSE(r.e().yard_service(r.p()));
    EXPECT_TRUE(r.p().has_yard);
}

TEST(Logistics, AFreeShipAtTheYardIsRepairedFromNinetyFiveDown) {
    YardRound r;
    const std::uint32_t id = r.ship_at_yard(95);
    ASSERT_EQ(r.e().health128(r.t.s(id)), 95u);
    ASSERT_TRUE(building_in_reach(r.t.w(), r.t.g.game.buildings, 0, 5, 0, 10, 0));
    // The call that starts a repair answers no; the next one finds it running and answers yes. A
    // caller must not take the no to mean that nothing was ordered.
    EXPECT_FALSE(r.e().yard_service(r.p()));
    EXPECT_EQ(r.t.s(id).in_repair, 1);
    EXPECT_EQ(r.record().ship, id);
    ASSERT_EQ(r.orders.size(), 1u);
    const ShipyardOrder& order = std::get<ShipyardOrder>(r.orders[0]);
    EXPECT_EQ(order.action, 3);
    EXPECT_TRUE(order.active);
    EXPECT_EQ(order.repair_ship, id);
    EXPECT_EQ(order.x, 5);
    EXPECT_EQ(order.y, 0);
    // While it is repaired the answer is yes.
    EXPECT_TRUE(r.e().yard_service(r.p()));

    YardRound fit;
    const std::uint32_t other = fit.ship_at_yard(96);
    EXPECT_TRUE(fit.e().yard_service(fit.p()));
    EXPECT_EQ(fit.t.s(other).in_repair, 0);
    EXPECT_EQ(fit.count_of<ShipyardOrder>(), 0u);
}

TEST(Logistics, ARepairWithoutMaterialStopsAfterFifteenCycles) {
    struct Case {
        const char* what;
        std::uint8_t cycles;
        std::uint32_t yard_wood;
        std::uint32_t city_cloth;
        bool classic;
        bool stopped;
    };
    const Case cases[] = {
        {"14 cycles", 14, 0, 0, false, false},
        {"15 cycles", 15, 0, 0, false, true},
        {"wood in the yard", 15, 32, 0, false, true},  // the cloth is missing still
        {"both", 15, 32, 5, false, false},
        {"the classic AI", 15, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YardRound r;
        // YardRound takes no rules, so the classic behaviour is switched on in the finished
        // simulation, before the yard is asked.
        if (c.classic) r.t.g.sim->rules.bugs.classic_ai = true;
        const std::uint32_t id = r.ship_at_yard(50);
        r.t.s(id).in_repair = 1;
        r.record().ship = id;
        r.record().short_cycles = c.cycles;
        // The two materials are looked up in different places, wood in the yard's own record and
        // cloth in the city's stock. Both must be there for a repair with 15 short cycles to go
        // on.
        r.record().material_a = c.yard_wood;
        r.t.stock(r.home_city, SupplyGame::kCloth, c.city_cloth);
        EXPECT_EQ(r.e().yard_service(r.p()), !c.stopped);
        EXPECT_EQ(r.t.s(id).in_repair, c.stopped ? 0 : 1);
        EXPECT_EQ(r.record().ship, c.stopped ? 0u : id);
    }
    // Without material nothing is started either.
    YardRound r;
    r.record().short_cycles = 15;
    const std::uint32_t id = r.ship_at_yard(50);
    EXPECT_FALSE(r.e().yard_service(r.p()));
    EXPECT_EQ(r.t.s(id).in_repair, 0);
    EXPECT_TRUE(r.orders.empty());
}

TEST(Logistics, FitShipsAtTheYardGoHomeAndAreArmed) {
    YardRound r;
    // Enough for one cannon on each ship: 66 - 2 * 32 = 2. The ship at the yard is armed from the
    // home's stock although it is out of the home's reach.
    r.t.stock(r.home_city, SupplyGame::kCannons, 66);
    const std::uint32_t away = r.ship_at_yard(128);
    // One in reach of the yard and the home alike stays.
    const std::uint32_t near = r.t.ship(SupplyGame::kComputer, 6, 5);
    ASSERT_TRUE(r.e().ship_at_city(r.t.s(near), r.home()));
    ASSERT_FALSE(r.e().ship_at_city(r.t.s(away), r.home()));
    EXPECT_TRUE(r.e().yard_service(r.p()));
    EXPECT_EQ(r.t.s(away).target, (Target{Target::kCity, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.t.s(near).target.kind, Target::kNothing);
    EXPECT_EQ(r.t.s(away).cannons, 1);
    EXPECT_EQ(r.t.s(near).cannons, 1);
    EXPECT_EQ(r.home().stock[SupplyGame::kCannons], 2u);
}

TEST(Logistics, TheMostDamagedShipIsCalledIn) {
    YardRound r;
    const std::uint32_t free = r.t.ship(SupplyGame::kComputer, 40, 40);
    const std::uint32_t busy = r.t.ship(SupplyGame::kComputer, 42, 40);
    const std::uint32_t wreck = r.t.ship(SupplyGame::kComputer, 44, 40);
    const std::uint32_t repaired = r.t.ship(SupplyGame::kComputer, 46, 40);
    const std::uint32_t settler = r.t.ship(SupplyGame::kComputer, 48, 40);
    const auto condition = [&](std::uint32_t id, std::uint32_t c) {
        r.t.s(id).hit_points = fixture::kSloopHealth * c / 128;
    };
    // The two lowest, at 10 and 5, are passed over: one is in repair already and the other belongs
    // to the settlement. Of the rest the wreck at 31 is worst, low enough to be called away from
    // its errand.
    condition(free, 60);
    condition(busy, 40);
    condition(wreck, 31);
    condition(repaired, 10);
    condition(settler, 5);
    r.t.s(busy).target = Target{Target::kPoint, 0, 0, 50, 50, 0, 0};
    r.t.s(wreck).target = Target{Target::kPoint, 0, 0, 50, 50, 0, 0};
    r.t.s(repaired).in_repair = 1;
    r.p().settlement.ship = settler;
    Engine::note(r.p(), wreck).patrol = true;
    Engine::note(r.p(), wreck).mission = 3;
    const Target to_yard{Target::kBuilding, 0, 0, 5, 0, 0, 0};
    EXPECT_TRUE(r.e().yard_service(r.p()));
    EXPECT_EQ(r.t.s(wreck).target, to_yard);
    EXPECT_FALSE(Engine::note(r.p(), wreck).patrol);
    EXPECT_EQ(Engine::note(r.p(), wreck).mission, 0);
    // Above 31 only a free ship is called.
    condition(wreck, 100);
    r.t.s(wreck).target = Target{};
    // The busy ship at 40 is worse than the free one at 60 but stays on its course, because it is
    // above 31 and has a target.
    EXPECT_TRUE(r.e().yard_service(r.p()));
    EXPECT_EQ(r.t.s(free).target, to_yard);
    EXPECT_EQ(r.t.s(busy).target.kind, Target::kPoint);
}

TEST(Logistics, TheRoundAsksTheYardOnlyWhenItKnowsOne) {
    YardRound r;
    const std::uint32_t id = r.ship_at_yard(50);
    r.p().has_yard = false;
    r.run();
    EXPECT_EQ(r.t.s(id).in_repair, 0);
    // The patrol it was given meanwhile is called off.
    r.t.s(id).route_active = false;
    r.t.s(id).target = Target{};
    Engine::note(r.p(), id).patrol = false;
    r.p().has_yard = true;
    r.run();
    EXPECT_EQ(r.t.s(id).in_repair, 1);
}

}  // namespace
}  // namespace tavro::sim::ai
