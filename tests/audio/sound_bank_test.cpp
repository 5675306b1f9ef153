/*
 * Checks the sound bank against real files on disk. Some tests build a small installation in a
 * temporary folder, and one of them changes its files between calls, which sets the remembered
 * answers of get apart from load, which goes to the disk anew. Two tests use the shared sample
 * installation instead: one decodes its sound files and compares them with what was written, the
 * other sends two of them through the mixer to an audio output that needs no hardware.
 */
#include "audio/sound_bank.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "assets/game_directory.h"
#include "audio/sample_table.h"
#include "halvkit/audio/mixer.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "halvkit/platform/audio_output.h"
#include "tests/sim/sample_world.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/installation.h"
#include "tools/halvwrite/sample_sounds.h"
#include "tools/halvwrite/wave_writer.h"

namespace tavro::audio {
namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

// A bare installation with one effect file.
struct SmallInstallation {
    // Declared before the directory, so it is built first and destroyed last: the folder object
    // outlives the directory opened on it.
    tavro_test::TempFolder folder{"sound_bank"};
    assets::GameDirectory directory;

    SmallInstallation() {
        halvwrite::InstallationLayout layout;
        // The tests ask for this file in other cases and with other slashes than it has here, so a
        // lookup by exact spelling would fail them.
        layout.files.emplace_back("Samples/KANONE5.wav", tone(440));
        EXPECT_TRUE(halvwrite::write_installation(folder.path, layout).ok());
        auto opened = assets::GameDirectory::open(folder.path);
        EXPECT_TRUE(opened.ok());
        // Fatal assertions cannot be used in a constructor, so a failed open is only recorded
        // above, and the directory then stays as default-built instead of taking the value of an
        // error.
        if (opened.ok()) directory = std::move(opened).value();
    }
    // A tenth of a second: 2205 frames at 22050 Hz, which with one channel is also the number of
    // samples after decoding.
    static halvwrite::Bytes tone(double hz) {
        return halvwrite::wave_pcm16(22050, 1, halvwrite::tone16(hz, 22050, 1, 2205, 0.5));
    }
};

TEST(SoundBank, NamesShareOneEntryWhateverTheirCaseAndSlashes) {
    SmallInstallation install;
    SoundBank bank(install.directory);
    const SoundBank::Sound first = bank.get("SAMPLES\\Kanone5.wav");
    ASSERT_NE(first, nullptr);
    // Equal pointers prove one shared entry; equal samples alone would not.
    EXPECT_EQ(bank.get("samples/kanone5.wav"), first);
    EXPECT_EQ(bank.get("SAMPLES/KANONE5.WAV"), first);
    EXPECT_EQ(first->samples.size(), 2205u);
}

TEST(SoundBank, LooksEachNameUpOnce) {
    SmallInstallation install;
    SoundBank bank(install.directory);
    // This failed lookup has to come before the file is written, as it is what makes the bank
    // remember the name as missing.
    EXPECT_EQ(bank.get("SAMPLES/muh1.wav"), nullptr);
    ASSERT_TRUE(
        hc::write_file(install.folder.path / "Samples" / "muh1.wav", SmallInstallation::tone(600)).ok());
    // The missing file stays missing; only an uncached load sees it.
    EXPECT_EQ(bank.get("SAMPLES/muh1.wav"), nullptr);
    EXPECT_NE(bank.load("SAMPLES/muh1.wav"), nullptr);

    const SoundBank::Sound found = bank.get("SAMPLES/kanone5.wav");
    ASSERT_NE(found, nullptr);
    // The same rule the other way round: a sound once found stays available through get after its
    // file is gone, while load then gives null.
    fs::remove(install.folder.path / "Samples" / "KANONE5.wav");
    EXPECT_EQ(bank.get("SAMPLES/kanone5.wav"), found);
    EXPECT_EQ(bank.load("SAMPLES/kanone5.wav"), nullptr);
}

TEST(SoundBank, LoadReadsAfresh) {
    SmallInstallation install;
    const SoundBank bank(install.directory);
    const SoundBank::Sound one = bank.load("samples/kanone5.wav");
    const SoundBank::Sound two = bank.load("samples/kanone5.wav");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Two separate objects with the same samples, so the second call did not hand out the first
    // one's result.
    EXPECT_NE(one, two);
    EXPECT_EQ(one->samples, two->samples);
    // The path comes back in the spelling on disk, not in the spelling asked for; path comparison
    // would tell the two apart.
    EXPECT_EQ(bank.find("SAMPLES/KANONE5.wav"), install.folder.path / "Samples" / "KANONE5.wav");
    EXPECT_EQ(bank.find("SAMPLES/none.wav"), std::nullopt);
}

TEST(SoundBank, DecodeFileErrorsCarryThePath) {
    tavro_test::TempFolder folder("sound_bank_errors");
    const fs::path text = folder.path / "notes.wav";
    const std::string words = "not a sound at all";
    ASSERT_TRUE(hc::write_file(text, std::vector<std::uint8_t>(words.begin(), words.end())).ok());
    auto decoded = SoundBank::decode_file(text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(decoded.error().message,
              hc::path_to_utf8(text) + ": not a sound file (WAV, Ogg Vorbis or FLAC)");

    const fs::path riff = folder.path / "broken.wav";
    const std::string header = "RIFF\4\0\0\0WAVX";
    ASSERT_TRUE(hc::write_file(riff, std::vector<std::uint8_t>(header.begin(), header.end())).ok());
    auto broken = SoundBank::decode_file(riff);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(broken.error().message, hc::path_to_utf8(riff) + ": not a RIFF WAVE file");

    const fs::path missing = folder.path / "missing.wav";
    auto unread = SoundBank::decode_file(missing);
    auto read = hc::read_file(missing);
    ASSERT_FALSE(unread.ok());
    ASSERT_FALSE(read.ok());
    // The expected error is taken from read_file itself, so a read failure must be passed on
    // unchanged, without the path being put in front a second time.
    EXPECT_EQ(unread.error().kind, read.error().kind);
    EXPECT_EQ(unread.error().message, read.error().message);
}

// Every sound file of the sample installation decodes through the bank, as
// it was written: effects by the table's names, speech and music by theirs.
TEST(SoundBank, SampleInstallationSoundsDecode) {
    const assets::GameDirectory& directory = sim::sample::Installation::get().directory;
    SoundBank bank(directory);
    std::set<std::string> effect_names;
    // The 93 effect numbers give 82 names: numbers without a file are skipped, and equal names
    // fall together in the set once lowered.
    for (std::uint16_t effect = 0; effect < 93; ++effect) {
        if (const auto name = sample_file(effect)) effect_names.insert(hc::ascii_lowered(*name));
    }
    EXPECT_EQ(effect_names.size(), 82u);
    std::size_t effects = 0;
    for (const halvwrite::SampleSoundFile& file : halvwrite::sample_sound_files()) {
        SCOPED_TRACE(file.name);
        const bool effect = effect_names.count(hc::ascii_lowered(file.name)) > 0;
        effects += effect ? 1 : 0;
        // Effects take the remembered way and the other files the direct one, so both are held to
        // the same expectations.
        const SoundBank::Sound sound = effect ? bank.get(file.name) : bank.load(file.name);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->rate, file.rate);
        EXPECT_EQ(sound->channels, file.channels);
        // Samples are interleaved, so 100 stereo frames make 200 samples.
        EXPECT_EQ(sound->samples.size(), file.frames * file.channels);
    }
    // A file the table names but the list lacks would not be visited by the loop at all; this
    // count shows it.
    EXPECT_EQ(effects, 82u);
}

// Upward zero crossings per second of one side of a stereo mix.
double side_frequency(const std::vector<std::int16_t>& mix, std::size_t side, double rate) {
    std::size_t count = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    // Starts at the second frame, since each sample is compared with the one two places back, the
    // same side's previous one. Halving the index gives the frame for either side.
    for (std::size_t i = 2 + side; i < mix.size(); i += 2) {
        if (mix[i - 2] < 0 && mix[i] >= 0) {
            if (count == 0) first = i / 2;
            last = i / 2;
            ++count;
        }
    }
    // Crossings enclose one period fewer than their number: 45 of them spread over 4400 frames at
    // 44100 Hz make 44 * 44100 / 4400 = 441 Hz. Below two there is no distance to divide by, hence
    // 0.
    return count < 2 ? 0 : static_cast<double>(count - 1) * rate / static_cast<double>(last - first);
}

// Two effects of the sample, one on each side, can be told apart in the mix,
// and the mix goes to the audio output.
TEST(SoundBank, SampleSoundsMixAndPlay) {
    SoundBank bank(sim::sample::Installation::get().directory);
    const auto& files = halvwrite::sample_effect_files();
    // An 11025 Hz mono and a 44100 Hz stereo effect.
    const halvwrite::SampleSoundFile& low = files[0];
    const halvwrite::SampleSoundFile& high = files[5];
    // The two indices rest on the order of the sample list, so a reordered list stops the test
    // here instead of failing in the frequencies.
    ASSERT_EQ(low.rate, 11025u);
    ASSERT_EQ(high.rate, 44100u);
    halvkit::audio::Mixer mixer(44100, 48);
    // The -1 here and the 1 below set the effects wholly apart, left and right; otherwise each
    // side would hold crossings of both tones.
    ASSERT_NE(mixer.play(bank.get(low.name), {halvkit::audio::Group::effects, 1, -1, false}), 0u);
    ASSERT_NE(mixer.play(bank.get(high.name), {halvkit::audio::Group::effects, 1, 1, false}), 0u);
    std::vector<std::int16_t> mix(2 * 4410);
    mixer.mix(mix.data(), 4410);
    EXPECT_NEAR(side_frequency(mix, 0, 44100), low.hz, 3);
    EXPECT_NEAR(side_frequency(mix, 1, 44100), high.hz, 3);

    // Has to be set before the output is opened, as SDL picks its driver then; the dummy driver
    // needs no sound device.
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    auto output = halvkit::platform::AudioOutput::open(44100);
    ASSERT_TRUE(output.ok()) << output.error().message;
    output.value()->push(mix.data(), 4410);
    // Only an upper bound can be checked, since the output may already have taken some of the
    // frames.
    EXPECT_LE(output.value()->queued_frames(), 4410u);
}

}  // namespace
}  // namespace tavro::audio
