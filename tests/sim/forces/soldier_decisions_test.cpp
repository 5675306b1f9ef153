/*
 * Checks the decisions of single soldiers: how long a run takes, when a route is planned, whom
 * they hunt, what happens on arrival, and how they wander, die and fire. Most tests call one
 * military method directly on a small battlefield, which means they must refresh the combat view
 * and set the plan budget themselves, as no tick does it for them. The rest run whole ticks of 50
 * ms. Random draws are checked by comparing the military stream, random[7], with a copy, because
 * one draw too many would shift every later decision.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/forces/military.h"
#include "tests/sim/military_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Battlefield;

// The time is cells times terrain factor times a constant for the direction, divided by the
// figure's speed. Each block changes one of these and leaves the rest.
TEST(SoldierRun, DurationByDirectionTerrainCrowdingAndFigure) {
    Battlefield field;
    const std::uint32_t first = field.soldier(0, fixture::kSwordsman, 10, 10);
    const std::uint32_t me = field.soldier(0, fixture::kSwordsman, 20, 20);
    const Military& m = field.military;
    // One straight cell: 32 * 3125000 / 200 = 500000.
    EXPECT_EQ(m.run_us(field.get(me), 2, 1), 500000u);  // factor 32, Speed 200: half a second a cell
    // Direction 3 is diagonal, with a constant larger by the square root of two. Multiplying
    // before dividing matters: two cells give 1414213, while twice the rounded single cell would
    // give 1414212.
    EXPECT_EQ(m.run_us(field.get(me), 3, 2), 2u * 32 * 4419417 / 200);
    // Crowding: only a soldier with a smaller id within two cells slows it, by a quarter.
    field.get(first).x = field.get(me).x + 2 * 2048;
    field.get(first).y = field.get(me).y;
    // A quarter more turns factor 32 into 40, so the cell takes 625000 instead of 500000.
    EXPECT_EQ(m.run_us(field.get(me), 2, 1), 40u * 3125000 / 200);
    // The soldier with the smaller id is not slowed by the other, so of two crowding each other
    // one keeps its pace.
    EXPECT_EQ(m.run_us(field.get(first), 2, 1), 500000u);
    // The dying do not crowd anybody, even within two cells.
    field.get(first).activity = Military::kDying;
    EXPECT_EQ(m.run_us(field.get(me), 2, 1), 500000u);
    field.get(first).activity = Military::kWaiting;
    field.get(first).x += 2048;  // three cells away
    EXPECT_EQ(m.run_us(field.get(me), 2, 1), 500000u);
    // Terrain factor 120 crowded would be 150: capped at 126.
    field.get(first).x -= 2048;
    // The other soldier is back within two cells and waiting, so the crowding rule applies to the
    // new terrain factor.
    fixture::type_of(field.table, fixture::kPathBareGround).walk_speed = {120, 120, 120, 120};
    EXPECT_EQ(m.run_us(field.get(me), 2, 1), 126u * 3125000 / 200);
    // Undefined figure: Speed 200, class 0. Speed 1: fifteen odd cells at 126 saturate.
    field.get(me).figure = 33;
    EXPECT_EQ(m.run_us(field.get(me), 2, 1), 126u * 3125000 / 200);
    field.get(me).figure = fixture::kSwordsman;
    field.figures.types[fixture::kSwordsman].speed = 1;
    // 15 * 126 * 4419417 is 8,352,698,130, more than 32 bits hold. The result must stop at the
    // maximum, as a wrapped value would make the longest run a short one.
    EXPECT_EQ(m.run_us(field.get(me), 3, 15), 0xFFFFFFFFu);
    field.figures.types[fixture::kSwordsman].speed = 0;  // counts as 1
    EXPECT_EQ(m.run_us(field.get(me), 3, 15), 0xFFFFFFFFu);
}

TEST(SoldierPlan, StoresARouteAndDrawsAShiftOnlyAfterFailures) {
    Battlefield field;
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
    Soldier& s = field.get(id);
    // The budget is set by hand, since plan_to is called outside a tick.
    field.military.plan_budget = 8;
    const halvkit::core::Random before = field.world.random[7];
    ASSERT_TRUE(field.military.plan_to(s, Battlefield::cell_target(20, 10), 45, false));
    EXPECT_EQ(field.world.random[7], before);  // no failures, no draw
    EXPECT_FALSE(s.path.empty());
    EXPECT_EQ(s.path_index, 0u);
    EXPECT_EQ(s.plan_radius, 45);
    EXPECT_EQ(field.military.plan_budget, 7u);
    // After a failure one value is drawn, and the success clears the count.
    s.failures = 2;
    ASSERT_TRUE(field.military.plan_to(s, Battlefield::cell_target(10, 20), 40, false));
    // The first plan drew nothing, so the stream was still at `before`; one step from there must
    // match it exactly.
    halvkit::core::Random once = before;
    (void)once.next();
    EXPECT_EQ(field.world.random[7], once);
    EXPECT_EQ(s.failures, 0);
    EXPECT_EQ(s.plan_radius, 40);
    // Standing on the goal: true, and the path stays as it was.
    const std::vector<std::uint8_t> path = s.path;
    // Success without a route: a caller cannot take true to mean that a new path was stored.
    EXPECT_TRUE(field.military.plan_to(s, Battlefield::cell_target(10, 10), 45, false));
    EXPECT_EQ(s.path, path);
    // Without a figure or with a target without cells: false, and no plan is spent.
    const std::uint32_t budget = field.military.plan_budget;
    s.figure = 33;
    EXPECT_FALSE(field.military.plan_to(s, Battlefield::cell_target(20, 10), 45, false));
    s.figure = fixture::kSwordsman;
    // No soldier has id 999, so the target covers no cells.
    EXPECT_FALSE(field.military.plan_to(s, Battlefield::soldier_target(999), 45, false));
    EXPECT_EQ(field.military.plan_budget, budget);
}

// A tick grants eight plans. The first soldier turned away is remembered in resume_id, and the
// next tick's order starts with it, so that the same soldiers do not lose out every time.
TEST(SoldierPlan, NineSoldiersWantingPlansGetEightTheNinthGoesFirstNextTick) {
    Battlefield field;
    std::vector<std::uint32_t> ids;
    for (int k = 0; k < 9; ++k) {
        ids.push_back(field.soldier(0, fixture::kSwordsman, 4 + 2 * k, 4));
        field.get(ids.back()).target = Battlefield::cell_target(static_cast<std::uint32_t>(4 + 2 * k), 30);
    }
    field.run(1);
    EXPECT_EQ(field.military.plans_this_tick(), 8u);
    EXPECT_EQ(field.military.resume_id, ids[8]);
    EXPECT_EQ(field.get(ids[8]).activity, Military::kWaiting);
    // The wait lasts exactly one tick, so the soldier decides again in the next.
    EXPECT_EQ(field.get(ids[8]).duration_us, 50000u);
    field.run(1);
    EXPECT_EQ(field.military.tick_order.front(), ids[8]);
    EXPECT_EQ(field.get(ids[8]).activity, Military::kRunning);
}

// The same scene with four and with five plans left: below five the soldier does not start to
// engage but waits and is noted as the one to resume with.
TEST(SoldierPlan, EngagingNeedsFivePlansLeft) {
    for (const std::uint32_t budget : {4u, 5u}) {
        SCOPED_TRACE(budget);
        Battlefield field;
        field.war(0, 1);
        const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
        field.soldier(1, fixture::kSwordsman, 18, 10);
        Soldier& s = field.get(id);
        s.aggressive = 1;
        // decide() is called without a tick, so the combat view has to be brought up to date with
        // the two soldiers first.
        field.combat.update();
        field.military.plan_budget = budget;
        field.military.decide(s);
        if (budget == 4) {
            EXPECT_EQ(field.military.resume_id, id);
            EXPECT_EQ(s.activity, Military::kWaiting);
        } else {
            EXPECT_EQ(field.military.resume_id, Military::kNobody);
            EXPECT_EQ(s.activity, Military::kRunning);
            // Direction 2 leads east, toward the enemy eight cells away on the same row.
            EXPECT_EQ(s.run_direction, 2);
        }
    }
}

// An enemy close by but on the next island is passed over: no plan is spent,
// and one value of the military stream is drawn only after failures.
TEST(SoldierPlan, AnEnemyOnAnotherIslandDrawsOnlyAfterFailures) {
    for (const std::uint8_t failures : {0, 2}) {
        SCOPED_TRACE(static_cast<int>(failures));
        Battlefield field({fixture::open_ground(20, 20), fixture::open_ground(20, 20)});
        field.war(0, 1);
        // The east edge of the first island and the west edge of the second: six cells apart.
        const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 42, 20);
        field.soldier(1, fixture::kSwordsman, 48, 20);
        Soldier& s = field.get(id);
        s.aggressive = 1;
        s.failures = failures;
        field.combat.update();
        field.military.plan_budget = 8;
        const halvkit::core::Random before = field.world.random[7];
        field.military.decide(s);
        halvkit::core::Random expected = before;
        // Mirrors the draw expected after failures; without failures the stream must not move at
        // all.
        if (failures > 0) (void)expected.next();
        EXPECT_EQ(field.world.random[7], expected);
        EXPECT_EQ(field.military.plan_budget, 8u);
        // The enemy is not shot at either.
        EXPECT_TRUE(field.world.hits.empty());
    }
}

// Goes through all 60 combinations of rule, behaviour, player kind and stance against a rule
// written out in the test. Stance 0 is neither patrolling nor aggressive, 1 is patrolling and 2 is
// aggressive.
TEST(SoldierHunt, FreeToHuntByPlayerKindRuleBehaviourAndStance) {
    for (const bool classic : {false, true}) {
        for (std::uint8_t behaviour = 0; behaviour <= 4; ++behaviour) {
            for (const PlayerKind kind : {PlayerKind::human, PlayerKind::computer}) {
                for (int stance = 0; stance < 3; ++stance) {
                    SCOPED_TRACE(testing::Message() << classic << " behaviour " << int(behaviour) << " kind "
                                                    << int(kind) << " stance " << stance);
                    Battlefield field;
                    field.rules.bugs.classic_ai = classic;
                    field.world.players[0] = fixture::make_player(kind, behaviour);
                    Soldier s;
                    s.owner = 0;
                    s.patrolling = stance == 1 ? 1 : 0;
                    s.aggressive = stance == 2 ? 1 : 0;
                    bool expected = stance != 0;
                    // A computer player's soldier hunts unless its behaviour is 0 under the modern
                    // rule. For a human, behaviours 2 and 3 alone free it, and the classic rule
                    // changes nothing.
                    if (kind == PlayerKind::computer) {
                        expected = expected || classic || behaviour != 0;
                    } else {
                        expected = expected || behaviour == 2 || behaviour == 3;
                    }
                    EXPECT_EQ(field.military.free_to_hunt(s), expected);
                    s.owner = 200;  // no player: only the stance counts
                    EXPECT_EQ(field.military.free_to_hunt(s), stance != 0);
                }
            }
        }
    }
}

TEST(SoldierArrival, HealingTakesTenSecondsAndRestoresFullHealth) {
    Battlefield field;
    field.building(fixture::kFieldClinic, 0, 6, 6, 0);
    // The building's corner is cell 16 on both axes, so the soldier starts four cells east of it.
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 2 * (2 + 6) + 4, 2 * (2 + 6));
    Soldier& s = field.get(id);
    s.health = 50;
    s.target = Battlefield::building_target(0, 6, 6);
    EXPECT_EQ(field.military.friendly_goal(s, s.target), 1);
    field.run(60);  // walks over and starts healing
    ASSERT_EQ(field.get(id).activity, Military::kHealing);
    // While it is being healed a soldier is no valid fighter, so nobody can engage it.
    EXPECT_FALSE(field.combat.fighter(Battlefield::soldier_target(id)).valid);
    // Cleared so that the healing is the first event found below.
    field.military.events.clear();
    // 200 ticks of 50 ms are the full ten seconds; the healing had already begun within the 60
    // ticks before.
    field.run(200);
    EXPECT_EQ(field.get(id).health, 320u);
    ASSERT_FALSE(field.military.events.empty());
    EXPECT_EQ(field.military.events[0].kind, MilitaryEvent::Kind::soldier_healed);
    EXPECT_EQ(field.military.events[0].actor, Battlefield::soldier_target(id));
}

// Looks for a free cell around the first pair of coordinates and, among equally good ones, the one
// nearest to the second pair.
TEST(SoldierArrival, FreeCellTakesTheNearestThenTheFirstInScanOrder) {
    Battlefield field;
    const std::vector<std::uint64_t> none;
    EXPECT_EQ(field.military.free_cell(10, 10, 10, 10, none), (TilePos{10, 10}));
    // A cell is packed into one 64-bit number, a coordinate in each half.
    const std::vector<std::uint64_t> taken = {std::uint64_t{10} << 32 | 10};
    // From (10, 10) all eight neighbours are one step away, so the first one scanned wins. Seen
    // from (14, 10), the three cells with x 11 are nearest, and (11, 9) comes first among them.
    EXPECT_EQ(field.military.free_cell(10, 10, 10, 10, taken), (TilePos{9, 9}));
    EXPECT_EQ(field.military.free_cell(10, 10, 14, 10, taken), (TilePos{11, 9}));
    // Off the island nothing is free: the cell itself is the answer.
    EXPECT_EQ(field.military.free_cell(200, 200, 0, 0, none), (TilePos{200, 200}));
}

TEST(SoldierArrival, AnOccupiedGoalCellSpreadsToTheNearestFreeCell) {
    Battlefield field;
    const std::uint32_t idle = field.soldier(0, fixture::kSwordsman, 10, 10);
    const std::uint32_t mover = field.soldier(0, fixture::kSwordsman, 10, 10);
    field.get(mover).target = Battlefield::cell_target(10, 10);
    // Both soldiers stand on the same cell, so arriving does not end the mover's order: it returns
    // true with a new target one step away. The soldier already there is not moved.
    EXPECT_TRUE(field.military.arrived(field.get(mover)));
    EXPECT_EQ(field.get(mover).target, Battlefield::cell_target(9, 9));
    EXPECT_EQ(field.get(idle).target, Target{});
}

TEST(SoldierArrival, PatrolLegs) {
    Battlefield field;
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
    Soldier& s = field.get(id);
    s.patrolling = 1;
    // Both points used in this test are the cell the soldier stands on, so it counts as arrived
    // each time without running any ticks.
    s.patrol = {Battlefield::cell_target(10, 10), Target{}};
    s.target = s.patrol[0];
    ASSERT_TRUE(field.military.arrived(s));
    EXPECT_EQ(s.patrol_leg, 0);  // the empty second point sends it back to the first
    EXPECT_EQ(s.target, s.patrol[0]);
    s.patrol[1] = Battlefield::cell_target(10, 10);
    ASSERT_TRUE(field.military.arrived(s));
    EXPECT_EQ(s.patrol_leg, 1);
    // With patrol_once, reaching the last leg ends the patrol and clears the target instead of
    // turning back to the first point.
    s.patrol_once = 1;
    ASSERT_TRUE(field.military.arrived(s));
    EXPECT_EQ(s.patrolling, 0);
    EXPECT_EQ(s.target, Target{});
}

// Replays wander() for 400 seeds and follows its draws with a copy of the stream.
TEST(SoldierWander, TargetsOddOffsetsOnTheOwnIslandOverSeeds) {
    Battlefield field;
    field.add_player(PlayerKind::nobody, 3);
    field.building(fixture::kFieldHall, 0, 8, 8, 2);
    const std::uint32_t id = field.soldier(2, fixture::kSwordsman, 30, 30);
    int accepted = 0;
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
        Soldier& s = field.get(id);
        s.target = Target{};
        s.home = Battlefield::building_target(0, 8, 8);
        field.world.random[7].seed(seed, 11);
        // Copied after seeding and before the call, so the copy can repeat the draws from the same
        // state.
        halvkit::core::Random copy = field.world.random[7];
        const bool went = field.military.wander(s);
        // One draw, then two per attempt.
        const std::uint32_t first = copy.next();
        // Wandering goes ahead when the low two bits of the first draw are 0, about one time in
        // four. Otherwise nothing more may be drawn, which the equal streams show.
        if ((first & 3) != 0) {
            EXPECT_FALSE(went);
            EXPECT_EQ(field.world.random[7], copy);
            continue;
        }
        // Allowed: the attempts may all land on unsuitable places.
        if (!went) {
            continue;
        }
        ++accepted;
        // The hall's tile is 10 on both axes, so this one value serves for both offsets.
        const std::int32_t home_x = 2 + 8;
        const std::int32_t dx = static_cast<std::int32_t>(s.target.x / 2) - home_x;
        const std::int32_t dy = static_cast<std::int32_t>(s.target.y / 2) - home_x;
        // Comparing with 0 rather than 1 matters for negative offsets: -7 % 2 is -1 in C++.
        EXPECT_TRUE(dx % 2 != 0 && dx >= -7 && dx <= 9) << dx;
        EXPECT_TRUE(dy % 2 != 0 && dy >= -7 && dy <= 9) << dy;
        EXPECT_EQ(field.combat.map.island_at(static_cast<std::int32_t>(s.target.x / 2),
                                             static_cast<std::int32_t>(s.target.y / 2)),
                  0);
    }
    // About 100 of the 400 seeds pass the first draw, so this bound leaves room for failed
    // attempts but still notices when hardly any succeed.
    EXPECT_GT(accepted, 30);
    // Without a home it never wanders.
    field.get(id).home = Target{};
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        field.world.random[7].seed(seed, 11);
        EXPECT_FALSE(field.military.wander(field.get(id)));
    }
}

// The border is exactly 2,000 ms. The extreme shot times show that the check must not overflow:
// the smallest 64-bit value subtracted from now does not fit in 64 bits, and a shot in the far
// future counts as recent.
TEST(SoldierWander, NativesWanderOnlyTwoSecondsAfterTheirLastShotAtAnyShotTime) {
    struct Case {
        std::int64_t last_shot_ms;
        bool wanders;
    };
    const std::int64_t now = 50'000;
    const Case cases[] = {
        {now - 1'999, false},
        {now - 2'000, true},
        {std::numeric_limits<std::int64_t>::max() - 27, false},
        {std::numeric_limits<std::int64_t>::min(), true},
    };
    for (const Case& c : cases) {
        Battlefield field;
        field.add_player(PlayerKind::nobody, 3);
        field.building(fixture::kFieldHall, 0, 8, 8, 2);
        field.world.time_ms = now;
        const std::uint32_t id = field.soldier(2, fixture::kSwordsman, 30, 30);
        Soldier& s = field.get(id);
        s.home = Battlefield::building_target(0, 8, 8);
        s.last_shot_ms = c.last_shot_ms;
        // A full budget, so that a lack of plans cannot be what keeps the soldier from wandering.
        field.military.plan_budget = Military::kPlansPerTick;
        const halvkit::core::Random before = field.world.random[7];
        field.military.decide(field.get(id));
        // Wandering draws from the stream whether or not it finds a place.
        EXPECT_EQ(field.world.random[7] != before, c.wanders) << c.last_shot_ms;
    }
}

// kill() takes the soldier, the killer's seat and whether it is a dismissal. The scores hold kills
// in [0] and losses in [1].
TEST(SoldierDeath, KillCountsRecordsAndDismisses) {
    Battlefield field;
    field.add_player(PlayerKind::nobody, 2);  // the pirates
    // Already at the maximum, where one more loss would wrap to 0 if it were simply added.
    field.world.players[0].scores[1] = 0xFFFFFFFF;
    const std::uint32_t a = field.soldier(0, fixture::kSwordsman, 10, 10);
    const std::uint32_t b = field.soldier(1, fixture::kSwordsman, 12, 10);
    const std::uint32_t c = field.soldier(1, fixture::kSwordsman, 14, 10);
    const std::uint32_t d = field.soldier(0, fixture::kSwordsman, 16, 10);
    // An order still waiting, to show that death clears the queue.
    field.get(a).queue = {Battlefield::cell_target(1, 1)};
    field.military.kill(field.get(a), 1, false);
    EXPECT_EQ(field.get(a).activity, Military::kDying);
    EXPECT_EQ(field.get(a).duration_us, 2000000u);
    EXPECT_EQ(field.get(a).pose, 3);
    EXPECT_TRUE(field.get(a).queue.empty());
    EXPECT_EQ(field.world.players[0].scores[1], 0xFFFFFFFFu);  // stays at the top
    EXPECT_EQ(field.world.players[1].scores[0], 1u);
    EXPECT_EQ(field.world.diplomacy.last_attacker[0], 1);
    ASSERT_EQ(field.military.events.size(), 1u);
    EXPECT_EQ(field.military.events[0].kind, MilitaryEvent::Kind::soldier_killed);
    EXPECT_EQ(field.military.events[0].actor_player, 1);
    // Killing it again changes nothing.
    field.military.kill(field.get(a), 1, false);
    // A second hit on a dying soldier must not count twice, so kill() has to notice the dying
    // activity first.
    EXPECT_EQ(field.world.players[1].scores[0], 1u);
    EXPECT_EQ(field.military.events.size(), 1u);
    // A pirate kill counts the loss only and names no last attacker.
    field.military.kill(field.get(b), 2, false);
    EXPECT_EQ(field.world.players[1].scores[1], 1u);
    EXPECT_EQ(field.world.players[2].scores[0], 0u);
    // 255 stands for nobody, the value the seat had before.
    EXPECT_EQ(field.world.diplomacy.last_attacker[1], 255);
    // Dismissed: no counts, no event, its own dying time.
    field.military.kill(field.get(c), 255, true);
    EXPECT_EQ(field.get(c).duration_us, 1450000u);
    EXPECT_EQ(field.get(c).dismissed, 1);
    EXPECT_EQ(field.world.players[1].scores[1], 1u);
    // The two events are those of the first two deaths; the dismissal added none.
    EXPECT_EQ(field.military.events.size(), 2u);
    // The dying activity ends: the soldier leaves at the end of the tick.
    field.get(d).figure = 33;  // undefined: dies in 2.5 s
    field.military.kill(field.get(d), 1, false);
    EXPECT_EQ(field.get(d).duration_us, 2500000u);
    // 60 ticks are three seconds, longer than the 2.5 seconds of the slowest death here, so both
    // soldiers are gone.
    field.run(60);
    EXPECT_EQ(field.world.soldier(d), nullptr);
    EXPECT_EQ(field.world.soldier(a), nullptr);
}

// Two decisions on one field: a shooter with an enemy in reach, and a guard whose enemy is too far
// away.
TEST(SoldierDecide, FiresAtAnEnemyInReachAndHoldsWithoutChasing) {
    Battlefield field;
    field.war(0, 1);
    const std::uint32_t musketeer = field.soldier(0, fixture::kMusketeer, 10, 10);
    const std::uint32_t enemy = field.soldier(1, fixture::kSwordsman, 14, 10);
    field.combat.update();
    field.military.plan_budget = 8;
    field.military.decide(field.get(musketeer));
    EXPECT_EQ(field.get(musketeer).pose, 2);
    // Firing puts a hit into the world's list, naming its victim.
    ASSERT_EQ(field.world.hits.size(), 1u);
    EXPECT_EQ(field.world.hits[0].victim, Battlefield::soldier_target(enemy));
    // A soldier on hold does not walk toward an enemy beyond its reach.
    const std::uint32_t guard = field.soldier(0, fixture::kSwordsman, 30, 30);
    field.soldier(1, fixture::kSwordsman, 36, 30);
    // Both flags are set on purpose: aggressive would send the guard after the enemy six cells
    // away, and hold has to win.
    field.get(guard).hold = 1;
    field.get(guard).aggressive = 1;
    field.combat.update();
    field.military.decide(field.get(guard));
    EXPECT_EQ(field.get(guard).activity, Military::kWaiting);
    // Covers both decisions: neither firing nor holding spends a plan.
    EXPECT_EQ(field.military.plans_this_tick(), 0u);
}

}  // namespace
}  // namespace tavro::sim
