// Previews check an order every frame and computer players many times per
// site search: once warm, checking into a kept plan allocates nothing, and a
// game second of production allocates nothing beyond its events.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/construction/build_check.h"
#include "sim/orders/command.h"
#include "sim/towns/production_cycle.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

// Eight orders that differ in player, size and building kind, so that the one plan kept by the
// test has to serve very different shapes. All of them are for island 0.
std::vector<BuildOrder> orders() {
    using namespace fixture;
    std::vector<BuildOrder> list;
    const auto order = [&list](std::uint8_t player, std::vector<BuildItem> items, bool face_road = false) {
        BuildOrder o;
        o.player = player;
        o.island = 0;
        o.items = std::move(items);
        o.face_road = face_road;
        list.push_back(o);
    };
    order(0, {{kHouseB, 19, 19, 0, 0}});  // a unit in the way: the units are gathered
    order(0, {{kHouseB, 20, 10, 0, 0}}, true);
    std::vector<BuildItem> road;
    for (std::int32_t x = 5; x < 30; ++x) road.push_back({kRoad, x, 12, 0, 0});
    // The same 25 tiles a second time: the order holds 50 items and each tile appears twice, which
    // makes the check meet duplicates within one order.
    for (std::int32_t x = 5; x < 30; ++x) road.push_back({kRoad, x, 12, 0, 0});
    order(0, road);
    order(0, {{kHq2, 56, 3, 0, 0}});
    // Four different kinds of building in a single order, unlike the road above, which repeats one
    // kind.
    order(0, {{kMine, 46, 30, 0, 0},
              {kMill, 33, 10, 0, 0},
              {kFieldGrowing, 10, 10, 0, 0},
              {kWatchTower, 34, 20, 0, 0}});
    order(0, {{kWallCheap, 1, 8, 0, 0}, {kFishery, 2, 10, 0, 0}, {kPine, 12, 12, 0, 0}});
    order(2, {{kMarket, 10, 37, 0, 0}});
    order(0, {{kHq, 10, 36, 0, 0}});
    return list;
}

TEST(BuildCheckAllocations, NoneOnceWarmIntoAKeptPlan) {
    fixture::BuildWorld w;
    const std::vector<BuildOrder> list = orders();
    BuildPlan plan;
    // Warm-up: each order is checked once into the plan, so its lists have already grown to the
    // largest need before counting starts.
    for (const BuildOrder& o : list) plan_build(w.world, w.table, o, plan);
    std::uint64_t accepted = 0;
    const auto stats = tavro_test::count_allocations([&] {
        // Three rounds over eight orders with two calls each make 48 checks, and the plan passes
        // from a large order to a small one and back without being made anew.
        for (int round = 0; round < 3; ++round) {
            for (const BuildOrder& o : list) {
                plan_build(w.world, w.table, o, plan);
                accepted += plan.accepted;
                plan_order(w.world, w.table, o, plan, PlanOptions{});
                accepted += plan.accepted;
            }
        }
    });
    // Without an accepted order the zero below could merely mean that each check gave up early.
    EXPECT_GT(accepted, 0u);
    EXPECT_EQ(stats.count, 0u);
}

TEST(ProductionAllocations, NoneButTheEventsOnceWarm) {
    fixture::BuildWorld w;
    const assets::BuildingType& clinic = *w.table.by_id(fixture::kClinic);
    for (std::uint16_t i = 0; i < 16; ++i) {
        // Two rows of eight, three tiles apart: number 9 stands at x 4 + 1 * 3 = 7 and y 14 + 1 *
        // 3 = 17.
        const auto x = static_cast<std::uint16_t>(4 + (i % 8) * 3);
        const auto y = static_cast<std::uint16_t>(14 + (i / 8) * 3);
        ASSERT_TRUE(w.map().build(clinic, x, y, 0, 0, 0, 0).ok());
        Production p;
        p.x = x;
        p.y = y;
        p.on = 1;
        // The records are set before counting, so only the running of production is measured.
        w.world.set_production(p);
    }
    std::vector<ProductionEvent> events;
    // The events go into room reserved here. More than 4096 of them would make the vector grow
    // inside the counted work and fail the test.
    events.reserve(4096);
    const auto stats = tavro_test::count_allocations([&] {
        for (int second = 0; second < 60; ++second) advance_production(w.world, w.table, &events, nullptr);
    });
    // Shows that production really ran during the sixty calls.
    EXPECT_GT(events.size(), 0u);
    EXPECT_EQ(stats.count, 0u);
}

}  // namespace
}  // namespace tavro::sim
