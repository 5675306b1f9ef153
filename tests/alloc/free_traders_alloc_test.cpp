// The free traders' tick, their choice of a town and their trading allocate
// nothing once the market, the candidate list and the visits have grown,
// while nobody new comes in.
#include <gtest/gtest.h>

#include "sim/fleet/fleet.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/voyage_fixture.h"

namespace tavro::sim {
namespace {

TEST(FreeTraderAllocations, AWarmTraderTickAllocatesNothing) {
    fixture::Voyage voyage;
    ASSERT_TRUE(voyage.built);
    voyage.rules.trader_prices = true;
    Fleet& fleet = voyage.start();
    const auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            fleet.tick(50);
            fleet.events.clear();  // the Simulation takes them each tick
            voyage.world.time_ms += 50;
        }
    };
    run(20 * 120);  // the trader came, bought, sold and sailed both ways
    ASSERT_EQ(voyage.world.ships.size(), 1u);
    ASSERT_GT(voyage.world.players[1].purchases, 0);
    const auto stats = tavro_test::count_allocations([&] {
        run(20 * 60);
        for (int i = 0; i < 50; ++i) fleet.trader_tick(10000);
        fleet.trader_choose(voyage.world.ships.front());
    });
    EXPECT_EQ(stats.count, 0u) << stats.bytes << " bytes, the largest " << stats.largest;
    EXPECT_EQ(voyage.world.ships.size(), 1u);
}

}  // namespace
}  // namespace tavro::sim
