// The computers' site searches allocate nothing once warm: every placement
// test reuses the engine's order and plan, and the zone, the cart reach and
// the lists they weigh sites against are kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/ai/town/coast_fixture.h"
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
    // Plain functions: a std::function per case compiled some twenty
    // functions of its own.
    struct Case {
        const char* what;
        std::uint32_t building;
        std::uint8_t slot;
        bool (*step)(Engine&, AiPlayer&);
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

// The coast town with six roads, one segment each: every fisher step walks
// from one of them to the coast and weighs a site; and a long road with no
// mountain in reach, which the mine probes walk four positions a step.
TEST(TownAllocations, AWarmFisherOrMineSearchStepAllocatesNothing) {
    struct Case {
        const char* what;
        bool (*step)(Engine&, AiPlayer&);
        std::uint32_t building;
        bool from_start;
    };
    const Case cases[] = {
        {"fisher", [](Engine& e, AiPlayer& p) { return e.search_fisher(p); }, kFisher, false},
        {"mine", [](Engine& e, AiPlayer& p) { return e.search_mine(p, 2); }, fixture::coast::kEdgeOreMine,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::coast::EdgeTown t(fixture::coast::shore_rows(4));
        t.market(30, 5);
        for (std::int32_t y = 8; y <= 23; y += 3) t.row(y, 2, 37);
        t.plan();
        t.start(c.building, 31, c.from_start);
        ASSERT_EQ(t.p().segments.size(), 6u);
        ASSERT_FALSE(c.step(t.e(), t.p()));
        ASSERT_FALSE(c.step(t.e(), t.p()));
        bool finished = false;
        const auto warm = tavro_test::count_allocations([&] {
            for (int i = 0; i < 2 && !finished; ++i) finished = c.step(t.e(), t.p());
        });
        EXPECT_FALSE(finished);
        EXPECT_EQ(warm.count, 0u);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
