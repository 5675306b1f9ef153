// Exploring an island: the order's state, the timeline of findings, the
// order of the revealed deposits, and what ends the exploring early.

#include <gtest/gtest.h>

#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "tests/sim/fleet_fixture.h"
#include "tests/sim/ship_war_fixture.h"

namespace tavro::sim {
namespace {

using fixture::ShipWar;

constexpr std::uint8_t kOreDeposit = 2;
constexpr std::uint8_t kGoldDeposit = 3;

// An island at world (10, 10), 10 x 10, of sea cells round a little land,
// with five ore deposits and one of gold; the ship lies at world (11, 11).
struct Survey {
    // Both coordinates of the deposits below are cells of this island, so ore at 5, 5 lies at
    // world tile 15, 15.
    ShipWar sea{60, {{TilePos{10, 10}, std::vector<std::string>(10, std::string(10, '~'))}}};
    std::uint32_t ship = 0;

    Survey() {
        WorldIsland& island = sea.world.islands[0];
        for (std::uint16_t i = 0; i < 5; ++i) {
            assets::IslandHeader::Deposit d;
            d.kind = kOreDeposit;
            d.x = static_cast<std::uint16_t>(5 + i);
            d.y = 5;
            island.deposits.push_back(d);
        }
        assets::IslandHeader::Deposit gold;
        gold.kind = kGoldDeposit;
        gold.x = 2;
        gold.y = 8;
        // The gold goes in at index 2, so the list reads ore 5, ore 6, gold, ore 7, ore 8, ore 9
        // by x. A reveal that simply followed the list would show the gold amid the ore, which the
        // timeline test would catch.
        island.deposits.insert(island.deposits.begin() + 2, gold);
        ship = sea.ship(0, 11, 11);
        sea.start();
    }
    ExploreOrder order(std::uint8_t player = 0) const { return ExploreOrder{player, ship}; }
    Ship& get() { return sea.get(ship); }
    // Picks the three exploring kinds out of the fleet's events and keeps their order. The fleet's
    // list is not emptied, so the sizes the tests compare are running totals.
    std::vector<ShipEvent> findings() const {
        std::vector<ShipEvent> found;
        for (const ShipEvent& e : sea.fleet->events) {
            if (e.kind == ShipEvent::Kind::crops_explored || e.kind == ShipEvent::Kind::deposit_found ||
                e.kind == ShipEvent::Kind::exploring_ended) {
                found.push_back(e);
            }
        }
        return found;
    }
};

// The last number of a case is the expected state: 0 may explore, 1 is exploring already, 2 has
// nothing left to find, 3 is under way, 4 is near no island and 5 is not a ship this player can
// send. Player 255 may ask about another's ship, while player 1 gets 5.
TEST(ExploreState, WhatTheShipPanelIsTold) {
    struct Case {
        const char* name;
        std::function<void(Survey&)> set;
        std::uint8_t player;
        std::uint8_t state;
    };
    const Case cases[] = {
        {"may explore", [](Survey&) {}, 0, 0},
        {"anyone may ask", [](Survey&) {}, 255, 0},
        {"exploring", [](Survey& s) { s.get().exploring = 3; }, 0, 1},
        {"crops known, one deposit not",
         [](Survey& s) {
             s.sea.world.islands[0].set_settled(0);
             // Starts at 1 and so leaves deposit 0 unknown; that single one keeps the state at 0
             // although the crops are known.
             for (std::size_t i = 1; i < 6; ++i) s.sea.world.islands[0].deposits[i].known.insert(0);
         },
         0, 0},
        {"nothing left",
         [](Survey& s) {
             s.sea.world.islands[0].set_settled(0);
             for (auto& d : s.sea.world.islands[0].deposits) d.known.insert(0);
         },
         0, 2},
        {"moving", [](Survey& s) { s.get().activity = 1; }, 0, 3},
        {"turning", [](Survey& s) { s.get().activity = 2; }, 0, 3},
        {"between islands", [](Survey& s) { s.get().x = 30; }, 0, 4},
        {"sunk", [](Survey& s) { s.get().sunk = true; }, 0, 5},
        {"another player's", [](Survey&) {}, 1, 5},
        {"a cart", [](Survey& s) { s.get().figure = Ship::kTradeCart; }, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Survey s;
        c.set(s);
        EXPECT_EQ(s.sea.fleet->explore_state(s.get(), c.player), c.state);
        // The order has to agree with the state: accepted at 0, refused at each other value in the
        // table.
        EXPECT_EQ(s.sea.fleet->explore(s.order(c.player)), c.state == 0);
    }
}

TEST(ExploreTimeline, CropsHalfTheOreTheRestGoldThenTheEnd) {
    Survey s;
    s.sea.world.time_ms = 1000;
    ASSERT_TRUE(s.sea.fleet->explore(s.order()));
    // The order sets 11 steps and a first due time 1500 ms on, 1000 + 1500 = 2500. The moments
    // below fit that pace: 3000, 7500, 10500, 15000 and 16500 are 2, 5, 7, 10 and 11 times 1500.
    EXPECT_EQ(s.get().exploring, 11);
    EXPECT_EQ(s.get().explore_due_ms, 2500);
    struct Moment {
        std::uint64_t ms;
        std::size_t findings;
    };
    // Found by then, counted from the order.
    const Moment moments[] = {{2950, 0}, {3000, 1}, {7450, 1}, {7500, 4}, {10500, 6}, {15000, 7}, {16500, 8}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.ms);
        s.sea.world.time_ms = 1000 + m.ms;
        s.sea.fleet->explore_tick();
        EXPECT_EQ(s.findings().size(), m.findings);
    }
    const auto found = s.findings();
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found[0].kind, ShipEvent::Kind::crops_explored);
    EXPECT_EQ(found[0].x, 5);
    EXPECT_EQ(found[0].y, 5);
    // The last three ore deposits of the list first, then the other two.
    const std::uint16_t ore_x[] = {9, 8, 7, 6, 5};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(found[1 + i].kind, ShipEvent::Kind::deposit_found);
        EXPECT_EQ(found[1 + i].detail, kOreDeposit);
        EXPECT_EQ(found[1 + i].x, ore_x[i]);
    }
    EXPECT_EQ(found[6].detail, kGoldDeposit);
    EXPECT_EQ(found[6].x, 2);
    EXPECT_EQ(found[7].kind, ShipEvent::Kind::exploring_ended);
    // An exploring that ran to its end names its island; one that was broken off carries
    // kNoIsland, as the ExploreStop tests show.
    EXPECT_EQ(found[7].island, 0);
    EXPECT_EQ(s.get().exploring, 0);
    EXPECT_TRUE(s.sea.world.islands[0].player_bits[0]);
    EXPECT_EQ(s.sea.fleet->explore_state(s.get(), 0), 2);
}

