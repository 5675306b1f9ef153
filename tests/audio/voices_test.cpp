/*
 * Checks how a message of the game becomes sound or video. A message is dropped, turned into a
 * pending video, queued as speech or answered by a chime, depending on its row, the player's
 * settings, the video check and whether its place is on screen; update then moves the queued
 * speeches to the mixer one at a time. The tests see the outcome from outside: chimes in the
 * requests of the effects, speeches in the queue's slots, and what is heard by comparing the
 * mixer's samples with the files. The random choices come from an engine with a fixed seed, so one
 * test can run a second engine beside it.
 */
#include "audio/voices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "audio/effects.h"
#include "audio/sound_bank.h"
#include "audio/uniform_index.h"
#include "halvkit/audio/mixer.h"
#include "tests/audio/sound_fixture.h"
#include "tests/sim/sample_world.h"

namespace tavro::audio {
namespace {

namespace ha = halvkit::audio;
using tavro_test::sound::gains_for;
using tavro_test::sound::run;
using tavro_test::sound::voice_of;

// Voices over the sample installation, whose Speech8 holds 282, 284, 286,
// 784 to 792, 610, 107 to 115, 121, 123 and the tutorial's chapters.
struct VoicesRig : ::testing::Test {
    // The order of these members matters: effects takes the mixer and the bank, voices takes all
    // three, and members are built in the order they are declared.
    ha::Mixer mixer{44100, 48};
    SoundBank bank{sim::sample::Installation::get().directory};
    Effects effects{mixer, bank};
    Voices voices{mixer, bank, effects};
    std::vector<std::uint16_t> checked;  // the videos asked about

