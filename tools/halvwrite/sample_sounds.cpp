/*
 * Describes the sample installation's sounds and turns the descriptions into wave files on disk.
 * Effects, speech and music each have a table of SampleSoundFile entries, made on first use and
 * kept for the rest of the run. Format and tone follow from an entry's place in its table, so
 * inserting a name or number changes the sounds of all that come after it. sample_sound_files()
 * joins the tables, sample_sound_bytes() renders one entry, and write_sample_sounds() renders them
 * all once and writes them under the given root.
 */
#include "tools/halvwrite/sample_sounds.h"

#include <array>
#include <string_view>
#include <tuple>
#include <utility>

#include "halvkit/core/ascii.h"
#include "tools/halvwrite/wave_writer.h"

namespace halvwrite {

namespace {

// The names of the effect table's files, each once.
constexpr std::array<std::string_view, 82> kEffectNames = {
    "kanone5",  "kanone7",  "kanone6",  "kanone8",  "muskete1", "schwert1", "schwert2", "schwert3",
    "schwert4", "schwert5", "arg1",     "mahenW",   "dongelW",  "hack1",    "hack2",    "stein1",
    "stein2",   "muh1",     "muh2",     "muhle",    "schaf1",   "schaf2",   "schaf3",   "baumW",
    "vogel1",   "vogel2",   "vogel3",   "vogel4",   "vogel5",   "vogel6",   "wellenW",  "selectW",
    "event",    "standard", "start",    "markt",    "schloss",  "kapelle",  "kirche",   "dom",
    "schule",   "theater",  "burg",     "arzt",     "badehaus", "denkmal",  "fleischr", "forster",
    "steinmtz", "schwertb", "gieserei", "jagdhtte", "plantage", "piraten",  "rumbnrei", "brunnen",
    "triumph",  "wirtshs",  "wohnhaus", "vulkan1",  "vulkan2",  "vulkan3",  "sdtattk1", "sdtattk2",
    "sdtattk3", "sdtattk4", "sdtattk5", "sdtattk6", "shpattk1", "shpattk2", "shpattk3", "shpattk4",
    "sdtmove1", "sdtmove2", "sdtmove3", "sdtmove4", "shpmove1", "shpmove2", "shpmove3", "shpmove4",
    "shpmove5", "backer",
};

// Indexed by i % 3, so the length has to stay in step with that remainder.
constexpr std::array<std::uint32_t, 3> kRates = {11025, 22050, 44100};

// Changes the letters a to z alone, whatever the locale; digits stay as they are.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Every third name in capitals and every fourth with ".WAV", so that the
// lookups have to ignore case.
std::string effect_path(std::size_t i, std::string_view name) {
    // Index 0 gives "Samples/KANONE5.wav", index 1 "Samples/kanone7.WAV" and index 9, where both
    // rules meet, "Samples/SCHWERT5.WAV". The other names are lowered, so "mahenW" also differs
    // from the name it is asked for by.
    const std::string stem = i % 3 == 0 ? upper(name) : halvkit::core::ascii_lowered(name);
    return "Samples/" + stem + (i % 4 == 1 ? ".WAV" : ".wav");
}

std::vector<SampleSoundFile> make_effect_files() {
    std::vector<SampleSoundFile> files;
    for (std::size_t i = 0; i < kEffectNames.size(); ++i) {
        SampleSoundFile f;
        f.name = "SAMPLES/" + std::string(kEffectNames[i]) + ".wav";
        f.path = effect_path(i, kEffectNames[i]);
        // Rate changes with each file, channels after three and bits after six, so any twelve
        // files in a row cover all 3 x 2 x 2 formats. Index 10 gets 22050 Hz, stereo, 8 bits.
        f.rate = kRates[i % 3];
        f.channels = static_cast<std::uint16_t>(1 + (i / 3) % 2);
        f.bits = (i / 6) % 2 == 0 ? 16 : 8;
        // Tones 25 Hz apart, from 300 Hz to 2325 Hz for index 81. They stay below the speech,
        // which starts at 2500 Hz, and none equals a music tone.
        f.hz = 300.0 + 25.0 * static_cast<double>(i);
        f.right_hz = f.hz;
        f.frames = f.rate * 3 / 25;  // 0.12 s
        files.push_back(std::move(f));
    }
    return files;
}

std::vector<SampleSoundFile> make_speech_files() {
    std::vector<SampleSoundFile> files;
    std::size_t i = 0;
    for (const std::uint16_t number : sample_speech_numbers()) {
        SampleSoundFile f;
        f.name = "Speech8/" + std::to_string(number) + ".wav";
        f.path = "speech8/" + std::to_string(number) + (i % 2 == 0 ? ".wav" : ".WAV");
        // Rate goes by threes and bits by twos, so six files in a row show all four pairings.
        f.rate = i % 3 == 0 ? 11025 : 22050;
        f.channels = 1;
        f.bits = i % 2 == 0 ? 8 : 16;
        // The 21 numbers reach 2500 + 40 x 20 = 3300 Hz, still under half of the lowest rate,
        // 11025 Hz, as a tone must be to come out at its own pitch.
        f.hz = 2500.0 + 40.0 * static_cast<double>(i);
        f.right_hz = f.hz;
        // Whole division: 2756 frames at 11025 Hz and 5512 at 22050 Hz, a fraction of a frame
        // short of the quarter second.
        f.frames = f.rate / 4;  // 0.25 s
        files.push_back(std::move(f));
        ++i;
    }
    return files;
}

SampleSoundFile music(std::string name, std::string path, double left, double right) {
    SampleSoundFile f;
    f.name = std::move(name);
    f.path = std::move(path);
    f.rate = 22050;
    f.channels = 2;
    // Four bits is what makes sample_sound_bytes() take the music's path, the one place where
    // right_hz is heard.
    f.bits = 4;
    f.hz = left;
    f.right_hz = right;
    // Frames count per channel: 88200 here, thus 176400 samples in stereo.
    f.frames = f.rate * 4;
    return f;
}

}  // namespace

const std::vector<SampleSoundFile>& sample_effect_files() {
    // Built at the first call and never changed, so callers may keep the reference.
    static const std::vector<SampleSoundFile> files = make_effect_files();
    return files;
}

std::vector<std::uint16_t> sample_speech_numbers() {
    return {
        282,  284,  286,               // message 1, three alternatives
        784,  786,  788,  790,  792,   // message 5
        610,                           // message 93
        107,  109,  111,  113,  115,   // asked for from the options window, five alternatives
        121,  123,                     // a game saved
        1023, 1046, 1073, 1114, 1098,  // the tutorial's chapters
    };
}

const std::vector<SampleSoundFile>& sample_speech_files() {
    static const std::vector<SampleSoundFile> files = make_speech_files();
    return files;
}

const std::vector<SampleSoundFile>& sample_music_files() {
    static const std::vector<SampleSoundFile> files = {
        music("MUSIC8/Harbour.wav", "Music8/Harbour.wav", 220, 330),
        music("MUSIC8/meadow.wav", "Music8/meadow.wav", 247, 370),
        music("MUSIC8/Fight1.wav", "Music8/Fight1.WAV", 110, 165),
    };
    return files;
}

std::vector<SampleSoundFile> sample_sound_files() {
    // Starts from a copy, which leaves the shared effect table untouched when the others are
    // appended.
    std::vector<SampleSoundFile> all = sample_effect_files();
    const auto& speech = sample_speech_files();
    all.insert(all.end(), speech.begin(), speech.end());
    const auto& tracks = sample_music_files();
    all.insert(all.end(), tracks.begin(), tracks.end());
    return all;
}

Bytes sample_sound_bytes(const SampleSoundFile& file) {
    constexpr double kLevel = 0.5;
    if (file.bits == 4) {
        // Each side is rendered as a single channel of its own pitch, then woven together left
        // sample first.
        const std::vector<std::int16_t> left = tone16(file.hz, file.rate, 1, file.frames, kLevel);
        const std::vector<std::int16_t> right = tone16(file.right_hz, file.rate, 1, file.frames, kLevel);
        std::vector<std::int16_t> stereo;
        stereo.reserve(2 * file.frames);
        for (std::size_t i = 0; i < file.frames; ++i) {
            stereo.push_back(left[i]);
            stereo.push_back(right[i]);
        }
        return wave_music4(file.rate, stereo);
    }
    // What is neither 4 nor 8 bits is written as 16. Both plain formats put the one tone hz in all
    // channels.
    if (file.bits == 8)
        return wave_pcm8(file.rate, file.channels,
                         tone8(file.hz, file.rate, file.channels, file.frames, kLevel));
    return wave_pcm16(file.rate, file.channels,
                      tone16(file.hz, file.rate, file.channels, file.frames, kLevel));
}

std::string sample_sound_lines() {
    return "Objekt: SOUND\r\n"
           "\tMusik: 1\r\n"
           "\tSamples: 1\r\n"
           "\tRandom: 0\r\n"
           "\tVolume: -1200, -300\r\n"
           "\tSpeach: 5, 1\r\n"
           "\tVideo: 2, 1\r\n"
           "EndObj\r\n";
}

halvkit::core::Result<halvkit::core::Ok> write_sample_sounds(const std::filesystem::path& root) {
    // Made once per process: the music's encoding searches every code of
    // every sample.
    static const std::vector<std::pair<std::string, Bytes>> written = [] {
        // The encoded bytes stay in memory, so later calls, whatever their root, just write them
        // out.
        std::vector<std::pair<std::string, Bytes>> files;
        for (const SampleSoundFile& file : sample_sound_files())
            files.emplace_back(file.path, sample_sound_bytes(file));
        return files;
    }();
    // The first file that cannot be written ends the call with its error; files written before it
    // stay in place.
    for (const auto& [path, bytes] : written) {
        HALVKIT_TRY(std::ignore, write_tree_file(root, path, bytes));
    }
    return halvkit::core::Ok{};
}

}  // namespace halvwrite
