// The slot tasks' and reservations' lines of the decision log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/town/slot_fixture.h"

namespace tavro::sim::ai {
namespace {

using log_test::logged;
using namespace fixture::town;

TEST(SlotLog, ARefusedBuildIsLoggedUnderTheOwnAiOnly) {
    // The rules go in through the constructor, so each mode gets its own town. The same refused
    // site must give one line under the own AI and an empty log under the classic one.
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        Rules rules;
        rules.bugs.classic_ai = classic;
        SlotTown t(rules);
        const std::vector<std::string> lines = logged([&] {
            t.site(kWorkshop, 11, 3, 6);  // on the Kontor
            t.run_task(11);
        });
        const std::vector<std::string> want = {
            "[ai 1 0s] city 3/0: building 20617 at 3,6 could not be built"};
        EXPECT_EQ(lines, classic ? std::vector<std::string>{} : want);
    }
}

TEST(SlotLog, TheSecondStrikeIsLoggedOnce) {
    SlotTown t;
    std::vector<std::string> lines;
    // Each round sets the site with a score of 0 again and runs the task. The lines of all six
    // rounds are joined, so the count of 1 shows that the message does not come back in later
    // rounds.
    for (int k = 0; k < 6; ++k) {
        const std::vector<std::string> more = logged([&] {
            t.site(kMarketplace, 8, 10, 10, 0);
            t.run_task(22);
        });
        lines.insert(lines.end(), more.begin(), more.end());
    }
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "[ai 1 0s] city 3/0: no site for slot 8 after repeated tries"),
        1);
}

TEST(SlotLog, AReservationNamesItsGoldAndTheMoneyLeft) {
    SlotTown t;
    // The fixture hands the type out as const, so the cast is needed to fix its price. With 300
    // for the building and the 20 passed to reserve, the line names 320, and 1,000,000 - 320
    // leaves 999,680.
    const_cast<assets::BuildingType&>(t.type(kWorkshop)).cost_money = 300;
    EXPECT_EQ(logged([&] { t.e().reserve(t.p(), t.type(kWorkshop), 20); }),
              (std::vector<std::string>{
                  "[ai 1 0s] city 3/0: reserve 320 gold for building 20617 (money left 999680)"}));
}

TEST(SlotLog, ALandClaimNamesItsMarketOrItsTarget) {
    Rules rules;
    rules.bugs.classic_ai = true;
    SlotTown t(rules);
    // The score alone decides between the two lines: 0 means no market site was found, 40 claims
    // the market at 10,10. The target 30,20 appears in both.
    const auto claim = [&](std::int32_t score) {
        return logged([&] {
            t.site(kMarketplace, 18, 10, 10, score);
            t.p().search.claim_x = 30;
            t.p().search.claim_y = 20;
            // The task list is assigned anew on each call, so the second claim starts from the
            // same single task whatever the first run left behind.
            t.p().tasks = {Engine::kClaimLand};
            t.e().task_claim_land(t.p());
        });
    };
    EXPECT_EQ(claim(0), (std::vector<std::string>{"[ai 1 0s] no market site towards 30,20"}));
    EXPECT_EQ(claim(40), (std::vector<std::string>{"[ai 1 0s] claim market at 10,10 towards 30,20"}));
}

}  // namespace
}  // namespace tavro::sim::ai
