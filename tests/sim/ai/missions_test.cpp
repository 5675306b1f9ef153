/*
 * Checks how the computer player uses its armed ships: choosing one, sending it, stepping its
 * mission, finding water near a tile and planning a landing, and also buying peace from the
 * pirates. Naval wraps a strategy game and collects the orders the engine reports; Landing adds a
 * hostile town on a large island. A test writes a ship's note by hand, calls one engine method and
 * reads back the note and the orders. The mission number in the note carries the state from one
 * step to the next, for example from 1 to 2 when a carrier sails and from 2 to 0 when it has
 * unloaded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/forces/pirates.h"
#include "sim/orders/command.h"
#include "tests/sim/ai/strategy_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::Game;
using fixture::kStrategyPerson;
using fixture::kStrategyPlanner;
using fixture::make_city;
using fixture::sloop_with;
using fixture::StrategyGame;

constexpr std::uint8_t kSwordsmanAboard = 25;  // the swordsman's ware in a hold

struct Naval {
    StrategyGame s;
    AiPlayer* p = nullptr;
    std::vector<Command> orders;

    // The game is complete, with prepare handed to its fixture, before the watcher is set, so
    // orders given while it is built are not recorded. The watcher captures this, which ties a
    // Naval to the place where it was built.
    explicit Naval(bool pirates = false, const std::function<void(Game&)>& prepare = {})
        : s(1, {}, pirates, prepare) {
        p = &s.planner();
        s.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
    }
    Engine& e() { return s.e(); }
    World& w() { return s.w(); }
    // Returns the ship as stored in the world, not the argument. Tests take the id from here and
    // use it to find the note and the ship later on.
    Ship& add(Ship ship) {
        w().add_ship(ship);
        return w().ships.back();
    }
    template <typename T>
    std::vector<T> given() const {
        return fixture::orders_of<T>(orders);
    }
};

TEST(BestArmedShip, AnArmedShipWithRoomForThreeScoringAboveEight) {
    struct Case {
        // Both the number of holds and what is in them matter: a free hold and one with a soldier
        // aboard each count towards the three needed, and a ware of 0 stands for a free one.
        std::vector<std::uint8_t> holds;
        std::uint8_t cannons;
        std::uint32_t eighths;  // of full health
        bool taken;
    };
    const Case cases[] = {
        {{0, 0}, 1, 8, false},                   // two free holds, nobody aboard
        {{0, 0, kSwordsmanAboard}, 1, 8, true},  // two free and one aboard
        {{0, 0, 0}, 0, 8, false},                // no cannon
        {{0, 0, 0}, 1, 6, false},                // 96 / 16 + 2 = 8
        {{0, 0, 0}, 1, 7, true},                 // 112 / 16 + 2 = 9
    };
    for (const Case& c : cases) {
        Naval n;
        Ship& ship = n.add(sloop_with(kStrategyPlanner, {}, c.cannons));
        // The holds are rebuilt from the case, so the ship has exactly as many as listed, whatever
        // the fixture gave it.
        ship.cargo.clear();
        for (const std::uint8_t ware : c.holds) {
            CargoSlot hold;
            hold.ware = ware;
            hold.amount = ware == 0 ? 0 : 1;
            ship.cargo.push_back(hold);
        }
        ship.hit_points = fixture::kSloopHealth * c.eighths / 8;
        Target home;
        home.kind = Target::kCity;
        const Ship* best = n.e().best_armed_ship(*n.p, home);
        EXPECT_EQ(best != nullptr, c.taken)
            << c.holds.size() << " holds, " << int{c.cannons} << " cannons, " << c.eighths << "/8";
    }
}

TEST(BestArmedShip, NoneWhileAShipAlreadySailsThereForSoldiers) {
    Naval n;
    const std::uint32_t busy = n.add(sloop_with(kStrategyPlanner, {0, 0, 0}, 1)).id;
    const std::uint32_t second = n.add(sloop_with(kStrategyPlanner, {0, 0, 0}, 2)).id;
    Target home;
    home.kind = Target::kCity;
    EXPECT_EQ(n.e().best_armed_ship(*n.p, home)->id, second);  // the better armed one
    // One ship bound for the home on mission 1 blocks the whole choice. The second ship is as fit
    // as before, yet the answer is now none, so two ships are not sent for the same soldiers.
    n.w().ship(busy)->order_target = home;
    Engine::note(*n.p, busy).mission = 1;
    EXPECT_EQ(n.e().best_armed_ship(*n.p, home), nullptr);
}

TEST(Missions, ShipSendSetsTheNoteWhateverTheAnswer) {
    Naval n;
    Ship& ship = n.add(sloop_with(kStrategyPlanner, {0, 0, 0}, 1));
    const std::uint32_t id = ship.id;
    // Set beforehand to show that sending a ship replaces its old note: the comparison at the end
    // expects the supply run to be over.
    Engine::note(*n.p, id).supply_run = true;
    Target far;
    far.kind = Target::kPoint;
    far.x = 60;
    far.y = 60;
    n.e().ship_send(*n.p, ship, far, 5, 513);
    const auto sent = n.given<ShipOrder>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, far);
    EXPECT_FALSE(sent[0].attack);
    EXPECT_TRUE(sent[0].attack_move);  // an attack under the own AI may declare war
    EXPECT_FALSE(sent[0].queued);
    // The whole note is compared, so a field left over from an earlier mission would fail here.
    // Mission 5 and target 513 are taken as passed in, and 513 is (2 << 8) | 1.
    EXPECT_EQ(Engine::note(*n.p, id), (ShipNote{id, 5, 513, 10, 0, false, 0, 0, false}));
}

TEST(Missions, ArrivedShipsUnloadExploreAndLandOrCallTheLandingOff) {
    struct Case {
        std::uint8_t mission;
        bool peace;
        std::uint8_t mission_after;
    };
    for (const Case c : {Case{2, false, 0}, Case{10, false, 0}, Case{7, false, 0}, Case{7, true, 2}}) {
        Naval n;
        Ship& ship = n.add(sloop_with(kStrategyPlanner, {kSwordsmanAboard, kSwordsmanAboard, 0}, 1));
        // Only order_target is filled in. The ship's current target stays as the fixture made it,
        // and missions takes the ship as arrived and acts on its note.
        ship.order_target.kind = Target::kPoint;  // arrived where it was sent
        ship.order_target.x = 30;
        ship.order_target.y = 30;
        const std::uint32_t id = ship.id;
        ShipNote& note = Engine::note(*n.p, id);
        note.mission = c.mission;
        // What the target means depends on the mission. For a landing, mission 7, it is the number
        // of the enemy player; for missions 1, 5 and 6 in the tests below it is the island shifted
        // left by 8 plus the city.
        note.target = kStrategyPerson;
        n.p->war_target = kStrategyPerson;
        n.p->war_looks = 3;
        const std::uint8_t treaty = c.peace ? treaty_in_force : treaty_none;
        // The relation is stored once for each direction, so both are set to give the same answer
        // whichever side is asked.
        n.w().diplomacy.relation(kStrategyPlanner, kStrategyPerson).peace = treaty;
        n.w().diplomacy.relation(kStrategyPerson, kStrategyPlanner).peace = treaty;
        n.e().missions(*n.p);
        SCOPED_TRACE(int{c.mission});
        // A ship that has done its task ends at mission 0. The landing called off by peace ends at
        // 2 instead, because its soldiers are still aboard and have to be put ashore at home.
        EXPECT_EQ(Engine::note(*n.p, id).mission, c.mission_after);
        const bool unloads = c.mission == 2 || (c.mission == 7 && !c.peace);
        EXPECT_EQ(n.given<UnloadOrder>().size(), unloads ? 1u : 0u);
        if (unloads) {
            EXPECT_EQ(n.given<UnloadOrder>()[0].slot, 255);
        }
        EXPECT_EQ(n.given<ExploreOrder>().size(), c.mission == 10 ? 1u : 0u);
        if (c.mission == 7) {
            // A landing that goes ahead sets the count of looks back to 0; one called off leaves
            // it at 3.
            EXPECT_EQ(n.p->war_looks, c.peace ? 3 : 0);
        }
        if (c.peace) {
            // Called off: home to unload.
            ASSERT_EQ(n.given<ShipOrder>().size(), 1u);
            EXPECT_EQ(n.given<ShipOrder>()[0].target.kind, Target::kCity);
        }
    }
}

// Ties are settled by the order of the search, so a change to that order moves ships to other
// cells even though the distances stay the same. The two tiles fix it in two places: above before
// left, and right before below.
TEST(WaterNear, TheNearestSeaCellTheFirstOfEqualOnes) {
    Naval n;
    const WorldIsland& island = n.w().islands[0];
    // A corner tile: the sea cell straight above comes before the one to its left.
    const Target corner = n.e().water_near(0, 0, 0);
    EXPECT_EQ(corner.kind, Target::kPoint);
    EXPECT_EQ(corner.x, island.x);
    EXPECT_EQ(corner.y, island.y - 1);
    // The middle of the island: east is nearer than west, and comes before south.
    const Target middle = n.e().water_near(0, 4, 4);
    EXPECT_EQ(middle.x, island.x + island.map.width);
    EXPECT_EQ(middle.y, island.y + 4);
}

TEST(PiratePeace, BoughtWhenTheGoldExceedsThePriceByMoreThan9000) {
    for (const bool rich : {false, true}) {
        Naval n(true);
        World& w = n.w();
        // The pirates are the last player in the list when the game is built with them.
        const auto pirate = static_cast<std::uint8_t>(w.players.size() - 1);
        // The price follows the payer's gold: look for gold whose price stays.
        std::int64_t price = 0;
        std::int64_t gold = 60000;
        // Looks for a gold value that equals its own price plus the margin: each try takes the
        // price at the current gold and moves the gold to price plus 9000 or 9001. It stops when
        // the value no longer changes.
        for (int tries = 0; tries < 8; ++tries) {
            w.players[kStrategyPlanner].gold = static_cast<std::int32_t>(gold);
            price = pirate_peace_price(w, pirate, kStrategyPlanner);
            const std::int64_t next = price + (rich ? 9001 : 9000);
            if (next == gold) break;
            gold = next;
        }
        ASSERT_GT(price, 1000);
        // If the eight tries did not settle, the gold would not lie on the limit and the checks
        // below would prove nothing, so the test stops here.
        ASSERT_EQ(gold, price + (rich ? 9001 : 9000));
        n.e().buy_pirate_peace(*n.p);
        EXPECT_EQ(w.players[kStrategyPlanner].gold, rich ? gold - price : gold);
        bool recorded = false;
        for (const DiplomacyEvent& e : std::as_const(w.diplomacy).events(pirate)) {
            recorded = recorded || (e.type == static_cast<std::uint8_t>(DiplomacyEventType::peace_bought) &&
                                    e.partner == kStrategyPlanner);
        }
        EXPECT_EQ(recorded, rich);
        // The payment and the treaty are made directly in the world and not through a command, so
        // the watcher sees nothing even when peace is bought.
        EXPECT_TRUE(n.orders.empty());
    }
}

TEST(Missions, ACarrierLeavesWithTwoAboardAndBoardsMoreWithOne) {
    for (const std::size_t aboard : {std::size_t{1}, std::size_t{2}}) {
        Naval n;
        n.w().add_city(make_city(1, 0, kStrategyPlanner));  // the colony the soldiers go to
        // Three soldiers wait ashore but the ship has only two free holds, so the boarding order
        // has to leave one behind.
        for (int i = 0; i < 3; ++i)
            n.w().add_soldier(fixture::soldier_at(kStrategyPlanner, fixture::kSwordsman, 0, 2, 3));
        Ship& ship = n.add(sloop_with(kStrategyPlanner, {kSwordsmanAboard, 0, 0}, 1));
        if (aboard == 2) {
            ship.cargo[1].ware = kSwordsmanAboard;
            ship.cargo[1].amount = 32;
        }
        const std::uint32_t id = ship.id;
        ShipNote& note = Engine::note(*n.p, id);
        note.mission = 1;
        note.target = (1u << 8) | 0u;
        // There is still time to board, so the case with two aboard shows that the carrier leaves
        // on its numbers and does not wait for the timer.
        note.timer = 10;
        n.e().step_mission(*n.p, ship, 0);
        SCOPED_TRACE(aboard);
        if (aboard == 1) {
            const auto boarding = n.given<SoldierOrder>();
            ASSERT_EQ(boarding.size(), 1u);
            EXPECT_EQ(boarding[0].units.size(), 2u);  // the sloop's two free holds of three
            EXPECT_EQ(boarding[0].target.kind, Target::kShip);
            EXPECT_EQ(boarding[0].target.id, id);
            EXPECT_TRUE(n.given<ShipOrder>().empty());
            // Each step spent boarding uses up one unit of time, from 10 to 9, and the mission
            // stays at 1 until enough are aboard or the time is up.
            EXPECT_EQ(Engine::note(*n.p, id).timer, 9);
            EXPECT_EQ(Engine::note(*n.p, id).mission, 1);
        } else {
            EXPECT_TRUE(n.given<SoldierOrder>().empty());
            const auto sailing = n.given<ShipOrder>();
            ASSERT_EQ(sailing.size(), 1u);
            EXPECT_EQ(sailing[0].target.kind, Target::kCity);
            EXPECT_EQ(sailing[0].target.island, 1);
            EXPECT_EQ(Engine::note(*n.p, id).mission, 2);  // unload on arrival
        }
    }
}

TEST(Missions, AnAttackWithThreeSoldiersIsCalledOffAndUnloadedAtHome) {
    Naval n;
    n.w().add_city(make_city(1, 0, kStrategyPerson));
    // Four holds with three of them taken: there is room for a fourth soldier, but with the timer
    // at 0 no more are waited for, and three are too few for an attack.
    Ship& ship =
        n.add(sloop_with(kStrategyPlanner, {kSwordsmanAboard, kSwordsmanAboard, kSwordsmanAboard, 0}, 1));
    const std::uint32_t id = ship.id;
    ShipNote& note = Engine::note(*n.p, id);
    note.mission = 5;
    note.target = (1u << 8) | 0u;
    note.timer = 0;  // boarding time is up
    n.e().step_mission(*n.p, ship, 0);
    const auto sailing = n.given<ShipOrder>();
    ASSERT_EQ(sailing.size(), 1u);
    EXPECT_EQ(sailing[0].target.kind, Target::kCity);
    EXPECT_EQ(sailing[0].target.island, 0);  // home
    EXPECT_EQ(Engine::note(*n.p, id).mission, 2);

    // Arrived at home, the ship unloads all its holds.
    n.orders.clear();
    // No time is simulated between the two steps. The second call finds mission 2 in the note,
    // unloads and ends the mission.
    n.e().step_mission(*n.p, ship, 0);
    ASSERT_EQ(n.given<UnloadOrder>().size(), 1u);
    EXPECT_EQ(n.given<UnloadOrder>()[0].slot, 255);
    EXPECT_EQ(Engine::note(*n.p, id).mission, 0);
}

// This has to equal the number of islands the fixture builds before this one, since the
// constructor adds the coast behind them.
constexpr std::uint16_t kCoast = 3;          // the large island's index
constexpr std::uint32_t kBeachType = 21990;  // 1 x 1 beach
constexpr std::int32_t kBeachKind = 23;

// A person's town on a 30 x 30 island at war with the planner: markets at
// (27, 2) and (27, 25), beaches where a case puts them.
struct Landing : Naval {
    Landing()
        : Naval(false, [](Game& game) {
              // The table is moved into the builder and has to be moved back before the island is
              // added: until then the game's own table is empty of types, and both the grass
              // lookup and add_island read from it.
              fixture::TableBuilder b(std::move(game.buildings));
              b.add(fixture::building_type(kBeachType, 1, 1, kBeachKind));
              game.buildings = std::move(b.table);
              EXPECT_TRUE(game.world
                              .add_island(fixture::make_island(9, 32, 20, 30, 30,
                                                               game.buildings.by_id(fixture::kGrass)),
                                          &game.buildings)
                              .ok());
          }) {
        w().add_city(make_city(kCoast, 0, kStrategyPerson));
        s.war(kStrategyPlanner, kStrategyPerson);
        const assets::BuildingType& market = *s.g.game.buildings.by_id(fixture::kMarket);
        for (const std::uint16_t y : {std::uint16_t{2}, std::uint16_t{25}}) {
            EXPECT_TRUE(w().islands[kCoast].map.build(market, 27, y, 0, 0, kStrategyPerson, 0).ok());
            // Each market gets two production records, at column 27 and the one beside it. The
            // countdown x * 100 + y keeps the four apart: 2702, 2802, 2725 and 2825.
            for (const std::uint16_t x : {std::uint16_t{27}, std::uint16_t{28}}) {
                Production prod;
                prod.island = kCoast;
                prod.x = x;
                prod.y = y;
                prod.in_use = 1;
                prod.countdown = static_cast<std::uint32_t>(x * 100 + y);  // distinct records
                w().productions.push_back(prod);
            }
        }
    }
    void beach(std::int32_t x, std::int32_t y) {
        EXPECT_TRUE(
            w().islands[kCoast].map.build(*s.g.game.buildings.by_id(kBeachType), x, y, 0, 0, 255, 255).ok());
    }
    // Plans the landing of a ship with four aboard; its orders.
    std::vector<ShipOrder> land() {
        Ship& ship = add(sloop_with(
            kStrategyPlanner, {kSwordsmanAboard, kSwordsmanAboard, kSwordsmanAboard, kSwordsmanAboard}, 1));
        ShipNote& note = Engine::note(*p, ship.id);
        note.mission = 6;
        note.target = std::uint32_t{kCoast} << 8;
        e().plan_landing(*p, ship, note);
        return given<ShipOrder>();
    }
};

TEST(PlanLanding, GivesUpWhenEveryBeachLiesTwentyFiveTilesFromTheMarkets) {
    for (const std::int32_t x : {2, 3}) {
        Landing l;
        // The nearer market stands at column 27 in the same row, so column 2 is 25 tiles away and
        // too far, while column 3 is 24 away and still good.
        l.beach(x, 2);  // 25 or 24 tiles west of the nearer market
        const auto sent = l.land();
        ASSERT_EQ(sent.size(), 1u) << x;
        if (x == 2) {
            EXPECT_EQ(sent[0].target.kind, Target::kCity) << "home to unload";
        } else {
            EXPECT_EQ(sent[0].target, l.e().water_near(kCoast, 3, 2));
            EXPECT_EQ(Engine::note(*l.p, l.w().ships.back().id).mission, 7);
            // The target has changed its meaning along with the mission: it held the packed city
            // and now holds the player to be fought.
            EXPECT_EQ(Engine::note(*l.p, l.w().ships.back().id).target, kStrategyPerson);
        }
    }
}

TEST(PlanLanding, BeachesNearEnemySoldiersTowersAndShipsScoreWorse) {
    enum class Near { nothing, soldier, tower, ship };
    for (const Near near : {Near::nothing, Near::soldier, Near::tower, Near::ship}) {
        Landing l;
        // The two beaches mirror each other, each 24 tiles from its own market, so they score the
        // same until something hostile stands near the first one. A change to either position
        // would break the tie the test rests on.
        l.beach(3, 2);
        l.beach(3, 25);
        const WorldIsland& coast = l.w().islands[kCoast];
        switch (near) {
            case Near::nothing:
                break;
            case Near::soldier:
                // Soldiers and ships are placed in world coordinates, so the island's origin is
                // added; the tower below uses island cells directly.
                l.w().add_soldier(fixture::soldier_at(kStrategyPerson, fixture::kSwordsman, kCoast,
                                                      static_cast<std::int32_t>(coast.x) + 5,
                                                      static_cast<std::int32_t>(coast.y) + 4));
                break;
            case Near::tower: {
                Tower t;
                t.island = kCoast;
                t.x = 6;
                t.y = 6;
                t.owner = kStrategyPerson;
                l.w().towers.push_back(t);
                break;
            }
            case Near::ship:
                l.add(sloop_with(kStrategyPerson, {}, 1, static_cast<std::int32_t>(coast.x) - 4,
                                 static_cast<std::int32_t>(coast.y) - 4));
                break;
        }
        const auto sent = l.land();
        ASSERT_EQ(sent.size(), 1u);
        const std::int32_t y = near == Near::nothing ? 2 : 25;  // the first of equal scores, else the other
        EXPECT_EQ(sent[0].target, l.e().water_near(kCoast, 3, y)) << static_cast<int>(near);
    }
}

// Ring 10 is still searched and ring 11 is not. When nothing is found the answer is a point on
// land with the same kind as a sea cell, so a caller cannot tell the two apart by the kind.
TEST(WaterNear, TheTileItselfWithoutSeaWithinTenRings) {
    Landing l;
    const WorldIsland& coast = l.w().islands[kCoast];
    const Target middle = l.e().water_near(kCoast, 15, 15);  // 15 tiles from every shore
    EXPECT_EQ(middle.kind, Target::kPoint);
    EXPECT_EQ(middle.x, coast.x + 15);
    EXPECT_EQ(middle.y, coast.y + 15);
    const Target near_shore = l.e().water_near(kCoast, 15, 20);  // 10 rings to the south shore
    EXPECT_EQ(near_shore.x, coast.x + 15);
    EXPECT_EQ(near_shore.y, coast.y + 30);
}

}  // namespace
}  // namespace tavro::sim::ai
