// The decision log's lines of the land claims and the shipyard decisions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/town/mines_fixture.h"

namespace tavro::sim::ai {
namespace {

using log_test::logged;
using namespace fixture::mines;

TEST(MinesLog, TheMineNeedClaimsLandTowardsTheDeposit) {
    MineTown t;
    t.outside();
    // The distance is read before the need runs and is pasted into the expected text, so the test
    // holds whatever the fixture's layout gives.
    const std::int32_t nearest = t.e().market_distance(t.p(), 9, 20);
    const std::vector<std::string> lines = logged([&] { t.e().need_iron_mine(t.p(), 1); });
    // Other lines may come before the claim, so just the last one is compared. The assertion stops
    // the test first if there is none, as back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[ai 1 0s] claim land towards 9,20 for slot 22 (nearest market " +
                                std::to_string(nearest) + ")");
}

TEST(MinesLog, EachYardReasonOnceAndNotInTheHomeCityOnlyFirst) {
    MineTown t;
    t.p().fleet_target = 3;
    t.p().surveyed_cities = 1;
    t.p().city_count = 2;
    // Every call works on the same town, so the reason remembered from one call decides whether
    // the next one logs.
    const auto yard = [&](Engine::YardWait reason) { return logged([&] { t.e().log_yard(t.p(), reason); }); };
    const std::vector<std::string> away = {
        "[ai 1 0s] yard: not in the home city (fleet target 3, surveyed 1 of 2)"};
    EXPECT_EQ(yard(Engine::YardWait::not_in_home_city), away);
    EXPECT_EQ(yard(Engine::YardWait::not_in_home_city), std::vector<std::string>{});
    const std::vector<std::string> enough = {
        "[ai 1 0s] yard: ships enough (fleet target 3, surveyed 1 of 2)"};
    EXPECT_EQ(yard(Engine::YardWait::ships_enough), enough);
    // Although the reason differs from the last one logged, it is silent here and does not replace
    // the remembered one. That is why ships_enough is silent again on the next call, while
    // builds_one is new and is logged.
    EXPECT_EQ(yard(Engine::YardWait::not_in_home_city), std::vector<std::string>{});
    EXPECT_EQ(yard(Engine::YardWait::ships_enough), std::vector<std::string>{}) << "3 is kept";
    EXPECT_EQ(yard(Engine::YardWait::builds_one),
              (std::vector<std::string>{"[ai 1 0s] yard: builds one (fleet target 3, surveyed 1 of 2)"}));
    // money_short has not been logged yet in this town, so the silence comes from the pirate flag
    // and not from a repeat.
    t.p().pirate = true;
    EXPECT_EQ(yard(Engine::YardWait::money_short), std::vector<std::string>{});
}

TEST(MinesLog, TheClassicAiLogsNoYardReason) {
    Rules rules;
    // The rule is set before the town is built from it. The town is new and no reason has been
    // logged, so a repeat cannot explain the empty result.
    rules.bugs.classic_ai = true;
    MineTown t(rules);
    EXPECT_EQ(logged([&] { t.e().log_yard(t.p(), Engine::YardWait::money_short); }),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace tavro::sim::ai
