/*
 * Pins how an EventBuffer sheds old events while positions stay absolute. An entry's position is
 * `dropped` plus its index in `entries`, so a reader can remember next_position() and find its
 * place again after entries have been trimmed or taken.
 */
#include "sim/event_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavro::sim {
namespace {

TEST(EventBuffer, KeepsTheNewestHalfOncePastItsLimit) {
    EventBuffer<std::uint64_t> buffer;
    for (std::uint64_t i = 0; i < 8193; ++i) buffer.push(i);
    EXPECT_EQ(buffer.entries.size(), 8193u);
    EXPECT_EQ(buffer.dropped, 0u);

    // A reader that remembered where the next event goes finds it there.
    const std::uint64_t remembered = buffer.next_position();
    EXPECT_EQ(remembered, 8193u);
    // The push trims before it adds. The 8193 entries are past the limit of 8192, so the newest
    // 4096 stay and 4097 are dropped; the new one makes 4097 again.
    buffer.push(8193);
    EXPECT_EQ(buffer.dropped, 4097u);
    ASSERT_EQ(buffer.entries.size(), 4097u);
    EXPECT_EQ(buffer.entries.front(), 4097u);
    EXPECT_EQ(remembered - buffer.dropped, 4096u);
    EXPECT_EQ(buffer.entries[remembered - buffer.dropped], 8193u);
    // Every entry sits at its absolute position.
    for (std::size_t i = 0; i < buffer.entries.size(); ++i) {
        ASSERT_EQ(buffer.entries[i], buffer.dropped + i);
    }
}

TEST(EventBuffer, TakingKeepsPositionsAbsolute) {
    EventBuffer<int> buffer;
    for (int i = 0; i < 10; ++i) buffer.push(i);
    const std::vector<int> taken = buffer.take();
    EXPECT_EQ(taken.size(), 10u);
    EXPECT_TRUE(buffer.entries.empty());
    EXPECT_EQ(buffer.dropped, 10u);
    EXPECT_EQ(buffer.next_position(), 10u);
    buffer.push(10);
    EXPECT_EQ(buffer.dropped, 10u);
    EXPECT_EQ(buffer.entries, std::vector<int>{10});
}

TEST(EventBuffer, AppendingMovesEverythingThenTrims) {
    EventBuffer<int> buffer;
    std::vector<int> from(8000, 1);
    buffer.append(from);
    EXPECT_TRUE(from.empty());
    EXPECT_EQ(buffer.entries.size(), 8000u);
    std::vector<int> more(500, 2);
    // Here the trim follows the adding: 8000 + 500 = 8500 entries are cut to 4096, which drops
    // 4404.
    buffer.append(more);
    EXPECT_EQ(buffer.entries.size(), 4096u);
    EXPECT_EQ(buffer.dropped, 4404u);
    EXPECT_EQ(buffer.entries.back(), 2);
    // At the limit nothing is trimmed.
    EventBuffer<int> full;
    std::vector<int> exact(8192, 0);
    full.append(exact);
    EXPECT_EQ(full.entries.size(), 8192u);
    full.trim();
    EXPECT_EQ(full.dropped, 0u);
}

}  // namespace
}  // namespace tavro::sim
