// The decision log's lines of the food chains, the home city's food and
// cloth and a workshop for a missing ware.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/town/chains_fixture.h"

namespace tavro::sim::ai::chains_log_test {
namespace {

using log_test::logged;
using namespace fixture::chains;

// Compares whole lines, prefix and all, and accepts other lines before or after the wanted one. A
// test that uses it pins the text of one decision but neither its place nor what else the step
// writes.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ChainsLog, TheFoodChainWithItsReasonOutputAndCost) {
    ChainTown t;
    // The scores decide the slot: 90 in first place gives slot 31, 90 in second place gives slot
    // 18 in the town below. The last argument of more_food picks the wording, false for "short of
    // food" and true for "food ahead".
    t.food_scores(90, 10, 10);
    const std::vector<std::string> lines =
        logged([&] { EXPECT_TRUE(t.e().more_food(t.p(), t.city(), t.plan(), false)); });
    EXPECT_TRUE(has_line(lines, "[ai 1 0s] city 3/0: short of food, slot 31 (90/min for 4095 gold)"))
        << testing::PrintToString(lines);

    ChainTown fed;
    fed.food_scores(10, 90, 10);
    fed.stock(kFood) = 640;
    const std::vector<std::string> ahead =
        logged([&] { EXPECT_TRUE(fed.e().more_food(fed.p(), fed.city(), fed.plan(), true)); });
    EXPECT_TRUE(has_line(ahead, "[ai 1 0s] city 3/0: food ahead, slot 18 (90/min for 4095 gold)"))
        << testing::PrintToString(ahead);
}

TEST(ChainsLog, FoodAndClothForTheHomeCity) {
    ChainTown t;
    t.at_home();
    t.food_scores(90, 10, 10);
    // With two strikes on both slots the call settles on food. Clearing the cattle slot's strikes
    // further down is enough for the same call on the same town to turn to cloth.
    t.slot(kCattleSlot).strikes = 2;
    t.slot(kCottonSlot).strikes = 2;
    const std::vector<std::string> food =
        logged([&] { EXPECT_TRUE(t.e().grow_for_home(t.p(), t.city(), t.plan())); });
    ASSERT_FALSE(food.empty());
    EXPECT_EQ(food.back(), "[ai 1 0s] city 3/0: food for the home city");
    t.slot(kCattleSlot).strikes = 0;
    const std::vector<std::string> cloth =
        logged([&] { EXPECT_TRUE(t.e().grow_for_home(t.p(), t.city(), t.plan())); });
    ASSERT_FALSE(cloth.empty());
    EXPECT_EQ(cloth.back(), "[ai 1 0s] city 3/0: cloth for the home city");
}

TEST(ChainsLog, AWorkshopForAMissingWare) {
    ChainTown t;
    // 320 units are 10 t of cloth at 32 units a ton, put in stock before the clothes workshop is
    // asked for.
    t.stock(kCloth) = 320;
    const std::vector<std::string> lines =
        logged([&] { EXPECT_TRUE(t.e().workshop_for(t.p(), t.city(), kClothes)); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[ai 1 0s] city 3/0: a workshop for ware 20");
}

}  // namespace
}  // namespace tavro::sim::ai::chains_log_test
