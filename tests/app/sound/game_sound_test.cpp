/*
 * Tests how the game's sound facade ties together output queue, effects, speech, music and
 * messages, and the small pure functions that size the queue. Most cases build a temporary
 * installation with a Game.dat and sound files, construct the facade on it, drive it through
 * settings and frame calls, and then look at the mixer, the voices or the captured stderr. SDL
 * calls are counted or replaced through a recorder, so queue lengths can be dictated by the test.
 * Files have to be written before the facade is constructed, because the constructor already reads
 * Game.dat and opens the output. Music loads apart from the frame call, so tests finish the
 * loading by hand before asking what plays.
 */
#include "app/sound/game_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/sound/output_queue.h"
#include "app/windows/message_table.h"
#include "halvkit/platform/audio_output.h"
#include "tests/app/sound/sound_rig.h"
#include "tests/audio/sound_fixture.h"
#include "tests/halvkit/platform/sdl_recorder.h"

namespace {

namespace ha = halvkit::audio;
namespace hp = halvkit::platform;
using tavro::app::GameSound;
using tavro::app::MessageTable;
using tavro::audio::AudioSettings;
using tavro_test::sound::SoundInstallation;

// Looks at the requests held at this moment. The test that uses it runs no frame between asking
// for an effect and counting.
std::size_t requested(const GameSound& sound, std::uint16_t effect) {
    const auto& requests = sound.effects().requests();
    return static_cast<std::size_t>(
        std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.effect == effect; }));
}

// The queue target: up to twice a slow frame at once, down by a quarter of
// the frame a frame, between 50 and 500 ms.
TEST(OutputQueue, TheTargetRule) {
    // Each row gives the previous target, the frame's length and the new target, all in
    // milliseconds. For 200 after 40 the quarter step gives 200 - 10 = 190, which beats twice the
    // frame, 80; for 80 after 40 the doubled frame wins over 70.
    const struct {
        std::uint32_t previous;
        std::uint32_t frame;
        std::uint32_t target;
    } cases[] = {
        {50, 16, 50},   {100, 16, 96},   {54, 16, 50},  {51, 16, 50},           {50, 300, 500},
        {500, 16, 496}, {50, 1000, 500}, {50, 40, 80},  {80, 40, 80},           {200, 40, 190},
        {0, 0, 50},     {3, 20, 50},     {600, 0, 600}, {50, 4000000000u, 500},
    };
    // The last rows guard the arithmetic. 3 after 20 would go below zero in unsigned numbers, 600
    // after 0 shows that the 500 limit holds for the raise and not for a target already above it,
    // and 4000000000 doubled does not fit in 32 bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " after " << c.frame);
        EXPECT_EQ(tavro::app::next_queue_target(c.previous, c.frame), c.target);
    }
    // Steady 16 ms frames sink any target by 4 a frame to 50 and hold it.
    std::uint32_t target = 500;
    // From 500 the floor is reached after 113 frames, since 112 steps of 4 leave 52; the remaining
    // frames check that 50 is held. The target never falls below 50, so target - 4 cannot wrap.
    for (int frame = 1; frame <= 200; ++frame) {
        const std::uint32_t next = tavro::app::next_queue_target(target, 16);
        EXPECT_EQ(next, std::max(50u, target - 4)) << frame;
        target = next;
    }
    EXPECT_EQ(target, 50u);

    // Frames here are sample frames at 44100 a second: 50 ms is 44100 * 50 / 1000 = 2205.
    EXPECT_EQ(tavro::app::target_frames(50), 2205u);
    EXPECT_EQ(tavro::app::target_frames(500), 22050u);
    EXPECT_EQ(tavro::app::frames_missing(2205, 1000), 1205u);
    EXPECT_EQ(tavro::app::frames_missing(2205, 2205), 0u);
    // A queue longer than wanted yields 0 and not a wrapped unsigned difference.
    EXPECT_EQ(tavro::app::frames_missing(2205, 9000), 0u);
    // The prefill fills up to 22050 frames, half a second, counting what is already queued.
    EXPECT_EQ(tavro::app::prefill_frames(0), 22050u);
    EXPECT_EQ(tavro::app::prefill_frames(22049), 1u);
    EXPECT_EQ(tavro::app::prefill_frames(22050), 0u);
    EXPECT_EQ(tavro::app::prefill_frames(30000), 0u);
    EXPECT_EQ(tavro::app::queued_milliseconds(44100), 1000u);
    // One frame short of a second still reads 999, because the division rounds down.
    EXPECT_EQ(tavro::app::queued_milliseconds(44099), 999u);
}

