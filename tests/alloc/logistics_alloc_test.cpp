// Once warm, the walker loop allocates nothing: walkers live by value in the
// pool and move along the paths they were given.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/logistics.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/logistics_fixture.h"

namespace tavro::sim {
namespace {

namespace f = fixture;

struct Roads : f::ChainWorld {
    Logistics logistics{world, table, figures, &rules};
    Roads() { road(0, 0, kWidth - 1, kHeight - 1); }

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

// A carrier going to and fro along a row of road, `tiles` steps long.
Walker walker_on_road(std::uint32_t index, std::uint32_t tiles) {
    Walker w;
    w.kind = WalkerKind::carrier;
    w.figure = f::kCarrier;
    w.city = 0;
    const auto row = static_cast<std::int32_t>(index % f::ChainWorld::kHeight);
    w.pos = TilePos{0, row};
    w.home = w.pos;
    for (std::uint32_t i = 1; i <= tiles; ++i) {
        const std::uint32_t along = i % (2 * (f::ChainWorld::kWidth - 1));
        const auto x = static_cast<std::int32_t>(
            along < f::ChainWorld::kWidth ? along : 2 * (f::ChainWorld::kWidth - 1) - along);
        w.path.push_back(TilePos{x, row});
    }
    return w;
}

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
