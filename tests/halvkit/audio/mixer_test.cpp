/*
 * Checks the sound mixer: the gains of a voice, the samples it writes, the taking and freeing of
 * voice slots, and the low-level runs that add one voice to the sum. A test makes a Mixer, starts
 * sounds with play, which returns an id or 0 when it refuses, and pulls frames with mix. A voice
 * moves on only through mix, so what a test sees depends on how many frames were asked for before.
 * The run tests leave the Mixer out and hold the fast code against the plain rule.
 */
#include "halvkit/audio/mixer.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "halvkit/audio/mixer_runs.h"

namespace halvkit::audio {
namespace {

std::shared_ptr<const Pcm> sound(std::uint32_t rate, std::uint8_t channels,
                                 std::vector<std::int16_t> samples) {
    return std::make_shared<const Pcm>(Pcm{rate, channels, std::move(samples)});
}

// The buffer starts with 12345 in every place, so a frame that mix leaves unwritten shows up as
// that number and not as silence by chance.
std::vector<std::int16_t> mixed(Mixer& mixer, std::size_t frames) {
    std::vector<std::int16_t> out(2 * frames, 12345);
    mixer.mix(out.data(), frames);
    return out;
}

// The frames of a sound heard equally on both sides.
std::vector<std::int16_t> both_sides(const std::vector<std::int16_t>& values) {
    std::vector<std::int16_t> out;
    for (const std::int16_t v : values) {
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

// The volume is limited to 0 to 1 and the pan to -1 to 1 before the gains are worked out. The pan
// is turned into an angle from 0 to π/2, and the factor √2 brings the middle back to full:
// cos(π/4) × √2 × 4096 = 4096. At the far left that would be 5793, so the cap of 4096 applies.
TEST(Mixer, GainsFollowTheConstantPowerLaw) {
    Mixer mixer(44100, 4);
    struct Case {
        float volume;
        float pan;
        std::int32_t left;
        std::int32_t right;
    };
    const Case cases[] = {
        {1, -1, 4096, 0},
        {1, 0, 4096, 4096},
        {1, 1, 0, 4096},
        {1, -5, 4096, 0},
        {1, 5, 0, 4096},
        {0.5f, 0, 2048, 2048},
        {2, 0, 4096, 4096},
        {-1, 0, 0, 0},
        // cos(π/8) × √2 × 4096 = 5351.7 is capped; sin(π/8) × √2 × 4096 = 2216.7.
        {1, -0.5f, 4096, 2217},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", pan " << c.pan);
        // The voice belongs to no mixer slot; gains only fills in the two fields, so no sound has
        // to be playing.
        Mixer::Voice voice;
        mixer.gains(voice, c.volume, c.pan);
        EXPECT_EQ(voice.left_gain, c.left);
        EXPECT_EQ(voice.right_gain, c.right);
    }
}

// Each case gets a mixer of its own at 44100 Hz and asks for frames beyond the end of sounds that
// do not loop, mostly, so that the silence behind them is checked too. A position counts in
// 65536ths of a source frame, and the step is the source rate over the mixer's rate.
TEST(Mixer, MixesSamplesByTheRule) {
    struct Case {
        const char* what;
        std::shared_ptr<const Pcm> sound;
        PlayOptions options;
        std::size_t frames;
        std::vector<std::int16_t> out;
    };
    // With half volume, -1001 × 2048 / 4096 is -500.5 and gives -500; a right shift in place of
    // the division would give -501. Interpolation rounds the other way: between 1000 and -1001 it
    // is 1000 + (-2001 × 32768 >> 16) = 1000 - 1001 = -1.
    const Case cases[] = {
        // Gains of 2048: each product is divided by 4096 toward zero.
        {"mono at half volume",
         sound(44100, 1, {1001, -1001, 3, -3}),
         {Group::effects, 0.5f, 0, false},
         6,
         both_sides({500, -500, 1, -1, 0, 0})},
        {"stereo full right",
         sound(44100, 2, {100, -200, 300, 400}),
         {Group::effects, 1, 1, false},
         3,
         {0, -200, 0, 400, 0, 0}},
        {"stereo full left, pan -5",
         sound(44100, 2, {100, -200, 300, 400}),
         {Group::effects, 1, -5, false},
         2,
         {100, 0, 300, 0}},
        // Step 32768: every second frame halfway, a + ((b − a) × 32768 >> 16),
        // rounded toward minus infinity; the last frame of a sound that does
        // not loop leans on itself; six frames of three.
        {"22050 Hz at 44100 Hz",
         sound(22050, 1, {0, 1000, -1001}),
         {Group::effects, 1, 0, false},
         8,
         both_sides({0, 500, 1000, -1, -1001, -1001, 0, 0})},
        // A loop of three frames leans its last frame on its first and wraps.
        {"three-frame loop",
         sound(22050, 1, {300, 600, -900}),
         {Group::effects, 1, 0, true},
         9,
         both_sides({300, 450, 600, -150, -900, -300, 300, 450, 600})},
        {"a loop at the mixer's rate",
         sound(44100, 2, {1, 2, 3, 4}),
         {Group::music, 1, 0, true},
         5,
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2}},
        // 3 frames at 33075 Hz on 44100: step 49152, positions 0, 0.75, 1.5, 2.25.
        {"another rate",
         sound(33075, 1, {0, 4000, 8000}),
         {Group::voices, 1, 0, false},
         5,
         both_sides({0, 3000, 6000, 8000, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer mixer(44100, 4);
        ASSERT_NE(mixer.play(c.sound, c.options), 0u);
        EXPECT_EQ(mixed(mixer, c.frames), c.out);
    }
}

// Two voices of the same sound add up to 60000 and -60000, which must stop at the limits of 16
// bits and not wrap round. The third frame, 100 + 100, shows that ordinary sums pass unchanged.
TEST(Mixer, SumsAreClippedAtBothEnds) {
    Mixer mixer(44100, 4);
    const auto loud = sound(44100, 1, {30000, -30000, 100});
    mixer.play(loud, {});
    mixer.play(loud, {});
    EXPECT_EQ(mixed(mixer, 3), both_sides({32767, -32768, 200}));
}

// A voice ends only when a frame is asked for beyond its last one. Mixing exactly 3 frames of a
// 3-frame sound therefore leaves it playing, and the next call finds the end, writes silence and
// frees the slot.
TEST(Mixer, SlotIsFreeAfterTheMixThatPassesTheEnd) {
    Mixer mixer(44100, 2);
    const auto three = sound(44100, 1, {1, 2, 3});
    const std::uint32_t id = mixer.play(three, {});
    mixed(mixer, 3);
    // At its end, which the next frame's check finds.
    EXPECT_TRUE(mixer.playing(id));
    EXPECT_EQ(mixed(mixer, 2), both_sides({0, 0}));
    EXPECT_FALSE(mixer.playing(id));
    EXPECT_EQ(mixer.voices()[0].sound, nullptr);
    EXPECT_EQ(mixer.playing_count(Group::effects), 0u);

    // Here one call of 4 frames both plays the sound and passes its end.
    const std::uint32_t again = mixer.play(three, {});
    EXPECT_EQ(mixed(mixer, 4), both_sides({1, 2, 3, 0}));
    EXPECT_FALSE(mixer.playing(again));
    // The mixer has let go of the sound, and the test's own pointer is the only one left. A slot
    // that kept its pointer would hold the samples in memory.
    EXPECT_EQ(three.use_count(), 1);
}

// With every slot in use, a new effect takes the slot of the effect that started first. Age goes
// by the start and not by the slot number, which the restart of slot 0 brings out.
TEST(Mixer, TakesOverTheOldestEffectOnly) {
    Mixer mixer(44100, 48);
    const auto tone = sound(44100, 1, std::vector<std::int16_t>(1000, 5));
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 48; ++i) ids.push_back(mixer.play(tone, {}));
    // The first started is stopped and restarted: now the second is the oldest.
    mixer.stop(ids[0]);
    EXPECT_FALSE(mixer.playing(ids[0]));
    ids[0] = mixer.play(tone, {});
    const std::uint32_t late = mixer.play(tone, {});
    ASSERT_NE(late, 0u);
    EXPECT_FALSE(mixer.playing(ids[1]));
    EXPECT_TRUE(mixer.playing(ids[0]));
    // The newcomer sits in the very slot of the voice it replaced, so the number of playing
    // effects stays at 48.
    EXPECT_EQ(mixer.voices()[1].id, late);
    EXPECT_EQ(mixer.playing_count(Group::effects), 48u);

    // Voices and music are never taken over.
    mixer.stop_group(Group::effects);
    EXPECT_EQ(mixer.playing_count(Group::effects), 0u);
    // Effects are what play uses when no options are given. Here the slots are filled with the two
    // other groups in turn, 24 each, and the next effect finds nothing it may replace.
    for (int i = 0; i < 48; ++i) {
        ASSERT_NE(mixer.play(tone, {i % 2 == 0 ? Group::voices : Group::music, 1, 0, true}), 0u);
    }
    EXPECT_EQ(mixer.play(tone, {}), 0u);
    EXPECT_EQ(mixer.playing_count(Group::voices), 24u);
    EXPECT_EQ(mixer.playing_count(Group::music), 24u);
}

// A mixer made with 0 Hz and no voices is raised to 1 of each, so its rate can be divided by and
// it has a slot to look at. The sounds refused are a null one, those without a rate or with 0 or 3
// channels, and a stereo one whose single sample is not a whole frame.
TEST(Mixer, RefusesWhatItCannotPlay) {
    Mixer mixer(0, 0);
    EXPECT_EQ(mixer.rate(), 1u);
    EXPECT_EQ(mixer.voices().size(), 1u);
    EXPECT_EQ(mixer.play(nullptr, {}), 0u);
    EXPECT_EQ(mixer.play(sound(44100, 0, {1}), {}), 0u);
    EXPECT_EQ(mixer.play(sound(44100, 2, {1}), {}), 0u);
    EXPECT_EQ(mixer.play(sound(0, 1, {1}), {}), 0u);
    EXPECT_EQ(mixer.play(sound(44100, 3, {1, 2, 3}), {}), 0u);
    // 0 is the id of a refused sound, so callers may pass it on: it is never playing, and stopping
    // it or setting its volume has no effect.
    EXPECT_FALSE(mixer.playing(0));
    mixer.stop(0);
    mixer.set_volume(0, 1, 0);
}

// The id after 4294967295 is 1, since 0 would read as a refusal.
TEST(Mixer, IdsSkipZeroWhenTheyWrap) {
    Mixer mixer(44100, 4);
    const auto tone = sound(44100, 1, {1, 2});
    mixer.set_next_id(std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(mixer.play(tone, {}), 4294967295u);
    EXPECT_EQ(mixer.play(tone, {}), 1u);
    EXPECT_EQ(mixer.play(tone, {}), 2u);
}

// A group's volume is stored at once, but a voice that is already playing keeps its gains until
// set_volume works them out again: 1000 stays 1000, then becomes 500.
TEST(Mixer, GroupVolumeIsHeardAfterSetVolume) {
    Mixer mixer(44100, 4);
    const std::uint32_t id =
        mixer.play(sound(44100, 1, std::vector<std::int16_t>(100, 1000)), {Group::music, 1, 0, true});
    mixer.set_group_volume(Group::music, 0.5f);
    EXPECT_EQ(mixed(mixer, 2), both_sides({1000, 1000}));
    mixer.set_volume(id, 1, 0);
    EXPECT_EQ(mixed(mixer, 2), both_sides({500, 500}));
    // A new voice of the group starts at the group's gain, others at their own.
    const std::uint32_t effect = mixer.play(sound(44100, 1, std::vector<std::int16_t>(100, 1000)), {});
    EXPECT_EQ(mixer.voices()[1].id, effect);
    EXPECT_EQ(mixer.voices()[1].left_gain, 4096);
    // A group volume of 7 counts as 1, as a voice's own volume would.
    mixer.set_group_volume(Group::music, 7.0f);
    mixer.set_volume(id, 1, 0);
    EXPECT_EQ(mixer.voices()[0].left_gain, 4096);
}

// The buffer has room for a single value, so with no frames asked for, mix may not write anything,
// nor move the voice on.
TEST(Mixer, NothingHappensForNoFrames) {
    Mixer mixer(44100, 2);
    const std::uint32_t id = mixer.play(sound(44100, 1, {7}), {});
    std::int16_t untouched = 99;
    mixer.mix(&untouched, 0);
    EXPECT_EQ(untouched, 99);
    EXPECT_TRUE(mixer.playing(id));
}

// The vector code for the steps 65536 and 32768 against the general rule,
// at every start of a run, length, pair of gains and sample values from the
// extremes.
TEST(MixerRuns, FastPathsGiveTheGeneralRulesSamples) {
    // The seed is fixed, so a failing trial number can be run again with the same values.
    std::mt19937 random(1719);
    std::vector<std::int16_t> samples(4096);
    for (std::int16_t& s : samples) s = static_cast<std::int16_t>(random());
    // Neighbours at opposite extremes give a difference of 65535 in mono, which does not fit in 16
    // bits; this catches arithmetic that is too narrow.
    samples[10] = -32768;
    samples[11] = 32767;
    samples[12] = -32768;
    samples[13] = 32767;
    // The first two steps have fast code. 65535 and 32769 lie one beside them and must not be
    // taken for them.
    const std::uint64_t steps[] = {65536, 32768, 49152, 65535, 32769, 16384, 131072};
    for (int trial = 0; trial < 4000; ++trial) {
        VoiceRun run;
        run.samples = samples.data();
        run.channels = static_cast<std::uint8_t>(1 + trial % 2);
        // The trial is halved before it picks the step, so each step meets both mono and stereo.
        run.step = steps[static_cast<std::size_t>(trial / 2) % std::size(steps)];
        const std::uint64_t frames = samples.size() / run.channels;
        run.count = random() % 120;
        // Start on a whole, a half or any position, leaving room for the run.
        const std::uint64_t room = (frames - 2) * 65536 - run.count * run.step;
        std::uint64_t position = random() % (room / 65536) * 65536;
        if (trial % 3 == 1) position += 32768;
        if (trial % 3 == 2) position += random() % 65536;
        run.position = position;
        run.left_gain = static_cast<std::int32_t>(random() % 4097);
        run.right_gain = trial % 5 == 0 ? 4096 : static_cast<std::int32_t>(random() % 4097);
        // The sums start at random values, because a run has to add to what is there. The two
        // extra values behind the run are compared as well and reveal a write past its end.
        std::vector<std::int32_t> fast(2 * run.count + 2);
        for (std::int32_t& v : fast) v = static_cast<std::int32_t>(random() % 200001) - 100000;
        std::vector<std::int32_t> exact = fast;
        add_run(run, fast.data());
        add_run_exact(run, exact.data());
        ASSERT_EQ(fast, exact) << "trial " << trial << ", step " << run.step << ", channels "
                               << int{run.channels};
    }
}

// The fixed values lie on and next to both limits. With the 100 random ones there are 111, an odd
// number, so code that works in groups has a rest to deal with. The shift by 0 to 15 bits spreads
// the random values from far outside the range to well inside it.
TEST(MixerRuns, SaturationClampsEachValue) {
    std::vector<std::int32_t> values = {0,          32767, 32768, -32768, -32769, 1 << 30,
                                        -(1 << 30), 5,     -5,    40000,  -40000};
    std::mt19937 random(7);
    for (int i = 0; i < 100; ++i) values.push_back(static_cast<std::int32_t>(random()) >> (i % 16));
    std::vector<std::int16_t> out(values.size());
    saturate(values.data(), out.data(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(out[i], std::clamp(values[i], -32768, 32767)) << i;
    }
}

}  // namespace
}  // namespace halvkit::audio
