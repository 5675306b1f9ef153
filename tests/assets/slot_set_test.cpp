/*
 * Checks a number set that keeps 0 to 31 as bits of one inline word and larger numbers in an
 * optional word list that copies share.
 */
#include "assets/slot_set.h"

#include <gtest/gtest.h>

namespace ta = tavro::assets;

TEST(SlotSet, SmallNumbersStayInline) {
    ta::SlotSet s;
    for (std::uint64_t n : {0u, 5u, 31u}) s.insert(n);
    EXPECT_EQ(s.bits, 0x80000021u);
    EXPECT_FALSE(s.more);
    EXPECT_TRUE(s.contains(5));
    EXPECT_FALSE(s.contains(6));
    s.insert(5);
    EXPECT_EQ(s.bits, 0x80000021u);
}

TEST(SlotSet, LargerNumbersGrowTheWordList) {
    ta::SlotSet s;
    s.insert(32);
    ASSERT_TRUE(s.more);
    EXPECT_EQ(*s.more, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(s.contains(64));  // beyond the list
    s.insert(100);
    // The list starts at number 32: 100 - 32 = 68, which is word 2, bit 4, so the unused word 1 is
    // filled with zero.
    EXPECT_EQ(*s.more, (std::vector<std::uint32_t>{1, 0, 1u << 4}));
    EXPECT_TRUE(s.contains(32));
    EXPECT_TRUE(s.contains(100));
    EXPECT_FALSE(s.contains(99));
    EXPECT_FALSE(s.contains(1000));
    EXPECT_EQ(s.bits, 0u);
}

TEST(SlotSet, CopiesShareUntilOneGrows) {
    ta::SlotSet a;
    a.insert(3);
    a.insert(33);
    ta::SlotSet b = a;
    EXPECT_EQ(a.more.get(), b.more.get());
    // 40 falls in the same word as 33, so even a change that needs no longer list must give b its
    // own.
    b.insert(40);
    EXPECT_NE(a.more.get(), b.more.get());
    EXPECT_FALSE(a.contains(40));
    EXPECT_TRUE(b.contains(40));
    for (std::uint64_t n : {3u, 33u}) {
        EXPECT_TRUE(a.contains(n));
        EXPECT_TRUE(b.contains(n));
    }
}

TEST(SlotSet, EqualityIgnoresTrailingZeroWords) {
    ta::SlotSet a(0x5);
    ta::SlotSet b(0x5);
    b.more = std::make_shared<const std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 0});
    EXPECT_EQ(a, b);
    b.insert(40);
    EXPECT_NE(a, b);
}
