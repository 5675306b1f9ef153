// Sea fights: choosing and chasing an enemy, turning broadside, firing and
// reloading, landed hits, the white flag, sinking and the counters.

#include <gtest/gtest.h>

#include "sim/fleet/fleet.h"
#include "sim/forces/combat.h"
#include "tests/sim/fleet_fixture.h"
#include "tests/sim/ship_war_fixture.h"

namespace tavro::sim {
namespace {

using fixture::ShipWar;

// The first of two neighbouring cargo numbers that the sinking test expects to be counted as land
// units.
constexpr std::uint8_t kAboardUnit = 30;

// Two ships of players 0 and 1 at war, `a` with the other as its target.
struct Duel {
    ShipWar sea;
    std::uint32_t a = 0;
    std::uint32_t b = 0;

    // Ships and war come before start(), and combat->update() before the first naval_combat call;
    // the tests below keep this order. Both ships lie in row 30, so bx - ax is their distance.
    Duel(std::int32_t ax, std::int32_t bx, std::uint8_t a_cannons = 12, std::uint8_t b_cannons = 2) {
        a = sea.ship(0, ax, 30, fixture::kFrigate, a_cannons);
        b = sea.ship(1, bx, 30, fixture::kFrigate, b_cannons);
        sea.war(0, 1);
        // Both target fields name the enemy, so the duel begins with the choice already made.
        sea.get(a).target = fixture::ship_target(b);
        sea.get(a).order_target = fixture::ship_target(b);
        sea.start();
        sea.combat->update();
    }
    Ship& ship_a() { return sea.get(a); }
};

TEST(NavalCombatFire, AShipFacingBroadsideFiresAndReloadsByItsCannons) {
    struct Case {
        std::uint8_t cannons;
        std::uint64_t reload_ms;
    };
    // More cannons load faster: 2 need 3000 ms, 5 need 2400 and 12 need 2000.
    for (const Case c : {Case{12, 2000}, Case{2, 3000}, Case{5, 2400}}) {
        SCOPED_TRACE(static_cast<int>(c.cannons));
        Duel duel(20, 22, c.cannons);
        duel.sea.world.time_ms = 5000;
        Ship& a = duel.ship_a();
        a.direction = 0;  // the enemy lies east: north is broadside
        ASSERT_TRUE(duel.sea.fleet->naval_combat(a));
        const auto fired = duel.sea.events_of(ShipEvent::Kind::cannons_fired);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].detail, 2);
        ASSERT_EQ(duel.sea.world.hits.size(), 1u);
        EXPECT_EQ(duel.sea.world.hits[0].victim, fixture::ship_target(duel.b));
        // Firing does not hurt the enemy yet; it queues a hit that falls due 400 ms later.
        EXPECT_EQ(duel.sea.world.hits[0].due_ms, 5000 + 400);
        // Loading counts from the shot at 5000, not from the moment the hit lands.
        EXPECT_EQ(a.next_shot_ms, 5000 + c.reload_ms);
        EXPECT_EQ(a.activity, 3) << "standing, it waits";
        // Not loaded yet: no second shot.
        a.activity = 0;
        // The clock still stands at 5000, before next_shot_ms. The call returns true all the same,
        // because the ship remains in the fight while it loads.
        EXPECT_TRUE(duel.sea.fleet->naval_combat(a));
        EXPECT_EQ(duel.sea.world.hits.size(), 1u);
    }
}