// What the output is asked to queue, with SDL's queue length as the test says.
struct QueueRecorder {
    // Static because the replacement calls below capture nothing and so can reach only static
    // data. The value stays as the test set it: pushing data does not raise it, and the
    // constructor does not reset it.
    inline static int queued_bytes = 0;
    inline static std::vector<int> pushed;
    hp::testing::SdlRecorder recorder;

    QueueRecorder() {
        pushed.clear();
        recorder.calls.GetAudioStreamQueued = [](SDL_AudioStream*) { return queued_bytes; };
        recorder.calls.PutAudioStreamData = [](SDL_AudioStream* stream, const void* data, int length) {
            // A frame takes 4 bytes, so byte lengths are noted as frames; the data still goes on
            // to SDL.
            pushed.push_back(length / 4);
            return SDL_PutAudioStreamData(stream, data, length);
        };
    }
};

// Walks one output through a full queue, an empty one and a partly filled one. Each expected push
// is the wanted length less the length the test pretends is queued.
TEST(GameSound, PrefillAndTheFramesQueue) {
    const SoundInstallation install("sound_prefill");
    GameSound sound(install.directory, true, true);
    ASSERT_TRUE(sound.has_output());
    // Installed after the output was opened, so whatever was pushed during construction is not in
    // the list.
    QueueRecorder queue;
    QueueRecorder::queued_bytes = 30000 * 4;
    sound.prefill();
    EXPECT_TRUE(QueueRecorder::pushed.empty());
    // 30000 frames are 680.27 ms, rounded down.
    EXPECT_EQ(sound.queued_ms(), 680u);
    QueueRecorder::queued_bytes = 0;
    sound.prefill();
    EXPECT_EQ(QueueRecorder::pushed, (std::vector<int>{22050}));

    QueueRecorder::pushed.clear();
    sound.frame(0, 16);
    EXPECT_EQ(sound.queue_target(), 50u);
    EXPECT_EQ(QueueRecorder::pushed, (std::vector<int>{2205}));
    QueueRecorder::queued_bytes = 1000 * 4;
    // A 300 ms frame asks for 600 ms, limited to 500 ms or 22050 frames; 1000 of them are already
    // queued, so 21050 are pushed.
    sound.frame(16, 300);
    EXPECT_EQ(sound.queue_target(), 500u);
    EXPECT_EQ(QueueRecorder::pushed, (std::vector<int>{2205, 22050 - 1000}));
    QueueRecorder::queued_bytes = 30000 * 4;
    // The target sinks by 16 / 4 to 496 ms, about 21900 frames. With 30000 queued nothing is
    // missing and the list keeps its two entries.
    sound.frame(316, 16);
    EXPECT_EQ(sound.queue_target(), 496u);
    EXPECT_EQ(QueueRecorder::pushed.size(), 2u) << "enough queued";
    // The wanted length is given directly here, past the 500 ms limit of the frame rule: 1000 ms
    // are 44100 frames.
    sound.top_up(1000);
    EXPECT_EQ(QueueRecorder::pushed.back(), 44100 - 30000);
}

