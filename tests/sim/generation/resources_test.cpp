/*
 * Small worlds are built by hand, and the generator's resource stages are run on them directly. A
 * test adds its islands, calls finish(), sets plan entries, start areas or limits on the
 * generator, and then runs the stage it is about. Results are read from the deposits and crops of
 * the slots, from the warnings, and from two counters: unplaced for deposits the plan asked for in
 * vain, and adjustments for changes made beyond the plan. Some tests also check the number of
 * random draws, since a changed count would shift later choices.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/generation/generator.h"
#include "tests/sim/generation/generator_fixture.h"

namespace tavro::sim::resources_test {
namespace {

namespace gf = generator_fixture;
using gf::Islands;

// Crop goods start at 45, which has bit 0, so good 50 is 1 << 5. A good below 45 would be a
// negative shift and must not be passed.
constexpr std::uint32_t bit(std::uint8_t good) {
    return 1u << (good - 45);
}

// Bytes 6 and 7 hold the stock, low byte first: 0x00, 0x1E is 7680, 0x00, 0x0A is 2560 and 0x40,
// 0x06 is 1600.
std::uint16_t stock(const DepositEntry& entry) {
    return static_cast<std::uint16_t>(entry[6] | entry[7] << 8);
}

// The tile's position comes back in bytes 1 and 2 of a deposit, so differing positions show which
// mountain was used.
const std::vector<assets::IslandTile> kBig = {gf::tile(gf::kBigOre, 1, 1)};
const std::vector<assets::IslandTile> kSmall = {gf::tile(gf::kSmallOre, 6, 6)};
const std::vector<assets::IslandTile> kThreeSmall = {
    gf::tile(gf::kSmallOre, 0, 0), gf::tile(gf::kSmallOre, 4, 0), gf::tile(gf::kSmallOre, 8, 0)};

// Each home island takes one deposit out of the plan's count: the large mountain lowers the entry
// with parameter 0 from 3 to 2, the small one the entry with parameter 1 from 2 to 1. A home
// without a mountain gives a warning, while home 99, which names no island, is passed over
// silently.
TEST(HomeOre, GivesEachHomeIslandIronFromItsLargestMountain) {
    Islands w;
    w.add(1, 2, 0, 0, 0, kBig);
    w.add(2, 2, 0, 0, 0, kSmall);
    w.add(3, 2, 0, 0, 0);
    w.finish();
    w.generator.plan.goods[0] = {gf::kIronMine, 3, 0};
    w.generator.plan.goods[1] = {gf::kIronMine, 2, 1};
    w.generator.start_areas = {{6, 6, 1, 10}, {6, 6, 2, 10}, {6, 6, 3, 10}, {6, 6, 99, 10}};
    w.generator.home_ore();
    // Byte 0 is the good, 2 for iron and 3 for gold. Byte 4 is 0 for iron on a large mountain and
    // 1 for iron on a small one; gold has 1 there as well, even when its plan entry says 0.
    EXPECT_EQ(w.number(1).deposits[0], (DepositEntry{2, 1, 1, 0, 0, 0, 0x00, 0x1E}));
    EXPECT_EQ(w.number(2).deposits[0], (DepositEntry{2, 6, 6, 0, 1, 0, 0x00, 0x0A}));
    EXPECT_EQ(w.number(3).deposit_count, 0);
    EXPECT_EQ(w.generator.plan.goods[0].extra, 2);
    EXPECT_EQ(w.generator.plan.goods[1].extra, 1);
    EXPECT_EQ(w.warnings, (std::vector<std::string>{"home island 3 has no ore mountain"}));
}

TEST(Deposits, EachEntryByItsGoodAndParameter) {
    Islands w;
    w.add(1, 2, 0, 0, 0, kBig);
    w.add(2, 1, 0, 0, 0, kSmall);
    w.finish();
    w.generator.plan.value_104 = 1;
    w.generator.plan.value_108 = 1;
    w.generator.plan.goods[0] = {gf::kIronMine, 5, 2};  // no such parameter: skipped
    w.generator.plan.goods[1] = {gf::kGoldMine, 1, 0};  // gold, whatever the parameter
    w.generator.plan.goods[2] = {gf::kIronMine, 2, 0};  // large ore, room for one
    w.generator.place_deposits();
    // The five deposits of the skipped entry are not counted as unplaced; the one counted below
    // comes from the large iron entry, which asks for two.
    ASSERT_EQ(w.number(2).deposit_count, 1);
    EXPECT_EQ(w.number(2).deposits[0], (DepositEntry{3, 6, 6, 0, 1, 0, 0x40, 0x06}));
    ASSERT_EQ(w.number(1).deposit_count, 1);
    EXPECT_EQ(w.number(1).deposits[0], (DepositEntry{2, 1, 1, 0, 0, 0, 0x00, 0x1E}));
    // The second large deposit finds no island under the limit of one.
    EXPECT_EQ(w.generator.unplaced, 1u);
}

TEST(Deposits, AnIslandThatPassesWithoutAFreeMountainCountsAsUnplaced) {
    Islands w;
    // The first entry's good passes the mountain test, but there is no mountain.
    w.add(1, 2, 0, 0, 0).deposits[0][0] = 9;
    w.finish();
    w.generator.plan.goods[0] = {gf::kIronMine, 1, 1};
    w.generator.place_deposits();
    // The island was chosen and its draw spent before the lack of a mountain came to light, so the
    // draw counts although nothing was placed.
    EXPECT_EQ(w.number(1).deposit_count, 0);
    EXPECT_EQ(w.generator.unplaced, 1u);
    EXPECT_EQ(w.random.draws, 1u);  // the pick of the island
}

TEST(Deposits, GoldIslandsLimitGoldToOneDepositAnIsland) {
    // Three gold deposits are asked for on a single island. Without gold islands all three go
    // there; with the limit one does and the other two are unplaced.
    const struct {
        std::uint8_t gold_islands;
        std::size_t gold;
        std::uint32_t unplaced;
    } cases[] = {{0, 3, 0}, {1, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.gold_islands});
        Islands w;
        Slot& slot = w.add(1, 2, 0, 0, 0, kThreeSmall);
        // Raises the room to four entries, capacity and storage together, so that a lack of space
        // cannot be what stops the second gold deposit.
        slot.deposit_capacity = 4;
        slot.deposits.resize(4);
        w.finish();
        w.generator.gold_islands = c.gold_islands;
        w.generator.plan.value_104 = 1;
        w.generator.plan.value_108 = 3;
        w.generator.plan.goods[0] = {gf::kGoldMine, 3, 0};
        w.generator.place_deposits();
        EXPECT_EQ(slot.deposits_of(kGoldGood), c.gold);
        EXPECT_EQ(w.generator.unplaced, c.unplaced);
    }
}

// Island 1 already has gold and counts as the first gold island. Island 2 is made the second,
// which is the one adjustment, and island 3 has no mountain, so the goal of three is missed.
TEST(GoldIslands, WarnsWhenTheMountainsRunOut) {
    Islands w;
    w.add(1, 1, 0, 0, 0, kBig).write_deposit(kGoldGood, 1, 1, 1, kGoldStock);
    w.add(2, 0, 0, 0, 0, kSmall);
    w.add(3, 2, 0, 0, 0);
    w.finish();
    w.generator.gold_islands = 3;
    w.generator.make_gold_islands();
    EXPECT_EQ(w.number(2).deposits[0], (DepositEntry{3, 6, 6, 0, 1, 0, 0x40, 0x06}));
    EXPECT_EQ(w.generator.adjustments, 1u);
    EXPECT_EQ(w.warnings, (std::vector<std::string>{"only 2 of 3 gold islands: no free mountain left"}));
}

// The plan has no plantation entries here. Goods 46, 48 and 50 each go to one of the three islands
// of class 0 at the cost of one draw, and the class 1 island keeps its starting crops. 48 and 50
// must not end up on the same island.
TEST(CropStage, TheLastPassGivesEachGoodToOneSmallIsland) {
    Islands w;
    for (std::uint8_t n = 1; n <= 3; ++n) w.add(n, 0, 0, 0, 0);
    w.add(4, 1, 0, 0, 0);
    w.finish();
    w.generator.hand_out_crops();
    EXPECT_EQ(w.random.draws, 3u);
    for (const std::uint8_t good : {46, 48, 50}) {
        int growing = 0;
        for (const Slot& slot : w.generator.slots) growing += slot.grows(good) ? 1 : 0;
        EXPECT_EQ(growing, 1) << int{good};
    }
    // The starting crops: bits 0, 7, 8 and 12, which are goods 45, 52, 53 and 57.
    EXPECT_EQ(w.number(4).crops, 0x1181u);
    for (const Slot& slot : w.generator.slots) EXPECT_FALSE(slot.grows(48) && slot.grows(50));
}

// The class 4 island is served before the class 1 island although it was added later, so the order
// of the list does not decide. One entry with a count of 2 covers both.
TEST(CropStage, EntriesGoToLargeIslandsFirst) {
    Islands w;
    w.add(1, 1, 1, 0, 0);
    w.add(2, 4, 1, 0, 0);
    w.finish();
    w.generator.plan.goods[4] = {gf::plantation(49), 2, 0};  // cotton
    w.generator.hand_out_crops();
    EXPECT_TRUE(w.number(2).grows(49));  // pass 1
    EXPECT_TRUE(w.number(1).grows(49));  // pass 2
    EXPECT_EQ(w.number(2).extra_crops, 1);
}

// Sugar (48) is not given next to wine (50), so an island has to give up its wine. The second one
// can, because the first still grows it. That swap and the tobacco are the two adjustments; crops
// 47, 49 and 51 belong to the other climate, which has no island here.
TEST(NearStarts, SugarReplacesTheWineOfTheLaterOfTwoWineIslands) {
    Islands w;
    w.add(1, 1, 0, 0, 0).crops |= bit(50);
    w.add(2, 1, 0, 0, 0).crops |= bit(50);
    w.finish();
    w.generator.start_areas = {{6, 6, 255, 10}};
    w.generator.near_starts();
    EXPECT_TRUE(w.number(1).grows(50));
    EXPECT_FALSE(w.number(1).grows(48));
    EXPECT_TRUE(w.number(2).grows(48));
    EXPECT_FALSE(w.number(2).grows(50));
    EXPECT_TRUE(w.number(1).grows(46));  // tobacco: the first of equals
    EXPECT_EQ(w.generator.adjustments, 2u);
    EXPECT_EQ(w.warnings, (std::vector<std::string>{"no island near start (6, 6) can grow crop 47",
                                                    "no island near start (6, 6) can grow crop 49",
                                                    "no island near start (6, 6) can grow crop 51",
                                                    "no mountain for gold near start (6, 6)"}));
}

// Good 48 is the one crop missing. Island 1 is the sole wine grower and cannot swap, and island 2
// has the other climate, so island 1 ends up with both 48 and 50.
TEST(NearStarts, TheClimateDecidesWhenTheLimitsLeaveNoIsland) {
    Islands w;
    // Wine on one and sugar on the other: neither may take the other crop
    // as a candidate, so the climate's own crops are given at last.
    w.add(1, 1, 0, 0, 0).crops |= bit(50) | bit(46);
    w.add(2, 2, 1, 0, 0).crops |= bit(47) | bit(49) | bit(51);
    w.finish();
    w.generator.start_areas = {{6, 6, 255, 10}};
    w.generator.gold_islands = 1;  // no start gold here
    w.generator.near_starts();
    EXPECT_TRUE(w.number(1).grows(48) && w.number(1).grows(50));
    EXPECT_EQ(w.generator.adjustments, 1u);
    EXPECT_TRUE(w.warnings.empty());
}

// Mountains, iron and gold entries are all present, so the missing start areas are the sole reason
// for the stages to do nothing. The counts in the plan must stay too, since home_ore would
// otherwise take from them.
TEST(StartStages, DoNothingWithoutStartAreas) {
    Islands w;
    w.add(1, 2, 0, 0, 0, kBig);
    w.add(2, 2, 1, 0, 0, kSmall);
    w.finish();
    w.generator.gold_islands = 1;
    w.generator.plan.goods[0] = {gf::kIronMine, 3, 0};
    w.generator.plan.goods[1] = {gf::kGoldMine, 2, 0};
    w.generator.home_ore();
    w.generator.start_gold();
    w.generator.near_starts();
    EXPECT_EQ(w.random.draws, 0u);
    EXPECT_EQ(w.generator.adjustments, 0u);
    EXPECT_EQ(w.generator.plan.goods[0].extra, 3);
    EXPECT_EQ(w.generator.plan.goods[1].extra, 2);
    for (const Slot& slot : w.generator.slots) {
        EXPECT_EQ(slot.deposit_count, 0);
        EXPECT_EQ(slot.crops, 0x1181u);
    }
}

// Both runs fail to place the iron and the gold in the ordinary stages, so unplaced is 2 either
// way. When guaranteed, the crop, the iron and the gold are given afterwards as three adjustments,
// and unplaced is not lowered for them.
TEST(GuaranteedResources, EveryCropAndOreOfThePlanWhenAsked) {
    for (const bool resources : {false, true}) {
        SCOPED_TRACE(resources);
        Islands w;
        // Too many crops for every pass, and small mountains only.
        Slot& slot = w.add(1, 1, 1, 0, 0, {gf::tile(gf::kSmallOre, 0, 0), gf::tile(gf::kSmallOre, 6, 6)});
        slot.extra_crops = 5;
        w.finish();
        w.generator.plan.value_104 = 3;  // gold islands too large for it
        w.generator.plan.value_108 = 4;
        w.generator.plan.goods[0] = {gf::kIronMine, 1, 0};
        w.generator.plan.goods[1] = {gf::kGoldMine, 1, 0};
        w.generator.plan.goods[4] = {gf::plantation(51), 1, 0};
        w.generator.give_resources(resources);
        EXPECT_EQ(w.generator.unplaced, 2u);
        EXPECT_EQ(slot.grows(51), resources);
        EXPECT_EQ(slot.deposits_of(kIronOreGood), resources ? 1u : 0u);
        EXPECT_EQ(slot.deposits_of(kGoldGood), resources ? 1u : 0u);
        EXPECT_EQ(w.generator.adjustments, resources ? 3u : 0u);
        if (resources) {
            // Both mountains are small, so the iron gets the small stock of 2560 although its
            // entry asked for a large deposit. The stock is checked by good, which leaves open
            // which of the two comes first.
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(slot.deposits[i][4], 1);
                EXPECT_EQ(stock(slot.deposits[i]), slot.deposits[i][0] == kGoldGood ? 1600 : 2560);
            }
        }
    }
}

// The guaranteed gold on an island whose two entries hold iron: the second
// is overwritten in its place, and the island still counts two deposits.
TEST(GuaranteedResources, GoldOverwritesTheSecondIronDepositWithoutANewEntry) {
    Islands w;
    Slot& slot = w.add(1, 1, 0, 0, 0, {kBig[0], kSmall[0]});
    slot.write_deposit(kIronOreGood, 1, 1, 0, kLargeOreStock);
    slot.write_deposit(kIronOreGood, 6, 6, 1, kSmallOreStock);
    w.finish();
    w.generator.plan.goods[0] = {gf::kGoldMine, 1, 0};
    // Run by itself, without the ordinary placing before it, so the gold entry is not counted as
    // unplaced.
    w.generator.guaranteed_resources(true);
    EXPECT_EQ(slot.deposit_count, 2);
    // The iron on the large mountain stays, so the island has both ores afterwards.
    EXPECT_EQ(slot.deposits[0], (DepositEntry{2, 1, 1, 0, 0, 0, 0x00, 0x1E}));
    EXPECT_EQ(slot.deposits[1], (DepositEntry{3, 6, 6, 0, 1, 0, 0x40, 0x06}));
    EXPECT_EQ(w.generator.adjustments, 1u);
    EXPECT_EQ(w.generator.unplaced, 0u);
}

}  // namespace
}  // namespace tavro::sim::resources_test
