// The decision log's line of the sweep's wall pieces and gates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/town/walls_fixture.h"

namespace tavro::sim::ai::walls_log {
namespace {

using log_test::logged;
// Named one by one: a batch of this folder's tests holds other fixtures' names too.
using fixture::walls::edge_rows;
using fixture::walls::kIsland;
using fixture::walls::WallTown;
using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(WallsLog, TheSweepTellsItsWallPieces) {
    WallTown t(edge_rows(30, 12, 6));
    CityPlan& plan = t.e().plan_of(t.p(), kIsland, 0);
    plan.flags |= CityPlan::kSurveyed;
    plan.sweep_round = 5;
    plan.sweep_index = 0;
    // At peace and below the second level: no walls, no line.
    EXPECT_THAT(logged([&] { t.e().sweep(t.p()); }), Each(Not(HasSubstr("walls"))));
    t.at_war();
    plan.sweep_round = 5;
    plan.sweep_index = 0;
    EXPECT_THAT(logged([&] { t.e().sweep(t.p()); }),
                Contains("[ai 1 0s] city 3/0: walls in row 5, 5 pieces and 0 gates against a person"));
}

}  // namespace
}  // namespace tavro::sim::ai::walls_log
