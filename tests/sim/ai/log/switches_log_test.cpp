// The decision log's lines of the production switches, the shedding in debt
// and the material lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/town/switches_fixture.h"

namespace tavro::sim::ai::switches_log {
namespace {

using log_test::logged;
// Named one by one: a batch of this folder's tests holds other fixtures' names too.
using fixture::switches::kChapelHouse;
using fixture::switches::kSpareMaker;
using fixture::switches::kWoodcutter;
using fixture::switches::SwitchTown;
using ::testing::Contains;

TEST(SwitchesLog, ProducersSwitchedOffInDebtAndThoseNobodyNeeds) {
    SwitchTown t;
    t.producer(kWoodcutter, 8, 4, true);
    t.producer(kSpareMaker, 11, 4, true);
    t.stock(town_ware::kWood) = 320;
    t.in_debt(-6000);
    // Two producers running at 40 a minute, no taxes, no army.
    const std::vector<std::string> lines = logged([&] { t.e().production_switches(t.p(), t.city()); });
    EXPECT_THAT(lines, Contains("[ai 1 0s] city 3/0: switches 1 full producers off in debt"));
    EXPECT_THAT(lines, Contains("[ai 1 0s] city 3/0: switches 1 producers off nobody needs now (gold -6000, "
                                "income -80)"));
}

TEST(SwitchesLog, ProducersAndAPublicBuildingTornDown) {
    SwitchTown t;
    t.producer(kSpareMaker, 11, 4, true);
    t.city().residents[2] = 10;
    t.put(kChapelHouse, 8, 8);
    t.in_debt(-10001);
    EXPECT_THAT(logged([&] { t.e().shed_producers(t.p(), t.city()); }),
                Contains("[ai 1 0s] city 3/0: tears down 1 producers nobody needs in debt (gold -10001)"));
    t.producer(kSpareMaker, 14, 4, true);
    EXPECT_THAT(
        logged([&] { t.e().shed_public(t.p(), t.city()); }),
        Contains("[ai 1 0s] city 3/0: tears down a public building nobody uses in debt (gold -10001)"));
}

TEST(SwitchesLog, TheLockSetAndFreed) {
    SwitchTown t;
    t.in_debt(-1);
    t.stock(town_ware::kFood) = 0;
    EXPECT_EQ(logged([&] { t.e().material_lock(t.p(), t.city()); }),
              (std::vector<std::string>{"[ai 1 0s] city 3/0: material locked, goods are missing"}));
    t.in_debt(3000);
    EXPECT_EQ(logged([&] { t.e().material_lock(t.p(), t.city()); }),
              (std::vector<std::string>{"[ai 1 0s] city 3/0: material free again"}));
}

}  // namespace
}  // namespace tavro::sim::ai::switches_log