// Directions count eighths clockwise from north, 0 to 7. A ship fires at right angles to its
// bearing, so it picks the nearer of two headings and turns by one step per call.
TEST(NavalCombatTurn, TheShipTurnsToTheNearerBroadsideOneEighthAtATime) {
    struct Case {
        std::uint8_t direction;
        std::uint8_t turned;  // after the first eighth
        // The broadside aimed for, which may still be several steps away from the direction just
        // reached.
        std::uint8_t turn_to;
    };
    // The enemy lies east (bearing 2): broadsides are north (0) and south (4).
    const Case cases[] = {
        {2, 1, 0},  // a tie: toward (bearing + 6), counter-clockwise
        {3, 4, 4},  // one eighth clockwise
        {7, 0, 0},  // one eighth clockwise over north
        {6, 7, 0},  // two eighths clockwise
        {5, 4, 4},  // one eighth counter-clockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        Duel duel(20, 22);
        Ship& a = duel.ship_a();
        a.direction = c.direction;
        ASSERT_TRUE(duel.sea.fleet->naval_combat(a));
        // Facing 6 with the enemy at bearing 2, both broadsides are two eighths away; the tie goes
        // to (2 + 6) mod 8 = 0, so the first step is 7.
        EXPECT_EQ(a.direction, c.turned);
        EXPECT_EQ(a.turn_to, c.turn_to);
        EXPECT_EQ(a.activity, 2);
        // An eighth takes 200 ms, during which the ship counts as turning.
        EXPECT_EQ(a.duration_us, 200'000u);
        // No shot in the same call, even where the first eighth already brings the ship broadside,
        // as from 3 to 4.
        EXPECT_TRUE(duel.sea.world.hits.empty());
    }
}

// The enemy is ten tiles off, out of cannon range. An engaging ship makes it the new target and
// keeps the old errand for later; a held ship leaves both alone.
TEST(NavalCombatChase, AnEngagingShipChasesAnEnemyOutOfReachAndQueuesItsErrand) {
    ShipWar sea;
    const std::uint32_t a = sea.ship(0, 10, 30, fixture::kFrigate, 4);
    sea.ship(1, 20, 30, fixture::kFrigate, 4);
    sea.war(0, 1);
    Ship& ship = sea.get(a);
    ship.engage = true;
    ship.target = fixture::point_target(40, 40);
    // Steps already planned toward the old target. They have to go, or the ship would sail on
    // along the former route before turning to the chase.
    ship.steps = {0x21, 0x21};
    sea.start();
    sea.combat->update();
    // False although an enemy was chosen: nothing is fired or turned in this call, and the ship is
    // left free to sail.
    EXPECT_FALSE(sea.fleet->naval_combat(ship));
    EXPECT_EQ(ship.target.kind, Target::kShip);
    EXPECT_EQ(ship.queue, std::vector<Target>{fixture::point_target(40, 40)});
    EXPECT_TRUE(ship.steps.empty());
    // Held, it does not give chase.
    ShipWar held;
    const std::uint32_t h = held.ship(0, 10, 30, fixture::kFrigate, 4);
    held.ship(1, 20, 30, fixture::kFrigate, 4);
    held.war(0, 1);
    // Holding rules out the chase, not the fight itself; the next test has a held ship fire at an
    // enemy in reach.
    held.get(h).hold = true;
    held.get(h).target = fixture::point_target(40, 40);
    held.start();
    held.combat->update();
    EXPECT_FALSE(held.fleet->naval_combat(held.get(h)));
    EXPECT_EQ(held.get(h).target, fixture::point_target(40, 40));
}

TEST(NavalCombatPeace, NoCannonsTheWhiteFlagOrPeaceMeanNoFight) {
    struct Case {
        const char* name;
        std::uint8_t cannons;
        bool white_flag;
        bool war;
        bool hold;
        bool fires;
    };
    const Case cases[] = {
        {"no cannons", 0, false, true, false, false}, {"the white flag", 4, true, true, false, false},
        {"peace", 4, false, false, false, false},     {"held, an enemy in reach", 4, false, true, true, true},
        {"at war", 4, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipWar sea;
        const std::uint32_t a = sea.ship(0, 20, 30, fixture::kFrigate, c.cannons);
        // The enemy carries no cannons, so any shot recorded comes from the ship under test.
        sea.ship(1, 22, 30, fixture::kFrigate, 0);
        if (c.war) sea.war(0, 1);
        sea.get(a).white_flag = c.white_flag;
        sea.get(a).hold = c.hold;
        // Already broadside to the east, so the ten ticks are not spent turning.
        sea.get(a).direction = 0;
        sea.start();
        sea.run(10);
        EXPECT_EQ(sea.events_of(ShipEvent::Kind::cannons_fired).empty(), !c.fires);
    }
}

// Plays a whole fight through the normal ticks: a chase over 17 tiles, then 12 cannons against 2
// until the weaker ship goes down.
TEST(NavalCombatDuel, TheStrongerShipSinksTheOtherWhichLeavesWhenItHasSunk) {
    Duel duel(5, 22);
    ShipWar& sea = duel.sea;
    sea.get(duel.b).direction = 2;
    std::uint32_t ticks = 0;
    // The limit ends a fight that does not finish, so the assertion below can report it instead of
    // the loop running on.
    while (!sea.get(duel.b).sunk && ticks < 2000) {
        sea.run(1);
        ++ticks;
    }
    ASSERT_TRUE(sea.get(duel.b).sunk) << "after " << ticks << " ticks";
    EXPECT_FALSE(sea.get(duel.a).sunk);
    EXPECT_FALSE(sea.events_of(ShipEvent::Kind::cannons_fired).empty());
    // Several hits have to land before the last one; the hit that sinks the ship is reported as
    // sunk and not as attacked.
    EXPECT_GE(sea.events_of(ShipEvent::Kind::attacked).size(), 4u);
    const auto sunk = sea.events_of(ShipEvent::Kind::sunk);
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].ship, duel.b);
    EXPECT_EQ(sunk[0].other, 0);
    const Ship& wreck = sea.get(duel.b);
    EXPECT_EQ(wreck.activity, 4);
    // Odd directions are the diagonals, where a sinking ship ends up.
    EXPECT_EQ(wreck.direction & 1, 1);
    // The third score counts ships sunk and the fourth ships lost, so one sinking changes one
    // entry on each side.
    EXPECT_EQ(sea.world.players[0].scores, (std::array<std::uint32_t, 4>{0, 0, 1, 0}));
    EXPECT_EQ(sea.world.players[1].scores, (std::array<std::uint32_t, 4>{0, 0, 0, 1}));
    // The wreck stays for its sinking time, then leaves the world.
    sea.run(2000 / 50 + 200 / 50 + 2);
    // 40 + 4 + 2 = 46 ticks of 50 ms cover the 2000 ms of sinking, the 200 ms of a possible swing
    // and a margin. The ship is looked up by id again, as the wreck reference must not be read
    // after it has left.
    EXPECT_EQ(sea.world.ship(duel.b), nullptr);
}

