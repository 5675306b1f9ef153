// The seed corpora of the Bink fuzz targets come from the writer here. With
// TAVRO_WRITE_FUZZ_SEEDS=1 the test writes them into fuzz/corpus; otherwise
// it checks that the stored seeds still decode as they were made to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvkit/video/bink.h"
#include "halvkit/video/bink/bink2_video.h"
#include "halvkit/video/bink/bink_audio.h"
#include "tests/support/bink_clips.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/halvwrite/bink_writer.h"

namespace halvkit::video::bink_seeds_test {
namespace {

using halvwrite::BinkClip;
using halvwrite::Bytes;
using tavro_test::BinkPick;

// One fuzz input under its seed name, with bytes either fresh from the writer or handed back by
// stored().
struct Seed {
    std::string name;
    Bytes bytes;
};

// Keeps the order and the count of `seeds`, because the tests compare kept[i] with made[i] by
// index.
std::vector<Seed> stored(const std::string& target, const std::vector<Seed>& seeds) {
    std::vector<Seed> found;
    for (const Seed& seed : seeds)
        found.push_back({seed.name, tavro_test::kept_fuzz_seed(target, seed.name, seed.bytes)});
    return found;
}

// Builds a track of `frames` packets with one block in each. The callers pass the clip's own
// revision and frame count, so that every frame gets one packet of sound.
halvwrite::BinkAudioTrack track_of(std::uint16_t rate, bool stereo, bool dct, char revision,
                                   std::size_t frames, std::uint32_t seed) {
    halvwrite::BinkAudioTrack track;
    track.rate = rate;
    track.stereo = stereo;
    track.dct = dct;
    // The layout must come from the same rate, channels, transform and revision as the track,
    // since the blocks are made to its measure and decoded by the track's fields.
    const tavro_test::Layout layout =
        tavro_test::layout_of({rate, static_cast<std::uint8_t>(stereo ? 2 : 1), dct, revision});
    BinkPick pick{seed};
    for (std::size_t f = 0; f < frames; ++f) {
        halvwrite::BinkAudioPacket packet;
        packet.blocks.push_back(tavro_test::some_block(pick, layout));
        track.packets.push_back(halvwrite::bink_audio_packet(packet, dct, revision == 'n'));
    }
    return track;
}

// The order of the list matters: FileSeedsDecodeAsMade checks entries 0, 3, 4 and 5 against fixed
// outcomes, so a new seed belongs at the end.
std::vector<Seed> file_seeds() {
    BinkClip plain = tavro_test::varied_bink_clip('m', 64, 48, 0, 3, 31);
    plain.tracks.push_back(track_of(22050, false, true, 'm', 3, 1));
    BinkClip alpha = tavro_test::varied_bink_clip('n', 96, 64, 0x100003, 3, 32);
    alpha.tracks.push_back(track_of(11025, true, false, 'n', 3, 2));
    alpha.tracks.push_back(track_of(8000, true, true, 'n', 3, 3));
    BinkClip small = tavro_test::varied_bink_clip('g', 40, 40, 0, 2, 33);
    BinkClip cut = tavro_test::varied_bink_clip('i', 32, 32, 0, 2, 34);
    cut.tracks.push_back(track_of(22050, false, false, 'i', 2, 4));
    // Only the sound is damaged. The second packet stops after 12 bytes, inside its single block,
    // so the track keeps just the 960 samples of the first packet, while both pictures still
    // decode.
    cut.tracks[0].packets[1].resize(12);
    BinkClip damaged = tavro_test::varied_bink_clip('k', 64, 96, 1, 2, 35);
    // Frame 0 stays whole, so this clip opens, decodes one frame and fails on its second, where
    // the slice offsets run backwards from 4000 to 1.
    damaged.frames[1].picture.slice_offsets = std::vector<std::uint32_t>{4000, 1};
    Bytes bink1 = halvwrite::bink_file(small);
    // Only the signature is replaced and the rest stays a whole Bink 2 file, so the refusal can
    // come from these three bytes alone.
    bink1[0] = 'B';
    bink1[1] = 'I';
    bink1[2] = 'K';
    return {
        {"plain_m", halvwrite::bink_file(plain)},        {"alpha_n", halvwrite::bink_file(alpha)},
        {"small_g", halvwrite::bink_file(small)},        {"cut_packet_i", halvwrite::bink_file(cut)},
        {"bad_slices_k", halvwrite::bink_file(damaged)}, {"bink1", bink1},
    };
}

// The picture target's input: size, revision and flags, then the frames.
Bytes picture_input(const BinkClip& clip) {
    Bytes out;
    // Writes the low 16 bits, low byte first. A length of 65,536 would wrap to 0; the tests' limit
    // of 16,384 bytes for a whole seed rules that out.
    const auto put16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Sizes are stored less one because picture_outcome adds one after its modulo: a width of 96
    // goes in as 95, and 95 % 160 + 1 gives 96 again.
    put16(clip.width - 1);
    put16(clip.height - 1);
    out.push_back(static_cast<std::uint8_t>(clip.revision));
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(clip.video_flags >> (8 * b)));
    for (const halvwrite::BinkFrame& frame : clip.frames) {
        const Bytes data = halvwrite::bink_video_data(clip, frame.picture, frame.key);
        // Each frame has a prefix of three bytes, a 16-bit length and the key mark, which
        // picture_outcome steps over as `3 + length`.
        put16(static_cast<std::uint32_t>(data.size()));
        out.push_back(frame.key ? 1 : 0);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

std::vector<Seed> picture_seeds() {
    BinkClip bad = tavro_test::varied_bink_clip('m', 64, 32, 0, 2, 44);
    // Frame 1 becomes a copy of frame 0, which is known to decode, so that the quantisers set
    // below are its only difference. The copy has to come first or it would undo them.
    bad.frames[1] = bad.frames[0];
    bad.frames[1].picture.macroblocks[0].quantiser = 5;
    bad.frames[1].picture.macroblocks[1].quantiser = 41;
    return {
        {"inter_m", picture_input(tavro_test::varied_bink_clip('m', 96, 64, 0, 4, 41, 3))},
        {"alpha_h", picture_input(tavro_test::varied_bink_clip('h', 50, 70, 0x100000, 3, 42))},
        {"eight_slices_n", picture_input(tavro_test::varied_bink_clip('n', 64, 300, 3, 2, 43))},
        {"bad_quantiser_m", picture_input(bad)},
    };
}

// The audio target's input: rate, channels, DCT flag and revision, then the
// packets.
// With `cut` the last packet ends 4 bytes into its second block.
Bytes audio_input(std::uint32_t rate, std::uint8_t channels, bool dct, char revision, std::size_t packets,
                  std::uint32_t seed, bool cut = false) {
    // The fields before the packets take 7 bytes: four for the rate, low byte first, then one each
    // for channels, DCT flag and revision. audio_outcome starts its walk at byte 7 for that
    // reason.
    Bytes out;
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(rate >> (8 * b)));
    out.push_back(channels);
    out.push_back(dct ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(revision));
    const tavro_test::Layout layout = tavro_test::layout_of({rate, channels, dct, revision});
    BinkPick pick{seed};
    for (std::size_t p = 0; p < packets; ++p) {
        halvwrite::BinkAudioPacket packet;
        // The packet starts with one block so that its size can be measured before the second is
        // added. That size plus 4 is the point where a cut packet ends, past a whole block and
        // inside the next.
        packet.blocks = {tavro_test::some_block(pick, layout)};
        if (cut && p + 1 == packets)
            packet.cut = halvwrite::bink_audio_packet(packet, dct, revision == 'n').size() + 4;
        packet.blocks.push_back(tavro_test::some_block(pick, layout));
        const Bytes bytes = halvwrite::bink_audio_packet(packet, dct, revision == 'n');
        out.push_back(static_cast<std::uint8_t>(bytes.size()));
        out.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::vector<Seed> audio_seeds() {
    return {
        {"dft_stereo_22050", audio_input(22050, 2, false, 'm', 2, 51)},
        {"dct_mono_11025", audio_input(11025, 1, true, 'g', 2, 52)},
        {"dct_stereo_n", audio_input(16000, 2, true, 'n', 2, 53)},
        {"cut_dft_mono", audio_input(8000, 1, false, 'k', 2, 54, true)},
    };
}

// Sums up a file as text: the message alone if it does not open, otherwise any frame error, the
// number of frames decoded and, for each track, its sample count or its error. The tracks are read
// even after a picture has failed.
std::string file_outcome(const Bytes& bytes) {
    auto opened = Bink::open(bytes);
    if (!opened.ok()) return opened.error().message;
    Bink& bink = opened.value();
    std::string outcome;
    // At most 16 frames are decoded. Testing the position as well keeps the error for reading past
    // the last frame out of the outcome.
    for (int f = 0; f < 16 && bink.position < bink.frame_count; ++f) {
        const auto next = bink.next();
        if (!next.ok()) {
            outcome += next.error().message + "; ";
            break;
        }
    }
    outcome += std::to_string(bink.position) + " frames";
    for (std::size_t t = 0; t < bink.tracks.size(); ++t) {
        const auto sound = bink.audio(t);
        outcome += ", " + (sound.ok() ? std::to_string(sound.value().samples.size()) : sound.error().message);
    }
    return outcome;
}

// The picture target takes widths modulo 160 and heights modulo 320.
constexpr int kPictureWidths = 160;
// Both moduli must exceed the stored sizes, or a seed would be decoded at another size than it was
// made for. The tallest seed has 300 rows and stores 299, the widest has 96 columns and stores 95.
constexpr int kPictureHeights = 320;

std::string picture_outcome(const Bytes& input) {
    // Nine bytes come before the first frame: two each for width and height, one for the revision
    // and four for the flags. Anything shorter is turned away before they are read.
    if (input.size() < 9) return "short";
    // The added one keeps the size within 1 to 160 by 1 to 320, never 0, whatever the input. The
    // flag bytes are widened before the shift, since a byte shifted by 24 as an int could reach
    // the sign bit.
    bink::Bink2Video video((input[0] | input[1] << 8) % kPictureWidths + 1,
                           (input[2] | input[3] << 8) % kPictureHeights + 1, static_cast<char>(input[4]),
                           std::uint32_t{input[5]} | std::uint32_t{input[6]} << 8 |
                               std::uint32_t{input[7]} << 16 | std::uint32_t{input[8]} << 24);
    std::string outcome;
    std::size_t at = 9;
    // `at` never passes the end, so the unsigned subtraction cannot wrap. One or two bytes left
    // over are ignored, being too few for a frame's prefix.
    while (input.size() - at >= 3) {
        // A claimed length is cut to what is left: 500 claimed with 103 bytes remaining gives 100
        // after the prefix.
        const std::size_t length =
            std::min<std::size_t>(input[at] | input[at + 1] << 8, input.size() - at - 3);
        // One decoder takes all the frames in order, as moved macroblocks need the pictures before
        // them. An error is noted and the walk goes on to the next frame.
        const auto decoded =
            video.decode(std::span<const std::uint8_t>(input).subspan(at + 3, length), input[at + 2] & 1);
        outcome += (decoded.ok() ? std::string("ok") : decoded.error().message) + "; ";
        at += 3 + length;
    }
    return outcome;
}

std::string audio_outcome(const Bytes& input) {
    if (input.size() < 7) return "short";
    bink::BinkAudio audio(std::uint32_t{input[0]} | std::uint32_t{input[1]} << 8 |
                              std::uint32_t{input[2]} << 16 | std::uint32_t{input[3]} << 24,
                          input[4], input[5] & 1, static_cast<char>(input[6]));
    // The decoder appends to this one vector, so the count noted after each packet is the running
    // total and not the packet's own.
    std::vector<std::int16_t> out;
    std::string outcome;
    std::size_t at = 7;
    while (input.size() - at >= 2) {
        const std::size_t length =
            std::min<std::size_t>(input[at] | input[at + 1] << 8, input.size() - at - 2);
        const auto decoded = audio.decode(std::span<const std::uint8_t>(input).subspan(at + 2, length), out);
        outcome += (decoded.ok() ? std::string("ok") : decoded.error().message) + " " +
                   std::to_string(out.size()) + "; ";
        at += 2 + length;
    }
    return outcome;
}

TEST(BinkFuzzSeeds, FileSeedsDecodeAsMade) {
    const std::vector<Seed> made = file_seeds();
    const std::vector<Seed> kept = stored("fuzz_bink", made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].name);
        // Outcomes are compared here, not bytes: a stored seed may differ from what the writer now
        // makes as long as it decodes to the same result.
        EXPECT_EQ(file_outcome(kept[i].bytes), file_outcome(made[i].bytes));
        EXPECT_LT(made[i].bytes.size(), 16384u);
    }
    // The fixed texts catch a change that alters the stored and the fresh seed alike. Three mono
    // packets of one 960-sample block make 2880.
    EXPECT_EQ(file_outcome(made[0].bytes), "3 frames, 2880");
    EXPECT_EQ(file_outcome(made[3].bytes), "2 frames, 960");
    // The position stays on the frame that failed, so one frame is counted, and with no tracks in
    // the clip no sample count follows.
    EXPECT_EQ(file_outcome(made[4].bytes), "Bink 2: damaged slice 0 (frame 1); 1 frames");
    EXPECT_EQ(file_outcome(made[5].bytes), "Bink: Bink 1 videos are not supported");
}

TEST(BinkFuzzSeeds, PictureSeedsDecodeAsMade) {
    const std::vector<Seed> made = picture_seeds();
    const std::vector<Seed> kept = stored("fuzz_bink2_picture", made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].name);
        EXPECT_EQ(picture_outcome(kept[i].bytes), picture_outcome(made[i].bytes));
        EXPECT_LT(made[i].bytes.size(), 16384u);
        // The target reads the size the seed was made with.
        EXPECT_LT(made[i].bytes[0] | made[i].bytes[1] << 8, kPictureWidths);
        EXPECT_LT(made[i].bytes[2] | made[i].bytes[3] << 8, kPictureHeights);
    }
    EXPECT_EQ(picture_outcome(made[0].bytes), "ok; ok; ok; ok; ");
    EXPECT_EQ(picture_outcome(made[3].bytes), "ok; Bink 2: damaged slice 0; ");
}

TEST(BinkFuzzSeeds, AudioSeedsDecodeAsMade) {
    const std::vector<Seed> made = audio_seeds();
    const std::vector<Seed> kept = stored("fuzz_bink_audio", made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].name);
        EXPECT_EQ(audio_outcome(kept[i].bytes), audio_outcome(made[i].bytes));
        EXPECT_LT(made[i].bytes.size(), 16384u);
    }
    // The count covers both channels: a block gives 1920 values here, a packet of two blocks 3840,
    // and the second packet brings the total to 7680.
    EXPECT_EQ(audio_outcome(made[0].bytes), "ok 3840; ok 7680; ");
    // At 8000 Hz mono a block gives 480 samples. The whole packet yields 960, and the cut one
    // still adds its first block before it fails, which makes 1440.
    EXPECT_EQ(audio_outcome(made[3].bytes), "ok 960; Bink audio: incomplete packet 1440; ");
}

}  // namespace
}  // namespace halvkit::video::bink_seeds_test