TEST(ExploreTimeline, ADueTimeLongPastRunsTheStepsInOrderInOneTick) {
    Survey s;
    ASSERT_TRUE(s.sea.fleet->explore(s.order()));
    // Far beyond the 16500 ms the whole exploring takes, so a single tick has to catch up on all
    // the steps and not stop after one.
    s.sea.world.time_ms = 60'000;
    s.sea.fleet->explore_tick();
    const auto found = s.findings();
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found.front().kind, ShipEvent::Kind::crops_explored);
    EXPECT_EQ(found.back().kind, ShipEvent::Kind::exploring_ended);
    EXPECT_EQ(found.back().island, 0);
}

TEST(ExploreStop, ANewOrderStopsItAndTheFindingsStay) {
    Survey s;
    ASSERT_TRUE(s.sea.fleet->explore(s.order()));
    s.sea.world.time_ms = 8000;
    s.sea.fleet->explore_tick();
    ShipOrder go;
    go.player = 0;
    go.ship = s.ship;
    go.target = fixture::point_target(40, 40);
    ASSERT_TRUE(s.sea.fleet->order(go));
    const auto found = s.findings();
    // By 8000 ms the crops and three ore deposits are found, which makes four; the new order adds
    // the ending as the fifth.
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found.back().kind, ShipEvent::Kind::exploring_ended);
    EXPECT_EQ(found.back().island, kNoIsland);
    EXPECT_TRUE(s.sea.world.islands[0].deposits.back().known.contains(0));
    EXPECT_EQ(s.get().exploring, 0);
}

TEST(ExploreStop, RunningOrDriftingAwayEndsIt) {
    for (const bool drift : {false, true}) {
        SCOPED_TRACE(drift);
        Survey s;
        ASSERT_TRUE(s.sea.fleet->explore(s.order()));
        if (drift) {
            s.get().x = 30;
        } else {
            s.get().activity = 1;
        }
        // The first finding would come at 3000 ms, so at 2000 the ending stands alone in the list.
        s.sea.world.time_ms = 2000;
        s.sea.fleet->explore_tick();
        const auto found = s.findings();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, ShipEvent::Kind::exploring_ended);
        EXPECT_EQ(found[0].island, kNoIsland);
    }
}

TEST(ExploreStep, TheDueTimeSaturates) {
    Survey s;
    s.get().exploring = 9;
    // Ten below the largest value, so adding another 1500 ms would overflow a signed 64-bit
    // number, which C++ leaves undefined. The step clamps the sum to the maximum and still counts
    // down from 9 to 8.
    s.get().explore_due_ms = std::numeric_limits<std::int64_t>::max() - 10;
    s.sea.fleet->explore_step(s.get());
    EXPECT_EQ(s.get().explore_due_ms, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(s.get().exploring, 8);
}

}  // namespace
}  // namespace tavro::sim
