#include "audio/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "audio/sound_bank.h"
#include "halvkit/audio/mixer.h"
#include "halvkit/core/files.h"
#include "tests/audio/sound_fixture.h"
#include "tests/support/temp_folder.h"

namespace tavro::audio {
namespace {

namespace fs = std::filesystem;
namespace ha = halvkit::audio;
using tavro_test::sound::voice_of;

// A MUSIC8 folder of tracks a millisecond a frame, on a mixer of the same
// rate, under a clock the test steps.
struct MusicRig : ::testing::Test {
    tavro_test::TempFolder folder{"music"};
    assets::GameDirectory installation;
    ha::Mixer mixer{1000, 8};
    SoundBank bank{installation};
    AudioSettings settings;
    std::uint64_t now = 0;

    MusicRig() {
        installation.root = folder.path;
        settings.random_music = false;
    }
    void track(const std::string& name, std::size_t ms) {
        tavro_test::sound::write(folder.path / "Music8" / name, tavro_test::sound::tone_file(ms, 1000));
    }
    std::unique_ptr<Music> make(std::vector<MusicTrack> package = {}) {
        std::vector<std::string> tracks;
        std::vector<std::string> battle;
        Music::scan(installation, tracks, battle);
        auto music = std::make_unique<Music>(mixer, bank, tracks, battle, 1719, std::move(package));
        music->set_settings(settings);
        return music;
    }
    // One frame: the music's step, a decode it started completed, and the
    // frame's sound mixed.
    void step(Music& music, std::uint32_t ms) {
        music.update(now, ms);
        music.finish_loading();
        tavro_test::sound::run(mixer, ms);
        now += ms;
    }
    // Frames of 100 ms until the track plays, or `most` ms have passed;
    // the milliseconds it took.
    std::optional<std::uint64_t> until_playing(Music& music, const std::string& name, std::uint64_t most) {
        const std::uint64_t from = now;
        while (now - from <= most) {
            step(music, 100);
            if (music.playing() == name) return now - from;
        }
        return std::nullopt;
    }
    std::int32_t gain(const Music& music) const {
        const ha::Mixer::Voice* voice = voice_of(mixer, music.channel());
        return voice ? voice->left_gain : -1;
    }
};

// Battle tracks begin with "fight" in any case; only ".wav" files of a name
// count; each list is sorted without regard to case.
TEST_F(MusicRig, ScanningMusic8) {
    for (const char* name : {"Fight1.WAV", "fighting.wav", "FIGHT.wav", "Prefight.wav", "fight.mp3", ".wav",
                             "b.wav", "A.wav", "a2.wav"}) {
        track(name, 10);
    }
    std::vector<std::string> tracks = {"old"};
    std::vector<std::string> battle = {"old"};
    Music::scan(installation, tracks, battle);
    EXPECT_EQ(tracks, (std::vector<std::string>{"A", "a2", "b", "Prefight"}));
    EXPECT_EQ(battle, (std::vector<std::string>{"FIGHT", "Fight1", "fighting"}));

    const assets::GameDirectory none;
    Music::scan(none, tracks, battle);
    EXPECT_TRUE(tracks.empty());
    EXPECT_TRUE(battle.empty());
}

// A shot counts within 1000 pixels of the middle (the nearer axis a quarter),
// and only where there is battle music.
TEST_F(MusicRig, Shots) {
    track("Harbour.wav", 10);
    track("Fight1.wav", 10);
    {
        auto music = make();
        music->shot(1.0f, 1.0f, 1920.0f, 1080.0f, 500);
        EXPECT_FALSE(music->battle()) << "960 + 540 / 4 = 1095";
        music->shot(1.0f, 0.0f, 1920.0f, 1080.0f, 600);
        EXPECT_TRUE(music->battle()) << "960";
        EXPECT_EQ(music->last_shot_ms(), 600u);
        EXPECT_FALSE(music->fading()) << "nothing played to fade";
    }
    fs::remove(folder.path / "Music8" / "Fight1.wav");
    auto music = make();
    music->shot(0.0f, 0.0f, 1920.0f, 1080.0f, 600);
    EXPECT_FALSE(music->battle());
    EXPECT_EQ(music->last_shot_ms(), 0u);
}

// Shots fade the peace track over about 3 s into a battle track; one that
// ends 12 s after the last shot is followed by a peace track, which fades
// again when battle ends 25 s after it.
TEST_F(MusicRig, TheBattleCycle) {
    track("Harbour.wav", 60000);
    track("meadow.wav", 60000);
    track("Fight1.wav", 9000);
    auto music = make();
    ASSERT_EQ(until_playing(*music, "Harbour", 100), 100u) << "the first frame chooses the first";
    step(*music, 5000);
    const std::int32_t full = gain(*music);
    music->shot(0.1f, 0.1f, 1024.0f, 768.0f, now);
    const std::uint64_t shot = now;
    EXPECT_TRUE(music->battle());
    EXPECT_TRUE(music->fading());
    step(*music, 1500);
    EXPECT_EQ(music->playing(), "Harbour");
    EXPECT_LT(gain(*music), full / 2) << "half way down";
    const auto faded = until_playing(*music, "Fight1", 5000);
    ASSERT_TRUE(faded);
    EXPECT_GE(*faded + 1500, 3000u);
    EXPECT_LE(*faded + 1500, 3200u);
    EXPECT_FALSE(music->fading());
    EXPECT_EQ(gain(*music), full) << "the battle track at the music's volume";

    const auto peace = until_playing(*music, "meadow", 12000);
    ASSERT_TRUE(peace);
    EXPECT_GE(now - shot, 12000u);
    EXPECT_LE(now - shot, 12300u);
    EXPECT_TRUE(music->battle()) << "battle goes on, but its music is chosen only 10 s after a shot";

    while (now - shot <= 25000) step(*music, 100);
    EXPECT_FALSE(music->battle());
    EXPECT_TRUE(music->fading());
    EXPECT_EQ(music->playing(), "meadow");
    const auto after = until_playing(*music, "Harbour", 5000);
    ASSERT_TRUE(after);
    EXPECT_LE(*after, 3200u);
}

// Random order avoids the last half of the enabled tracks (at most 8).
TEST_F(MusicRig, RandomOrder) {
    settings.random_music = true;
    track("Harbour.wav", 200);
    track("meadow.wav", 200);
    track("Spring.wav", 200);
    settings.disabled_songs = {"spring"};
    auto music = make();
    EXPECT_EQ(music->enabled(), (std::vector<bool>{true, true, false}));
    for (int i = 0; i < 40; ++i) step(*music, 100);
    const std::vector<std::string>& heard = music->history();
    ASSERT_EQ(heard.size(), Music::kHistory);
    for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_NE(heard[i], heard[i - 1]) << i;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Harbour"), 4);

    settings.disabled_songs = {"meadow", "SPRING"};
    music->set_settings(settings);
    for (int i = 0; i < 4; ++i) {
        music->stop();
        EXPECT_EQ(music->pick(now), "Harbour") << "one track repeats";
    }
}

TEST_F(MusicRig, RandomOrderNeverTakesTheLastEight) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("track " + std::to_string(i));
    Music music(mixer, bank, names, {}, 1719, {});
    settings.random_music = true;
    music.set_settings(settings);
    std::set<std::string> chosen;
    for (int i = 0; i < 200; ++i) {
        const auto name = music.pick(now);
        ASSERT_TRUE(name);
        const std::vector<std::string>& history = music.history();
        if (history.size() == Music::kHistory) {
            EXPECT_EQ(std::find(history.begin(), history.end(), *name), history.end()) << *name;
        }
        chosen.insert(*name);
        music.start(*name);  // there is no file: only the history grows
        EXPECT_FALSE(music.loading());
    }
    EXPECT_EQ(chosen.size(), 20u);
    EXPECT_EQ(music.history().size(), Music::kHistory);
}

// In list order tracks follow each other and wrap; a track played by the
// player goes on from itself.
TEST_F(MusicRig, ListOrder) {
    track("A.wav", 300);
    track("b.wav", 300);
    track("C.wav", 300);
    auto music = make();
    for (int i = 0; i < 24; ++i) step(*music, 100);
    const std::vector<std::string>& heard = music->history();
    ASSERT_GE(heard.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 5),
              (std::vector<std::string>{"A", "b", "C", "A", "b"}));
    music->play("a");
    EXPECT_EQ(music->loading(), "A") << "the track as listed";
    music->finish_loading();
    EXPECT_EQ(music->playing(), "A");
    music->play("nothing of the kind");
    EXPECT_EQ(music->playing(), "A");
    EXPECT_EQ(music->pick(now), "b");
}

