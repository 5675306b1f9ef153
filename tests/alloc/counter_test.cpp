#include "tests/alloc/allocation_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

// The counter itself: what it sees and what it leaves alone.
TEST(AllocationCounter, CountsOnlyTheWatchedThreadAndWork) {
    auto outside = std::make_unique<int>(1);
    const auto stats = tavro_test::count_allocations([] {
        std::vector<char> a(100);
        std::vector<char> b(7000);
        std::thread([] { auto other = std::make_unique<char[]>(1 << 20); }).join();
    });
    // The two vectors and the thread's own state; never the other thread's megabyte.
    EXPECT_GE(stats.count, 2u);
    EXPECT_EQ(stats.largest, 7000u);
    EXPECT_EQ(tavro_test::count_allocations([] {}).count, 0u);
}

TEST(AllocationCounter, PeakIsTheMostHeldAtOnce) {
    const auto stats = tavro_test::count_allocations([] {
        { std::vector<char> big(1 << 20); }
        std::vector<char> half(1 << 19);
        std::vector<char> quarter(1 << 18);
    });
    EXPECT_GE(stats.peak, std::size_t{1} << 20);
    EXPECT_LT(stats.peak, (std::size_t{1} << 20) + (1 << 12));
}
