#include "halvkit/core/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

namespace hc = halvkit::core;

// Each width's lists, empty, short, with repeats and its extremes, and a
// long one past the point where the sort changes method, end as std::sort's.
template <typename T>
void sorts_as_std_sort() {
    constexpr T kTop = std::numeric_limits<T>::max();
    std::vector<std::vector<T>> lists = {
        {}, {7}, {2, 1}, {kTop, 0, kTop, 3, 0, 3}, {5, 4, 3, 2, 1, 0}, {0, 1, 2, 3},
    };
    std::vector<T> long_list;
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 1000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        long_list.push_back(static_cast<T>(state >> 40));
    }
    lists.push_back(long_list);
    for (std::vector<T> list : lists) {
        SCOPED_TRACE(list.size());
        std::vector<T> expected = list;
        std::sort(expected.begin(), expected.end());
        hc::sort_ascending(list);
        EXPECT_EQ(list, expected);
    }
}

TEST(SortAscending, SortsEachWidthAsStdSort) {
    sorts_as_std_sort<std::uint8_t>();
    sorts_as_std_sort<std::uint16_t>();
    sorts_as_std_sort<std::uint32_t>();
    sorts_as_std_sort<std::uint64_t>();
}

}  // namespace