// Disabling the playing track stops it at once, but not in battle.
TEST_F(MusicRig, DisablingThePlayingTrack) {
    track("Harbour.wav", 60000);
    track("Fight1.wav", 60000);
    auto music = make();
    step(*music, 100);
    ASSERT_EQ(music->playing(), "Harbour");
    AudioSettings off = settings;
    off.disabled_songs = {"HARBOUR"};
    music->set_settings(off);
    EXPECT_EQ(music->playing(), "");
    EXPECT_EQ(music->channel(), 0u);
    EXPECT_FALSE(music->fading());

    music->set_settings(settings);
    music->play("harbour");
    music->finish_loading();
    music->shot(0.0f, 0.0f, 800.0f, 600.0f, now);
    music->set_settings(off);
    EXPECT_EQ(music->playing(), "Harbour") << "in battle it fades as battle music begins";
    EXPECT_TRUE(music->fading());

    // The volume follows the settings, but not during a fade.
    const std::int32_t fading = gain(*music);
    AudioSettings quiet = settings;
    quiet.music_volume = -3000;
    music->set_settings(quiet);
    EXPECT_EQ(gain(*music), fading);
    music->stop();
    music->set_settings(settings);
    music->play("Harbour");
    music->finish_loading();
    const std::int32_t loud = gain(*music);
    music->set_settings(quiet);
    EXPECT_LT(gain(*music), loud);
    quiet.music = false;
    music->set_settings(quiet);
    EXPECT_EQ(music->playing(), "");
    step(*music, 100);
    EXPECT_FALSE(music->loading()) << "music off chooses nothing";
    music->play("Harbour");
    EXPECT_FALSE(music->loading());
}

