#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"

namespace halvwrite {

// A sound file of the sample installation: a tone of its own frequency, so
// that a test can tell the sounds apart in a mix.
struct SampleSoundFile {
    std::string name;  // as the game asks for it ("SAMPLES/kanone5.wav")
    std::string path;  // as it lies in the installation, in another case
    std::uint32_t rate = 22050;
    std::uint16_t channels = 1;
    std::uint16_t bits = 16;  // 8, 16, or 4 for the music's ADPCM
    double hz = 440;          // the tone, in the left channel of music
    double right_hz = 440;    // the music's right channel
    std::size_t frames = 0;
};

// The 82 files the effect table names, in 8 and 16 bits, mono and stereo,
// at 11025, 22050 and 44100 Hz.
const std::vector<SampleSoundFile>& sample_effect_files();
// The speech numbers the sample game's messages, the tutorial's chapters and
// the options window ask for.
std::vector<std::uint16_t> sample_speech_numbers();
const std::vector<SampleSoundFile>& sample_speech_files();
// Two peace tracks and a battle track of about 4 s in the 4-bit format.
const std::vector<SampleSoundFile>& sample_music_files();
// Every sound file above.
std::vector<SampleSoundFile> sample_sound_files();

// The file's bytes: plain PCM, or the music's 4-bit ADPCM.
Bytes sample_sound_bytes(const SampleSoundFile& file);

// The sound lines of "Game.dat", each differing from the defaults but the
// two switches: the music in list order, the music at -12 dB and the effects
// at -3 dB, speech of kind 5 and videos of kind 2 off.
std::string sample_sound_lines();

halvkit::core::Result<halvkit::core::Ok> write_sample_sounds(const std::filesystem::path& root);

}  // namespace halvwrite
