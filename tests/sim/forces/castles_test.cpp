/*
 * Exercises castles through their orders and their once-a-second step: where released units come
 * out, which orders are refused, how slots are paid for, trained, released and cancelled, and how
 * the unit limit counts. castle() takes one order, castle_second() moves one castle on by a second
 * and castle_delivery() answers a fetch request. Queue, stock and waits live in the CostBuilding
 * record, which the tests often write directly to start from a chosen moment. Results are read
 * back from that record and from the soldiers, events, fetch requests and town ledger.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "tests/sim/military_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Battlefield;

// The castle stands on island tile (5, 5) = world tile (7, 7): land cells
// 14 to 17 each way, the middle of its lower edge at cell column 15.
constexpr std::uint16_t kCastleX = 5, kCastleY = 5;

// Action 0 queues a unit, 1 releases the unit in `slot`, 2 cancels that slot and 3 releases all
// that are ready. `slot` and `target` keep their defaults, which act as slot 0 and no target, so a
// test that needs others sets them on the returned order.
CastleOrder castle_order(std::uint8_t player, std::uint8_t action) {
    CastleOrder o;
    o.player = player;
    o.island = 0;
    o.x = kCastleX;
    o.y = kCastleY;
    o.action = action;
    o.figure = fixture::kSwordsman;
    return o;
}

// The values are figure, training, paid, health and progress. A slot may be released once training
// is 0, and training drops to 0 when the slot is both paid and at progress 320. This one has
// reached that point with full health, so tests can skip the payment and the cycles.
CastleSlot ready_slot(std::uint16_t figure = fixture::kSwordsman) {
    return CastleSlot{figure, 0, 1, 320, 320};
}

// Reads the running total of one ware and one flow in city 0, the town on whose ground the castles
// of player 0 stand. Flows are counted apart, so goods taken for units and goods given back by a
// cancel can be checked separately.
std::uint32_t ledger_of(Battlefield& field, std::uint8_t ware, GoodsFlow flow) {
    return field.world.cities[0].ledger.ware(ware).running[static_cast<std::size_t>(flow)];
}

// Open ground with the tiles of `blanks` (island x, y) left empty.
std::vector<std::string> ground_with_holes(const std::vector<std::pair<int, int>>& blanks) {
    // Rows are indexed by y first, then x, in island tiles. There is no bounds check, so a blank
    // has to lie within 0 to 19 both ways.
    std::vector<std::string> rows = fixture::open_ground(20, 20);
    for (const auto& [x, y] : blanks) {
        rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = ' ';
    }
    return rows;
}

TEST(CastleExit, NearestToTheLowerMiddleUpperRowThenLeftFirst) {
    using Holes = std::vector<std::pair<int, int>>;
    // Island tiles (4..7, 7) are world tiles (6..9, 9), that is cells 12 to 19 in rows 18 and 19.
    // With them gone, the nearest ground lies beside the castle instead of below it.
    const Holes below = {{4, 7}, {5, 7}, {6, 7}, {7, 7}};  // the tile row under the castle and its corners
    Holes below_and_beside = below;
    // These two tiles take away cells 12, 13, 18 and 19 in rows 16 and 17, so row 15 is the lowest
    // one still open on either side.
    below_and_beside.insert(below_and_beside.end(), {{4, 6}, {7, 6}});
    struct Case {
        const char* name;
        Holes holes;
        TilePos exit;
    };
    const Case cases[] = {
        {"open ground: below the middle", {}, {15, 18}},
        // (13, 16) and (13, 17) both cost 2: the upper row wins.
        {"row below blocked", below, {13, 16}},
        // (13, 15) and (18, 15) both cost 3: the left one wins.
        {"row below and lower sides blocked", below_and_beside, {13, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battlefield field({ground_with_holes(c.holes)});
        field.castle(0, kCastleX, kCastleY, 0);
        const auto exit = field.military.exit_cell(0, kCastleX, kCastleY);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(*exit, c.exit);
        // Any tile of the building gives the same answer.
        EXPECT_EQ(field.military.exit_cell(0, kCastleX + 1, kCastleY + 1), exit);
    }
    Battlefield field({ground_with_holes({{kCastleX, kCastleY}})});
    EXPECT_FALSE(field.military.exit_cell(0, kCastleX, kCastleY).has_value());  // no building
    EXPECT_FALSE(field.military.exit_cell(7, kCastleX, kCastleY).has_value());  // no island
}

TEST(CastleOrders, RefusalsLeaveTheCastleAlone) {
    Battlefield field;
    field.castle(0, kCastleX, kCastleY, 0);
    CostBuilding& castle = field.world.cost_buildings.back();
    // One slot in training serves several cases at once: slot 0 exists but is not ready, slot 1
    // does not exist, and a release of all finds nothing to release.
    castle.queue = {CastleSlot{fixture::kSwordsman, 1, 0, 320, 0}};
    // Takes the order by value, so each case starts from a fresh order and differs from it in the
    // changed field alone.
    const auto with = [](CastleOrder o, auto change) {
        change(o);
        return o;
    };
    struct Case {
        const char* name;
        CastleOrder order;
    };
    // In the first case tile (6, 5) is covered by the castle, yet the order is refused: orders
    // must name the tile held in the castle's record, while exit_cell accepts any tile of the
    // building.
    const Case cases[] = {
        {"no castle on that tile", with(castle_order(0, 0), [](CastleOrder& o) { o.x = 6; })},
        {"no such island", with(castle_order(255, 0), [](CastleOrder& o) { o.island = 3; })},
        {"a foreign player", castle_order(1, 0)},
        {"kind 4", castle_order(0, 4)},
        {"a figure of no family",
         with(castle_order(0, 0), [](CastleOrder& o) { o.figure = fixture::kTowerFigure; })},
        {"an undefined figure", with(castle_order(0, 0), [](CastleOrder& o) { o.figure = 33; })},
        {"a figure beyond the table", with(castle_order(0, 0), [](CastleOrder& o) { o.figure = 4000; })},
        {"release of a slot in training", castle_order(0, 1)},
        {"release beyond the queue", with(castle_order(0, 1), [](CastleOrder& o) { o.slot = 1; })},
        {"cancel beyond the queue", with(castle_order(0, 2), [](CastleOrder& o) { o.slot = 1; })},
        {"release all with none ready", castle_order(0, 3)},
    };
    // A copy of the whole record is compared after each refusal, so a slot, payment or wait that
    // changed before the refusal would show up here.
    const CostBuilding before = castle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(field.military.castle(c.order));
        EXPECT_EQ(field.world.cost_buildings.back(), before);
        EXPECT_TRUE(field.world.soldiers.empty());
    }
    // A full queue takes no fifth unit; player 255 queues at anyone's castle.
    castle.weapons = {640, 0, 0};
    // One slot is already in the queue, so three more make four. The next order comes from the
    // owner, with stock for many units left, so the refusal comes from the queue's length.
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(field.military.castle(castle_order(255, 0)));
    }
    EXPECT_FALSE(field.military.castle(castle_order(0, 0)));
    EXPECT_EQ(castle.queue.size(), 4u);
    // A castle on nobody's ground answers nobody, not even player 255.
    field.world.islands[0].map.set_owner(kCastleX, kCastleY, kNoPlayer, 0);
    // Cancelling slot 0 would succeed on owned ground, since the queue is full and the slot
    // exists. That leaves the missing owner as the reason for the refusal.
    EXPECT_FALSE(field.military.castle(castle_order(255, 2)));
    EXPECT_EQ(castle.queue.size(), 4u);
    // None of these refusals raises an event, not even the full queue; reaching the unit limit
    // does, as a later test shows.
    EXPECT_TRUE(field.military.events.empty());
}

TEST(CastleOrders, NothingWalkableNearNoRelease) {
    std::vector<std::string> rows(20, std::string(20, ' '));
    Battlefield field({rows});
    field.castle(0, kCastleX, kCastleY, 0);
    CostBuilding& castle = field.world.cost_buildings.back();
    // Both slots are ready and the orders are otherwise valid, so the missing exit is what refuses
    // them. The exit has to be found before a slot is taken from the queue, or the unit would be
    // lost with nowhere to stand.
    castle.queue = {ready_slot(), ready_slot()};
    EXPECT_FALSE(field.military.exit_cell(0, kCastleX, kCastleY).has_value());
    EXPECT_FALSE(field.military.castle(castle_order(0, 1)));
    EXPECT_FALSE(field.military.castle(castle_order(0, 3)));
    EXPECT_EQ(castle.queue.size(), 2u);
    EXPECT_TRUE(field.world.soldiers.empty());
}

TEST(CastleTraining, PaymentRequestsAndDeliveriesAsOneTimeline) {
    Battlefield field;
    CostBuilding& castle = field.castle(0, kCastleX, kCastleY, 0);
    castle.weapons = {32, 0, 0};
    // Exactly the cost in stock: taken at once and booked as military use.
    ASSERT_TRUE(field.military.castle(castle_order(0, 0)));
    EXPECT_EQ(castle.queue[0], (CastleSlot{fixture::kSwordsman, 1, 1, 320, 0}));
    EXPECT_EQ(castle.weapons[0], 0u);
    EXPECT_EQ(ledger_of(field, fixture::kSwords, GoodsFlow::military), 32u);
    // One short: the slot waits; two more wait for the same ware.
    castle.weapons[0] = 31;
    // Orders are accepted without the weapons in stock. A slot is paid in full or not at all: 31
    // of the 32 swords are there, and they stay untouched instead of being set aside as part
    // payment.
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(field.military.castle(castle_order(0, 0)));
        EXPECT_EQ(castle.queue.back().paid, 0);
    }
    EXPECT_EQ(castle.weapons[0], 31u);
    field.military.castle_second(castle);
    ASSERT_EQ(field.military.fetch_requests.size(), 1u);  // one request however many wait
    EXPECT_EQ(field.military.fetch_requests[0],
              (Military::FetchRequest{0, kCastleX, kCastleY, fixture::kSwords}));
    EXPECT_EQ(castle.fetch_pending, 1);
    // While fetch_pending is set no second request goes out; the flag is cleared by a delivery,
    // even one of amount 0.
    field.military.castle_second(castle);
    EXPECT_EQ(field.military.fetch_requests.size(), 1u);
    // No carrier went: the request closes, and the next second asks again.
    field.military.castle_delivery(0, kCastleX, kCastleY, fixture::kSwords, 0);
    EXPECT_EQ(castle.fetch_pending, 0);
    field.military.castle_second(castle);
    EXPECT_EQ(field.military.fetch_requests.size(), 2u);
    // Other wares are ignored but close the request; so does no castle at all.
    field.military.castle_delivery(0, kCastleX, kCastleY, 5, 500);
    EXPECT_EQ(castle.fetch_pending, 0);
    EXPECT_EQ(castle.weapons, (std::array<std::uint32_t, 3>{31, 0, 0}));
    field.military.castle_delivery(0, 1, 1, fixture::kSwords, 500);
    // A delivery pays the slots in queue order, booking nothing.
    field.military.castle_delivery(0, kCastleX, kCastleY, fixture::kSwords, 33);
    EXPECT_EQ(castle.weapons[0], 64u);
    field.military.castle_second(castle);
    EXPECT_EQ(castle.weapons[0], 0u);
    EXPECT_EQ(castle.queue[1].paid + castle.queue[2].paid + castle.queue[3].paid, 2);
    // The 64 swords spent in that second are not booked. The total still holds the 32 taken when
    // the first order was given.
    EXPECT_EQ(ledger_of(field, fixture::kSwords, GoodsFlow::military), 32u);
    // The counters saturate.
    castle.weapons[0] = 0xFFFFFFF0;
    // 0xFFFFFFF0 + 100 would wrap to 84 in 32 bits, turning a full store into a nearly empty one,
    // so the sum stops at the largest value.
    field.military.castle_delivery(0, kCastleX, kCastleY, fixture::kSwords, 100);
    EXPECT_EQ(castle.weapons[0], 0xFFFFFFFFu);
}

TEST(CastleTraining, CycleBudgetReadinessAndWaits) {
    // Tile (9, 5) is left empty because the last step moves the castle's record there to find no
    // building.
    Battlefield field({ground_with_holes({{9, 5}})});
    CostBuilding& castle = field.castle(0, kCastleX, kCastleY, 0);
    fixture::type_of(field.table, fixture::kFieldCastle).produce_amount = 64;
    // A cycle hands out 64 points in queue order, each slot taking no more than it lacks: 20 bring
    // the first from 300 to 320, 10 bring the second from 310 to 320, and the remaining 34 go to
    // the third. An unpaid slot trains like the others but stays in training at 320.
    castle.queue = {CastleSlot{fixture::kSwordsman, 1, 1, 320, 300},
                    CastleSlot{fixture::kSwordsman, 1, 0, 320, 310},
                    CastleSlot{fixture::kSwordsman, 1, 1, 320, 0}};
    castle.weapons = {0, 0, 0};
    field.military.castle_second(castle);
    EXPECT_EQ(castle.queue[0].progress, 320);
    EXPECT_EQ(castle.queue[1].progress, 320);
    EXPECT_EQ(castle.queue[2].progress, 34);
    EXPECT_EQ(castle.queue[0].training, 0);
    EXPECT_EQ(castle.queue[1].training, 1);  // full but unpaid
    EXPECT_EQ(castle.wait_s, 10);
    ASSERT_EQ(field.military.events.size(), 1u);
    EXPECT_EQ(field.military.events[0].kind, MilitaryEvent::Kind::unit_trained);
    EXPECT_EQ(field.military.events[0].subject, Battlefield::building_target(0, kCastleX, kCastleY));
    EXPECT_EQ(field.military.events[0].actor_player, 0);
    // Nine seconds count down; the tenth runs a cycle.
    for (int k = 0; k < 9; ++k) field.military.castle_second(castle);
    EXPECT_EQ(castle.queue[2].progress, 34);
    field.military.castle_second(castle);
    // The first slot is ready and the second is full, so the whole budget of 64 goes to the third:
    // 34 + 64 = 98.
    EXPECT_EQ(castle.queue[2].progress, 98);
    // A cycle without progress: the next comes a second later.
    castle.queue.erase(castle.queue.begin() + 2);
    castle.wait_s = 1;
    field.military.castle_second(castle);
    EXPECT_EQ(castle.wait_s, 11);
    // The unpaid slot at 320 becomes ready in the second its weapons arrive.
    field.military.events.clear();
    // The wait has just been set to 11, so no cycle is due. Payment and the check for readiness
    // therefore run in each second and not just with a cycle.
    castle.weapons[0] = 32;
    field.military.castle_second(castle);
    EXPECT_EQ(castle.queue[1].training, 0);
    ASSERT_EQ(field.military.events.size(), 1u);
    EXPECT_EQ(field.military.events[0].kind, MilitaryEvent::Kind::unit_trained);
    // A castle whose building has gone does nothing.
    castle.queue.push_back(CastleSlot{fixture::kSwordsman, 1, 0, 320, 0});
    castle.x = 9;
    // Copied after the changes, with an unpaid slot that would otherwise train. Equality also
    // covers the wait, so even the countdown stands still without a building.
    const CostBuilding before = castle;
    field.military.castle_second(castle);
    EXPECT_EQ(castle, before);
}

TEST(CastleTraining, OwnersWhoAreNoPersonTrainHalfAgainAsFast) {
    struct Case {
        const char* name;
        PlayerKind kind;
        std::uint16_t progress;
    };
    const Case cases[] = {{"a person", PlayerKind::human, 160},
                          {"a computer player", PlayerKind::computer, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battlefield field;
        field.world.players[1].kind = c.kind;
        CostBuilding& castle = field.castle(0, kCastleX, kCastleY, 1);
        // 320 points are needed, so neither result is cut off at the end: a cycle gives 160 to a
        // person and 160 * 3 / 2 = 240 to a computer player.
        castle.queue = {CastleSlot{fixture::kSwordsman, 1, 1, 320, 0}};
        field.military.castle_second(castle);
        EXPECT_EQ(castle.queue[0].progress, c.progress);
    }
}

TEST(CastleRelease, ReleaseAllInQueueOrderWithSquareOffsets) {
    struct Case {
        const char* name;
        std::size_t ready;
        std::vector<std::pair<std::int32_t, std::int32_t>> goals;  // relative to the target cell
    };
    // Five units fill rows of three, two cells apart, centred on the target: columns -2, 0 and 2,
    // rows -1 and 1. With the target at (30, 30) the first goes to (28, 29) and the fifth to (30,
    // 31).
    const Case cases[] = {
        {"one unit: no offsets", 1, {{0, 0}}},
        {"five units", 5, {{-2, -1}, {0, -1}, {2, -1}, {-2, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battlefield field;
        CostBuilding& castle = field.castle(0, kCastleX, kCastleY, 0);
        // Slots in training stay between the ready ones.
        for (std::size_t k = 0; k < c.ready; ++k) {
            castle.queue.push_back(ready_slot(fixture::kMusketeer));
            castle.queue.push_back(CastleSlot{fixture::kSwordsman, 1, 0, 320, 7});
        }
        // Marks the first unit, which shows both that a unit keeps its slot's health and that
        // units come out in queue order.
        castle.queue.front().health = 100;
        CastleOrder o = castle_order(0, 3);
        o.target = Battlefield::cell_target(30, 30);
        ASSERT_TRUE(field.military.castle(o));
        ASSERT_EQ(field.world.soldiers.size(), c.ready);
        EXPECT_EQ(castle.queue.size(), c.ready);
        for (const CastleSlot& left : castle.queue) {
            EXPECT_EQ(left.training, 1);
        }
        for (std::size_t k = 0; k < c.ready; ++k) {
            const Soldier& s = field.world.soldiers[k];
            // A cell is 2048 position units wide, so this is the centre of the exit cell (15, 18).
            // All units appear on that same cell; only their targets differ.
            EXPECT_EQ(s.x, 15 * 2048 + 1024);
            EXPECT_EQ(s.y, 18 * 2048 + 1024);
            EXPECT_EQ(s.figure, fixture::kMusketeer);
            EXPECT_EQ(s.owner, 0);
            EXPECT_EQ(s.pose, 1);
            EXPECT_EQ(s.island, 0);
            EXPECT_EQ(s.health, k == 0 ? 100u : 320u);
            EXPECT_EQ(s.home, Battlefield::building_target(0, kCastleX, kCastleY));
            EXPECT_EQ(s.activity, Military::kIdle);
            const auto [dx, dy] = c.goals[k];
            EXPECT_EQ(s.target, Battlefield::cell_target(static_cast<std::uint32_t>(30 + dx),
                                                         static_cast<std::uint32_t>(30 + dy)))
                << k;
        }
    }
}

TEST(CastleRelease, OneUnitAndTargetsThatAreNoneOrInvalid) {
    Battlefield field;
    CostBuilding& castle = field.castle(0, kCastleX, kCastleY, 0);
    castle.queue = {CastleSlot{fixture::kSwordsman, 1, 0, 320, 7}, ready_slot(),
                    ready_slot(fixture::kCannon)};
    CastleOrder one = castle_order(0, 1);
    // The slot number counts the whole queue, including slots in training, so 2 is the cannon
    // although it is the second one ready.
    one.slot = 2;
    one.target = Battlefield::cell_target(500, 5);  // outside the world: no goal
    ASSERT_TRUE(field.military.castle(one));
    ASSERT_EQ(field.world.soldiers.size(), 1u);
    EXPECT_EQ(field.world.soldiers[0].figure, fixture::kCannon);
    EXPECT_EQ(field.world.soldiers[0].target.kind, Target::kNothing);
    EXPECT_EQ(castle.queue.size(), 2u);
    // Release-all toward nothing: the unit stays beside the castle.
    ASSERT_TRUE(field.military.castle(castle_order(0, 3)));
    ASSERT_EQ(field.world.soldiers.size(), 2u);
    EXPECT_EQ(field.world.soldiers[1].target.kind, Target::kNothing);
    EXPECT_EQ(castle.queue.size(), 1u);
}

TEST(CastleOrders, TheUnitLimitCountsSoldiersSlotsAndUnitsAboard) {
    Battlefield field;
    field.rules.units = 4;
    field.castle(0, kCastleX, kCastleY, 0);
    // Player 0 reaches 4 with the two slots here, ready or not, the living soldier and one of the
    // two cargo slots. The dying soldier and the other cargo slot do not count, nor does the slot
    // at player 1's castle.
    field.castle(0, 12, 12, 0, 1).queue = {ready_slot(), CastleSlot{fixture::kSwordsman, 1, 0, 320, 0}};
    field.castle(0, 12, 5, 1, 2).queue = {ready_slot()};  // on the other player's ground
    field.soldier(0, fixture::kSwordsman, 30, 30);
    const std::uint32_t dying = field.soldier(0, fixture::kSwordsman, 32, 30);
    field.get(dying).activity = Military::kDying;
    const std::uint32_t ship = field.ship(0, fixture::kCargoShip, 40, 40);
    field.world.ship(ship)->cargo = {CargoSlot{25, 1600, 0, 0}, CargoSlot{5, 320, 0, 0}};
    EXPECT_EQ(field.military.army_size(0), 4u);
    EXPECT_EQ(field.military.army_size(1), 1u);
    // Bound only after the last castle has been placed, because adding records may move the
    // earlier ones and leave a reference dangling.
    CostBuilding& castle = field.world.cost_buildings.front();
    EXPECT_FALSE(field.military.castle(castle_order(0, 0)));
    EXPECT_TRUE(castle.queue.empty());
    ASSERT_EQ(field.military.events.size(), 1u);
    const MilitaryEvent& e = field.military.events[0];
    EXPECT_EQ(e.kind, MilitaryEvent::Kind::unit_limit);
    EXPECT_EQ(e.actor_player, 0);
    EXPECT_EQ(e.subject_player, 0);
    EXPECT_EQ(e.subject.kind, Target::kNothing);
    field.rules.units = 0;  // no limit
    EXPECT_TRUE(field.military.castle(castle_order(0, 0)));
}

TEST(CastleOrders, CancelRefundsByHealthAndBooksItWithATown) {
    struct Case {
        const char* name;
        CastleSlot slot;
        bool town;
        std::uint32_t stock;
        std::uint32_t booked;
    };
    // The refund is the unit's cost scaled by health, 32 * 160 / 320 = 16 at half health. An
    // unpaid slot or an unknown figure gives nothing back but is still removed. Without a town the
    // swords return to the castle's stock and no ledger books them.
    const Case cases[] = {
        {"an unhurt unit", CastleSlot{fixture::kSwordsman, 1, 1, 320, 0}, true, 32, 32},
        {"half its health", CastleSlot{fixture::kSwordsman, 0, 1, 160, 320}, true, 16, 16},
        {"unpaid", CastleSlot{fixture::kSwordsman, 1, 0, 320, 0}, true, 0, 0},
        {"an unknown figure", CastleSlot{33, 1, 1, 320, 0}, true, 0, 0},
        {"no town", CastleSlot{fixture::kSwordsman, 1, 1, 320, 0}, false, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battlefield field;
        CostBuilding& castle = field.castle(0, kCastleX, kCastleY, 0);
        if (!c.town) {
            field.world.islands[0].map.set_owner(kCastleX, kCastleY, 0, 255);
        }
        // The slots on either side must survive in their order, so a cancel that removed the wrong
        // slot or swapped in the last one would fail.
        castle.queue = {ready_slot(fixture::kCannon), c.slot, ready_slot(fixture::kMusketeer)};
        CastleOrder cancel = castle_order(0, 2);
        cancel.slot = 1;
        ASSERT_TRUE(field.military.castle(cancel));
        EXPECT_EQ(castle.queue,
                  (std::vector<CastleSlot>{ready_slot(fixture::kCannon), ready_slot(fixture::kMusketeer)}));
        EXPECT_EQ(castle.weapons[0], c.stock);
        EXPECT_EQ(ledger_of(field, fixture::kSwords, GoodsFlow::returned), c.booked);
    }
    // A package's amounts would wrap a 32-bit product.
    Battlefield field;
    CostBuilding& castle = field.castle(0, kCastleX, kCastleY, 0);
    // 0x10000000 * 160 is 0xA00000000, whose low 32 bits are zero, so a 32-bit product would
    // refund nothing. In 64 bits, dividing by 320 gives half the cost, 0x08000000.
    field.figures.types[fixture::kSwordsman].combat_material_amount = 0x10000000;
    castle.queue = {CastleSlot{fixture::kSwordsman, 1, 1, 160, 0}};
    ASSERT_TRUE(field.military.castle(castle_order(0, 2)));
    EXPECT_EQ(castle.weapons[0], 0x08000000u);
}

}  // namespace
}  // namespace tavro::sim