// Package tracks: added ones join the lists; replacing ones give a MUSIC8
// track their file, the later package's winning; refused ones are told.
TEST_F(MusicRig, PackageTracks) {
    track("Harbour.wav", 100);
    track("Fight1.wav", 100);
    const fs::path first = folder.path / "one" / "a.wav";
    const fs::path second = folder.path / "two" / "b.wav";
    const fs::path added = folder.path / "two" / "c.wav";
    tavro_test::sound::write(first, tavro_test::sound::tone_file(200, 1000));
    tavro_test::sound::write(second, tavro_test::sound::tone_file(300, 1000));
    tavro_test::sound::write(added, tavro_test::sound::tone_file(400, 1000));
    std::vector<MusicTrack> package = {
        {"ignored", first, false, "harbour"}, {"", second, true, "HARBOUR"}, {"Storm", added, true, ""},
        {"Calm", added, false, ""},           {"Harbour", added, false, ""}, {"Storm", added, false, ""},
        {"x", added, false, "Nowhere"},
    };
    testing::internal::CaptureStderr();
    auto music = make(package);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              "music: a track of MUSIC8 is called \"Harbour\" already\n"
              "music: a track of MUSIC8 is called \"Storm\" already\n"
              "music: no track of MUSIC8 is called \"Nowhere\"\n");
    EXPECT_EQ(music->tracks(), (std::vector<std::string>{"Harbour", "Calm"}));
    EXPECT_EQ(music->battle_tracks(), (std::vector<std::string>{"Fight1", "Storm"}));
    EXPECT_EQ(music->replaced(), (std::map<std::string, fs::path>{{"Harbour", second}}));
    EXPECT_EQ(music->package_tracks().size(), 2u);

    const auto frames_of = [&](const std::string& name) -> std::size_t {
        music->stop();
        music->play(name);
        music->finish_loading();
        const ha::Mixer::Voice* voice = voice_of(mixer, music->channel());
        return voice ? voice->sound->samples.size() : 0;
    };
    EXPECT_EQ(frames_of("Harbour"), 300u);
    EXPECT_EQ(frames_of("Calm"), 400u);
}

// A decode that fails is told and the next frame chooses again.
TEST_F(MusicRig, AFailedDecode) {
    const std::string junk("RIFF\4\0\0\0WAVX", 12);
    tavro_test::sound::write(folder.path / "Music8" / "Broken.wav",
                             std::vector<std::uint8_t>(junk.begin(), junk.end()));
    auto music = make();
    testing::internal::CaptureStderr();
    step(*music, 100);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "music: " + halvkit::core::path_to_utf8(folder.path / "Music8" / "Broken.wav") +
                       ": not a RIFF WAVE file\n");
    EXPECT_EQ(music->playing(), "");
    music->update(now, 100);
    EXPECT_EQ(music->loading(), "Broken");
    testing::internal::CaptureStderr();
    music->finish_loading();
    testing::internal::GetCapturedStderr();
}

// A track whose file went missing is not started, silently; play of a
// disabled track plays it.
TEST_F(MusicRig, MissingFilesAndDisabledTracks) {
    track("Harbour.wav", 100);
    settings.disabled_songs = {"harbour"};
    auto music = make();
    step(*music, 100);
    EXPECT_EQ(music->playing(), "") << "no enabled track";
    music->play("Harbour");
    music->finish_loading();
    EXPECT_EQ(music->playing(), "Harbour");
    fs::remove(folder.path / "Music8" / "Harbour.wav");
    music->stop();
    music->play("Harbour");
    EXPECT_FALSE(music->loading());
    EXPECT_EQ(music->history().back(), "Harbour");
}

}  // namespace
}  // namespace tavro::audio