TEST(NavalCombatSink, SinkingSwingsToTheNextClockwiseDiagonal) {
    struct Case {
        std::uint8_t direction;
        std::uint8_t after;
        std::uint32_t us;
    };
    // An even direction swings one eighth on, which adds 200,000 to the 2,000,000 us of sinking: 0
    // becomes 1. A ship on 3 already lies diagonally and takes the plain time.
    for (const Case c : {Case{0, 1, 2'200'000}, Case{6, 7, 2'200'000}, Case{3, 3, 2'000'000}}) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        ShipWar sea;
        const std::uint32_t id = sea.ship(0, 20, 30);
        sea.get(id).direction = c.direction;
        // Pushes the ship off the middle of its cell; sinking has to bring it back to 20 * 4096 +
        // 2048, the centre of column 20.
        sea.get(id).fine_x += 700;
        sea.get(id).queue = {fixture::point_target(1, 1)};
        sea.get(id).exploring = 4;
        sea.start();
        sea.fleet->sink(sea.get(id), 1);
        const Ship& ship = sea.get(id);
        EXPECT_EQ(ship.direction, c.after);
        EXPECT_EQ(ship.duration_us, c.us);
        EXPECT_EQ(ship.fine_x, 20 * 4096 + 2048);
        EXPECT_TRUE(ship.queue.empty());
        EXPECT_EQ(ship.exploring, 0);
        // Exploring is dropped silently, since the loss of the ship is reported by its own event.
        EXPECT_TRUE(sea.events_of(ShipEvent::Kind::exploring_ended).empty());
    }
}

TEST(NavalCombatSink, AYardForgetsTheShipItRepairedAndLandUnitsAreCounted) {
    ShipWar sea;
    const std::uint32_t id = sea.ship(0, 20, 30);
    // Two slots of land units holding 1 and 2, and an empty one that must not count.
    sea.get(id).cargo = {CargoSlot{kAboardUnit, 1, 0, 0}, CargoSlot{kAboardUnit + 1, 2, 0, 0}, CargoSlot{}};
    CostBuilding yard;
    yard.ship = id;
    sea.world.add_cost_building(yard);
    sea.start();
    sea.fleet->sink(sea.get(id), 1);
    // 0 stands for no ship, so the yard does not go on pointing at a ship that is about to leave
    // the world.
    EXPECT_EQ(sea.world.cost_buildings[0].ship, 0u);
    // The units score rises by 2, one for each occupied slot, not by the 3 that the amounts add up
    // to. The loser books them as lost, the other player as destroyed.
    EXPECT_EQ(sea.world.players[0].scores, (std::array<std::uint32_t, 4>{0, 2, 0, 1}));
    EXPECT_EQ(sea.world.players[1].scores, (std::array<std::uint32_t, 4>{2, 0, 1, 0}));
}

