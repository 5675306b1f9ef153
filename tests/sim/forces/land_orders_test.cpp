/*
 * Checks how land soldiers take orders: group orders through Military::order, commands to a single
 * unit through Military::command, and the war that an attack declares through
 * declare_war_by_attack. A case builds a Battlefield, places soldiers and keeps their ids, fills
 * an order or command, and then reads the soldiers, players, diplomacy and events straight from
 * the field. Effects on goal, queue, path and stance are expected as soon as the call returns;
 * ticks are run just where a soldier has to start moving or to vanish. The returned bool says
 * whether anything was accepted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "tests/sim/military_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Battlefield;

// Fills just the three fields an order cannot do without. The others keep their defaults, so a
// test that needs queued, attack_move, attack, a formation or offsets sets them on the result
// before passing it on.
SoldierOrder group_order(std::uint8_t player, std::vector<std::uint32_t> units, const Target& target) {
    SoldierOrder o;
    o.player = player;
    o.units = std::move(units);
    o.target = target;
    return o;
}

// Looks the soldier up by id on each call and returns a copy of its goal, so a check placed after
// an order sees the new state.
Target goal_of(Battlefield& field, std::uint32_t id) {
    return field.get(id).target;
}

// Unfit ids are passed over one by one and do not fail the order: it answers true as long as one
// unit is left to obey.
TEST(GroupOrder, SelectsLivingOwnUnitsOnceInOrder) {
    Battlefield field;
    const std::uint32_t a = field.soldier(0, fixture::kSwordsman, 10, 10);
    const std::uint32_t dying = field.soldier(0, fixture::kSwordsman, 11, 10);
    const std::uint32_t healing = field.soldier(0, fixture::kSwordsman, 12, 10);
    const std::uint32_t foreign = field.soldier(1, fixture::kSwordsman, 13, 10);
    const std::uint32_t b = field.soldier(0, fixture::kMusketeer, 14, 10);
    field.get(dying).activity = Military::kDying;
    field.get(healing).activity = Military::kHealing;
    // With a goal of its own, a has something to finish first, so the queued order lands in its
    // queue. b has none, and the same order becomes its goal at once.
    field.get(a).target = Battlefield::cell_target(30, 30);

    // Queued with a twice: its queue gains the goal once.
    SoldierOrder o =
        group_order(0, {a, 999, dying, healing, foreign, a, b}, Battlefield::cell_target(20, 20));
    o.queued = true;
    ASSERT_TRUE(field.military.order(o));
    EXPECT_EQ(field.get(a).queue, std::vector<Target>{Battlefield::cell_target(20, 20)});
    EXPECT_EQ(goal_of(field, a), Battlefield::cell_target(30, 30));
    EXPECT_EQ(goal_of(field, b), Battlefield::cell_target(20, 20));  // no goal: replaced
    // Their goals were never set, so kNothing shows that the order did not touch them.
    for (const std::uint32_t passed : {dying, healing, foreign}) {
        EXPECT_EQ(goal_of(field, passed).kind, Target::kNothing);
    }
    // Player 255 orders anyone's units; nobody left to order answers false.
    EXPECT_TRUE(field.military.order(group_order(255, {foreign}, Battlefield::cell_target(2, 2))));
    EXPECT_EQ(goal_of(field, foreign), Battlefield::cell_target(2, 2));
    // Nobody is left for player 1: a and the dying soldier belong to player 0, and 999 does not
    // exist.
    EXPECT_FALSE(field.military.order(group_order(1, {a, dying, 999}, Battlefield::cell_target(2, 2))));
    // A goal outside the world is refused and changes nothing.
    EXPECT_FALSE(field.military.order(group_order(0, {b}, Battlefield::cell_target(128, 4))));
    EXPECT_FALSE(field.military.order(group_order(0, {b}, Battlefield::cell_target(4, 128))));
    EXPECT_EQ(goal_of(field, b), Battlefield::cell_target(20, 20));
    // 127 is the last land cell in both directions, so the limit of 128 tested above is exact.
    EXPECT_TRUE(field.military.order(group_order(0, {b}, Battlefield::cell_target(127, 127))));
}

TEST(GroupOrder, ReplacingSetsStanceClearsPathAndEndsTheWait) {
    Battlefield field;
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
    Soldier& s = field.get(id);
    // The fields set from here on get values other than those the order must leave behind, so that
    // a reset it leaves out shows up in the checks.
    s.queue = {Battlefield::cell_target(1, 1)};
    s.hold = 1;
    s.patrolling = 1;
    s.failures = 3;
    s.path = {2, 2, 2};
    s.path_index = 2;
    // Almost the whole wait of 0.9 seconds still lies ahead. Without the order the soldier would
    // not decide anew in the single tick run below.
    s.duration_us = 900000;
    s.elapsed_us = 5;
    SoldierOrder o = group_order(0, {id}, Battlefield::cell_target(20, 20));
    o.attack_move = true;
    o.queued = true;  // a patrolling unit replaces
    ASSERT_TRUE(field.military.order(o));
    EXPECT_TRUE(s.queue.empty());
    // The stance comes from attack_move in the order, while hold and patrolling end because a new
    // goal contradicts both.
    EXPECT_EQ(s.aggressive, 1);
    EXPECT_EQ(s.hold, 0);
    EXPECT_EQ(s.patrolling, 0);
    EXPECT_EQ(s.failures, 0);
    EXPECT_TRUE(s.path.empty());
    EXPECT_EQ(s.path_index, 0);
    // The wait is ended by moving the elapsed time up to the duration; the duration itself is not
    // cleared.
    EXPECT_EQ(s.elapsed_us, s.duration_us);
    // The waiting soldier decides in its next step: it starts to run.
    field.run(1);
    // Fetched anew after the tick instead of through the reference taken before it.
    EXPECT_EQ(field.get(id).activity, Military::kRunning);
}

TEST(GroupOrder, QueueHoldsSixteenAndAStopClearsItEvenQueued) {
    Battlefield field;
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
    // The goal must be there first. Without it the order for k = 0 would become the goal, and the
    // queue would run from k = 1 to 16.
    field.get(id).target = Battlefield::cell_target(30, 30);
    // Goals (0, 1) to (15, 1) fill the sixteen places. The seventeenth, (16, 1), is dropped, yet
    // the order still answers true, so a caller cannot tell a full queue from the result.
    for (std::uint32_t k = 0; k < 17; ++k) {
        SoldierOrder o = group_order(0, {id}, Battlefield::cell_target(k, 1));
        o.queued = true;
        EXPECT_TRUE(field.military.order(o));
    }
    ASSERT_EQ(field.get(id).queue.size(), 16u);
    EXPECT_EQ(field.get(id).queue.back(), Battlefield::cell_target(15, 1));
    // An empty target is the stop order. It is carried out at once even with queued set, and it
    // takes both the waiting goals and the current one.
    SoldierOrder stop = group_order(0, {id}, Target{});
    stop.queued = true;
    ASSERT_TRUE(field.military.order(stop));
    EXPECT_TRUE(field.get(id).queue.empty());
    EXPECT_EQ(goal_of(field, id).kind, Target::kNothing);
}

// Units choose in the order of the list, each the nearest slot still free. A slot step is two land
// cells: around (20, 10) the three slots are (22, 10), (18, 10) and (20, 16).
TEST(GroupOrder, FormationSlotsNearestFirstAndTheRestToTheTarget) {
    Battlefield field;
    // Slots east and west of the goal, then one south of it.
    field.figures.formations = {{{1, 0}, {-1, 0}, {0, 3}}};
    // The first soldier stands as far from both first slots: the first slot
    // in the formation's order wins.
    const std::uint32_t a = field.soldier(0, fixture::kSwordsman, 20, 5);
    // b stands two cells from (22, 10), but a has chosen before it. Of the free slots (18, 10) is
    // 6 cells away and (20, 16) about 7.2, so b goes west.
    const std::uint32_t b = field.soldier(0, fixture::kSwordsman, 24, 10);
    // By now (20, 16) alone is free, so c takes it whatever the distance, and d finds nothing.
    const std::uint32_t c = field.soldier(0, fixture::kSwordsman, 30, 30);
    const std::uint32_t d = field.soldier(0, fixture::kSwordsman, 31, 30);
    SoldierOrder o = group_order(0, {a, b, c, d}, Battlefield::cell_target(20, 10));
    o.formation = 0;
    ASSERT_TRUE(field.military.order(o));
    EXPECT_EQ(goal_of(field, a), Battlefield::cell_target(22, 10));
    EXPECT_EQ(goal_of(field, b), Battlefield::cell_target(18, 10));
    EXPECT_EQ(goal_of(field, c), Battlefield::cell_target(20, 16));
    EXPECT_EQ(goal_of(field, d), Battlefield::cell_target(20, 10));  // the slots ran out

    // Places above the world's corner are raised to 0; an empty or unknown
    // formation sends everyone to the goal.
    o.units = {a};
    // The slot lies at (1 - 2, 0 - 2) = (-1, -2), and both coordinates are raised to 0.
    o.target = Battlefield::cell_target(1, 0);
    o.formation = 0;
    field.figures.formations = {{{-1, -1}}};
    ASSERT_TRUE(field.military.order(o));
    EXPECT_EQ(goal_of(field, a), Battlefield::cell_target(0, 0));
    // Formation 1 exists but holds no slots; 200 lies past the end of the table of two. Neither
    // makes the order fail.
    for (const std::uint8_t formation : {std::uint8_t{1}, std::uint8_t{200}}) {
        field.figures.formations = {{{-1, -1}}, {}};
        o.formation = formation;
        o.target = Battlefield::cell_target(7, 7);
        ASSERT_TRUE(field.military.order(o));
        EXPECT_EQ(goal_of(field, a), Battlefield::cell_target(7, 7));
    }
}

// Offsets count in quarters of a land cell and are rounded down, not toward zero: -3 and -1 both
// give -1 cell, -5 gives -2, while 3 gives 0 and 4 gives 1. A division that truncates would leave
// the first case at (20, 20).
TEST(GroupOrder, FreeOffsetsFloorQuartersAndClampToTheWorld) {
    Battlefield field;  // 64 x 64 tiles: land cells 0 to 127
    struct Case {
        const char* name;
        Target target;
        UnitOffset offset;
        Target goal;
    };
    // The clamped cases use the ends of the 16-bit range. 32767 quarters are 8191 cells, far past
    // the edge, and 40 quarters take y from 120 to 130, which is cut to 127.
    const Case cases[] = {
        {"floor of negatives", Battlefield::cell_target(20, 20), {-3, -1}, Battlefield::cell_target(19, 19)},
        {"-4 is one cell", Battlefield::cell_target(20, 20), {-4, -5}, Battlefield::cell_target(19, 18)},
        {"floor of positives", Battlefield::cell_target(20, 20), {3, 4}, Battlefield::cell_target(20, 21)},
        {"clamped at 0", Battlefield::cell_target(1, 2), {-32768, -16}, Battlefield::cell_target(0, 0)},
        {"clamped at the far edge",
         Battlefield::cell_target(126, 120),
         {32767, 40},
         Battlefield::cell_target(127, 127)},
    };
    const std::uint32_t a = field.soldier(0, fixture::kSwordsman, 10, 10);
    const std::uint32_t b = field.soldier(0, fixture::kSwordsman, 12, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // b comes second in the order but first among the chosen: it takes
        // the offset at its own place in the order.
        SoldierOrder o = group_order(0, {999, b, a}, c.target);
        // The first offset belongs to the missing unit 999. If offsets were handed out among the
        // chosen units, b would get these 25 cells and a the offset under test.
        o.offsets = {{100, 100}, c.offset, {0, 0}};
        ASSERT_TRUE(field.military.order(o));
        EXPECT_EQ(goal_of(field, b), c.goal);
        EXPECT_EQ(goal_of(field, a), c.target);
    }
    // Offsets of the wrong count, or with a formation named: the plain target.
    for (const std::size_t count : {std::size_t{2}, std::size_t{4}}) {
        // Three ids call for three offsets, so 2 and 4 are one too few and one too many. The count
        // is held against the ids in the order, including the missing 999. Applied offsets would
        // send b to (24, 24).
        SoldierOrder o = group_order(0, {999, b, a}, Battlefield::cell_target(20, 20));
        o.offsets.assign(count, UnitOffset{16, 16});
        ASSERT_TRUE(field.military.order(o));
        EXPECT_EQ(goal_of(field, b), Battlefield::cell_target(20, 20));
    }
}

TEST(GroupOrder, FourThousandIdsWithRepeats) {
    Battlefield field;
    std::vector<std::uint32_t> ids;
    // Rows of 32 soldiers, 64 rows deep: x runs from 4 to 35 and y from 4 to 67, all inside the
    // world.
    for (std::int32_t k = 0; k < 2048; ++k) {
        ids.push_back(field.soldier(0, fixture::kSwordsman, 4 + k % 32, 4 + k / 32));
    }
    std::vector<std::uint32_t> order_ids = ids;
    // Appended in reverse, the soldier at place k comes back at place 4095 - k, so its two places
    // carry different offsets.
    order_ids.insert(order_ids.end(), ids.rbegin(), ids.rend());  // 4,096 ids, each twice
    SoldierOrder o = group_order(0, order_ids, Battlefield::cell_target(40, 40));
    o.offsets.resize(order_ids.size());
    for (std::size_t k = 0; k < order_ids.size(); ++k) {
        // Multiplying by 4 turns cells into quarters. The largest value is 63 * 4 = 252, well
        // within 16 bits.
        o.offsets[k] =
            UnitOffset{static_cast<std::int16_t>(k % 64 * 4), static_cast<std::int16_t>(k / 64 * 4)};
    }
    ASSERT_TRUE(field.military.order(o));
    // Each soldier took the offset of its first place.
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // Soldier 0 must go to (40, 40). Had its second place counted, number 4095, it would go to
        // (103, 103).
        const auto x = static_cast<std::uint32_t>(std::min<std::size_t>(40 + k % 64, 127));
        const auto y = static_cast<std::uint32_t>(std::min<std::size_t>(40 + k / 64, 127));
        ASSERT_EQ(goal_of(field, ids[k]), Battlefield::cell_target(x, y)) << k;
    }
}

TEST(GroupOrder, AnAttackEndsThePeaceWithTheTargetsOwner) {
    Battlefield field;
    const std::uint32_t mine = field.soldier(0, fixture::kSwordsman, 10, 10);
    const std::uint32_t theirs = field.soldier(1, fixture::kSwordsman, 20, 10);
    // Aiming at a foreign soldier is not yet an attack: while the attack flag is unset the order
    // is accepted, the peace holds and no event appears.
    SoldierOrder o = group_order(0, {mine}, Battlefield::soldier_target(theirs));
    ASSERT_TRUE(field.military.order(o));
    EXPECT_NE(field.world.diplomacy.relation(0, 1).peace, treaty_none);
    EXPECT_TRUE(field.military.events.empty());
    o.attack = true;
    ASSERT_TRUE(field.military.order(o));
    EXPECT_EQ(field.world.diplomacy.relation(0, 1).peace, treaty_none);
    ASSERT_EQ(field.military.events.size(), 1u);
    EXPECT_EQ(field.military.events[0].kind, MilitaryEvent::Kind::peace_broken);
}

// The kinds used below are 0 to stop, 1 to dismiss, 2 to set a patrol point, 3 to switch the
// patrol and 4 to stop and hold. Slot, target, on and one_way keep their defaults unless a test
// sets them.
SoldierCommand single(std::uint8_t player, std::uint32_t unit, std::uint8_t kind) {
    SoldierCommand c;
    c.player = player;
    c.unit = unit;
    c.kind = kind;
    return c;
}

TEST(SingleCommand, RefusalsAndPatrolPoints) {
    Battlefield field;
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
    const std::uint32_t dying = field.soldier(0, fixture::kSwordsman, 12, 10);
    field.get(dying).activity = Military::kDying;
    struct Case {
        const char* name;
        SoldierCommand command;
        bool accepted;
    };
    SoldierCommand point = single(0, id, 2);
    point.target = Battlefield::cell_target(30, 30);
    SoldierCommand slot2 = point;
    slot2.slot = 2;
    SoldierCommand outside = point;
    outside.target = Battlefield::cell_target(200, 1);
    SoldierCommand patrol_on = single(0, id, 3);
    patrol_on.on = true;
    // The order of the cases matters: the accepted patrol point comes last, because once it is set
    // the patrol would have its first point and could no longer be refused. Player 255 gives the
    // order to unit 999, so ownership cannot be the reason for that refusal.
    const Case cases[] = {
        {"type 5", single(0, id, 5), false},
        {"slot 2", slot2, false},
        {"a point outside the world", outside, false},
        {"a foreign player", single(1, id, 0), false},
        {"a dying soldier", single(0, dying, 4), false},
        {"no such soldier", single(255, 999, 0), false},
        {"patrol without a first point", patrol_on, false},
        {"a patrol point", point, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, not a reference, so that comparing the whole soldier afterwards reveals a change
        // in any field.
        const Soldier before = field.get(id);
        EXPECT_EQ(field.military.command(c.command), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(field.get(id), before);
        }
    }
    EXPECT_EQ(field.get(id).patrol[0], Battlefield::cell_target(30, 30));
    // Kind 0 clears a point.
    point.slot = 1;
    // An empty target is accepted here although it names no cell in the world.
    point.target = Target{};
    EXPECT_TRUE(field.military.command(point));
    EXPECT_EQ(field.get(id).patrol[1].kind, Target::kNothing);
}

TEST(SingleCommand, PatrolOnAndOffStopAndHold) {
    Battlefield field;
    const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
    Soldier& s = field.get(id);
    // Switching the patrol on is refused without a point in slot 0, and this point becomes the
    // first goal.
    s.patrol[0] = Battlefield::cell_target(30, 30);
    s.path = {1, 1};
    s.path_index = 1;
    s.queue = {Battlefield::cell_target(3, 3)};
    SoldierCommand on = single(255, id, 3);
    on.on = true;
    on.one_way = true;
    ASSERT_TRUE(field.military.command(on));
    EXPECT_EQ(s.patrolling, 1);
    EXPECT_EQ(s.patrol_once, 1);
    EXPECT_EQ(s.patrol_leg, 0);
    EXPECT_EQ(s.target, Battlefield::cell_target(30, 30));
    EXPECT_TRUE(s.path.empty());
    EXPECT_EQ(s.queue.size(), 1u);  // the queue stays
    s.path = {1, 1};
    // The on flag is false by default, so this command switches the patrol off. It clears the
    // patrolling state and leaves the soldier walking to where it was going.
    ASSERT_TRUE(field.military.command(single(0, id, 3)));
    EXPECT_EQ(s.patrolling, 0);
    EXPECT_EQ(s.target, Battlefield::cell_target(30, 30));  // path and goal stay
    EXPECT_EQ(s.path.size(), 2u);

    for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{4}}) {
        SCOPED_TRACE(kind);
        s.aggressive = 1;
        s.patrolling = 1;
        // Hold starts at the opposite of the expected value, so both kinds have to write it: 4
        // sets it and 0 clears it.
        s.hold = kind == 4 ? 0 : 1;
        ASSERT_TRUE(field.military.command(single(0, id, kind)));
        EXPECT_EQ(s.target.kind, Target::kNothing);
        EXPECT_TRUE(s.queue.empty());
        EXPECT_EQ(s.aggressive, 0);
        EXPECT_EQ(s.hold, kind == 4 ? 1 : 0);
        EXPECT_EQ(s.patrolling, 0);
        EXPECT_TRUE(s.path.empty());
        EXPECT_EQ(s.path_index, 0);
        // The command has just emptied these, so they are filled again for the next kind to clear.
        s.target = Battlefield::cell_target(5, 5);
        s.queue = {Battlefield::cell_target(3, 3)};
        s.path = {1};
    }
}

// The price is looked up by the figure's kind and may push gold below zero: -10 - 40 = -50. It
// stops at the lowest 32-bit value instead of wrapping around. Kinds outside the table's 0 to 7
// cost nothing.
TEST(SingleCommand, DismissalChargesAndTheUnitVanishesQuietly) {
    struct Case {
        const char* name;
        std::int32_t kind;  // the figure's Kind
        std::int32_t gold;
        std::int32_t after;
    };
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    const Case cases[] = {
        {"charged", 1, 100, 60},
        {"at negative gold", 1, -10, -50},
        {"at the lowest gold", 1, kLowest + 10, kLowest},
        {"a kind above 7", 8, 100, 100},
        {"a negative kind", -1, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battlefield field;
        // The price stands at index 1 alone, so a lookup at another index would leave the gold
        // unchanged.
        field.figures.soldier_disband_cost = {0, 40, 0, 0, 0, 0, 0, 0};
        field.figures.types[fixture::kSwordsman].kind = c.kind;
        field.world.players[0].gold = c.gold;
        const std::uint32_t id = field.soldier(0, fixture::kSwordsman, 10, 10);
        // Copied before the command, to show that a dismissal does not count in the scores the way
        // a loss might.
        const auto scores = field.world.players[0].scores;
        ASSERT_TRUE(field.military.command(single(0, id, 1)));
        EXPECT_EQ(field.world.players[0].gold, c.after);
        EXPECT_EQ(field.get(id).activity, Military::kDying);
        field.run(28);  // 1.4 s
        // A tick is 50 ms. After 28 ticks the dismissed soldier is still in the world as a dying
        // one, and the 29th removes it, without an event.
        ASSERT_NE(field.world.soldier(id), nullptr);
        field.run(1);
        EXPECT_EQ(field.world.soldier(id), nullptr);
        EXPECT_TRUE(field.military.events.empty());
        EXPECT_EQ(field.world.players[0].scores, scores);
    }
}

TEST(AttackEndsPeace, RefusalsAndTheDeclaration) {
    Battlefield field;
    field.add_player(PlayerKind::computer, 1);                                  // player 2: a free trader
    field.world.players.push_back(fixture::make_player(PlayerKind::computer));  // 3: beyond the Diplomacy
    const std::uint32_t a = field.soldier(0, fixture::kSwordsman, 10, 10);
    const std::uint32_t b = field.soldier(1, fixture::kSwordsman, 12, 10);
    const std::uint32_t trader = field.soldier(2, fixture::kSwordsman, 14, 10);
    const std::uint32_t outsider = field.soldier(3, fixture::kSwordsman, 16, 10);
    const std::uint32_t nobody = field.soldier(kNoPlayer, fixture::kSwordsman, 18, 10);
    struct Case {
        const char* name;
        std::uint8_t attacker;
        std::uint32_t victim;
    };
    const Case refused[] = {
        {"attacker 255", kNoPlayer, b},
        {"owner 255", 0, nobody},
        {"the same player", 0, a},
        {"a free trader", 0, trader},
        {"beyond the Diplomacy", 0, outsider},
        {"no such unit", 0, 999},
    };
    // A refusal must also be silent, which the check for an empty event list after the loop covers
    // for all cases together.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(field.military.declare_war_by_attack(c.attacker, Battlefield::soldier_target(c.victim)));
    }
    EXPECT_TRUE(field.military.events.empty());
    ASSERT_TRUE(field.military.declare_war_by_attack(0, Battlefield::soldier_target(b)));
    EXPECT_EQ(field.world.diplomacy.relation(0, 1).peace, treaty_none);
    ASSERT_EQ(field.military.events.size(), 1u);
    const MilitaryEvent& e = field.military.events[0];
    EXPECT_EQ(e.kind, MilitaryEvent::Kind::peace_broken);
    EXPECT_EQ(e.subject, Battlefield::soldier_target(b));
    EXPECT_EQ(e.actor_player, 0);
    EXPECT_EQ(e.subject_player, 1);
    // A second attack finds no peace left to end. It answers false and adds no second event, so
    // one war is announced once.
    EXPECT_FALSE(field.military.declare_war_by_attack(0, Battlefield::soldier_target(b)));  // already at war
    EXPECT_EQ(field.military.events.size(), 1u);
}

}  // namespace
}  // namespace tavro::sim
