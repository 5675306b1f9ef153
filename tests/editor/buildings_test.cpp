#include "editor/buildings.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor {
namespace {

using sim::BuildRefusal;
using sim::fixture::BuildWorld;

// Player 0 owns city 0 on island 0, player 1 city 1; player 2 owns none.
TEST(RefuseSecondCity, OnlyANewCityOfAPlayerWithOneThere) {
    struct Case {
        const char* name;
        std::uint8_t player;
        std::uint8_t city;
        bool accepted;
        bool refused;
    };
    const Case cases[] = {
        {"a second city of player 0", 0, 255, true, true},
        {"a second city of player 1", 1, 255, true, true},
        {"the first city of player 2", 2, 255, true, false},
        {"built in player 0's city", 0, 0, true, false},
        {"nothing accepted", 0, 255, false, false},
    };
    BuildWorld w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::BuildOrder order;
        order.player = c.player;
        order.island = 0;
        sim::BuildPlan plan;
        plan.city = c.city;
        plan.items.resize(3);
        plan.items[1].refusal = BuildRefusal::terrain;
        if (!c.accepted) {
            plan.items[0].refusal = BuildRefusal::no_gold;
            plan.items[2].refusal = BuildRefusal::overlaps;
        }
        plan.accepted = c.accepted ? 2 : 0;
        const sim::BuildPlan before = plan;
        EXPECT_EQ(refuse_second_city(w.world, order, plan), c.refused);
        if (!c.refused) {
            EXPECT_EQ(plan, before);
            continue;
        }
        EXPECT_EQ(plan.accepted, 0u);
        EXPECT_EQ(plan.items[0].refusal, BuildRefusal::no_further_city);
        EXPECT_EQ(plan.items[1].refusal, BuildRefusal::terrain) << "a refusal stays";
        EXPECT_EQ(plan.items[2].refusal, BuildRefusal::no_further_city);
    }
}

}  // namespace
}  // namespace tavro::editor
