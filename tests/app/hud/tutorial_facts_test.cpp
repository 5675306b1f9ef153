/*
 * Checks what the tutorial reads out of a running game: the tests shape the world of the Town
 * fixture, build a simulation from it with run() and compare what Tutorial::facts or ship_state
 * reports. World changes have to come before run(), since the facts are read from the simulation
 * made there. Tutorial::start must precede facts, because it picks the home city, the rival and
 * the ships that facts then looks up. Buildings go by island cells but ships by world tiles, so a
 * ship near an island adds that island's corner.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/tutorial.h"
#include "tests/app/hud/tutorial_fixture.h"

namespace tutorial_facts_test {

using namespace tavro_test::tutorial;
using Ship = TutorialFacts::ShipFacts;
using Unit = tavro::ui::UnitRef;

struct TutorialWorld : testing::Test, Town {};

TEST_F(TutorialWorld, RoadsFromTheKontorJoinTheSites) {
    // The Kontor covers (12..13, 40..41); its road runs east from x 14.
    road(14, 30, 40);
    build(kHut, 31, 41);  // touches the road's end only diagonally
    // Covers (20..21, 41..42), so its upper edge lies along the road at y 40.
    build(kFisher, 20, 41);
    build(kWeaver, 40, 45);  // off the road
    TutorialFacts::Settlement s = settlement();
    EXPECT_EQ(s.count_22001, 1);
    EXPECT_EQ(s.count_21075, 1);
    EXPECT_EQ(s.count_20507, 1);
    EXPECT_FALSE(s.connected_22001) << "no walker cuts the corner to it";
    EXPECT_TRUE(s.connected_21075);
    EXPECT_FALSE(s.connected_20507);
    // A road beside one of its tiles: the search reaches it.
    build(fx::kRoad, 31, 42);
    build(fx::kRoad, 30, 42);
    // This tile closes the gap: it adjoins both the road's end at (30, 40) and the hut at (31,
    // 41).
    build(fx::kRoad, 30, 41);
    // The settlement has to be read again, as each call starts a new Tutorial and simulation from
    // the world as it then is.
    s = settlement();
    EXPECT_TRUE(s.connected_22001);
}

TEST_F(TutorialWorld, ASiteBeyondTheSearchRadiusIsNeverJoined) {
    road(14, 100, 40);
    // The hut stands right beside the road's end, so distance alone keeps it apart: it is 88
    // columns past the Kontor's edge at x 13, while the fisher, at 47, is still reached.
    build(kHut, 101, 40);
    build(kFisher, 60, 41);
    const TutorialFacts::Settlement s = settlement();
    EXPECT_EQ(s.count_22001, 1);
    EXPECT_FALSE(s.connected_22001);
    EXPECT_TRUE(s.connected_21075);
}

TEST_F(TutorialWorld, EveryBuildingCountsOnceAtItsCorner) {
    for (std::uint32_t k = 0; k < 4; ++k) build(fx::kHouse, 20 + 3 * k, 50);
    build(fx::kHouse, 20, 60, 1);  // another player's
    build(fx::kMarket, 30, 60);
    // The last argument is the rotation; a turned market still adds exactly one.
    build(fx::kMarket, 40, 60, 0, 1);
    build(kSheep, 50, 60);
    build(kSheep, 52, 60);
    const TutorialFacts::Settlement s = settlement();
    EXPECT_EQ(s.houses, 4);
    EXPECT_EQ(s.markets, 2);
    EXPECT_EQ(s.count_21515, 2);
    EXPECT_EQ(s.count_22001, 0);
}

TEST_F(TutorialWorld, WithoutAHomeCityTheSettlementIsEmpty) {
    road(14, 30, 40);
    build(kHut, 15, 41);
    Tutorial gone(1);
    // Started while the city still stands, so `home` goes on naming a city that is removed below.
    // The second Tutorial starts after the removal and gets no home at all. Both must end in the
    // same empty settlement.
    gone.start(world, 0);
    ASSERT_TRUE(gone.home.has_value());
    world.remove_city(0, 0);
    ts::Simulation& sim = run();
    EXPECT_EQ(gone.facts(TutorialView{}, sim, table, figures, 0).settlement, TutorialFacts::Settlement{});
    Tutorial none(1);
    none.start(world, 0);
    EXPECT_FALSE(none.home.has_value());
    const TutorialFacts::Settlement s = none.facts(TutorialView{}, sim, table, figures, 0).settlement;
    EXPECT_EQ(s, TutorialFacts::Settlement{});
    // An empty settlement lacks the 22001 building, which is the first thing settle_step asks for,
    // hence 9.
    EXPECT_EQ(none.settle_step(s), 9);
}

TEST_F(TutorialWorld, AShipOfAnotherPlayerOrASunkOneDoesNotExist) {
    const std::uint32_t foreign = ship_at(1, 5 + kIslandX, 45 + kIslandY);
    const std::uint32_t sunk = ship_at(0, 5 + kIslandX, 46 + kIslandY);
    world.ship(sunk)->sunk = true;
    const std::uint32_t hurt = ship_at(0, 5 + kIslandX, 47 + kIslandY);
    world.ship(hurt)->hit_points = fx::kSloopHealth / 2;
    ts::Simulation& sim = run();
    // Three ways to be no ship of player 0: owned by player 1, sunk, and an id that no ship has.
    for (const std::uint32_t id : {foreign, sunk, 999u}) {
        SCOPED_TRACE(id);
        const Ship s = tavro::app::ship_state(sim, table, figures, id, 0);
        EXPECT_EQ(s, Ship{});
        // The default is full health, so a missing ship cannot be taken for a damaged one.
        EXPECT_EQ(s.health, 128);
    }
    const Ship s = tavro::app::ship_state(sim, table, figures, hurt, 0);
    EXPECT_TRUE(s.exists);
    // Health is scaled to 128 for an undamaged ship, so half of kSloopHealth reads as 64.
    EXPECT_EQ(s.health, 64);
}

TEST_F(TutorialWorld, WhereAShipLies) {
    // The player's shipyard on the home coast, south of the Kontor.
    build(kYard, 10, 67);
    ts::CostBuilding yard;
    yard.island = 0;
    yard.x = 10;
    yard.y = 67;
    world.add_cost_building(yard);
    // The pirates' Kontor on the east island, whose crops and deposits the
    // player knows.
    build(fx::kKontor, 12, 10, 2, 0, 1);
    ts::City nest = fx::make_city(1, 0, 2);
    nest.kontor_x = 12;
    nest.kontor_y = 10;
    world.add_city(nest);
    // This is what sets `explored` in the two cases at the east island; the home island gets no
    // such call, and its cases with the full mask expect the flag to be absent.
    world.islands[1].set_settled(0);
    // The home city's land on the coast further south.
    for (std::uint32_t y = 85; y < 95; ++y) {
        for (std::uint32_t x = 10; x < 14; ++x) world.islands[0].map.set_owner(x, y, 0, 0);
    }
    // Seven bits, so a case with this mask also fails on a flag it did not expect. The shipyard
    // case masks fewer, leaving the other flags open.
    constexpr std::uint8_t all = 0x7F;
    const std::uint8_t at_island = Ship::at_island;
    const struct {
        std::string name;
        std::int32_t x, y;
        std::uint8_t mask;  // the bits the case decides
        std::uint8_t position;
    } cases[] = {
        {"open sea", 120, 120, all, 0},
        {"at the own Kontor", kIslandX + 8, kIslandY + 40, all,
         at_island | Ship::trade_kontor | Ship::own_land},
        {"on the own city's land", kIslandX + 8, kIslandY + 90, all, at_island | Ship::own_land},
        {"on land of nobody", kIslandX + 8, kIslandY + 20, all, at_island},
        {"at the pirates' Kontor", 160 + 8, 20 + 10, all, Ship::pirate_kontor | Ship::explored},
        {"at the own shipyard", kIslandX + 6, kIslandY + 68,
         Ship::near_shipyard | at_island | Ship::may_found, Ship::near_shipyard},
        {"where a Kontor may be founded", 160 + 8, 20 + 25, all,
         at_island | Ship::explored | Ship::may_found},
    };
    // Columns 0 to 9 of both islands are sea. Cell column 8 is close enough to the coast at 10 for
    // `at_island`, while column 6 beside the shipyard is not. At the pirates' Kontor `at_island`
    // is expected to be missing, although the ship is just as near the shore.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t id = ship_at(0, c.x, c.y);
        ts::Simulation& sim = run();
        const std::uint8_t position = tavro::app::ship_state(sim, table, figures, id, 0).position;
        EXPECT_EQ(int{position} & c.mask, int{c.position});
        // The simulation goes before the world it was made from changes. Erasing the ship then
        // leaves the next case with its own ship alone.
        simulation.reset();
        world.erase_ships([id](const ts::Ship& s) { return s.id == id; });
    }
}

TEST_F(TutorialWorld, ShipsCargoAndFighting) {
    const std::uint32_t rival = ship_at(1, 120, 120);
    const std::uint32_t id = ship_at(0, 121, 120);
    ts::Ship& ship = *world.ship(id);
    ship.cargo[0] = ts::CargoSlot{19, 40, 0, 0};
    ship.cargo[1] = ts::CargoSlot{24, 20, 0, 0};
    // A second slot of good 19: the cloth is summed over the slots, 40 + 8 = 48.
    ship.cargo[2] = ts::CargoSlot{19, 8, 0, 0};
    ship.cannons = 6;
    ship.target.kind = ts::Target::kShip;
    ship.target.id = rival;
    ship.route_active = true;
    // The stops before this one stay at their defaults, so a later stop on an active route is
    // enough for `patrolling`.
    ship.route.stops[5].target.kind = ts::Target::kCity;
    ts::Simulation& sim = run();
    const Ship s = tavro::app::ship_state(sim, table, figures, id, 0);
    EXPECT_TRUE(s.has_cargo);
    EXPECT_EQ(s.cloth, 48);
    EXPECT_EQ(s.bricks, 20);
    EXPECT_EQ(s.cannons, 6);
    EXPECT_TRUE(s.attacking);
    EXPECT_TRUE(s.attacks_rival);
    EXPECT_TRUE(s.patrolling);
    EXPECT_FALSE(s.under_way);
}

TEST_F(TutorialWorld, SoldiersCountOnlyOnIslandZero) {
    const auto soldier = [&](std::uint8_t owner, std::uint16_t figure, std::uint16_t island) {
        ts::Soldier s;
        s.owner = owner;
        s.figure = figure;
        s.island = island;
        world.add_soldier(s);
        return world.soldiers.back().id;
    };
    const std::uint32_t foe = soldier(1, kSwordFigure, 0);
    soldier(1, kSwordFigure, 0);
    const std::uint32_t dead_foe = soldier(1, kSwordFigure, 0);
    const std::uint32_t rider = soldier(0, kCavalryFigure, 0);
    const std::uint32_t charging = soldier(0, kCavalryFigure, 0);
    soldier(0, kCavalryFigure, 1);  // on island 1: counts nowhere
    const std::uint32_t shooter = soldier(0, kMusketFigure, 0);
    soldier(0, kSwordFigure, 0);
    soldier(0, 45, 0);  // a figure the table lacks
    // Activity 3 takes this one out of the enemy count, leaving two of three.
    world.soldier(dead_foe)->activity = 3;
    world.soldier(charging)->target.kind = ts::Target::kSoldier;
    world.soldier(charging)->target.id = foe;
    world.soldier(shooter)->target.kind = ts::Target::kSoldier;
    world.soldier(shooter)->target.id = rider;  // an own soldier: no attack
    Tutorial tutorial(4);
    tutorial.start(world, 0);
    TutorialView view;
    // The ship entry reuses the rider's id on purpose: the kind must be compared as well as the
    // id, or selected_cavalry would be 2.
    view.units = {Unit{Unit::kSoldier, rider}, Unit{Unit::kSoldier, shooter}, Unit{Unit::kShip, rider}};
    const TutorialFacts f = tutorial.facts(view, run(), table, figures, 0);
    EXPECT_EQ(f.enemy_soldiers, 2);
    EXPECT_EQ(f.cavalry, 2);
    EXPECT_EQ(f.cavalry_attacking, 1);
    EXPECT_EQ(f.musketeers, 1);
    EXPECT_EQ(f.musketeers_attacking, 0);
    EXPECT_EQ(f.swordsmen, 1);
    EXPECT_EQ(f.swordsmen_attacking, 0);
    EXPECT_EQ(f.selected_cavalry, 1);
    EXPECT_EQ(f.ships[0], Ship{}) << "no ship of the player";
}

TEST_F(TutorialWorld, TradeWithTheRival) {
    ts::City rival = fx::make_city(1, 0, 1);
    rival.stock.assign(30, 0);
    rival.stock[19] = 10;
    rival.stock[24] = 200;
    rival.trade.assign(30, ts::City::Trade{});
    rival.trade[19].buy = 1;
    rival.trade[19].buy_up_to = 64;
    rival.trade[24].sell = 1;
    rival.trade[24].keep = 50;
    world.add_city(rival);
    world.cities[0].stock.assign(30, 0);
    world.cities[0].stock[19] = 96;
    // At this level both `treaty` and `trade_treaty` hold.
    world.diplomacy.relation(0, 1).trade = 3;
    Tutorial tutorial(2);
    tutorial.start(world, 0);
    const TutorialFacts f = tutorial.facts(TutorialView{}, run(), table, figures, 0);
    EXPECT_TRUE(f.treaty);
    EXPECT_TRUE(f.trade_treaty);
    EXPECT_EQ(f.home_cloth, 96);
    EXPECT_EQ(f.rival_cloth, 10);
    // The rival buys up to 64 and holds 10, so 54 are still wanted; of its 200 bricks it keeps 50,
    // so 150 are for sale.
    EXPECT_EQ(f.rival_buys_cloth, 54);
    EXPECT_EQ(f.rival_sells_bricks, 150);
    EXPECT_EQ(f.ships[0].health, 128);
}

TEST_F(TutorialWorld, StartTakesTheLargestCitiesAndTheShips) {
    ts::City small = fx::make_city(1, 0, 0);
    // Ten residents against the 40 of the fixture's city, so the home stays {0, 0}.
    small.residents = {10};
    world.add_city(small);
    ts::City big = fx::make_city(1, 1, 1);
    big.residents = {20, 30};
    world.add_city(big);
    const std::uint32_t a = ship_at(0, 120, 120);
    ship_at(1, 121, 120);
    const std::uint32_t b = ship_at(0, 122, 120);
    Tutorial tutorial(3);
    tutorial.start(world, 0);
    EXPECT_EQ(tutorial.home, (Tutorial::CityRef{0, 0}));
    EXPECT_EQ(tutorial.rival, (Tutorial::CityRef{1, 1}));
    // The player's ships keep the order in which they were added, and the rival's ship between
    // them is left out. Their places here decide their places in facts.ships, where the third
    // stays empty.
    EXPECT_EQ(tutorial.ships, (std::vector<std::uint32_t>{a, b}));
    const TutorialFacts f = tutorial.facts(TutorialView{}, run(), table, figures, 0);
    EXPECT_TRUE(f.ships[0].exists);
    EXPECT_TRUE(f.ships[1].exists);
    EXPECT_FALSE(f.ships[2].exists);
    EXPECT_EQ(f.enemy_ships, 1);
}

}  // namespace tutorial_facts_test