// Started without sound and music, no output is opened, whatever the
// settings; messages still answer.
TEST(GameSound, WithoutSoundAndMusicNoOutputEver) {
    SoundInstallation install("sound_none");
    install.music();
    // Has to exist before the facade, or calls made by its constructor would escape the count.
    hp::testing::SdlRecorder recorder;
    GameSound sound(install.directory, false, false);
    AudioSettings all;
    sound.set_settings(all);
    sound.frame(0, 16);
    sound.prefill();
    sound.click();
    sound.test_effects();
    EXPECT_FALSE(sound.has_output());
    EXPECT_EQ(sound.music(), nullptr);
    EXPECT_EQ(recorder.count("InitSubSystem"), 0u);
    EXPECT_EQ(recorder.count("OpenAudioDeviceStream"), 0u);
    EXPECT_TRUE(sound.effects().requests().empty());
    EXPECT_EQ(sound.queued_ms(), 0u);
    std::vector<std::uint32_t> heard;
    sound.set_listener([&](std::uint32_t message, std::uint16_t, auto, auto, std::string_view) {
        heard.push_back(message);
    });
    // The answer and the listener do not depend on an output; only the spoken part is dropped, as
    // the empty voice queue shows.
    EXPECT_EQ(sound.message(5, std::nullopt, std::nullopt, "", true), 34u);
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(sound.voices().waiting(), 0u);
    // What is audible combines the settings with the two start switches, so it is off here
    // although the stored settings say on.
    EXPECT_FALSE(sound.audible().effects);
    EXPECT_FALSE(sound.audible().music);
    EXPECT_FALSE(sound.audible().speech[0]);
    EXPECT_TRUE(sound.settings().effects) << "the settings themselves are kept";
}

// Both switched off in Game.dat: the output waits for the options to switch
// one on.
TEST(GameSound, SwitchedOffInTheSettingsOpensWhenSwitchedOn) {
    SoundInstallation install("sound_off");
    install.text("Game.dat",
                 "Objekt: SOUND\r\n\tMusik: 0\r\n\tSamples: 0\r\n\tVolume: -1500, -300\r\nEndObj\r\n");
    GameSound sound(install.directory, true, true);
    EXPECT_FALSE(sound.has_output());
    EXPECT_FALSE(sound.settings().music);
    EXPECT_EQ(sound.settings().music_volume, -1500);
    AudioSettings settings = sound.settings();
    settings.effect_volume = -100;
    // A changed volume alone is no reason to open a device while both switches are off.
    sound.set_settings(settings);
    EXPECT_FALSE(sound.has_output());
    settings.effects = true;
    testing::internal::CaptureStderr();
    // Switching on effects opens the output and also creates the music player, although music
    // stays off. MUSIC8 was never filled in this installation, yet nothing is told about it.
    sound.set_settings(settings);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sound.has_output());
    EXPECT_NE(sound.music(), nullptr);
    EXPECT_EQ(log, "") << "no music is wanted";
    EXPECT_TRUE(sound.effects().enabled());
    EXPECT_FLOAT_EQ(sound.effects().gain(), tavro::audio::gain_of(-100));
    settings.effects = false;
    settings.music = false;
    sound.set_settings(settings);
    EXPECT_TRUE(sound.has_output()) << "once open, the output stays";
    EXPECT_FALSE(sound.effects().enabled());
}

// Without sound but with music: effect requests are discarded and nothing is
// spoken, while music plays.
TEST(GameSound, WithoutSoundTheMusicPlaysAlone) {
    SoundInstallation install("sound_music_only");
    install.music();
    install.samples();
    // Without random choice the first track is known, which the expectation on Harbour relies on.
    install.text("Game.dat", "Random: 0\n");
    GameSound sound(install.directory, false, true);
    ASSERT_TRUE(sound.has_output());
    sound.click();
    sound.speak(282, 1);
    sound.message(5, std::nullopt, std::nullopt, "", true);
    EXPECT_EQ(sound.voices().waiting(), 0u);
    sound.frame(0, 16);
    EXPECT_EQ(sound.mixer().playing_count(ha::Group::effects), 0u);
    ASSERT_NE(sound.music(), nullptr);
    // The frame only starts the loading; a track counts as playing once it is loaded.
    sound.music()->finish_loading();
    EXPECT_EQ(sound.playing(), "Harbour");
    EXPECT_EQ(sound.mixer().playing_count(ha::Group::music), 1u);
}

