// Once warm, the walker loop allocates nothing: walkers live by value in the
// pool and move along the paths they were given.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/logistics/logistics.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/logistics_fixture.h"

namespace tavro::sim {
namespace {

namespace f = fixture;

struct Roads : f::RoadWorld {
    // The steps all walkers have gone.
    std::uint64_t steps() const {
        std::uint64_t sum = 0;
        for (const Pool::Slot& slot : logistics.walkers.slots) {
            if (slot.walker) {
                sum += slot.walker->step;
            }
        }
        return sum;
    }
};

using f::walker_on_road;

TEST(LogisticsAllocations, NoneWhileWalkersMove) {
    Roads roads;
    constexpr std::uint32_t kWalkers = 500;
    for (std::uint32_t i = 0; i < kWalkers; ++i) {
        (void)roads.logistics.launch(walker_on_road(i, 400));
    }
    for (int k = 0; k < 10; ++k) {
        roads.logistics.tick();
    }
    const auto before = roads.steps();
    const auto ticks = tavro_test::count_allocations([&] {
        for (int k = 0; k < 500; ++k) {
            roads.logistics.tick();
        }
    });
    EXPECT_EQ(ticks.count, 0u);
    EXPECT_EQ(roads.logistics.walkers.live, kWalkers);
    EXPECT_NE(roads.steps(), before);
}

}  // namespace
}  // namespace tavro::sim
