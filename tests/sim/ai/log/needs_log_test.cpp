// The decision log's lines of the town's money and needs: a tax rate set,
// a farm planned for cloth, houses waiting for wood.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/town/needs_fixture.h"

namespace tavro::sim::ai {
namespace {

using log_test::logged;
using namespace fixture::needs;
using ::testing::Contains;

TEST(NeedsLog, ATaxRateSetIsLoggedAndAnUnchangedOneIsNot) {
    NeedsTown t;
    t.city().residents = {10, 0};
    t.city().tax_rates = {64, 128};
    EXPECT_EQ(logged([&] { t.e().tax_rates(t.p(), t.city()); }),
              (std::vector<std::string>{"[ai 1 0s] city 3/0: tax of class 0 at 192"}));
    EXPECT_EQ(logged([&] { t.e().tax_rates(t.p(), t.city()); }), (std::vector<std::string>{}));
}

TEST(NeedsLog, AFarmForCloth) {
    NeedsTown t;
    t.city().residents = {0, 1000};  // 70 of cloth a minute
    t.stock(kCloth) = 0;
    EXPECT_THAT(logged([&] { EXPECT_TRUE(t.e().supply_ahead(t.p(), t.city(), t.plan(), false)); }),
                Contains("[ai 1 0s] city 3/0: cloth short (0/70), a farm for it"));
}

TEST(NeedsLog, HousesWaitForWood) {
    NeedsTown t;
    t.stock(town_ware::kWood) = 0;
    EXPECT_THAT(logged([&] { EXPECT_TRUE(t.e().need_houses(t.p(), 10)); }),
                Contains("[ai 1 0s] city 3/0: houses wait for wood, woodcutter 1"));
}

}  // namespace
}  // namespace tavro::sim::ai