// A device that cannot be opened is told once per attempt; the game goes on.
TEST(GameSound, AnUnusableDriverIsToldOncePerAttempt) {
    SoundInstallation install("sound_no_driver");
    install.music();
    // The hint lasts as long as this object, so it covers the constructor and the later attempt
    // alike.
    hp::testing::ScopedHint driver(SDL_HINT_AUDIO_DRIVER, "no-such-driver");
    testing::internal::CaptureStderr();
    GameSound sound(install.directory, true, true);
    std::string log = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check; the rest of the line is SDL's own text.
    EXPECT_EQ(log.rfind("no sound: SDL_InitSubSystem(audio): ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_FALSE(sound.has_output());
    testing::internal::CaptureStderr();
    // Both calls share one capture that may hold a single line: frames do not retry the device
    // each time, while applying settings does, even unchanged ones.
    sound.frame(0, 16);
    sound.set_settings(sound.settings());
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("no sound: ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(sound.tracks(), (std::vector<std::string>{"Harbour", "meadow"}));
    EXPECT_EQ(sound.playing(), "");
    // No expectation follows; the call just has to return with no output open.
    sound.play_track("Harbour");
}

// "no music" is told only when music is wanted.
TEST(GameSound, AnEmptyMusic8IsToldWhenMusicIsWanted) {
    SoundInstallation install("sound_no_music");
    // A battle track alone does not count as music: with only Fight1 there the folder is still
    // told as empty.
    install.write("Music8/Fight1.wav", tavro_test::sound::tone_bytes(100));
    const struct {
        bool effects;
        bool music;
        const char* game_dat;
        std::string log;
    } cases[] = {
        {true, true, "", "no music: MUSIC8 is empty or missing\n"},
        {false, true, "", "no music: MUSIC8 is empty or missing\n"},
        {true, false, "", ""},
        {true, true, "Musik: 0\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effects << c.music << c.game_dat);
        // Rewritten for each case, since the settings are read when the facade is constructed.
        install.text("Game.dat", c.game_dat);
        testing::internal::CaptureStderr();
        const GameSound sound(install.directory, c.effects, c.music);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        // In each row effects or music are still wanted, so the device opens whether or not there
        // are tracks.
        EXPECT_TRUE(sound.has_output());
    }
}

// Package sounds: decoded once for a list, by number from 1000, heard also in
// place of the samples they replace; a sound that does not decode is told.
TEST(GameSound, PackageSounds) {
    SoundInstallation install("sound_packages");
    install.samples();
    install.write("mods/pack/chisel.wav", tavro_test::sound::tone_bytes(3000));
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end.
    const std::string junk("RIFF\4\0\0\0WAVX", 12);
    install.text("mods/pack/broken.wav", junk);
    const std::filesystem::path chisel = install.folder.path / "mods/pack/chisel.wav";
    const std::filesystem::path broken = install.folder.path / "mods/pack/broken.wav";
    const std::vector<tavro::assets::PackageSound> sounds = {
        {"pack:chisel", 1000, chisel, "steinmtz"},
        {"pack:broken", 1002, broken, "event"},
    };
    GameSound sound(install.directory, true, true);
    testing::internal::CaptureStderr();
    sound.set_package_sounds(sounds);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "sounds.toml: pack:broken: " + halvkit::core::path_to_utf8(broken) + ": not a RIFF WAVE file\n");
    const auto& numbered = sound.effects().package_sounds();
    // The table is indexed by number less 1000 and reaches to the highest number, so 1002 makes
    // three entries. The unused 1001 and the undecodable 1002 are both null, and readers have to
    // expect that.
    ASSERT_EQ(numbered.size(), 3u);
    ASSERT_NE(numbered[0], nullptr);
    EXPECT_EQ(numbered[0]->samples.size(), 3000u);
    EXPECT_EQ(numbered[1], nullptr);
    EXPECT_EQ(numbered[2], nullptr);
    const auto& replacements = sound.effects().sample_replacements();
    ASSERT_EQ(replacements.size(), 69u);
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        // One replaced sample name can serve several effects: steinmtz belongs to 53 and 68. The
        // sound that failed to decode replaces nothing, so its effects keep their own samples.
        EXPECT_EQ(replacements[i], i == 53 || i == 68 ? numbered[0] : nullptr) << i;
    }
    for (const std::uint16_t effect : {53, 68, 1000}) {
        SCOPED_TRACE(effect);
        // The three effects share one sound, so a voice left from the previous round would satisfy
        // the check by itself.
        sound.mixer().stop_group(ha::Group::effects);
        sound.effects().request(effect, 0.0f, 0.0f);
        sound.frame(0, 16);
        const auto& voices = sound.mixer().voices();
        EXPECT_TRUE(
            std::any_of(voices.begin(), voices.end(), [&](const auto& v) { return v.sound == numbered[0]; }));
    }

    // The same list again decodes nothing: the file is gone and nothing is told.
    std::filesystem::remove(chisel);
    testing::internal::CaptureStderr();
    sound.set_package_sounds(sounds);
    // Broken.wav would be told again too if the list were decoded anew, so silence shows that the
    // comparison comes first.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sound.effects().package_sounds()[0], numbered[0]);
    sound.set_package_sounds({});
    EXPECT_TRUE(sound.effects().package_sounds().empty());
    EXPECT_TRUE(sound.effects().sample_replacements().empty());
}

// The tracks to choose: the music player's, or without output MUSIC8's and
// the packages' added peace tracks, each title once.
TEST(GameSound, TracksWithAndWithoutOutput) {
    SoundInstallation install("sound_tracks");
    install.music();
    install.write("mods/pack/calm.wav", tavro_test::sound::tone_bytes(100));
    const std::filesystem::path calm = install.folder.path / "mods/pack/calm.wav";
    // Covers the ways a package track can be left out of the choice: Storm is a battle track,
    // Harbour has a title already present, the second Calm repeats the first, and Rain stands in
    // for meadow, which keeps its own title in the list.
    const std::vector<tavro::audio::MusicTrack> package = {
        {"Calm", calm, false, ""}, {"Storm", calm, true, ""},       {"Harbour", calm, false, ""},
        {"Calm", calm, false, ""}, {"Rain", calm, false, "meadow"},
    };
    GameSound silent(install.directory, false, false);
    silent.set_package_music(package);
    EXPECT_EQ(silent.tracks(), (std::vector<std::string>{"Harbour", "meadow", "Calm"}));

    GameSound sound(install.directory, true, true);
    const tavro::audio::Music* before = sound.music();
    // Captured only to keep it out of the test's output; the text is not checked.
    testing::internal::CaptureStderr();
    sound.set_package_music(package);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sound.tracks(), (std::vector<std::string>{"Harbour", "meadow", "Calm"}));
    EXPECT_EQ(sound.music()->battle_tracks(), (std::vector<std::string>{"Fight1", "Storm"}));
    EXPECT_EQ(sound.package_music(), package);
    const tavro::audio::Music* after = sound.music();
    sound.set_package_music(package);
    EXPECT_EQ(sound.music(), after) << "an equal list keeps the player";
    (void)before;
    // Titles are matched without regard to case, and the track is reported under its own spelling.
    sound.play_track("CALM");
    EXPECT_EQ(sound.music()->loading(), "Calm");
    sound.music()->finish_loading();
    EXPECT_EQ(sound.playing(), "Calm");
}

// A video's sound: music stops, no new speech starts, effects go on; after
// it speech and music go on.
TEST(GameSound, TheSoundOfVideos) {
    const SoundInstallation bare("sound_video_bare");
    GameSound closed(bare.directory, false, false);
    // Video mode is entered even without an output; there are just no voices to go with it.
    closed.start_video({tavro_test::sound::tone(100)});
    EXPECT_TRUE(closed.video_mode());
    EXPECT_TRUE(closed.video_voices().empty());
    closed.stop_video();
    EXPECT_FALSE(closed.video_mode());

    SoundInstallation install("sound_video");
    install.music(441000);
    install.samples();
    install.write("Speech8/282.wav", tavro_test::sound::tone_bytes(2205));
    install.text("Game.dat", "Random: 0\nVolume: -1000, -600\n");
    GameSound sound(install.directory, true, true);
    sound.frame(0, 16);
    sound.music()->finish_loading();
    ASSERT_EQ(sound.playing(), "Harbour");
    const auto track = tavro_test::sound::tone(44100);
    // Each sound of the video gets its own voice, in the group that speech uses too.
    sound.start_video({track, track});
    EXPECT_EQ(sound.playing(), "");
    ASSERT_EQ(sound.video_voices().size(), 2u);
    for (const std::uint32_t id : sound.video_voices()) {
        const auto* voice = tavro_test::sound::voice_of(sound.mixer(), id);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->group, static_cast<std::uint8_t>(ha::Group::voices));
        // Videos follow the second volume of Game.dat, -600, which is the effect volume, and play
        // in the centre.
        EXPECT_EQ(std::make_pair(voice->left_gain, voice->right_gain),
                  tavro_test::sound::gains_for(sound.mixer(), tavro::audio::gain_of(-600), 0.0f,
                                               ha::Group::voices));
    }
    sound.speak(282, 1);
    sound.click();
    sound.frame(16, 16);
    EXPECT_EQ(sound.voices().current(), 0u) << "no new speech";
    // The request is kept and not dropped, so it can start once the video is over.
    EXPECT_EQ(sound.voices().waiting(), 1u);
    EXPECT_EQ(sound.mixer().playing_count(ha::Group::effects), 1u) << "effects go on";
    EXPECT_FALSE(sound.music()->loading()) << "music waits";
    // Copied, because starting the next video replaces the list of voices.
    const std::vector<std::uint32_t> ids = sound.video_voices();
    sound.start_video({track});
    EXPECT_FALSE(sound.mixer().playing(ids[0])) << "a new video ends the old one's sound";
    sound.stop_video();
    // Checked before the next frame, as that frame starts the waiting speech in the same group.
    EXPECT_EQ(sound.mixer().playing_count(ha::Group::voices), 0u);
    sound.frame(32, 16);
    EXPECT_NE(sound.voices().current(), 0u);
    EXPECT_TRUE(sound.music()->loading());
    sound.music()->finish_loading();
}

