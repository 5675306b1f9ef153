// The person commands their land forces in a running game (see
// land_campaign.h); the books of the goods chain balance after every tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/economy_audit.h"
#include "tests/sim/land_campaign.h"

namespace tavro::sim {
namespace {

namespace fx = tavro::sim::fixture;

TEST(LandCampaign, TrainBoardLandAndTakeTheRivalsTower) {
    fx::LandCampaign c;
    ASSERT_TRUE(c.skirmish.built);
    c.after_tick = [&c] {
        return fx::expect_balanced_economy(c.sim->logistics, c.world(), "tick " + std::to_string(c.ticks));
    };
    const std::uint8_t rival = fx::Skirmish::kRival;
    const auto sword_flow = [&c](GoodsFlow flow) {
        return c.world().cities[0].ledger.ware(fx::kSwords).running[static_cast<std::size_t>(flow)];
    };
    ASSERT_TRUE(c.queue_swordsmen());
    EXPECT_EQ(c.castle().queue[0].paid, 1);
    EXPECT_EQ(c.castle().queue[1].paid, 0);
    EXPECT_EQ(sword_flow(GoodsFlow::military), 32u);

    // Cycles run in the castle seconds 1, 11, 21 and 31 (ticks 20, 220, 420,
    // 620) with 160 points each: the first unit is ready in the second cycle,
    // the second in the fourth, once its swords have come.
    ASSERT_TRUE(c.train());
    EXPECT_EQ(c.event_ticks[9], (std::vector<std::uint64_t>{220, 620}));
    // One request, at the first castle second, answered by the carrier.
    EXPECT_EQ(c.request_ticks, std::vector<std::uint64_t>{20});
    ASSERT_EQ(c.delivery_ticks.size(), 1u);
    EXPECT_LT(c.delivery_ticks[0], 620u);
    EXPECT_EQ(c.castle().fetch_pending, 0);
    EXPECT_EQ(c.castle().queue[1].paid, 1);
    EXPECT_EQ(sword_flow(GoodsFlow::military), 32u);  // paid from the castle's stock: booked once
    // The carrier took between one and two tons from the Kontor's town.
    EXPECT_LT(c.world().cities[0].stock[fx::kSwords], 128u - 31);

    // Released toward a point, two units apart around it.
    ASSERT_TRUE(c.release(Target{Target::kHalfPoint, 0, 0, 40, 24, 0, 0}));
    ASSERT_EQ(c.world().soldiers.size(), 2u);
    EXPECT_TRUE(c.castle().queue.empty());
    EXPECT_EQ(c.world().soldiers[0].target, (Target{Target::kHalfPoint, 0, 0, 39, 24, 0, 0}));
    EXPECT_EQ(c.world().soldiers[1].target, (Target{Target::kHalfPoint, 0, 0, 41, 24, 0, 0}));
    EXPECT_EQ(c.sim->military.army_size(0), 2u);

    // To the ship: they board, and the army stays as large.
    ASSERT_TRUE(c.board());
    EXPECT_EQ(c.event_ticks[12].size(), 2u);
    EXPECT_EQ(c.sim->military.army_size(0), 2u);
    EXPECT_EQ(c.ship().cargo[0].ware, 25);
    EXPECT_EQ(c.ship().cargo[1].ware, 25);

    // The ship moved by hand beside the second island lands them there,
    // among the rival's one city.
    ASSERT_TRUE(c.land());
    ASSERT_EQ(c.world().soldiers.size(), 2u);
    EXPECT_EQ(c.world().soldiers[0].island, 1);
    EXPECT_EQ(c.event_ticks[11].size(), 1u);

    // The attack on the rival's tower ends the peace, and the tower falls.
    EXPECT_NE(c.world().diplomacy.relation(0, rival).peace, treaty_none);
    ASSERT_TRUE(c.attack());
    EXPECT_EQ(c.world().diplomacy.relation(0, rival).peace, treaty_none);
    EXPECT_EQ(c.event_ticks[8].size(), 1u);
    EXPECT_TRUE(c.take_tower());
    EXPECT_EQ(c.event_ticks[3].size() + c.event_ticks[14].size(), 1u);  // destroyed or taken
}

}  // namespace
}  // namespace tavro::sim
