// The seed corpus of the Smacker fuzz target comes from the writer. With
// TAVRO_WRITE_FUZZ_SEEDS=1 the test writes it into fuzz/corpus; otherwise it
// checks that the stored seeds still read as they were made to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "halvkit/video/smacker.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/smacker_clips.h"

namespace {

namespace fs = std::filesystem;
using halvwrite::Bytes;
using halvwrite::SmackerClip;

struct Seed {
    std::string name;
    Bytes bytes;
};

// Five of the seven track slots are filled, raw and compressed, with mixed sample widths and
// channel counts; the last two stay absent and read as empty.
SmackerClip with_sound() {
    SmackerClip clip;
    clip.width = 8;
    clip.height = 8;
    for (std::uint8_t f = 0; f < 4; ++f)
        clip.frames.push_back({std::vector<std::uint8_t>(64, f), {}, {}, {}});
    const auto track = [](bool compressed, bool stereo, bool sixteen_bit) {
        halvwrite::SmackerTrack t;
        t.compressed = compressed;
        t.stereo = stereo;
        t.sixteen_bit = sixteen_bit;
        t.rate = 11025;
        // The 16-bit ramp runs past the signed range and wraps: i = 63 gives 32571, but i = 64
        // gives 33088, stored as -32448. The 8-bit ramp ends at 238 and stays within a byte.
        for (int i = 0; i < 120; ++i)
            t.samples.push_back(static_cast<std::int16_t>(sixteen_bit ? i * 517 : i * 2));
        return t;
    };
    clip.tracks = {track(false, false, false), track(false, true, true), track(true, true, false),
                   track(true, false, true), track(true, true, true)};
    return clip;
}

// The order matters, since the test picks the cut clip by index 4 and the five tracks by index 6.
// A new seed belongs at the end.
std::vector<Seed> seeds() {
    SmackerClip cached = tavro_test::varied_clip(4, 64, 32);
    SmackerClip unused = tavro_test::varied_clip(2, 38, 22);
    unused.escapes = {halvwrite::SmackerEscapes::unused, halvwrite::SmackerEscapes::unused,
                      halvwrite::SmackerEscapes::unused, halvwrite::SmackerEscapes::unused};
    SmackerClip interlaced = tavro_test::varied_clip(4, 32, 16);
    interlaced.interlaced = true;
    SmackerClip doubled = tavro_test::varied_clip(4, 32, 16);
    doubled.doubled = true;
    doubled.ring_frame = true;
    // A negative rate counts in units of 10 microseconds, so -5000 means 50 ms a frame.
    doubled.rate = -5000;
    SmackerClip cut = tavro_test::varied_clip(4, 32, 16);
    cut.damage.cut_frame = 1;
    SmackerClip palette = tavro_test::varied_clip(4, 16, 8);
    using Kind = halvwrite::SmackerPaletteOp::Kind;
    // The copy asks for 10 entries from index 250, where six are left, so it has to stop at the
    // palette's end.
    palette.frames[2].palette_ops = {
        {Kind::copy, 10, 250, {}}, {Kind::skip, 100, 0, {}}, {Kind::colour, 1, 0, {1, 2, 3}}};
    return {
        {"smk4_cached", halvwrite::smacker_file(cached)},
        {"smk2_unused", halvwrite::smacker_file(unused)},
        {"interlaced", halvwrite::smacker_file(interlaced)},
        {"doubled_ring", halvwrite::smacker_file(doubled)},
        {"cut_frame", halvwrite::smacker_file(cut)},
        {"palette_ops", halvwrite::smacker_file(palette)},
        {"five_tracks", halvwrite::smacker_file(with_sound())},
    };
}

// What the fuzz target sees of an input: the frames it decodes, and each
// track's sample count or message.
std::string outcome(const Bytes& bytes) {
    auto opened = halvkit::video::Smacker::open(bytes);
    if (!opened.ok()) return opened.error().message;
    halvkit::video::Smacker& smacker = opened.value();
    std::string out;
    // The limit of 16 frames keeps an input quick whose header claims a great many.
    for (int f = 0; f < 16 && smacker.position < smacker.frame_count; ++f) {
        const auto decoded = smacker.next();
        if (!decoded.ok()) {
            out += decoded.error().message + "; ";
            // A cut frame leaves the position where it was, so going on would repeat the same
            // error.
            break;
        }
    }
    out += std::to_string(smacker.position) + " frames;";
    for (std::size_t track = 0; track < halvkit::video::Smacker::kTracks; ++track) {
        const auto pcm = smacker.audio(track);
        out += " " + (pcm.ok() ? std::to_string(pcm.value().samples.size()) : pcm.error().message);
    }
    return out;
}

TEST(FuzzSeeds, TheSmackerSeedsReadAsMade) {
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.name);
        const Bytes kept = tavro_test::kept_fuzz_seed("fuzz_smacker", seed.name, seed.bytes);
        // Outcomes are compared rather than bytes, so a stored seed may differ from what the
        // writer makes now as long as it reads the same.
        EXPECT_EQ(outcome(kept), outcome(seed.bytes));
        EXPECT_LT(seed.bytes.size(), 16384u);
    }
    // Two equal outcomes could share one mistake, so these two are spelled out: one good frame
    // before the cut with seven absent tracks, and 120 samples in each of five tracks.
    EXPECT_EQ(outcome(seeds()[4].bytes), "Smacker: frame 1 is cut short; 1 frames; 0 0 0 0 0 0 0");
    EXPECT_EQ(outcome(seeds()[6].bytes), "4 frames; 120 120 120 120 120 0 0");
}

}  // namespace