// Game.dat's sound lines become the settings; the options' test sound plays
// when effects are on.
TEST(GameSound, SettingsAndTheTestSound) {
    SoundInstallation install("sound_settings");
    install.samples();
    install.text("Game.dat", "\tRandom: 0\r\n\tSpeach: 5, 1\r\n\tVolume: -1200, -300\r\n");
    GameSound sound(install.directory, true, true);
    EXPECT_FALSE(sound.settings().random_music);
    // The pair 5, 1 turns speech kind 5 off: the first number is the index, and 1 means silent.
    EXPECT_FALSE(sound.settings().speech[5]);
    EXPECT_EQ(sound.settings().effect_volume, -300);
    // The settings also have to reach the voices and the music player, not just the facade.
    EXPECT_FALSE(sound.voices().settings().speech[5]);
    EXPECT_EQ(sound.music()->settings().music_volume, -1200);
    sound.test_effects();
    EXPECT_EQ(requested(sound, GameSound::kTestEffect), 1u);
    AudioSettings off = sound.settings();
    off.effects = false;
    sound.set_settings(off);
    sound.test_effects();
    // Still 1: the first request remains and the second call added none.
    EXPECT_EQ(requested(sound, GameSound::kTestEffect), 1u);
    EXPECT_EQ(&sound.messages(), &MessageTable::original());
    const MessageTable table;
    sound.set_messages(&table);
    // Comparing addresses shows that the caller's table itself is used and not a copy, so it has
    // to live as long as it is set. This one is destroyed before the facade, and the null below
    // puts the original back first.
    EXPECT_EQ(&sound.messages(), &table);
    sound.set_messages(nullptr);
    EXPECT_EQ(&sound.messages(), &MessageTable::original());
}

}  // namespace
