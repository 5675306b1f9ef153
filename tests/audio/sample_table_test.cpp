/*
 * Checks the table of effect samples in both directions, from a number to its file and from a name
 * to its numbers.
 */
#include "audio/sample_table.h"

#include <gtest/gtest.h>

namespace tavro::audio {
namespace {

TEST(SampleTable, FilesByEffectNumber) {
    EXPECT_EQ(sample_file(1), "SAMPLES/kanone5.wav");
    EXPECT_EQ(sample_file(34), "SAMPLES/selectW.wav");
    EXPECT_EQ(sample_file(92), "SAMPLES/backer.wav");
    EXPECT_EQ(sample_file(0), std::nullopt);
    EXPECT_EQ(sample_file(12), std::nullopt);
    EXPECT_EQ(sample_file(93), std::nullopt);
    EXPECT_EQ(sample_file(1000), std::nullopt);
    // Of the 93 numbers from 0 to 92, 84 have a file, so nine are gaps like 0 and 12.
    std::size_t named = 0;
    for (std::uint16_t i = 0; i < 93; ++i) named += sample_file(i).has_value() ? 1 : 0;
    EXPECT_EQ(named, 84u);
}

// Case is ignored and one name may have several numbers. "kanone" finds nothing although kanone5
// exists, since the whole name must match.
TEST(SampleTable, NumbersByName) {
    EXPECT_EQ(samples_named("STEINMTZ"), (std::vector<std::uint16_t>{53, 68}));
    EXPECT_EQ(samples_named("schwertb"), (std::vector<std::uint16_t>{54, 55}));
    EXPECT_EQ(samples_named("SelectW"), (std::vector<std::uint16_t>{34}));
    EXPECT_TRUE(samples_named("kanone").empty());
    EXPECT_TRUE(samples_named("").empty());
}

}  // namespace
}  // namespace tavro::audio
