/*
 * Tests the walkers that come with trouble, robbers and the fire fighters and doctors sent against
 * disasters, along with the distance arithmetic in fixed point. A scenario places buildings, sends
 * out a walker and runs ticks until the counters show the outcome or a bound on the ticks is
 * reached. The world, the walker pool and the counters belong to one town made afresh for the
 * test. Walkers end and leave the pool during ticks, so they are looked up again instead of being
 * kept.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/disasters/disasters.h"
#include "tests/sim/logistics_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// The chain's island with no chain, and its walkers.
struct TroubleTown : ChainWorld {
    Logistics logistics{world, table, figures, &rules};

    // Searches in slot order and returns null when no walker of the kind is out. The pointer leads
    // into the pool's slot, so it should be asked for again after ticks that may have ended the
    // walker.
    const Walker* first(WalkerKind kind) const {
        for (const Pool::Slot& slot : logistics.walkers.slots) {
            if (slot.walker && slot.walker->kind == kind) return &*slot.walker;
        }
        return nullptr;
    }
    void ticks(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) logistics.tick();
    }
    // A cart on its way home along row y from x0 toward x1.
    Handle returning_cart(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint16_t load) {
        Walker cart;
        cart.kind = WalkerKind::cart;
        cart.figure = kCart;
        cart.city = 0;
        cart.returning = true;
        cart.load = load;
        cart.ware = kLeafWare;
        cart.pos = {x0, y};
        cart.home = {x1, y};
        // Both directions share one loop, which starts beside x0 and stops one tile past x1, so x1
        // itself is the last tile of the path. From 20 to 2 that gives 19 down to 2, 18 tiles;
        // with x0 equal to x1 the path stays empty.
        for (std::int32_t x = x0 + (x1 > x0 ? 1 : -1); x != x1 + (x1 > x0 ? 1 : -1); x += x1 > x0 ? 1 : -1) {
            cart.path.push_back({x, y});
        }
        return logistics.launch(std::move(cart));
    }
};

TEST(FixedPosition, AndTheOctagonalDistance) {
    struct Case {
        TilePos pos;
        TilePos next;
        std::uint32_t progress, length;
        // A tile measures 65,536 units and its middle lies 32,768 in. Half a step north-west from
        // (2, 3) therefore takes 32,768 off both middles and lands on the tile's corner. A length
        // of 0 means that no step is under way and must not be divided by.
        std::int64_t x, y;
    };
    const Case cases[] = {
        {{2, 3}, {3, 3}, 0, 0, 2 * 65536 + 32768, 3 * 65536 + 32768},  // between steps
        {{2, 3}, {3, 3}, 32768, 65536, 3 * 65536, 3 * 65536 + 32768},  // half way east
        {{2, 3}, {1, 2}, 46341, 92682, 2 * 65536, 3 * 65536},          // half way north-west
        {{-1, 0}, {-2, 0}, 1, 65536, -65536 + 32768 - 1, 32768},       // a hair west
    };
    for (const Case& c : cases) {
        Walker w;
        w.pos = c.pos;
        w.path = {c.next};
        w.progress = c.progress;
        w.step_length = c.length;
        const auto [x, y] = fixed_position(w);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // An offset of 100 both ways counts as 133, while 3 beside 300 adds nothing. The last offset
    // is 13 tiles of 65,536 units. Measuring from both ends shows that sign and order do not
    // matter.
    const std::pair<std::pair<std::int64_t, std::int64_t>, std::int64_t> distances[] = {
        {{0, 0}, 0}, {{100, 0}, 100}, {{-100, 100}, 133}, {{3, -300}, 300}, {{851968, 0}, 851968}};
    for (const auto& [d, expected] : distances) {
        EXPECT_EQ(octagonal_distance({5, 5}, {5 + d.first, 5 + d.second}), expected);
        EXPECT_EQ(octagonal_distance({5 + d.first, 5 + d.second}, {5, 5}), expected);
    }
}

TEST(Robber, StealsAReturningCartsLoadAndVanishesIntoADwelling) {
    TroubleTown t;
    t.place(kHouse, 10, 10);
    t.place(kHouse, 4, 4);
    t.logistics.spawn_robber({0, 10, 11, 0});
    t.logistics.spawn_robber({0, 11, 10, 0});  // the same house: ignored while the first lives
    EXPECT_EQ(t.logistics.robbers_spawned, 1u);
    const Walker* robber = t.first(WalkerKind::robber);
    ASSERT_NE(robber, nullptr);
    // The robber was spawned with the tile (10, 11), yet its home is the house's own corner. That
    // is how a second spawn from (11, 10) is recognised as the same house.
    EXPECT_EQ(robber->home, (TilePos{10, 10}));
    const Handle cart = t.returning_cart(12, 20, 2, 64);
    for (int i = 0; i < 600 && t.logistics.thefts == 0; ++i) t.logistics.tick();
    EXPECT_EQ(t.logistics.thefts, 1u);
    EXPECT_EQ(t.logistics.goods_stolen, 64u);
    // The theft takes the whole load and ends the cart, so its handle finds nothing.
    EXPECT_EQ(t.logistics.walkers.find(cart), nullptr);
    for (int i = 0; i < 600 && t.logistics.walkers.live != 0; ++i) t.logistics.tick();
    EXPECT_EQ(t.logistics.walkers.live, 0u);
}

TEST(Robber, WithoutAVictimItGivesUpAfterThirtyLooks) {
    TroubleTown t;
    t.place(kHouse, 10, 10);
    t.logistics.spawn_robber({0, 10, 10, 0});
    // The robber looks once every 20 ticks and counts each look without a victim. After 580 ticks
    // it has counted 29 and is still out; the next 40 ticks cover the thirtieth look, which ends
    // it.
    t.ticks(29 * 20);
    ASSERT_NE(t.first(WalkerKind::robber), nullptr);
    EXPECT_EQ(t.first(WalkerKind::robber)->waits, 29);
    t.ticks(2 * 20);
    EXPECT_EQ(t.logistics.walkers.live, 0u);
    EXPECT_EQ(t.logistics.thefts, 0u);
}

TEST(Robber, AVictimThatGetsHomeFirstSendsTheRobberAway) {
    TroubleTown t;
    t.place(kHouse, 10, 10);
    t.logistics.spawn_robber({0, 10, 10, 0});
    t.returning_cart(10, 14, 18, 32);  // walking away, home in four steps
    t.ticks(50);
    EXPECT_EQ(t.logistics.thefts, 0u);
    const Walker* robber = t.first(WalkerKind::robber);
    // Whether the robber is still on its way or already gone depends on its walk, so both are
    // accepted; the null test must come first.
    EXPECT_TRUE(robber == nullptr || robber->returning);
}

TEST(Robber, AFlightIsCutAtTwelveTilesWithTheShortFlightRule) {
    for (const bool short_flight : {false, true}) {
        TroubleTown t;
        t.world.rule_copy.bugs.robber_flight = short_flight;
        t.place(kHouse, 2, 10);
        Walker robber;
        robber.kind = WalkerKind::robber;
        robber.figure = kRobber;
        robber.city = 0;
        robber.home = {14, 10};
        robber.pos = {24, 10};
        // Called directly on a walker outside the pool, so the length of the chosen flight can be
        // read before any tick shortens it.
        t.logistics.robber_flee(kNoWalker, robber);
        EXPECT_TRUE(robber.returning);
        // The full flight runs from x 24 to x 3, the house's nearer column, which is 21 steps.
        // With the rule on it is cut to its first 12.
        EXPECT_EQ(robber.path.size(), short_flight ? 12u : 21u);
    }
}

TEST(Responders, AFireFighterStopsBesideTheHouseAndPutsTheFireOut) {
    TroubleTown t;
    t.road(3, 5, 20, 5);
    const std::uint32_t well = *t.place(kFireWell, 10, 4);
    t.place(kHouse, 14, 6);
    House house;
    house.x = 14, house.y = 6, house.residents = 64;
    // Placing the building alone is not enough: the residents and the disaster belong to the house
    // record, entered at the same tile.
    t.world.add_house(house);
    ASSERT_TRUE(start_disaster(t.world, t.table, 0, {14, 6}, Disaster::fire, 20, nullptr, 0));
    t.logistics.send_responder(well, WalkerKind::firefighter);
    const Walker* fighter = t.first(WalkerKind::firefighter);
    ASSERT_NE(fighter, nullptr);
    ASSERT_FALSE(fighter->path.empty());
    // The path ends on the road tile next to the house, while the walker's disaster names the
    // house tile itself. Arriving therefore means standing beside the fire.
    EXPECT_EQ(fighter->path.back(), (TilePos{14, 5}));
    EXPECT_EQ(fighter->disaster, (TilePos{14, 6}));
    for (int i = 0; i < 400 && !t.world.disasters.empty(); ++i) t.logistics.tick();
    EXPECT_TRUE(t.world.disasters.empty());
    EXPECT_EQ(t.logistics.fires_put_out, 1u);
    ASSERT_NE(t.first(WalkerKind::firefighter), nullptr);
    // The load serves as a tally here: 32 for the one fire put out.
    EXPECT_EQ(t.first(WalkerKind::firefighter)->load, 32);
    EXPECT_TRUE(t.first(WalkerKind::firefighter)->returning);
    ASSERT_EQ(t.logistics.disaster_events.size(), 1u);
    EXPECT_EQ(t.logistics.disaster_events[0].kind, DisasterEvent::Kind::ended);
    for (int i = 0; i < 400 && t.logistics.walkers.live != 0; ++i) t.logistics.tick();
    EXPECT_EQ(t.logistics.walkers.live, 0u);
}

TEST(Responders, ADoctorGainsLoadOnlyForPlaguesItEnded) {
    TroubleTown t;
    const std::uint32_t clinic = *t.place(kClinic, 4, 4);
    t.place(kHouse, 12, 4);
    t.place(kHouse, 4, 12);
    for (const TilePos at : {TilePos{12, 4}, TilePos{4, 12}}) {
        House house;
        house.x = static_cast<std::uint16_t>(at.x), house.y = static_cast<std::uint16_t>(at.y);
        t.world.add_house(house);
        ASSERT_TRUE(start_disaster(t.world, t.table, 0, at, Disaster::plague, 20, nullptr, 0));
    }
    ASSERT_TRUE(
        start_disaster(t.world, t.table, 0, {12, 4}, Disaster::fire, 20, nullptr, 0));  // not its kind
    t.logistics.send_responder(clinic, WalkerKind::doctor);
    const Walker* doctor = t.first(WalkerKind::doctor);
    ASSERT_NE(doctor, nullptr);
    EXPECT_EQ(doctor->disaster, (TilePos{4, 12}));
    // The plague ends while the doctor is still walking, so he arrives at a house with nothing to
    // cure. He must go home without being credited, and the fire at the other house must be left
    // burning.
    ASSERT_TRUE(end_disaster(t.world, 0, {4, 12}, Disaster::plague, nullptr));  // before it gets there
    for (int i = 0; i < 800 && t.logistics.walkers.live != 0; ++i) t.logistics.tick();
    EXPECT_EQ(t.logistics.plagues_cured, 0u);
    EXPECT_EQ(t.world.disasters.size(), 1u);
    EXPECT_EQ(t.logistics.walkers.live, 0u);
}

}  // namespace
}  // namespace tavro::sim
