// The person commands their land forces in a running game on the sample
// installation's skirmish (see land_campaign.h); the books of the goods chain
// balance after every tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/figure_table.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/land_campaign.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/skirmish_game.h"

namespace tavro::sim {
namespace {

namespace fx = tavro::sim::fixture;

// The skirmish scenario as the sample installation holds it.
struct SkirmishFile {
    assets::FigureTable figures;
    World world{1, 1};
    bool loaded = false;

    SkirmishFile() : figures(sample::installed_figures()) {
        sample::Loaded game = sample::load_installed(halvwrite::kSkirmishScenarioPath);
        EXPECT_TRUE(game.ok()) << game.error();
        if (!game.ok()) return;
        world = std::move(game.world).value();
        loaded = !figures.types.empty();
    }
};

TEST(LandCampaign, TrainBoardLandAndTakeTheRivalsTower) {
    const SkirmishFile file;
    ASSERT_TRUE(file.loaded);
    fx::LandCampaign c(file.world, sample::Installation::get().buildings, file.figures);
    ASSERT_TRUE(c.found);
    c.after_tick = [&c] {
        return fx::expect_balanced_economy(c.sim->logistics, c.world(), "tick " + std::to_string(c.ticks));
    };
    const std::uint8_t rival = fx::LandCampaign::kRival;
    constexpr std::uint8_t kSwords = fx::LandCampaign::kSwords;
    const auto sword_flow = [&c](GoodsFlow flow) {
        return c.world().cities[0].ledger.ware(kSwords).running[static_cast<std::size_t>(flow)];
    };
    // Units the person already has (a swordsman in Kormoran's hold) count too.
    const std::uint32_t army = c.sim->military.army_size(0);
    const std::uint32_t stored = c.world().cities[0].stock[kSwords];
    EXPECT_EQ(stored, halvwrite::kSkirmishStoreSwords);
    EXPECT_EQ(c.castle().weapons[0], halvwrite::kSkirmishCastleSwords);
    EXPECT_TRUE(c.castle().queue.empty());
    ASSERT_TRUE(c.queue_swordsmen());
    EXPECT_EQ(c.castle().queue[0].paid, 1);
    EXPECT_EQ(c.castle().queue[1].paid, 0);
    EXPECT_EQ(sword_flow(GoodsFlow::military), 32u);

    // Cycles run in the castle seconds 1, 11, 21 and 31 (ticks 20, 220, 420,
    // 620) with 160 points each: the first unit is ready in the second cycle,
    // the second in the fourth, once its swords have come.
    ASSERT_TRUE(c.train());
    EXPECT_EQ(c.event_ticks[9], (std::vector<std::uint64_t>{220, 620}));
    // One request, at the first castle second, answered by the carrier from
    // the Kontor.
    EXPECT_EQ(c.request_ticks, std::vector<std::uint64_t>{20});
    ASSERT_EQ(c.delivery_ticks.size(), 1u);
    EXPECT_LT(c.delivery_ticks[0], 620u);
    EXPECT_EQ(c.castle().fetch_pending, 0);
    EXPECT_EQ(c.castle().queue[1].paid, 1);
    EXPECT_EQ(sword_flow(GoodsFlow::military), 32u);  // paid from the castle's stock: booked once
    // The carrier took between one and two tons from the town's store.
    EXPECT_LE(c.world().cities[0].stock[kSwords], stored - 32);
    EXPECT_GE(c.world().cities[0].stock[kSwords], stored - 64);

    // Released toward a point, two units apart around it.
    ASSERT_TRUE(c.release());
    ASSERT_EQ(c.world().soldiers.size(), 2u);
    EXPECT_TRUE(c.castle().queue.empty());
    constexpr std::uint32_t mx = fx::LandCampaign::kMusterX, my = fx::LandCampaign::kMusterY;
    EXPECT_EQ(c.world().soldiers[0].target, (Target{Target::kHalfPoint, 0, 0, mx - 1, my, 0, 0}));
    EXPECT_EQ(c.world().soldiers[1].target, (Target{Target::kHalfPoint, 0, 0, mx + 1, my, 0, 0}));
    EXPECT_EQ(c.sim->military.army_size(0), army + 2u);

    // To the ship off the east coast: they board, and the army stays as large.
    ASSERT_TRUE(c.board());
    EXPECT_EQ(c.event_ticks[12].size(), 2u);
    EXPECT_EQ(c.sim->military.army_size(0), army + 2u);
    EXPECT_EQ(c.ship().cargo[0].ware, 25);
    EXPECT_EQ(c.ship().cargo[1].ware, 25);

    // The ship moved by hand beside the second island lands them there:
    // one event for each foreign city of the island, Westhafen and the
    // natives' village.
    ASSERT_TRUE(c.land());
    ASSERT_EQ(c.world().soldiers.size(), 2u);
    EXPECT_EQ(c.world().soldiers[0].island, fx::LandCampaign::kRivalIsland);
    EXPECT_EQ(c.event_ticks[11].size(), 2u);
    EXPECT_EQ(c.sim->military.army_size(0), army + 2u);

    // The attack on Westhafen's tower ends the peace, and the tower falls.
    EXPECT_NE(c.world().diplomacy.relation(0, rival).peace, treaty_none);
    ASSERT_TRUE(c.attack());
    EXPECT_EQ(c.world().diplomacy.relation(0, rival).peace, treaty_none);
    EXPECT_EQ(c.event_ticks[8].size(), 1u);
    EXPECT_TRUE(c.take_tower());
    EXPECT_EQ(c.event_ticks[3].size() + c.event_ticks[14].size(), 1u);  // destroyed or taken
    EXPECT_FALSE(c.world().soldiers.empty());
}

}  // namespace
}  // namespace tavro::sim
