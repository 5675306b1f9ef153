/*
 * Checks that integer_sqrt rounds down, first on chosen values up to the largest 64-bit one, then
 * on both sides of each square below 5000 squared.
 */
#include "halvkit/core/integer_sqrt.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace halvkit::core {
namespace {

TEST(IntegerSqrt, GivesTheFloorOfTheRoot) {
    struct Case {
        std::uint64_t value;
        std::uint64_t root;
    };
    // With r = 3037000499, r * r + 6074000998 is (r + 1) * (r + 1) - 1, the last value whose root
    // is r.
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {2, 1},
        {3, 1},
        {4, 2},
        {350, 18},
        {4'000'000, 2000},
        {4'003'999, 2000},
        {4'004'001, 2001},
        {(std::uint64_t{1} << 52) + 1, std::uint64_t{1} << 26},
        // Where a double rounds the value up to the next square.
        {std::uint64_t{3037000499} * 3037000499 + 6074000998, 3037000499},
        {std::uint64_t{0xFFFFFFFE00000001}, 0xFFFFFFFF},
        {std::uint64_t{0xFFFFFFFE00000000}, 0xFFFFFFFE},
        {~std::uint64_t{0}, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(integer_sqrt(c.value), c.root);
    }
}

TEST(IntegerSqrt, StaysBetweenTwoSquaresAroundEveryRoot) {
    for (std::uint64_t r = 1; r < 5000; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(integer_sqrt(r * r - 1), r - 1);
        EXPECT_EQ(integer_sqrt(r * r), r);
        // r * r + 2 * r is one below the next square: for r = 3, 15 gives 3.
        EXPECT_EQ(integer_sqrt(r * r + 2 * r), r);
    }
}

}  // namespace
}  // namespace halvkit::core
