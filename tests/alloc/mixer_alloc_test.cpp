#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvkit/audio/mixer.h"
#include "tests/alloc/allocation_counter.h"

namespace {

namespace ha = halvkit::audio;

// Once the accumulator has grown to a mix's length, mixing that length again
// allocates nothing, also while voices end, loop and are taken over.
TEST(MixerAllocations, WarmMixOfTheSameLengthAllocatesNothing) {
    ha::Mixer mixer(44100, 48);
    const auto make = [](std::uint32_t rate, std::uint8_t channels, std::size_t frames) {
        return std::make_shared<const ha::Pcm>(
            ha::Pcm{rate, channels, std::vector<std::int16_t>(frames * channels, 1000)});
    };
    const auto short_effect = make(22050, 1, 300);
    const auto music = make(44100, 2, 5000);
    mixer.play(music, {ha::Group::music, 1, 0, true});
    for (int i = 0; i < 47; ++i) mixer.play(i % 2 == 0 ? short_effect : make(11025, 2, 700), {});
    std::vector<std::int16_t> out(2 * 1024);
    mixer.mix(out.data(), 1024);
    const tavro_test::AllocationStats stats = tavro_test::count_allocations([&] {
        for (int round = 0; round < 8; ++round) {
            mixer.mix(out.data(), 1024);
            // Taking over an effect and stopping one free their sounds only.
            mixer.play(short_effect, {});
            mixer.stop_group(ha::Group::voices);
        }
        mixer.mix(out.data(), 512);
    });
    EXPECT_EQ(stats.count, 0u);
}

}  // namespace
