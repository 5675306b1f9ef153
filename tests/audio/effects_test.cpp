#include "audio/effects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/sample_table.h"
#include "audio/sound_bank.h"
#include "halvkit/audio/mixer.h"
#include "tests/audio/sound_fixture.h"
#include "tests/sim/sample_world.h"

namespace tavro::audio {
namespace {

namespace ha = halvkit::audio;
using tavro_test::sound::gains_for;
using tavro_test::sound::run;

// Effects over the sample installation's SAMPLES.
struct EffectsRig : ::testing::Test {
    ha::Mixer mixer{44100, 48};
    SoundBank bank{sim::sample::Installation::get().directory};
    Effects effects{mixer, bank};

    std::size_t playing() const { return mixer.playing_count(ha::Group::effects); }
    // The voice of the only effect that plays.
    const ha::Mixer::Voice* only_voice() const {
        const ha::Mixer::Voice* found = nullptr;
        for (const auto& voice : mixer.voices()) {
            if (!voice.sound) continue;
            if (found != nullptr) return nullptr;
            found = &voice;
        }
        return found;
    }
};

// The listener sits half a screen before the middle: full volume near it,
// about 0.44 in the corners, the pan short of the edges.
TEST(EffectsPlacement, Table) {
    const struct {
        float x;
        float y;
        bool heard;
        float gain;
        float pan;
    } cases[] = {
        {0.0f, 0.0f, true, 1.0f, 0.0f},
        {0.9f, 0.0f, true, 1.0f / 1.06f, 0.874f},
        {-0.9f, 0.0f, true, 1.0f / 1.06f, -0.874f},
        {0.5f, 0.5f, true, 1.0f, 0.707f},  // d = √0.75 is within 1
        {0.999f, 0.999f, true, 0.445f, 0.894f},
        {-0.999f, 0.999f, true, 0.445f, -0.894f},
        {0.999f, -0.999f, true, 0.445f, 0.894f},
        {-0.999f, -0.999f, true, 0.445f, -0.894f},
        {1.0f, 0.0f, false, 0, 0},
        {0.0f, -1.0f, false, 0, 0},
        {5.0f, 5.0f, false, 0, 0},
        {std::nanf(""), 0.0f, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const auto place = Effects::placement(c.x, c.y);
        ASSERT_EQ(place.has_value(), c.heard);
        if (!place) continue;
        EXPECT_NEAR(place->first, c.gain, 0.001);
        EXPECT_NEAR(place->second, c.pan, 0.001);
    }
}

TEST_F(EffectsRig, AnEffectStartsAtItsPlaceWithTheEffectsGain) {
    effects.set_gain(0.5f);
    effects.request(34, 0.9f, 0.0f);
    EXPECT_EQ(effects.requests(), (std::vector<Effects::Request>{{34, 0.9f, 0.0f}}));
    EXPECT_EQ(playing(), 0u) << "nothing before the frame's end";
    effects.flush();
    EXPECT_TRUE(effects.requests().empty());
    const ha::Mixer::Voice* voice = only_voice();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->sound, bank.get(*sample_file(34)));
    EXPECT_EQ(voice->group, static_cast<std::uint8_t>(ha::Group::effects));
    EXPECT_FALSE(voice->loop);
    const auto place = Effects::placement(0.9f, 0.0f);
    EXPECT_EQ(std::make_pair(voice->left_gain, voice->right_gain),
              gains_for(mixer, place->first * 0.5f, place->second, ha::Group::effects));
}

// The eleventh request of a frame is dropped, although the first ten are
// off screen and start nothing; numbers without a file never count.
TEST_F(EffectsRig, TenRequestsAFrameOfNumbersWithFiles) {
    effects.request(12, 0, 0);   // no file in the table
    effects.request(93, 0, 0);   // beyond the table
    effects.request(999, 0, 0);  // neither a sample nor a package's sound
    EXPECT_TRUE(effects.requests().empty());
    for (int i = 0; i < 10; ++i) effects.request(static_cast<std::uint16_t>(1 + i), 2.0f, 0.0f);
    effects.request(34, 0.0f, 0.0f);
    EXPECT_EQ(effects.requests().size(), 10u);
    effects.flush();
    EXPECT_EQ(playing(), 0u);
    effects.request(34, 0.0f, 0.0f);
    effects.flush();
    EXPECT_EQ(playing(), 1u) << "a new frame takes requests again";
}

// One voice per sound: a second request in the frame and a third while it
// still plays are dropped; once it ended, the sound starts again.
TEST_F(EffectsRig, OneVoiceASound) {
    effects.request(34, 0.0f, 0.0f);
    effects.request(34, 0.5f, 0.0f);
    effects.flush();
    EXPECT_EQ(playing(), 1u);
    run(mixer, 100);
    effects.request(34, 0.0f, 0.0f);
    effects.flush();
    EXPECT_EQ(playing(), 1u);
    // Two names of one file are one sound too.
    effects.request(54, 0.0f, 0.0f);
    effects.request(55, 0.0f, 0.0f);
    effects.flush();
    EXPECT_EQ(playing(), 2u);
    EXPECT_EQ(effects.playing_sounds(), 2u);
    run(mixer, 44100);
    EXPECT_EQ(playing(), 0u);
    effects.flush();
    EXPECT_EQ(effects.playing_sounds(), 0u) << "ended sounds are forgotten at the frame's end";
    effects.request(34, 0.0f, 0.0f);
    effects.flush();
    EXPECT_EQ(playing(), 1u);
}

TEST_F(EffectsRig, DisabledEffectsForgetTheirRequestsSilently) {
    effects.set_enabled(false);
    effects.request(34, 0.0f, 0.0f);
    EXPECT_EQ(effects.requests().size(), 1u);
    effects.flush();
    EXPECT_TRUE(effects.requests().empty());
    EXPECT_EQ(playing(), 0u);
    effects.set_enabled(true);
    effects.flush();
    EXPECT_EQ(playing(), 0u) << "nothing was kept for later";
}

// Package sounds by 1000 + index, empty entries and numbers past the end
// silent; a replacement plays in place of its sample.
TEST_F(EffectsRig, PackageSoundsAndReplacements) {
    const auto first = tavro_test::sound::tone(2205);
    const auto third = tavro_test::sound::tone(4410);
    const auto stand_in = tavro_test::sound::tone(1000);
    effects.set_package_sounds({first, nullptr, third});
    std::vector<Effects::Sound> replacements(54);
    replacements[53] = stand_in;
    effects.set_sample_replacements(replacements);
    const struct {
        std::uint16_t effect;
        Effects::Sound heard;
    } cases[] = {
        {1000, first},
        {1001, nullptr},
        {1002, third},
        {1003, nullptr},
        {5000, nullptr},
        {53, stand_in},
        {68, bank.get(*sample_file(68))},  // the same file, not replaced by number
        {52, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        mixer.stop_group(ha::Group::effects);
        effects.request(c.effect, 0.0f, 0.0f);
        effects.flush();
        const ha::Mixer::Voice* voice = only_voice();
        if (!c.heard) {
            EXPECT_EQ(voice, nullptr);
            continue;
        }
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->sound, c.heard);
    }
}

}  // namespace
}  // namespace tavro::audio
