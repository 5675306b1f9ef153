/*
 * Exercises how the engine counts and weighs armies: unit classes, the per-tick census, weights,
 * army targets, comparisons of strength, soldiers near a Kontor and holds aboard ships. The tests
 * build a small World, put soldiers and ships straight into it and ask the engine. Counts come
 * either from the World or, while in_tick is set, from a census that is taken once and kept until
 * an order is executed or the tick ends. A test that changes forces after the first question
 * within a tick therefore still sees the old numbers. Expected weights rest on the fixture's
 * damage of 10, 40, 15 and 100 a second for the four classes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/forces/military.h"
#include "sim/towns/cost_building.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::AiGame;
using fixture::army_figures;
using fixture::Game;
using fixture::make_city;
using fixture::make_player;
using fixture::sloop_with;
using fixture::soldier_at;

// These are seats in the player list that ArmyGame builds, so they must follow the order of its
// make_player calls. Seat 3, the one that left, has no constant and is written as a number.
constexpr std::uint8_t kPerson = 0;
constexpr std::uint8_t kComputer = 1;
constexpr std::uint8_t kRival = 2;
constexpr std::uint8_t kPackageFirst = 40;  // a package unit family's first figure
constexpr std::uint16_t kOffList = 99;      // an island the World does not have

// A person, two computers and a third seat that left the game, on the
// fixture's three islands, with the army figures.
struct ArmyGame {
    AiGame g;

    // The army figures go in before prepare runs, so a test can shrink or alter the finished
    // table. The hook holds prepare by reference and a caller's lambda may be a temporary, so the
    // hook may only be called while the constructor runs.
    explicit ArmyGame(Rules rules = {}, const std::function<void(Game&)>& prepare = {})
        : g({make_player(PlayerKind::human), make_player(PlayerKind::computer),
             make_player(PlayerKind::computer), make_player(PlayerKind::computer, 0, PlayerState::gone)},
            rules, 0, [&](Game& game) {
                game.figures = army_figures();
                if (prepare) prepare(game);
            }) {}

    Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    // Records are found by their player number, because their position in the list need not match
    // the seat. A miss marks the test as failed but does not stop it, and the first record is
    // returned so that the reference stays valid; this needs at least one record.
    AiPlayer& record(std::uint8_t player) {
        for (AiPlayer& p : g.state().players) {
            if (p.player == player) return p;
        }
        ADD_FAILURE() << "no record of player " << int{player};
        return g.state().players.front();
    }
    // The whole group stands on tile (2, 2) whatever island is given, which is enough for counts
    // that go by the island number and not by the position.
    void soldiers(std::uint8_t owner, std::uint16_t figure, std::uint32_t count, std::uint16_t island = 0) {
        for (std::uint32_t i = 0; i < count; ++i) w().add_soldier(soldier_at(owner, figure, island, 2, 2));
    }
};

// Everything the census answers, asked once.
struct Answers {
    // Ids are kept instead of the pointers that own_ships returns, so two sets of answers compare
    // by value.
    std::vector<std::uint32_t> ships;  // ids
    ArmyCounts counts{};
    std::uint32_t weighted = 0;
    std::uint32_t on_first = 0;
    std::uint32_t on_off_list = 0;
    bool stronger = false;
    bool weaker = false;
    std::uint32_t strength = 0;
    friend bool operator==(const Answers&, const Answers&) = default;
};

// Puts the same questions whether or not a census is in use; the caller chooses by setting in_tick
// beforehand. The kOffList question is included because a census has no slot for that island.
Answers ask(Engine& e, const AiPlayer& p) {
    Answers a;
    for (const Ship* s : e.own_ships(p)) a.ships.push_back(s->id);
    a.counts = e.army_counts(p.player);
    a.weighted = e.weighted_army(p.player);
    a.on_first = e.soldiers_on_island(p.player, 0);
    a.on_off_list = e.soldiers_on_island(p.player, kOffList);
    a.stronger = e.stronger(p.player, kRival);
    a.weaker = e.stronger(kRival, p.player);
    a.strength = e.strength(p.player);
    return a;
}

TEST(UnitClasses, ByNumberOrByTheFamilysFirstFigure) {
    assets::FigureTable figures = army_figures();
    // Makes room for the entries 40 and 50, which the two added families name as their first
    // figures.
    figures.types.resize(60);
    figures.unit_families.push_back(kPackageFirst);
    figures.unit_families.push_back(50);  // its first figure is not defined
    struct Case {
        std::uint32_t figure;
        std::int32_t first_kind;  // of figure 40
        std::uint8_t unit_class;
    };
    // Built-in figures 1 to 16 fall into classes by fours, so 8 is of class 1 and 9 of class 2. A
    // package family also spans four figures and takes the kind of its first one less 1, held
    // between 0 and 3: kind 3 gives class 2, kind 7 gives 3 and kind -1 gives 0. Figure 44 lies
    // just past the family of 40, and 52 belongs to the family without a defined first figure, so
    // both give 0.
    const Case cases[] = {
        {1, 0, 0},  {4, 0, 0},  {5, 0, 1},  {8, 0, 1},  {9, 0, 2},   {12, 0, 2}, {13, 0, 3},
        {16, 0, 3}, {0, 0, 0},  {17, 0, 0}, {40, 7, 3}, {43, 7, 3},  {41, 5, 3}, {42, 4, 3},
        {40, 3, 2}, {40, 2, 1}, {40, 1, 0}, {40, 0, 0}, {40, -1, 0}, {44, 7, 0}, {52, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.figure) + " with kind " + std::to_string(c.first_kind));
        figures.types[kPackageFirst].present = true;
        figures.types[kPackageFirst].kind = c.first_kind;
        EXPECT_EQ(unit_class_of(figures, c.figure), c.unit_class);
    }
    // A family whose first figure is missing counts as infantry.
    figures.types[kPackageFirst].present = false;
    // The kind stays at 7, which would give class 3, so the result of 0 shows that the missing
    // first figure decides.
    figures.types[kPackageFirst].kind = 7;
    EXPECT_EQ(unit_class_of(figures, 41), 0);
}

TEST(Census, NoneOutsideTheTickAndCountedOnceUntilAnOrder) {
    ArmyGame a;
    a.soldiers(kComputer, fixture::kSwordsman, 2);
    EXPECT_EQ(a.e().census(), nullptr);
    // Setting the flag by hand opens a tick without running the computers, so the forces can be
    // changed between two questions.
    a.e().in_tick = true;
    const Engine::Census* census = a.e().census();
    ASSERT_NE(census, nullptr);
    EXPECT_TRUE(census->valid);
    EXPECT_EQ(census->soldier_classes[kComputer][0], 2u);

    // Not counted again within the tick.
    a.soldiers(kComputer, fixture::kSwordsman, 1);
    EXPECT_EQ(a.e().census()->soldier_classes[kComputer][0], 2u);
    // An order may move soldiers: the next question counts again.
    a.e().execute(PlayerRename{kComputer, "Nemo"});
    EXPECT_FALSE(a.e().world_census.valid);
    EXPECT_EQ(a.e().census()->soldier_classes[kComputer][0], 3u);

    // A tick ends it.
    a.e().in_tick = false;
    // The real tick must leave the engine as it was found, with no census on offer and the stored
    // one marked invalid, or later questions would read stale counts.
    a.g.sim->computers.tick(50);
    EXPECT_EQ(a.e().census(), nullptr);
    EXPECT_FALSE(a.e().world_census.valid);
}

// Player 1's forces of every kind the census tells apart.
struct ForcesGame : ArmyGame {
    ForcesGame()
        : ArmyGame({}, [](Game& game) {
              game.figures.types.resize(60);
              game.figures.unit_families.push_back(kPackageFirst);
              game.figures.types[kPackageFirst].present = true;
              game.figures.types[kPackageFirst].kind = 7;
          }) {
        World& world = w();
        // The soldiers differ in the one property that decides where they are counted: healthy,
        // healing, dying, on an unlisted island, of a package family, or of an owner beyond the
        // player list. The checks in the tests below depend on this exact set.
        world.add_soldier(soldier_at(kComputer, fixture::kSwordsman, 0, 2, 2));
        world.add_soldier(soldier_at(kComputer, fixture::kRider, 0, 2, 3, Military::kHealing));
        world.add_soldier(soldier_at(kComputer, fixture::kMusketeer, 0, 2, 4, Military::kDying));
        world.add_soldier(soldier_at(kComputer, fixture::kGunner, kOffList, 2, 5));
        world.add_soldier(soldier_at(kComputer, kPackageFirst + 2, 1, 12, 2));
        world.add_soldier(soldier_at(200, fixture::kSwordsman, 0, 3, 3));  // no such player
        world.add_soldier(soldier_at(kRival, fixture::kSwordsman, 0, 3, 3));

        // The order of the ships matters, since the census lists them by position: the sunk ship,
        // the free trader and the cart take 1 to 3, which leaves 0 and 4 as the computer's own
        // ships and 5 as the rival's.
        world.add_ship(sloop_with(kComputer, {25, 37, 0}, 2));  // a swordsman and a gunner aboard
        Ship sunk = sloop_with(kComputer, {29}, 5);
        sunk.sunk = true;
        world.add_ship(sunk);
        Ship trader = sloop_with(kComputer, {}, 3);
        trader.free_trader = 1;
        world.add_ship(trader);
        Ship cart = sloop_with(kComputer, {}, 1);
        cart.figure = Ship::kTradeCart;
        world.add_ship(cart);
        world.add_ship(sloop_with(kComputer, {14}, 0));
        world.add_ship(sloop_with(kRival, {}, 4));
    }
};

TEST(Census, CountsEachKindOfForce) {
    ForcesGame a;
    a.e().in_tick = true;
    const Engine::Census& c = *a.e().census();
    EXPECT_EQ(c.player_count, 4u);
    EXPECT_EQ(c.island_count, 3u);
    // Four players by three islands, stored player by player: the computer's count on island 1 is
    // at 1 * 3 + 1 = 4. The soldier of owner 200 has to be skipped, as its index would lie far
    // outside these 12 entries.
    ASSERT_EQ(c.soldiers_on.size(), 12u);
    // The healing rider and the gunner beyond the island list stand nowhere;
    // the dead musketeer is not counted at all.
    EXPECT_EQ(c.soldiers_on[kComputer * 3 + 0], 1u);
    EXPECT_EQ(c.soldiers_on[kComputer * 3 + 1], 1u);
    EXPECT_EQ(c.soldiers_on[kRival * 3 + 0], 1u);
    // The swordsman, the healing rider, the gunner off the list and the package unit. Healing or
    // standing on an unlisted island removes a unit from the island counts but not from the class
    // counts.
    EXPECT_EQ(c.soldier_classes[kComputer], (ArmyCounts{1, 1, 0, 2}));  // the package unit is of class 3
    // The sunk ship's rider still counts aboard.
    EXPECT_EQ(c.aboard_classes[kComputer], (ArmyCounts{1, 1, 0, 1}));
    // The free trader's and the cart's cannons count, the sunk ship's not.
    EXPECT_EQ(c.cannons[kComputer], 2u + 3 + 1);
    EXPECT_EQ(c.cannons[kRival], 4u);
    const std::vector<Ship>& ships = a.w().ships;
    EXPECT_EQ(c.ships[kComputer], (std::vector<std::uint32_t>{0, 4}));
    EXPECT_EQ(c.ships[kRival], (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(ships.size(), 6u);
    EXPECT_TRUE(c.ships[kPerson].empty());
}

TEST(Census, EveryAnswerIsTheSameWithAndWithoutIt) {
    ForcesGame a;
    const AiPlayer& p = a.record(kComputer);
    // A castle on the computer's ground trains a musketeer; an empty slot is no unit.
    CostBuilding castle;
    castle.kind = CostBuilding::military;
    castle.island = 0;
    castle.x = 5;
    castle.y = 5;
    castle.queue = {CastleSlot{fixture::kMusketeer}, CastleSlot{}, CastleSlot{fixture::kGunner}};
    // The castle has no owner of its own here; the owner of the map cell under it decides whose
    // units it trains.
    a.w().cost_buildings.push_back(castle);
    a.w().islands[0].map.cell(5, 5).owner = kComputer;
    // The first round has to come before in_tick is set, so that it is answered from the World
    // itself.
    const Answers without = ask(a.e(), p);
    a.e().in_tick = true;
    const Answers with = ask(a.e(), p);
    EXPECT_EQ(with, without);
    // Soldiers {1, 1, 0, 2}, units aboard {1, 1, 0, 1} and the castle's musketeer and gunner {0,
    // 0, 1, 1} add up to this.
    EXPECT_EQ(without.counts, (ArmyCounts{2, 2, 1, 4}));
    EXPECT_EQ(without.weighted, 2u * 10 + 2 * 40 + 15 + 4 * 100);
    EXPECT_EQ(without.on_first, 1u);
    // The census does not cover an island beyond the list: the World is asked.
    EXPECT_EQ(without.on_off_list, 1u);
    // Six cannons of 100 each.
    EXPECT_EQ(without.strength, without.weighted + 600);
    // The computer has 515 in units and 600 in cannons, 1115 together, against the rival's one
    // swordsman and four cannons, 410.
    EXPECT_TRUE(without.stronger);
    EXPECT_FALSE(without.weaker);
    ASSERT_EQ(without.ships.size(), 2u);
    EXPECT_EQ(without.ships[0], a.w().ships[0].id);
    EXPECT_EQ(without.ships[1], a.w().ships[4].id);
    // A castle on someone else's ground trains for someone else.
    a.w().islands[0].map.cell(5, 5).owner = kRival;
    // The tick is still open and no order was executed, yet the musketeer and the gunner in
    // training are gone from the count. Castle queues are thus read from the World at each
    // question and are not part of the census.
    EXPECT_EQ(a.e().army_counts(kComputer), (ArmyCounts{2, 2, 0, 3}));
}

TEST(Army, UnitWeightsAreTheDamageASecond) {
    struct Case {
        const char* name;
        std::size_t table_size;  // 0: as made
        std::uint16_t idle;      // a unit family whose work time is 0, 0 none
        ArmyCounts weights;
    };
    // A weight is the hit without its factor of 32, times 1000, over the work time in ms: the
    // rider gives 20 * 1000 / 500 = 40. A work time of 0 must give weight 0 instead of a division
    // by zero, and so must a family whose first figure lies past the end of the table: with 13
    // entries the last index is 12, so gunner 13 is missing.
    const Case cases[] = {
        {"the four families", 0, 0, {10, 40, 15, 100}},
        {"a rider without a work time", 0, fixture::kRider, {10, 0, 15, 100}},
        {"a table of one entry", 1, 0, {0, 0, 0, 0}},
        {"a table of two entries", 2, 0, {10, 0, 0, 0}},
        {"no gunners in the table", 13, 0, {10, 40, 15, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmyGame a({}, [&](Game& game) {
            if (c.table_size != 0) game.figures.types.resize(c.table_size);
            if (c.idle != 0) game.figures.types[c.idle].work_time = 0;
        });
        EXPECT_EQ(a.e().unit_weights(), c.weights);
        a.soldiers(kPerson, fixture::kSwordsman, 3);
        a.soldiers(kPerson, fixture::kGunner, 1);
        EXPECT_EQ(a.e().weighted_army(kPerson), 3 * c.weights[0] + c.weights[3]);
        // Without any figures even the fixed target, a hundred gunners, comes to 0, because the
        // gunner's weight is 0.
        if (c.table_size == 1) {
            EXPECT_EQ(a.e().army_target(a.record(kComputer)), 0u);
            a.w().players[kComputer].set_character(Player::kFixedArmyTarget);
            EXPECT_EQ(a.e().army_target(a.record(kComputer)), 0u);
        }
    }
}

TEST(Army, StrengthsHoldAtTheTopInsteadOfWrapping) {
    ArmyGame a({}, [](Game& game) {
        // The largest hit over 32, times 1000 at 1 ms, is about 134 billion, far above the 32-bit
        // limit of about 4.29 billion. One gunner already reaches the top, and the second checks
        // that the sum holds there too.
        assets::FigureType& gunner = game.figures.types[fixture::kGunner];
        gunner.hit = std::numeric_limits<std::uint32_t>::max();
        gunner.work_time = 1;
    });
    constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(a.e().unit_weights()[3], kTop);
    a.soldiers(kPerson, fixture::kGunner, 2);
    a.soldiers(kRival, fixture::kSwordsman, 1);
    EXPECT_EQ(a.e().weighted_army(kPerson), kTop);
    EXPECT_EQ(a.e().strength(kPerson), kTop);
    // The largest army is never the weakest.
    EXPECT_TRUE(a.e().stronger(kPerson, kRival));
    EXPECT_FALSE(a.e().stronger(kRival, kPerson));
    EXPECT_EQ(a.e().army_target(a.record(kComputer)), kTop);
    EXPECT_EQ(a.e().threat_of(kPerson), kTop);
}

TEST(Army, TheTargetFollowsThePeopleAndTheLevel) {
    struct Case {
        std::uint8_t level;
        bool classic;
        std::uint32_t target;
    };
    // The larger human army weighs 100 (ten swordsmen), with its half 150;
    // the computers' own part is the rival part of 75 (the other
    // computer's 100 × 75 %).
    const Case cases[] = {
        {0, true, 150}, {1, true, 187},  {2, true, 225},  {3, true, 300},
        {6, true, 300}, {0, false, 150}, {2, false, 225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.classic ? " classic" : " own"));
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        ArmyGame a(rules);
        a.w().drought_level = c.level;
        a.soldiers(kPerson, fixture::kSwordsman, 10);
        a.soldiers(kRival, fixture::kSwordsman, 10);
        EXPECT_EQ(a.e().army_target(a.record(kComputer)), c.target);
    }
    // A rival part above the people's decides outside the classic AI.
    ArmyGame a;
    // One swordsman gives a people's part of 10 + 5 = 15, while the rival's ten gunners weigh 1000
    // and 75 % of that is 750, the larger part.
    a.w().drought_level = 0;
    a.soldiers(kPerson, fixture::kSwordsman, 1);
    a.soldiers(kRival, fixture::kGunner, 10);
    EXPECT_EQ(a.e().army_target(a.record(kComputer)), 750u);
    // The fixed target ignores people, level and rivals: a hundred gunners.
    a.w().players[kComputer].set_character(Player::kFixedArmyTarget | Player::kPartnerSizeRule);
    EXPECT_EQ(a.e().army_target(a.record(kComputer)), 100u * 100);
    // A player beyond the World's list reads the blank record.
    AiPlayer stranger;
    // The blank record lacks the fixed-target character just given to the computer, so the answer
    // is again the rival part of 750 and not 10000.
    stranger.player = 9;
    EXPECT_EQ(a.e().army_target(stranger), 750u);
}

TEST(Army, TheRivalTargetOverStrongestRivalShareArmyPercentAndPeople) {
    struct Case {
        const char* name;
        std::uint32_t rival_swordsmen;  // player 2's army, 10 each
        std::uint32_t percent;          // rival_army_percent
        std::uint8_t character;
        std::uint8_t goal;
        std::uint32_t residents;  // the computer's, in one city
        std::uint32_t per_unit;   // inhabitants_per_unit
        std::uint32_t target;
    };
    // S is the strongest rival's weight and G is S times the percentage, here 200 and 150.
    // Character and goal scale G, with fractions dropped: 150 * 125 % = 187. The military goal
    // would give 225 and is cut to S. The people's part is residents over inhabitants per unit,
    // times the swordsman's weight: 800 / 40 * 10 = 200. The larger of the two parts is the
    // target. A trader's 80 % applies to G alone, but a conqueror's 125 % also raises the people's
    // part. Zero inhabitants per unit means no people's part.
    const Case cases[] = {
        {"S 200, G 150, A 100: G", 20, 75, Character::none, Goal::economy, 0, 40, 150},
        {"G above S", 20, 150, Character::none, Goal::economy, 0, 40, 300},
        {"a conqueror: 125 % of G", 20, 75, Character::conqueror, Goal::economy, 0, 40, 187},
        {"a trader: 80 % of G", 20, 75, Character::trader, Goal::economy, 0, 40, 120},
        {"the goal military: 150 % of G, but at most S", 20, 75, Character::none, Goal::military, 0, 40, 200},
        {"the people: 400 / 40 swordsmen", 0, 75, Character::none, Goal::economy, 400, 40, 100},
        {"a trader's people at 100 %", 20, 75, Character::trader, Goal::economy, 1600, 40, 400},
        {"a conqueror's people at 125 %", 0, 75, Character::conqueror, Goal::economy, 1600, 40, 500},
        {"no residents per unit", 0, 75, Character::none, Goal::economy, 1600, 0, 0},
        {"the rival and the people", 20, 75, Character::none, Goal::economy, 800, 40, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmyGame a;
        a.w().balance.general[68] = c.percent;
        a.w().balance.general[67] = c.per_unit;
        a.soldiers(kRival, fixture::kSwordsman, c.rival_swordsmen);
        // The seat that left, the person and the player itself are no rivals.
        a.soldiers(3, fixture::kGunner, 50);
        a.soldiers(kPerson, fixture::kGunner, 50);
        a.soldiers(kComputer, fixture::kGunner, 50);
        City city = make_city(0, 0, kComputer);
        city.residents = {c.residents};
        a.w().set_cities({city});
        AiPlayer& p = a.record(kComputer);
        p.character = c.character;
        p.goal = c.goal;
        EXPECT_EQ(a.e().rival_army_target(p), c.target);
    }
    // A rival of the pirates' faction is none either.
    ArmyGame a;
    a.soldiers(kRival, fixture::kSwordsman, 20);
    a.w().players[kRival].faction = fixture::kPirates;
    EXPECT_EQ(a.e().rival_army_target(a.record(kComputer)), 0u);
}

TEST(Army, StrongerCountsTheCannonsAfloat) {
    struct Case {
        const char* name;
        std::uint32_t own_swordsmen;
        std::uint8_t own_cannons;
        bool own_sunk;
        std::uint32_t rival_swordsmen;
        bool stronger;
    };
    // A cannon counts 100, as much as ten swordsmen of 10. Equal strength counts as stronger for
    // the player asked about first, so stronger can hold in both directions at once.
    const Case cases[] = {
        {"equal armies", 5, 0, false, 5, true},
        {"a swordsman less", 4, 0, false, 5, false},
        {"a cannon makes up for ten swordsmen", 0, 1, false, 10, true},
        {"but not for eleven", 0, 1, false, 11, false},
        {"a sunk ship's cannons count nothing", 0, 1, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmyGame a;
        a.soldiers(kComputer, fixture::kSwordsman, c.own_swordsmen);
        a.soldiers(kRival, fixture::kSwordsman, c.rival_swordsmen);
        Ship ship = sloop_with(kComputer, {}, c.own_cannons);
        ship.sunk = c.own_sunk;
        a.w().add_ship(ship);
        EXPECT_EQ(a.e().stronger(kComputer, kRival), c.stronger);
        // The same comparison again, now answered with the census, which must leave out a sunk
        // ship's cannons too.
        a.e().in_tick = true;
        EXPECT_EQ(a.e().stronger(kComputer, kRival), c.stronger);
    }
}

TEST(Army, SoldiersNearTheKontor) {
    ArmyGame a;
    City city = make_city(0, 0, kComputer);
    city.kontor_x = 2;  // island 0 lies at (1, 1): the Kontor at world tile (3, 3)
    city.kontor_y = 2;
    a.w().set_cities({city});
    World& w = a.w();
    // The distance is the longer axis plus a quarter of the shorter, in whole tiles, and the
    // radius is inclusive. The last four soldiers stand on or by the Kontor's tile and drop out
    // through island, activity or owner alone.
    w.add_soldier(soldier_at(kComputer, fixture::kSwordsman, 0, 3, 3));  // 0
    w.add_soldier(soldier_at(kComputer, fixture::kSwordsman, 0, 7, 3));  // 4
    w.add_soldier(soldier_at(kComputer, fixture::kSwordsman, 0, 3, 7));  // 4
    w.add_soldier(soldier_at(kComputer, fixture::kSwordsman, 0, 7, 5));  // 4 + 2 / 4 = 4
    w.add_soldier(soldier_at(kComputer, fixture::kSwordsman, 0, 7, 7));  // 4 + 4 / 4 = 5
    w.add_soldier(soldier_at(kComputer, fixture::kSwordsman, 1, 3, 3));  // another island
    w.add_soldier(soldier_at(kComputer, fixture::kSwordsman, 0, 3, 3, Military::kHealing));
    w.add_soldier(soldier_at(kComputer, fixture::kSwordsman, 0, 3, 3, Military::kDying));
    w.add_soldier(soldier_at(kRival, fixture::kSwordsman, 0, 3, 3));
    const auto ids = [&](std::int32_t radius, std::size_t limit) {
        std::vector<std::uint32_t> list;
        for (const Soldier* s : a.e().soldiers_near(kComputer, w.cities[0], radius, limit))
            list.push_back(s->id);
        return list;
    };
    const std::uint32_t first = w.soldiers[0].id;
    EXPECT_EQ(ids(4, 10), (std::vector<std::uint32_t>{first, first + 1, first + 2, first + 3}));
    EXPECT_EQ(ids(5, 10).size(), 5u);
    EXPECT_EQ(ids(3, 10), (std::vector<std::uint32_t>{first}));
    // The limit cuts the list off in the World's order of soldiers.
    EXPECT_EQ(ids(5, 2), (std::vector<std::uint32_t>{first, first + 1}));
    EXPECT_TRUE(ids(5, 0).empty());
    // Either coordinate missing means there is no Kontor to measure from, so the list is empty;
    // each is cleared in turn while the other is set.
    w.cities[0].kontor_y.reset();
    EXPECT_TRUE(ids(5, 10).empty());
    w.cities[0].kontor_y = 2;
    w.cities[0].kontor_x.reset();
    EXPECT_TRUE(ids(5, 10).empty());
}

TEST(Army, HoldsAboardAndFreeHolds) {
    ArmyGame a;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> holds;  // the sloop uses 3
        std::uint32_t aboard;
        std::uint32_t free;
    };
    // Units are the wares 25 to 44, counted over the whole cargo list. Free holds are the empty
    // ones among the first three only: in the second case the units 25, 44 and 40 give 3 aboard,
    // while the empty fifth hold is out of reach. A ship with an empty cargo list has no free hold
    // either, even though the sloop could use three.
    const Case cases[] = {
        {"units, goods and room", {25, 0, 14}, 1, 1},
        {"units beyond the usable holds count aboard", {25, 44, 14, 40, 0}, 3, 0},
        {"every usable hold loaded", {14, 14, 14, 0, 0}, 0, 0},
        {"no holds", {}, 0, 0},
        {"wares 24 and 45 are no units", {24, 45, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ship ship = sloop_with(kComputer, {});
        for (const std::uint8_t ware : c.holds) {
            CargoSlot hold;
            hold.ware = ware;
            ship.cargo.push_back(hold);
        }
        EXPECT_EQ(a.e().soldiers_aboard(ship), c.aboard);
        EXPECT_EQ(a.e().free_holds(ship), c.free);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
