/*
 * Checks that 64-bit signed arithmetic clamps to the nearest end of its range instead of
 * overflowing. Each row gives one pair of operands with its sum, difference and product.
 */
#include "halvkit/core/saturate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

namespace hc = halvkit::core;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Saturating, SumsDifferencesAndProductsStopAtTheRange) {
    const struct {
        std::int64_t a, b;
        std::int64_t sum, difference, product;
    } cases[] = {
        {3, 4, 7, -1, 12},
        {kMax, 1, kMax, kMax - 1, kMax},
        {kMin, -1, kMin, kMin + 1, kMax},
        {kMin, 1, kMin + 1, kMin, kMin},
        {0, kMin, kMin, kMax, 0},
        {-2, kMax, kMax - 2, kMin, kMin},
        {kMax / 2 + 1, 2, kMax / 2 + 3, kMax / 2 - 1, kMax},
    };
    // For example kMin * -1 would be 2^63, one more than kMax, so it stops at kMax.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        SCOPED_TRACE(c.b);
        EXPECT_EQ(hc::saturating_add(c.a, c.b), c.sum);
        EXPECT_EQ(hc::saturating_sub(c.a, c.b), c.difference);
        EXPECT_EQ(hc::saturating_mul(c.a, c.b), c.product);
    }
    EXPECT_EQ(hc::saturate_i64(std::numeric_limits<std::uint64_t>::max()), kMax);
    // 2^63 is the smallest unsigned value that no longer fits.
    EXPECT_EQ(hc::saturate_i64(std::uint64_t{1} << 63), kMax);
    EXPECT_EQ(hc::saturate_i64(42), 42);
}

}  // namespace
