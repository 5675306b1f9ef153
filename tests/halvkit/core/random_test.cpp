/*
 * Checks the generator's exact output, its seeding and the bounded draw below(n). Several tests
 * copy a Random, replay draws on the copy with next() and compare the two states, which shows how
 * many numbers a call used up. The seeds are fixed, so the statistical checks give the same counts
 * on each run.
 */
#include "halvkit/core/random.h"

#include <gtest/gtest.h>

namespace hc = halvkit::core;

TEST(Random, PublishedPcg32Sequence) {
    hc::Random r;
    r.seed(42, 54);
    const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (const std::uint32_t v : expected) {
        EXPECT_EQ(r.next(), v);
    }
}

TEST(Random, SeedEqualsTheClosedForm) {
    for (std::uint64_t k = 0; k < 9; ++k) {
        hc::Random r;
        // The stream number becomes the odd increment 2 * stream + 1: 0x5DEECE66D doubled plus one
        // is 0xBBDD9CCDB, and each further k adds 2.
        r.seed(1719, 0x5DEECE66Dull + k);
        EXPECT_EQ(r.increment, 0xBBDD9CCDBull + 2 * k);
        EXPECT_EQ(r.state, (1719 + r.increment) * hc::Random::kMultiplier + r.increment);
    }
}

TEST(Random, SameSeedSameSequenceNeighbouringStreamsDiffer) {
    hc::Random a, b, c;
    a.seed(7, 3);
    b.seed(7, 3);
    c.seed(7, 4);
    int equal_to_c = 0;
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t va = a.next();
        EXPECT_EQ(va, b.next());
        equal_to_c += va == c.next();
    }
    EXPECT_LT(equal_to_c, 3);
}

// Counts how many states a call of below(n) consumes, and checks that every
// rejected draw lies under the threshold and the accepted one does not.
TEST(Random, BelowRejectsExactlyTheLowestValues) {
    struct Case {
        std::uint32_t n;
        std::uint32_t threshold;
    };
    // The threshold is 2^32 mod n. For 1000 that is 296, and the 4294967000 draws left over divide
    // evenly among the 1000 results.
    const Case cases[] = {
        {1, 0},           {2, 0},
        {3, 1},           {2147483649u, 2147483647u},  // 2^31 + 1: a signed comparison gets this wrong
        {4294967295u, 1},                              // only the value 0 is rejected
        {1000, 296},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        for (std::uint64_t s = 0; s < 200; ++s) {
            hc::Random r;
            r.seed(s, 99);
            hc::Random shadow = r;
            const std::uint32_t value = r.below(c.n);
            std::uint32_t drawn = shadow.next();
            int draws = 1;
            while (drawn < c.threshold) {
                drawn = shadow.next();
                ++draws;
                ASSERT_LT(draws, 100);
            }
            EXPECT_EQ(value, drawn % c.n);
            EXPECT_EQ(r, shadow) << "consumed a different number of states than " << draws;
            EXPECT_LT(value, c.n);
        }
    }
}

TEST(Random, BelowZeroDrawsNothingBelowOneDrawsOnce) {
    hc::Random r;
    r.seed(5, 6);
    const hc::Random before = r;
    EXPECT_EQ(r.below(0), 0u);
    EXPECT_EQ(r, before);
    EXPECT_EQ(r.below(1), 0u);
    hc::Random once = before;
    once.next();
    EXPECT_EQ(r, once);
}

TEST(Random, BelowHalfPlusOneRejectsAboutHalf) {
    hc::Random r;
    r.seed(1, 1);
    int over = 0;
    for (int i = 0; i < 1000; ++i) {
        hc::Random before = r;
        r.below(2147483649u);
        before.next();
        // The states match only if one draw was enough, so this counts calls that rejected at
        // least once, not the rejections.
        over += !(before == r);
    }
    // Nearly half of the single draws fall under the threshold and are rejected.
    EXPECT_GT(over, 400);
    // The chance is (2^31 - 1) / 2^32 per call, so about 500 of 1000 are expected.
    EXPECT_LT(over, 600);
}
