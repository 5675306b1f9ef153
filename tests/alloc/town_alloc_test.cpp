// The computers' site searches allocate nothing once warm: every placement
// test reuses the engine's order and plan, and the zone, the cart reach and
// the lists they weigh sites against are kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

// Grass round three streets, twelve houses and a market: the searches find
// sites at every step.
struct Streets : Town {
    Streets() : Town(std::vector<std::string>(30, std::string(40, 'g'))) {
        row(16, 2, 37);
        row(24, 2, 37);
        for (int i = 0; i < 12; ++i) house(3 + 3 * i, 12);
        e().plan_of(p(), kIsland, 0);
    }
};

TEST(TownAllocations, AWarmStepOfEachSearchAllocatesNothing) {
    struct Case {
        const char* what;
        std::uint32_t building;
        std::uint8_t slot;
        std::function<bool(Engine&, AiPlayer&)> step;
    };
    const Case cases[] = {
        {"houses", kHouse, 9, [](Engine& e, AiPlayer& p) { return e.search_houses(p); }},
        {"workshop", kWorkshop, 30, [](Engine& e, AiPlayer& p) { return e.search_workshop(p, false); }},
        {"farm", kWoolFarm, 17, [](Engine& e, AiPlayer& p) { return e.search_farm(p, false); }},
        {"market", kMarketplace, 8, [](Engine& e, AiPlayer& p) { return e.search_market(p); }},
        {"public", kChapel, 17, [](Engine& e, AiPlayer& p) { return e.search_public(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Streets t;
        t.segments();
        t.e().start_search(t.p(), t.type(c.building), c.slot, false);
        ASSERT_FALSE(c.step(t.e(), t.p()));
        ASSERT_FALSE(c.step(t.e(), t.p()));
        bool finished = false;
        const auto warm = tavro_test::count_allocations([&] {
            for (int i = 0; i < 4 && !finished; ++i) finished = c.step(t.e(), t.p());
        });
        EXPECT_EQ(warm.count, 0u);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