TEST(NavalCombatHit, HitPointsFallOrTheShipSinks) {
    struct Case {
        const char* name;
        std::uint32_t hit_points;
        std::uint32_t damage;
        bool sinks;
        std::uint32_t left;
    };
    const std::uint32_t most = fixture::kWarshipHealth;
    // A value above the maximum is cut before the damage is taken off: most + 900 less most - 1
    // leaves 1, where the uncut sum would leave 901.
    const Case cases[] = {
        {"equal sinks", 500, 500, true, 0},
        {"one lower leaves 1", 500, 499, false, 1},
        {"above the maximum counts as the maximum", most + 900, most - 1, false, 1},
        {"0 counts as the maximum", 0, most, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipWar sea;
        const std::uint32_t id = sea.ship(0, 20, 30);
        sea.start();
        // Set after start() and right before the hit, so the odd values 0 and most + 900 reach it
        // unchanged.
        sea.get(id).hit_points = c.hit_points;
        sea.fleet->hit(id, c.damage, 1, false);
        EXPECT_EQ(sea.get(id).sunk, c.sinks);
        EXPECT_EQ(sea.get(id).hit_points, c.left);
        // A hit that sinks raises no attacked event, so the player is not told twice about one
        // blow.
        EXPECT_EQ(sea.events_of(ShipEvent::Kind::attacked).size(), c.sinks ? 0u : 1u);
    }
}

TEST(NavalCombatSurrender, OnlyPirateHitsMakeAShipStrikeItsFlag) {
    struct Case {
        const char* name;
        PlayerKind owner;
        FactionBehaviour behaviour;
        bool from_pirates;
        std::uint32_t hit_points;
        std::uint8_t attacker_cannons;  // a ship of the attacker 5 tiles away; 0 none
        bool classic;
        bool surrenders;
    };
    const std::uint32_t most = fixture::kWarshipHealth;
    // Two things turn on the owner: persons and pirates fight on, traders give up at the first
    // pirate hit. A computer settler gives up when the attacker's nearby ship is stronger, when
    // its own hull is weakened, or under classic_ai.
    const Case cases[] = {
        {"a tower's hit", PlayerKind::computer, FactionBehaviour::free_trader, false, most, 0, false, false},
        {"a person's ship", PlayerKind::human, FactionBehaviour::settlers, true, most, 0, false, false},
        {"a trader's ship", PlayerKind::nobody, FactionBehaviour::free_trader, true, most, 0, false, true},
        {"a settler at half strength", PlayerKind::computer, FactionBehaviour::settlers, true, most, 0, false,
         false},
        {"a settler outgunned", PlayerKind::computer, FactionBehaviour::settlers, true, most, 8, false, true},
        {"a settler against a weaker ship", PlayerKind::computer, FactionBehaviour::settlers, true, most, 2,
         false, false},
        {"a settler weakened", PlayerKind::computer, FactionBehaviour::settlers, true, most / 2, 0, false,
         true},
        {"a settler, classic computers", PlayerKind::computer, FactionBehaviour::settlers, true, most, 0,
         true, true},
        {"a pirate", PlayerKind::nobody, FactionBehaviour::pirates, true, most, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipWar sea;
        // Faction 1 is the attacker's and faction 2 the victim's, whose behaviour changes from row
        // to row.
        sea.world.factions = {Faction{}, Faction{}, Faction{}};
        sea.world.factions[1].behaviour = FactionBehaviour::pirates;
        sea.world.factions[2].behaviour = c.behaviour;
        sea.world.players[0].kind = c.owner;
        sea.world.players[0].faction = 2;
        sea.world.players[1].faction = 1;
        sea.rules.bugs.classic_ai = c.classic;
        // The victim's 4 cannons are the measure for the attacker's 8, which make it strike, and
        // 2, which do not.
        const std::uint32_t id = sea.ship(0, 20, 30, fixture::kFrigate, 4);
        if (c.attacker_cannons != 0) sea.ship(1, 25, 30, fixture::kFrigate, c.attacker_cannons);
        sea.start();
        sea.get(id).hit_points = c.hit_points;
        // A planned step, there to show whether the ship stops: surrender clears the route, a
        // plain hit leaves it.
        sea.get(id).steps = {0x21};
        // The damage of 1 is too small to sink it, so the outcome is the decision about the flag
        // alone.
        sea.fleet->hit(id, 1, 1, c.from_pirates);
        EXPECT_EQ(sea.get(id).white_flag, c.surrenders);
        EXPECT_EQ(sea.events_of(ShipEvent::Kind::white_flag).size(), c.surrenders ? 1u : 0u);
        EXPECT_EQ(sea.get(id).steps.empty(), c.surrenders);
    }
}

TEST(NavalCombatPirates, APirateMeetingAWhiteFlagPlundersInsteadOfFiring) {
    ShipWar sea;
    sea.world.factions = {Faction{}, Faction{}};
    sea.world.factions[1].behaviour = FactionBehaviour::pirates;
    // Becomes player 2, after the two that ShipWar starts with, and belongs to the pirate faction
    // at index 1.
    sea.add_player(PlayerKind::nobody, 1);
    const std::uint32_t pirate = sea.ship(2, 20, 30, fixture::kFrigate, 4);
    const std::uint32_t victim = sea.ship(0, 22, 30);
    sea.get(victim).white_flag = true;
    sea.war(0, 2);
    sea.get(pirate).order_target = fixture::ship_target(victim);
    sea.get(pirate).target = fixture::ship_target(victim);
    // Broadside, armed, at war and in range, so the white flag is the one thing left to keep it
    // from firing.
    sea.get(pirate).direction = 0;
    sea.start();
    sea.combat->update();
    // False means the cannons have no claim on the ship this tick, and no hit has been queued
    // either.
    EXPECT_FALSE(sea.fleet->naval_combat(sea.get(pirate)));
    EXPECT_TRUE(sea.world.hits.empty());
}

}  // namespace
}  // namespace tavro::sim