    // Counts over the whole life of the rig, as nothing here clears the requests; a test with
    // several chimes therefore expects rising totals.
    std::size_t chimes() const {
        return static_cast<std::size_t>(std::count(effects.requests().begin(), effects.requests().end(),
                                                   Effects::Request{Voices::kChime, 0.0f, 0.0f}));
    }
    // Each question is noted before it is answered, so an empty list proves that a message was
    // decided without the check.
    void answer_videos(bool yes) {
        voices.set_video_check([this, yes](std::uint16_t video) {
            checked.push_back(video);
            return yes;
        });
    }
    std::vector<std::uint16_t> queued() const {
        std::vector<std::uint16_t> out;
        for (const auto& slot : voices.slots()) {
            if (!slot.free()) out.push_back(slot.speech);
        }
        return out;
    }
    // The samples of the speech that plays.
    std::vector<std::int16_t> speaking() const {
        // A copy, empty when nothing plays, so that a test comparing it with a file fails plainly
        // instead of reading a null voice.
        const ha::Mixer::Voice* voice = voice_of(mixer, voices.current());
        return voice ? voice->sound->samples : std::vector<std::int16_t>{};
    }
    // Loads the file apart from the one that plays, so the two are compared by samples and not by
    // pointer. A missing file fails the test here; otherwise two empty lists could pass as equal.
    std::vector<std::int16_t> speech_file(std::uint16_t number) const {
        const auto sound = bank.load("Speech8/" + std::to_string(number) + ".wav");
        EXPECT_NE(sound, nullptr) << number;
        return sound ? sound->samples : std::vector<std::int16_t>{};
    }
};

// The speech number also serves as the number of the first video, as in the rows of the message
// table, and no package sound is set.
MessagePlayback playback(std::uint8_t category, std::uint16_t flags, std::uint16_t speech,
                         std::uint8_t speeches, std::uint8_t videos) {
    return MessagePlayback{category, flags, speech, speeches, speech, videos, nullptr};
}

// Messages of the trade routes are dropped altogether while their switch is off.
TEST_F(VoicesRig, RouteMessagesAreSilentWhileTheirSwitchIsOff) {
    AudioSettings settings;
    settings.speech[8] = false;
    voices.set_settings(settings);
    answer_videos(true);
    // The flags come back even for a message that is dropped. It has a speech, a video and a
    // willing check, so only the switch can be what keeps it silent.
    EXPECT_EQ(voices.message(playback(8, 7, 610, 1, 1), false), 7u);
    EXPECT_EQ(voices.waiting(), 0u);
    EXPECT_EQ(chimes(), 0u);
    EXPECT_TRUE(checked.empty());
    EXPECT_FALSE(voices.video_pending);
    settings.speech[8] = true;
    voices.set_settings(settings);
    // Without the check no video can be chosen, which leaves speech as the one outcome to look at.
    voices.set_video_check({});
    voices.message(playback(8, 0, 610, 1, 0), false);
    EXPECT_EQ(queued(), (std::vector<std::uint16_t>{610}));
}

// Which messages become videos: the switches, the count, the check, on
// screen only with bit 0; a refused video is spoken instead.
TEST_F(VoicesRig, VideoBranch) {
    // Each row changes little against the first, which becomes a video; the last column is the
    // expected outcome.
    const struct {
        const char* what;
        std::uint8_t category;
        std::uint16_t flags;
        std::uint8_t videos;
        bool on_screen;
        bool all_videos;
        bool category_videos;
        bool check;
        bool answer;
        bool video;
    } cases[] = {
        {"off screen", 1, 0, 1, false, true, true, true, true, true},
        {"on screen", 1, 0, 1, true, true, true, true, true, false},
        {"on screen with bit 0", 1, 1, 1, true, true, true, true, true, true},
        {"videos off", 1, 1, 1, false, false, true, true, true, false},
        {"the category's videos off", 2, 1, 1, false, true, false, true, true, false},
        {"a category above 8", 9, 0, 1, false, true, true, true, true, true},
        {"no video", 1, 1, 0, false, true, true, true, true, false},
        {"no check", 1, 1, 1, false, true, true, false, true, false},
        {"the check says no", 1, 1, 1, false, true, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rig is shared by all rows, so the queue and the pending video of the row before have
        // to go first.
        voices.stop_all();
        voices.video_pending = false;
        checked.clear();
        AudioSettings settings;
        // Entry 0 is the switch for all videos and entry 2 that of category 2, which only the row
        // with that category depends on.
        settings.video[0] = c.all_videos;
        settings.video[2] = c.category_videos;
        voices.set_settings(settings);
        if (c.check) {
            answer_videos(c.answer);
        } else {
            voices.set_video_check({});
        }
        EXPECT_EQ(voices.message(playback(c.category, c.flags, 282, 1, c.videos), c.on_screen), c.flags);
        EXPECT_EQ(voices.video_pending, c.video);
        if (c.video) {
            EXPECT_EQ(voices.pending_video, 282u);
        }
        // Exactly one of the two happens: a message that gives no video here leaves one speech
        // waiting.
        EXPECT_EQ(voices.waiting(), c.video ? 0u : 1u) << "a video carries its own sound";
    }
}

// One of a message's videos, each of them in time.
TEST_F(VoicesRig, OneOfTheVideos) {
    answer_videos(true);
    std::set<std::uint16_t> shown;
    // The row has five speeches but two videos, so the choice must use the videos' own count: 784
    // and 785, never 786. The pending video is not cleared in between; a later message replaces
    // it.
    for (int i = 0; i < 60; ++i) {
        voices.message(playback(5, 34, 784, 5, 2), false);
        shown.insert(voices.pending_video);
    }
    EXPECT_EQ(shown, (std::set<std::uint16_t>{784, 785}));
    EXPECT_EQ(checked.size(), 60u);
}

// Bit 3 on screen: a video when the engine's next raw number ends in two
// zero bits, else speech.
TEST_F(VoicesRig, BitThreeOnScreenIsOneInFourOfTheRawEngine) {
    answer_videos(true);
    // Runs in step with the engine inside the voices, which works only if each message draws
    // exactly one raw number. That is why the row has one speech and one video: a choice among one
    // draws nothing.
    std::mt19937 mirror(Voices::kSeed);
    std::size_t videos = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        voices.stop_all();
        voices.video_pending = false;
        voices.message(playback(1, 8, 141, 1, 1), true);
        const bool expected = (mirror() & 3u) == 0;
        EXPECT_EQ(voices.video_pending, expected);
        videos += expected ? 1 : 0;
    }
    // One in four of 200 is 50; the wide bounds only make sure that both outcomes really occurred.
    EXPECT_GT(videos, 20u);
    EXPECT_LT(videos, 80u);
}

TEST_F(VoicesRig, OneOfTheSpeechFilesInStepsOfTwo) {
    std::set<std::uint16_t> spoken;
    for (int i = 0; i < 60; ++i) {
        // Empties the queue, so that its first entry is this round's choice and the four places
        // never run out.
        voices.stop_all();
        voices.message(1, false);
        ASSERT_EQ(voices.waiting(), 1u);
        spoken.insert(queued()[0]);
    }
    // The row starts at 282 and has three speeches, so the numbers are 282 + 2 * 0, 1 and 2.
    EXPECT_EQ(spoken, (std::set<std::uint16_t>{282, 284, 286}));
}

// Four are queued and the fifth chimes; they are heard in the order they came.
TEST_F(VoicesRig, FiveMessagesQueueFourSpokenInOrder) {
    const std::uint16_t numbers[] = {610, 107, 121, 282, 784};
    // The fifth number, 784, finds all four places taken, so it is lost and a chime is asked for
    // instead.
    for (const std::uint16_t n : numbers) voices.message(playback(0, 0, n, 1, 0), false);
    EXPECT_EQ(queued(), (std::vector<std::uint16_t>{610, 107, 121, 282}));
    EXPECT_EQ(chimes(), 1u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(numbers[i]);
        voices.update();
        EXPECT_EQ(speaking(), speech_file(numbers[i]));
        // A second update while the speech is still playing must not move on to the next one.
        voices.update();
        EXPECT_EQ(speaking(), speech_file(numbers[i])) << "a speech plays to its end";
        // One second at the mixer's 44100 Hz, enough for the speech to end so that the next update
        // can start another.
        run(mixer, 44100);
    }
    // With the queue empty and the last speech over, the update sets the current voice back to 0.
    voices.update();
    EXPECT_EQ(voices.current(), 0u);
    // The ring goes on where it stopped.
    voices.message(playback(0, 0, 123, 1, 0), false);
    voices.message(playback(0, 0, 109, 1, 0), false);
    voices.update();
    // Four entries have gone through by now, so reading and writing must agree on where the ring
    // continues; else 109 or nothing would be heard.
    EXPECT_EQ(speaking(), speech_file(123));
}

TEST_F(VoicesRig, AMissingSpeechFileIsPassedOverInTheSameUpdate) {
    // Queueing does not look for the file, so even this number is accepted; its absence shows only
    // when its turn comes.
    ASSERT_TRUE(voices.queue(9999, 1));
    ASSERT_TRUE(voices.queue(284, 1));
    voices.update();
    EXPECT_EQ(speaking(), speech_file(284));
    // One update used up both entries, and the speech now playing no longer counts as waiting.
    EXPECT_EQ(voices.waiting(), 0u);
}

// Speech is three quarters as far down as the effects; a package's own sound
// speaks in place of the files.
TEST_F(VoicesRig, SpeechVolumeAndPackageSounds) {
    AudioSettings settings;
    // Three quarters of -2000 is -1500. In hundredths of a decibel that is -15 dB, a gain of
    // 10^(-15/20), about 0.178.
    settings.effect_volume = -2000;
    voices.set_settings(settings);
    const auto own = tavro_test::sound::tone(500);
    MessagePlayback message = playback(0, 0, 282, 3, 0);
    message.sound = own;
    voices.message(message, false);
    voices.update();
    const ha::Mixer::Voice* voice = voice_of(mixer, voices.current());
    ASSERT_NE(voice, nullptr);
    // The very object of the message is played, not one of the three files its row names.
    EXPECT_EQ(voice->sound, own);
    EXPECT_EQ(voice->group, static_cast<std::uint8_t>(ha::Group::voices));
    // The expected gains are asked of the mixer, so the test does not depend on how it spreads a
    // voice over the two sides.
    EXPECT_EQ(std::make_pair(voice->left_gain, voice->right_gain),
              gains_for(mixer, gain_of(-1500), 0.0f, ha::Group::voices));
    EXPECT_NEAR(gain_of(-1500), 0.178, 0.001);
    // A full queue chimes for a package's sound too.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(voices.queue(own));
    EXPECT_FALSE(voices.queue(own));
    voices.message(message, false);
    EXPECT_EQ(chimes(), 1u);
}

TEST_F(VoicesRig, StopAllEmptiesTheQueueAndSilences) {
    voices.queue(282, 1);
    voices.queue(284, 1);
    voices.update();
    ASSERT_TRUE(mixer.playing(voices.current()));
    // Kept because stop_all sets the current id to 0, and the old voice could not be asked about
    // afterwards.
    const std::uint32_t was = voices.current();
    voices.stop_all();
    EXPECT_FALSE(mixer.playing(was));
    EXPECT_EQ(voices.current(), 0u);
    EXPECT_EQ(voices.waiting(), 0u);
}

// What stands in for speech that cannot be: the chime, and for speak false.
TEST_F(VoicesRig, TheChimeAndSpeak) {
    // Flag value 32 is bit 5. The same message is given again below off screen, where it is queued
    // and not answered by a chime.
    voices.message(playback(5, 32, 660, 2, 0), true);
    EXPECT_EQ(voices.waiting(), 0u) << "bit 5 keeps quiet on screen";
    EXPECT_EQ(chimes(), 1u);
    voices.message(playback(5, 32, 660, 2, 0), false);
    EXPECT_EQ(voices.waiting(), 1u);
    voices.message(playback(3, 0, 0, 0, 0), false);
    EXPECT_EQ(chimes(), 2u) << "no speech file";
    AudioSettings settings;
    settings.speech[3] = false;
    voices.set_settings(settings);
    voices.message(playback(3, 0, 530, 6, 0), false);
    EXPECT_EQ(chimes(), 3u) << "the category's speech off";
    EXPECT_TRUE(voices.speak(107, 5));
    EXPECT_FALSE(voices.speak(107, 0));
    // Speech that belongs to no message follows entry 0, so turning that off refuses the same call
    // that was accepted above.
    settings.speech[0] = false;
    voices.set_settings(settings);
    EXPECT_FALSE(voices.speak(107, 5));
    EXPECT_TRUE(voices.queue(107, 5)) << "queue asks no switch";
    EXPECT_FALSE(voices.queue(107, 0));
    // The three are the message off screen, the first speak and the accepted queue; the refused
    // calls left nothing behind.
    EXPECT_EQ(voices.waiting(), 3u);
}

// Halvoria's messages by number, their videos numbered like their speech.
TEST(MessageAudio, Rows) {
    const struct {
        std::uint16_t number;
        MessagePlayback row;
    } cases[] = {
        {1, {1, 6, 282, 3, 282, 1, nullptr}}, {5, {5, 34, 784, 5, 784, 2, nullptr}},
        {79, {7, 0, 0, 0, 0, 0, nullptr}},    {82, {7, 0, 0, 0, 0, 0, nullptr}},
        {94, {0, 2, 0, 1, 0, 0, nullptr}},    {111, {0, 1, 2990, 1, 2990, 1, nullptr}},
        {0, {0, 0, 0, 0, 0, 0, nullptr}},     {93, {8, 0, 610, 1, 610, 0, nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Numbers 0 to 111 have a row, and 112 is the first without. Number 0 gives an empty row
        // and not null, so callers cannot take null to mean a silent message.
        const MessagePlayback* row = message_audio(c.number);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(*row, c.row);
    }
    EXPECT_EQ(message_audio(112), nullptr);
    EXPECT_EQ(message_audio(65535), nullptr);
}

TEST_F(VoicesRig, MessagesByNumber) {
    // No video check is set, so message 5 is spoken although its row has two videos. An unknown
    // number returns flags of 0 and queues nothing.
    EXPECT_EQ(voices.message(5, false), 34u);
    EXPECT_EQ(voices.message(112, false), 0u);
    EXPECT_EQ(voices.waiting(), 1u);
}

// The uniform index takes every value of its range, alike in every build.
TEST(UniformIndex, CoversItsRangeAndDrawsNothingForOne) {
    std::mt19937 engine(Voices::kSeed);
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 400; ++i) {
        const std::uint32_t k = uniform_index(engine, 7);
        ASSERT_LT(k, 7u);
        seen.insert(k);
    }
    EXPECT_EQ(seen.size(), 7u);
    std::mt19937 a(5);
    std::mt19937 b(5);
    EXPECT_EQ(uniform_index(a, 1), 0u);
    EXPECT_EQ(uniform_index(a, 0), 0u);
    // Both engines started alike, so their next numbers agree only if the two calls above left the
    // first one untouched.
    EXPECT_EQ(a(), b()) << "a count of 0 or 1 draws nothing";
    std::mt19937 c(1719);
    // The C++ standard fixes the numbers of mt19937 but not those of its distributions, so a plain
    // remainder can be pinned: 1602350359 leaves 1 when divided by 3.
    EXPECT_EQ(uniform_index(c, 3), 1602350359u % 3) << "the first raw number of the seed, kept";
}

}  // namespace
}  // namespace tavro::audio
