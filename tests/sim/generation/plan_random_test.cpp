/*
 * PlanRandom draws numbers either from a seeded stream or by replaying a table of 16-bit entries,
 * and both are tested through below(). The stream is compared with halvkit's generator started
 * from the same state, so equal states afterwards prove that the same number of raw outputs was
 * used. Draws are counted per call of below(), which is not the same as outputs or table entries
 * consumed.
 */
#include "sim/generation/plan_random.h"

#include <gtest/gtest.h>

#include "halvkit/core/random.h"

namespace tavro::sim {
namespace {

// One step of the stream is state * kMultiplier + increment, in 64-bit arithmetic that wraps.
constexpr std::uint64_t kMultiplier = 6364136223846793005ull;

TEST(PlanRandom, SeedZeroGivesTheStandardState) {
    const PlanRandom random = PlanRandom::from_seed(0);
    const std::uint64_t increment = 0x17195eedull * 2 + 1;
    EXPECT_TRUE(random.uses_stream);
    EXPECT_EQ(random.increment, increment);
    // Starting at 0, a first step gives the increment, adding seed 0 changes nothing, and a second
    // step gives increment * kMultiplier + increment.
    EXPECT_EQ(random.state, increment * (kMultiplier + 1));
    EXPECT_EQ(random.next, 0u);
    EXPECT_EQ(random.draws, 0u);
    for (const std::int16_t value : random.table) ASSERT_EQ(value, 0);
}

TEST(PlanRandom, EqualSeedsGiveEqualSequences) {
    PlanRandom a = PlanRandom::from_seed(0x123456789abcdefull);
    PlanRandom b = PlanRandom::from_seed(0x123456789abcdefull);
    // Differs from the other seed in the lowest bit alone.
    PlanRandom other = PlanRandom::from_seed(0x123456789abcdeeull);
    // The same outputs as the kit's generator on the same stream.
    halvkit::core::Random reference;
    reference.seed(0x123456789abcdefull, PlanRandom::kStreamSequence);
    bool differs = false;
    for (std::uint32_t n = 1; n < 200; ++n) {
        const std::uint32_t value = a.below(n * 7919);
        EXPECT_EQ(value, b.below(n * 7919));
        // Once a difference is found, the || no longer draws from `other`, so its state must not
        // be compared afterwards.
        differs = differs || value != other.below(n * 7919);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.draws, 199u);
    PlanRandom c = PlanRandom::from_seed(0x123456789abcdefull);
    // 2^31 divides 2^32, so no output is rejected and every call uses exactly one output of the
    // reference.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(c.below(0x80000000u), reference.next() % 0x80000000u);
}

// A bound of 1 can only give 0 but still uses up an output or a table entry. A bound of 0 uses
// none, yet counts as a draw.
TEST(PlanRandom, BoundsOneAndZero) {
    PlanRandom stream = PlanRandom::from_seed(42);
    halvkit::core::Random reference{stream.state, stream.increment};
    reference.next();
    EXPECT_EQ(stream.below(1), 0u);
    EXPECT_EQ(stream.state, reference.state);  // one output taken
    const PlanRandom before = stream;
    EXPECT_EQ(stream.below(0), 0u);
    EXPECT_EQ(stream.state, before.state);
    EXPECT_EQ(stream.draws, 2u);

    assets::RandomTable table{};
    table[0] = 9;
    PlanRandom replay = PlanRandom::replay(table, 0);
    EXPECT_EQ(replay.below(1), 0u);
    EXPECT_EQ(replay.next, 1u);
    EXPECT_EQ(replay.below(0), 0u);
    EXPECT_EQ(replay.next, 1u);
    EXPECT_EQ(replay.draws, 2u);
}

// The remainder is brought into the range from 0 up to the bound, unlike C++'s own %: -7 with
// bound 5 gives 3, where -7 % 5 would be -2.
TEST(PlanRandom, ReplayTakesNegativeEntriesModuloTheBound) {
    assets::RandomTable table{};
    table[3] = static_cast<std::uint16_t>(-7);
    table[4] = static_cast<std::uint16_t>(-10);
    table[5] = 0x8000;  // -32768
    table[6] = 0x7FFF;
    PlanRandom random = PlanRandom::replay(table, 3);
    EXPECT_FALSE(random.uses_stream);
    EXPECT_EQ(random.table[3], -7);
    EXPECT_EQ(random.state, 0xea1b84321029ee21ull);
    EXPECT_EQ(random.increment, 0xb47c73972972b7b7ull);
    EXPECT_EQ(random.below(5), 3u);
    EXPECT_EQ(random.below(5), 0u);
    EXPECT_EQ(random.below(1000), 232u);  // -32768 + 33 * 1000
    EXPECT_EQ(random.below(2), 1u);       // a coin is the entry's parity
    EXPECT_EQ(random.draws, 4u);
}

// The table has 512 entries, so the low nine bits of the seed, here 511, choose the first one, and
// the entry after it is number 0.
TEST(PlanRandom, ReplayStartsAtTheSeedsLowBitsAndWraps) {
    assets::RandomTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint16_t>(i);
    PlanRandom random = PlanRandom::replay(table, 0xABCDE00ull | 0x1FF);
    EXPECT_EQ(random.next, 511u);
    EXPECT_EQ(random.below(1000), 511u);
    EXPECT_EQ(random.below(1000), 0u);
    EXPECT_EQ(random.below(1000), 1u);
    // After 512 draws the sequence repeats, whatever the bounds.
    for (int i = 0; i < 509; ++i) random.below(static_cast<std::uint32_t>(i % 7 + 1));
    // Three draws above and 509 in the loop make one full turn. The loop's bounds run from 1 to 7,
    // because a bound of 0 would not move on.
    EXPECT_EQ(random.next, 511u);
}

TEST(PlanRandom, StreamRejectsOutputsBelowTheThreshold) {
    // A state below 2^27 gives the output 0, which a bound of 100 rejects
    // (the threshold is 2^32 mod 100 = 96).
    PlanRandom random = PlanRandom::from_seed(1);
    random.state = 5;
    halvkit::core::Random reference{5, random.increment};
    EXPECT_EQ(reference.next(), 0u);
    std::uint32_t expected = reference.next();
    while (expected < 96) expected = reference.next();
    EXPECT_EQ(random.below(100), expected % 100);
    EXPECT_EQ(random.state, reference.state);
    // The rejected outputs moved the state but belong to the same single draw.
    EXPECT_EQ(random.draws, 1u);
    // A bound whose threshold is 0 takes the first output as it is.
    random.state = 5;
    EXPECT_EQ(random.below(64), 0u);
    EXPECT_EQ(random.state, 5 * kMultiplier + random.increment);
}

}  // namespace
}  // namespace tavro::sim
