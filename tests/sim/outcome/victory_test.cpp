#include "sim/outcome/victory.h"

#include <gtest/gtest.h>

namespace tavro::sim {
namespace {

TEST(VictoryRequired, OneBitPerConditionAndNoneForTheTimeLimit) {
    EXPECT_EQ(victory_required(VictoryConditions{}), 0u);

    VictoryConditions only_time;
    only_time.minutes = 60;
    EXPECT_EQ(victory_required(only_time), 0u);

    struct Case {
        void (*set)(VictoryConditions&);
        std::uint32_t bit;
    };
    const Case cases[] = {
        {[](VictoryConditions& v) { v.inhabitants = 1; }, 0},
        {[](VictoryConditions& v) { v.class_inhabitants = -1; }, 1},
        {[](VictoryConditions& v) { v.money = 5; }, 2},
        {[](VictoryConditions& v) { v.balance = 250; }, 3},
        {[](VictoryConditions& v) { v.eliminate = true; }, 4},
        {[](VictoryConditions& v) { v.islands = 50; }, 5},
        {[](VictoryConditions& v) { v.score = 100; }, 6},
        {[](VictoryConditions& v) { v.monument = 3; }, 7},
    };
    VictoryConditions all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        VictoryConditions one;
        c.set(one);
        EXPECT_EQ(victory_required(one), 1u << c.bit);
        c.set(all);
    }
    EXPECT_EQ(victory_required(all), 0xFFu);
}

}  // namespace
}  // namespace tavro::sim
