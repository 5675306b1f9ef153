// The town stages' lines of the decision log, and the last need the report
// names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/computer_orders.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/town/stage_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::stages::StageGame;
using fixture::stages::YardGame;
using fixture::town::kComputer;
using log_test::logged;

// The stage is set in decimal as 25 and logged as 0x19, since 25 = 1 * 16 + 9. Stage 0 appears as
// 0x0, without a leading zero.
TEST(StageLog, AStageChangeIsLoggedInHexadecimal) {
    StageGame g;
    g.at_stage(25, 500);
    EXPECT_EQ(logged([&] { g.step(); }),
              (std::vector<std::string>{"[ai 1 10000s] city 3/0: stage 0x19 -> 0x0"}));
    // With 400 inhabitants in the fourth class the same town moves one stage up, from 0x28 to
    // 0x29.
    g.people({0, 0, 0, 400, 0});
    g.at_stage(0x28, 500);
    EXPECT_EQ(logged([&] { g.step(); }),
              (std::vector<std::string>{"[ai 1 10000s] city 3/0: stage 0x28 -> 0x29"}));
}

TEST(StageLog, AGivenUpTownIsLoggedOnce) {
    StageGame g;
    g.gold(123);
    g.people({1, 0, 0, 0, 0});
    // The third argument is a time in milliseconds: 480 * 1000 is logged as 480 s. This message
    // pads the stage to 0x00, unlike the stage change line.
    g.at_stage(0x00, 500, 480ull * 1000);
    // Both steps run inside one capture, so a second message from the later step would make the
    // comparison fail.
    const std::vector<std::string> lines = logged([&] {
        g.step();
        g.step();
    });
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "[ai 1 10000s] city 3/0: given up, 1 inhabitants after 480 s at stage 0x00 (money 123)"}));
}

TEST(StageLog, TheNeedThatActedIsLoggedAndKeptAsTheLastNeed) {
    YardGame g;
    const ComputerNeed needs[] = {
        {ComputerNeed::Kind::shipyard, 0, 0, ComputerNeed::When::never, ComputerNeed::When::always}};
    std::vector<std::string> lines =
        logged([&] { EXPECT_TRUE(g.e().first_need(g.p(), g.city(), g.plan(), 5000, false, needs)); });
    ASSERT_FALSE(lines.empty());
    // Acting on the need may log lines of its own first, so the summary is looked for at the end.
    // Its 7/0 matches the kept value 0x700, which is 7 * 256 + 0.
    EXPECT_EQ(lines.back(), "[ai 1 10000s] city 3/0: need 7/0 (0) acted at stage 0x0");
    ASSERT_GT(g.e().last_need.size(), std::size_t{kComputer});
    EXPECT_EQ(g.e().last_need[kComputer], 0x700);
}

TEST(StageLog, ANeedEndingEveryWalkIsLoggedUntilAnotherEndsOne) {
    YardGame g;
    const auto shipyard = [](std::uint32_t count) {
        return ComputerNeed{ComputerNeed::Kind::shipyard, 0, count, ComputerNeed::When::never,
                            ComputerNeed::When::always};
    };
    // Returns how many "acted" lines one walk wrote and leaves out whatever else the walk logs.
    // The walk itself must succeed every time, even when it is silent.
    const auto acted = [&](std::uint32_t count) {
        const ComputerNeed needs[] = {shipyard(count)};
        int lines = 0;
        for (const std::string& line :
             logged([&] { EXPECT_TRUE(g.e().first_need(g.p(), g.city(), g.plan(), 5000, false, needs)); })) {
            if (line.find("acted at stage") != std::string::npos) ++lines;
        }
        return lines;
    };
    EXPECT_EQ(acted(0), 1);
    EXPECT_EQ(acted(0), 0);
    EXPECT_EQ(acted(0), 0);
    // A different count is enough to make it another need. Going back to count 0 is then logged
    // again, so the comparison is with the need that ended the previous walk, not with all those
    // seen before.
    EXPECT_EQ(acted(2), 1);
    EXPECT_EQ(acted(0), 1);
    EXPECT_EQ(g.e().last_need[kComputer], 0x700);
}

}  // namespace
}  // namespace tavro::sim::ai
