// The seed corpus of the WebM fuzz target comes from the writer. With
// TAVRO_WRITE_FUZZ_SEEDS=1 the test writes it into fuzz/corpus; otherwise it
// checks that the stored seeds still read as they were made to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvkit/video/webm.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/webm_clips.h"

namespace {
namespace webm_seeds {

namespace tw = tavro_test::webm;
using mediawrite::Av1Stream;
using mediawrite::ChromaLayout;
using mediawrite::WebmFile;
using tw::Bytes;

struct Seed {
    std::string name;
    Bytes bytes;
};

// Draws `frames` pictures in the stream's own size, layout and depth, encodes them and joins them
// with the given sound tracks; an empty `sound` gives pictures alone.
WebmFile clip(const Av1Stream& stream, std::size_t frames, const std::vector<mediawrite::OpusTrack>& sound,
              const mediawrite::ClipLayout& layout = {}) {
    const auto pictures =
        tw::varied_pictures(stream.width, stream.height, stream.layout, frames, stream.bits);
    return mediawrite::webm_clip(stream, tw::encoded(stream, pictures), sound, layout);
}

Av1Stream small(ChromaLayout layout = ChromaLayout::i420, unsigned bits = 8) {
    Av1Stream s;
    s.width = 16;
    s.height = 12;
    s.layout = layout;
    s.bits = bits;
    return s;
}

// Makes a few clips and edits copies of their descriptions before writing them, so each copy
// differs from its base in a known way. The test picks seeds by index (0, 3, 7 and 9), so a new
// seed belongs at the end of the returned list.
std::vector<Seed> seeds() {
    mediawrite::OpusStream mono;
    const mediawrite::OpusTrack tone = tw::opus(mono, tw::tones(1, 2880, 440));
    mediawrite::OpusStream six;
    six.channels = 6;
    mediawrite::OpusStream stereo;
    stereo.channels = 2;
    const mediawrite::OpusTrack surround = tw::opus(six, tw::tones(6, 1920, 300));
    const mediawrite::OpusTrack pair = tw::opus(stereo, tw::tones(2, 1920, 600));

    mediawrite::ClipLayout padded;
    // At 48 kHz, 6.5 ms are 6,500,000 × 48 / 1,000,000 = 312 samples of padding.
    padded.discard_ns = 6500000;
    padded.per_cluster = 2;
    // Track 0 is the picture and track 1 the tone, an order the edits below rely on.
    const WebmFile usual = clip(small(), 3, {tone}, padded);

    mediawrite::ClipLayout streamed;
    streamed.unknown_cluster_size = true;
    streamed.default_duration = false;
    WebmFile live = clip(small(), 3, {tone}, streamed);
    live.doc_type = "matroska";
    live.unknown_segment_size = true;

    Av1Stream coloured = small(ChromaLayout::i444);
    coloured.matrix = 1;
    coloured.full_range = true;

    WebmFile others = usual;
    // The copies need numbers of their own so that blocks can name them. `push_back` leaves the
    // tone at index 1 for the second copy.
    mediawrite::WebmTrack vorbis = others.tracks[1];
    vorbis.number = 9;
    vorbis.codec = "A_VORBIS";
    others.tracks.push_back(vorbis);
    mediawrite::WebmTrack hidden = others.tracks[1];
    hidden.number = 10;
    hidden.encoded = true;
    others.tracks.push_back(hidden);
    others.clusters[0].blocks.push_back({9, 5, tone.packets[0], true, true, {}, false});
    others.clusters[0].blocks.push_back({10, 5, tone.packets[0], true, false, {}, true});

    WebmFile before = usual;
    before.cluster_before_tracks = true;
    WebmFile wide = usual;
    // The declared width goes one past the limit of 4096, while the encoded pictures stay 16 wide.
    wide.tracks[0].pixel_width = 4097;
    WebmFile damaged = usual;
    // The block stays well formed around the new payload, so the damage lies in the picture data
    // and not in the container.
    damaged.clusters[0].blocks[0].payload.assign(24, 0xFF);

    // Kept in a variable because the cut seed is the first two thirds of these same bytes.
    const Bytes whole = mediawrite::webm_file(live);
    return {
        {"usual", mediawrite::webm_file(usual)},
        {"matroska_streamed", whole},
        {"streamed_cut",
         Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3))},
        {"six_and_two_channels", mediawrite::webm_file(clip(small(), 1, {surround, pair}))},
        {"i422", mediawrite::webm_file(clip(small(ChromaLayout::i422), 2, {}))},
        {"i444_709_full", mediawrite::webm_file(clip(coloured, 2, {}))},
        {"monochrome", mediawrite::webm_file(clip(small(ChromaLayout::mono), 2, {}))},
        {"ten_bits", mediawrite::webm_file(clip(small(ChromaLayout::i420, 10), 1, {}))},
        {"other_tracks", mediawrite::webm_file(others)},
        {"cluster_before_tracks", mediawrite::webm_file(before)},
        {"too_wide", mediawrite::webm_file(wide)},
        {"damaged_picture", mediawrite::webm_file(damaged)},
    };
}

// What the fuzz target sees of an input: the frames it decodes, and each
// sound track's sample count or message.
std::string outcome(const Bytes& bytes) {
    auto opened = halvkit::video::Webm::open(bytes);
    if (!opened.ok()) return opened.error().message;
    halvkit::video::Webm& webm = opened.value();
    std::string out;
    for (int f = 0; f < 8 && webm.position < webm.frame_count; ++f) {
        const auto decoded = webm.next();
        if (!decoded.ok()) {
            out += decoded.error().message + "; ";
            break;
        }
    }
    // `position` also counts a picture that was read but refused: the ten-bit seed gives its error
    // and then "1 frames;".
    out += std::to_string(webm.position) + " frames;";
    for (std::size_t track = 0; track < webm.audio_tracks.size(); ++track) {
        const auto pcm = webm.audio(track);
        // The count covers the samples of all output channels together, not sample times.
        out += " " + (pcm.ok() ? std::to_string(pcm.value().samples.size()) : pcm.error().message);
    }
    return out;
}

TEST(FuzzSeeds, TheWebmSeedsReadAsMade) {
    const std::vector<Seed> made = seeds();
    for (const Seed& seed : made) {
        SCOPED_TRACE(seed.name);
        const Bytes kept = tavro_test::kept_fuzz_seed("fuzz_webm", seed.name, seed.bytes);
        // Outcomes are compared instead of bytes, so a stored seed may differ from a fresh one as
        // long as both read alike.
        EXPECT_EQ(outcome(kept), outcome(seed.bytes));
        EXPECT_LT(seed.bytes.size(), 16384u);
    }
    // The tone's 2880 samples less 312 of padding and another 312 leave 2256.
    EXPECT_EQ(outcome(made[0].bytes), "3 frames; 2256");
    // Each track has 1920 − 312 = 1608 sample times, and two channels make 3216. The six-channel
    // track gives the same count as the stereo one.
    EXPECT_EQ(outcome(made[3].bytes), "1 frames; 3216 3216");
    EXPECT_EQ(outcome(made[7].bytes), "WebM: only pictures of 8 bits per component; 1 frames;");
    EXPECT_EQ(outcome(made[9].bytes), "WebM: a cluster before the track list");
}

}  // namespace webm_seeds
}  // namespace
