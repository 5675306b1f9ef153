// The decision log's lines of the mine and shipyard tasks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/town/coast_fixture.h"

namespace tavro::sim::ai {
namespace {

using log_test::logged;
using namespace fixture::coast;

std::vector<std::string> mine_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.find("] mine ") != std::string::npos) kept.push_back(line);
    }
    return kept;
}

TEST(EdgeLog, AMineIsLoggedAtItsSlopeWhereverItsPlacementStands) {
    OreHill t;
    const std::vector<std::string> lines = logged([&] { t.run_task(16); });
    EXPECT_TRUE(t.stands(kEdgeOreMine, 27, 7));
    EXPECT_EQ(mine_lines(lines), (std::vector<std::string>{
                                     "[ai 1 0s] mine search ware 2: best 32 at 27,8 segments 1",
                                     "[ai 1 0s] mine at 27,8: built",
                                 }));
}

TEST(EdgeLog, TheShipyardTaskReadsAndClearsTheRefusedSites) {
    CoastTown t;
    t.plan();
    t.e().start_search(t.p(), t.type(kEdgeLargeYard), 25, false);  // no segments: nothing found
    t.e().yard_misses.assign(4, 0);
    t.e().yard_misses[kComputer] = 3;
    const std::vector<std::string> lines = logged([&] { t.run_task(33); });
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "[ai 1 0s] city 3/0: 3 yard sites refused, no store in the carriers' reach, no site left",
                  "[ai 1 0s] city 3/0: no shipyard site for building 22111 (try 1)",
              }));
    EXPECT_EQ(t.e().yard_misses[kComputer], 0u);
}

// With no store of the city on the island every site the carriers would
// serve is refused, and each one is counted: two corners of the large yard
// stand on the beach north of each road position.
TEST(EdgeLog, EveryYardSiteRefusedForWantOfAStoreIsCounted) {
    EdgeTown t(shore_rows(4));
    t.row(8, 2, 37);
    t.start(kEdgeLargeYard, 25);
    EXPECT_FALSE(t.e().search_shipyard(t.p()));
    ASSERT_GT(t.e().yard_misses.size(), std::size_t{kComputer});
    EXPECT_EQ(t.e().yard_misses[kComputer], 2u);
    EXPECT_FALSE(t.e().search_shipyard(t.p()));
    EXPECT_EQ(t.e().yard_misses[kComputer], 4u);
    EXPECT_EQ(t.s().best_score, 0);
}

}  // namespace
}  // namespace tavro::sim::ai
