/*
 * Checks that Smacker sound tracks come back sample for sample, and that limits and damaged chunks
 * give the right result or error. Each test sets a clip of tiny solid pictures, gives it tracks or
 * a hand-made chunk, has the writer turn it into a file and asks the reader for the whole track
 * with audio(). Samples in a track are one list with the channels interleaved, and 8-bit ones are
 * held as values from 0 to 255 until decoded_form() turns them into what the reader returns. The
 * length of the clip matters too, since it limits how much sound a track may hold.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "halvkit/video/smacker.h"
#include "tools/halvwrite/smacker_writer.h"

namespace halvkit::video {
namespace {

using core::ErrorKind;
using halvwrite::Bytes;
using halvwrite::SmackerClip;
using halvwrite::SmackerTrack;

// `frames` frames of one small solid picture, `rate` the header's field.
SmackerClip silent_pictures(std::size_t frames, std::int32_t rate = 100) {
    // The rate is in milliseconds a frame when positive: 100 frames at 100 last 10 seconds. Each
    // picture is 4 by 4, hence the 16 pixels below.
    SmackerClip clip;
    clip.width = 4;
    clip.height = 4;
    clip.rate = rate;
    for (std::size_t f = 0; f < frames; ++f)
        clip.frames.push_back({std::vector<std::uint8_t>(16, 3), {}, {}, {}});
    return clip;
}

// Sets the format only. Samples, chunk count and presence keep their defaults, and the tests that
// need others set them afterwards.
SmackerTrack track_of(bool compressed, bool stereo, bool sixteen_bit, std::uint32_t rate = 22050) {
    SmackerTrack track;
    track.compressed = compressed;
    track.stereo = stereo;
    track.sixteen_bit = sixteen_bit;
    track.rate = rate;
    return track;
}

// A tone with the extremes and jumps between them, so that differences wrap.
std::vector<std::int16_t> source_samples(const SmackerTrack& track, std::size_t frames, double hz) {
    const std::size_t channels = track.stereo ? 2 : 1;
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < channels; ++c) {
            // The second channel has twice the frequency of the first, so channels that are
            // swapped or merged do not pass.
            const double v =
                std::sin(2 * std::numbers::pi * hz * (c + 1) * static_cast<double>(i) / track.rate);
            if (track.sixteen_bit) {
                std::int16_t s = static_cast<std::int16_t>(v * 20000);
                // From 32767 to -32768 the difference is -65535, which wraps to 1 in 16 bits. A
                // decoder has to wrap its sums in the same way to land on the right sample.
                if (i % 97 == 5) s = 32767;
                if (i % 97 == 6) s = -32768;
                samples.push_back(s);
            } else {
                // The tone stays within 28 to 228 around the middle of 128. The step from 255 to 0
                // set below is -255, which wraps to 1 in 8 bits.
                std::int16_t s = static_cast<std::int16_t>(128 + v * 100);
                if (i % 89 == 3) s = 255;
                if (i % 89 == 4) s = 0;
                samples.push_back(s);
            }
        }
    }
    return samples;
}

// What the track decodes to: 16-bit samples as they are, 8-bit ones around 0.
std::vector<std::int16_t> decoded_form(const SmackerTrack& track, std::vector<std::int16_t> samples) {
    if (!track.sixteen_bit) {
        // Moves the middle to 0 and widens to 16 bits: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (std::int16_t& s : samples) s = static_cast<std::int16_t>((s - 128) * 256);
    }
    return samples;
}

// All eight kinds of track, seven in one file and the eighth alone, each
// spread over several chunks, give their samples exactly.
TEST(SmackerAudio, TracksGiveTheirSamples) {
    std::vector<SmackerTrack> kinds;
    // The loops put 16-bit innermost, so kind 7 is the compressed stereo 16-bit one, which goes
    // into the second file.
    for (const bool compressed : {false, true}) {
        for (const bool stereo : {false, true}) {
            for (const bool sixteen_bit : {false, true})
                kinds.push_back(track_of(compressed, stereo, sixteen_bit));
        }
    }
    // Length, pitch and chunk count differ from kind to kind, so a mix-up of tracks shows. The
    // chunks run from 3 to 10 and fit into the clips' 12 frames.
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        kinds[k].samples = source_samples(kinds[k], 1500 + 100 * k, 300 + 50.0 * static_cast<double>(k));
        kinds[k].chunks = static_cast<std::uint32_t>(3 + k);
    }
    SmackerClip seven = silent_pictures(12);
    // A file has room for tracks 0 to 6, which is why the eighth kind needs a clip of its own.
    seven.tracks.assign(kinds.begin(), kinds.begin() + 7);
    SmackerClip eighth = silent_pictures(12);
    eighth.tracks = {kinds[7]};
    // `first` serves only the trace: it turns a track's number in its clip back into the number of
    // its kind.
    for (const auto& [clip, first] : {std::pair{seven, std::size_t{0}}, std::pair{eighth, std::size_t{7}}}) {
        auto smacker = Smacker::open(halvwrite::smacker_file(clip));
        ASSERT_TRUE(smacker.ok()) << smacker.error().message;
        for (std::size_t t = 0; t < clip.tracks.size(); ++t) {
            const SmackerTrack& track = clip.tracks[t];
            SCOPED_TRACE(testing::Message()
                         << "compressed " << track.compressed << " stereo " << track.stereo << " 16-bit "
                         << track.sixteen_bit << " (kind " << first + t << ")");
            const auto pcm = smacker.value().audio(t);
            ASSERT_TRUE(pcm.ok()) << pcm.error().message;
            EXPECT_EQ(pcm.value().rate, 22050u);
            EXPECT_EQ(pcm.value().channels, track.stereo ? 2 : 1);
            EXPECT_EQ(pcm.value().samples, decoded_form(track, track.samples));
        }
    }
}

// Number 7 is the first outside the seven a file has and is an error. A number within them gives
// an empty track instead, whether it was marked absent like 1 or never set like 3.
TEST(SmackerAudio, TrackNumbers) {
    SmackerClip clip = silent_pictures(2);
    SmackerTrack absent = track_of(false, true, true, 11025);
    absent.present = false;
    clip.tracks = {track_of(false, false, true), absent};
    clip.tracks[0].samples = {1, 2, 3};
    auto smacker = Smacker::open(halvwrite::smacker_file(clip));
    ASSERT_TRUE(smacker.ok());
    const auto seventh = smacker.value().audio(7);
    ASSERT_FALSE(seventh.ok());
    EXPECT_EQ(seventh.error().kind, ErrorKind::invalid);
    EXPECT_EQ(seventh.error().message, "Smacker: no audio track 7");
    for (const std::size_t t : {1, 3}) {
        const auto empty = smacker.value().audio(t);
        ASSERT_TRUE(empty.ok());
        EXPECT_TRUE(empty.value().samples.empty());
    }
}

// A 10-second video holds at most 11 seconds of sound.
TEST(SmackerAudio, NoMoreSoundThanTheVideoLasts) {
    for (const bool compressed : {false, true}) {
        // 11 seconds at 22050 Hz are 242,550 samples, and a single one more must be refused. Both
        // codings are tried, as the limit has to hold for each.
        for (const std::size_t samples : {242'550, 242'551}) {
            SCOPED_TRACE(testing::Message() << samples << " compressed " << compressed);
            SmackerClip clip = silent_pictures(100);
            SmackerTrack track = track_of(compressed, false, true);
            track.samples = source_samples(track, samples, 440);
            clip.tracks = {track};
            auto smacker = Smacker::open(halvwrite::smacker_file(clip));
            ASSERT_TRUE(smacker.ok());
            const auto pcm = smacker.value().audio(0);
            if (samples == 242'550) {
                ASSERT_TRUE(pcm.ok()) << pcm.error().message;
                EXPECT_EQ(pcm.value().samples.size(), samples);
            } else {
                ASSERT_FALSE(pcm.ok());
                EXPECT_EQ(pcm.error().message, "Smacker: more sound than the video lasts");
            }
        }
    }
}

// Constant samples code their differences in no bits at all, so one chunk
// can claim the largest size.
TEST(SmackerAudio, TheLargestChunk) {
    // 1,048,576 bytes are 524,288 samples of 16 bits, the number in `constant`. The second case
    // claims one byte more over the same samples, so only the claimed size can cause the refusal.
    for (const std::uint32_t unpacked : {1'048'576u, 1'048'577u}) {
        SCOPED_TRACE(unpacked);
        // At 1000 milliseconds a frame the clip lasts 100 seconds. The chunk holds almost 24
        // seconds of sound, so the limit set by the video's length does not come into play.
        SmackerClip clip = silent_pictures(100, 1000);
        const SmackerTrack track = track_of(true, false, true);
        const std::vector<std::int16_t> constant(524'288, -1234);
        // The chunk is placed in frame 0 by hand and the track's own sample list stays empty, as
        // the claimed size has to differ from the real one.
        clip.frames[0].audio[0] = halvwrite::smacker_audio_payload(track, constant, {unpacked, true, {}});
        clip.tracks = {track};
        clip.tracks[0].chunks = 1;
        auto smacker = Smacker::open(halvwrite::smacker_file(clip));
        ASSERT_TRUE(smacker.ok());
        const auto pcm = smacker.value().audio(0);
        if (unpacked == 1'048'576u) {
            ASSERT_TRUE(pcm.ok()) << pcm.error().message;
            EXPECT_EQ(pcm.value().samples, constant);
        } else {
            ASSERT_FALSE(pcm.ok());
            EXPECT_EQ(pcm.error().kind, ErrorKind::damaged);
            EXPECT_EQ(pcm.error().message, "Smacker: audio chunk too large");
        }
    }
}

// A chunk's 32-bit length, then its bits; made at its full size, since g++
// -O3 reports a false overflow when a four-byte vector grows by an insert.
Bytes with_length(std::uint8_t length, const Bytes& bits) {
    Bytes payload(4 + bits.size(), 0);
    // Only the low byte of the length is set, so this serves for lengths up to 255.
    payload[0] = length;
    std::copy(bits.begin(), bits.end(), payload.begin() + 4);
    return payload;
}

// The start value of a 16-bit channel: its first eight bits are the high
// byte, the next eight the low byte.
Bytes one_sample_chunk() {
    // The first three bits say that data follows, that it is not stereo and that it has 16 bits.
    // The next two leave out both byte tables, which a chunk without differences does not need.
    halvwrite::LsbBits bits;
    bits.bit(true);
    bits.bit(false);
    bits.bit(true);
    bits.bit(false);
    bits.bit(false);
    bits.bits(0x12, 8);
    bits.bits(0x34, 8);
    // Two bytes unpacked are exactly one sample, so the start value 0x1234 is the whole output and
    // no difference is read after it.
    return with_length(2, bits.bytes);
}

// A byte table whose inner nodes go on past the chunk's end.
Bytes endless_tree_chunk() {
    halvwrite::LsbBits bits;
    bits.bit(true);
    bits.bit(false);
    bits.bit(true);
    bits.bit(true);
    // Each one bit opens another inner node, which needs two children of its own, so the data runs
    // out before the table is complete. The claimed 100 bytes only have to be more than none.
    bits.bits(0xFFFF, 16);
    return with_length(100, bits.bytes);
}

// Chunks that add nothing, or a given sample, or end the whole track.
TEST(SmackerAudio, ChunkEdges) {
    // Each case puts its chunk after a good one that holds the ramp. A chunk that adds nothing
    // must leave the ramp as it was, while a damaged one fails the whole track, ramp included.
    const SmackerTrack mono16 = track_of(true, false, true);
    const SmackerTrack stereo16 = track_of(true, true, true);
    const std::vector<std::int16_t> ramp{100, 200, 300, 400, 500, 600};
    Bytes cut = halvwrite::smacker_audio_payload(mono16, source_samples(mono16, 200, 1000));
    // The unpacked size at the front stays as it was, so the decoder still expects all 200 samples
    // and runs out of bits on the way.
    cut.resize(cut.size() - 8);
    // The claim of 2 bytes for stereo is half of a 4-byte pair of 16-bit samples, so nothing is
    // added. A payload of 4 bytes is a bare length and is accepted; with 3 the length itself is
    // incomplete.
    const struct {
        std::string name;
        SmackerTrack track;
        Bytes payload;
        std::vector<std::int16_t> samples;  // after the ramp of the other chunk
        std::string message;                // empty for success
    } cases[] = {
        {"only the unpacked size", mono16, {100, 0, 0, 0}, ramp, ""},
        {"no data", mono16, halvwrite::smacker_audio_payload(mono16, ramp, {std::nullopt, false, {}}), ramp,
         ""},
        {"one sample of two channels", stereo16,
         halvwrite::smacker_audio_payload(stereo16, ramp, {2, true, {}}), ramp, ""},
        {"a start value", mono16, one_sample_chunk(), {100, 200, 300, 400, 500, 600, 0x1234}, ""},
        {"stereo in a mono track",
         mono16,
         halvwrite::smacker_audio_payload(mono16, ramp, {std::nullopt, true, true}),
         {},
         "Smacker: audio chunk does not match its track"},
        {"three bytes", mono16, {1, 0, 0}, {}, "Smacker: audio chunk too short"},
        {"a table past the end", mono16, endless_tree_chunk(), {}, "Smacker: damaged audio tree"},
        {"differences past the end", mono16, cut, {}, "Smacker: audio chunk cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmackerClip clip = silent_pictures(4);
        clip.tracks = {c.track};
        clip.tracks[0].samples = ramp;
        // The ramp goes into a single chunk ahead of frame 2, where the chunk under test is
        // placed, so the expected samples start with it.
        clip.tracks[0].chunks = 1;
        clip.frames[2].audio[0] = c.payload;
        auto smacker = Smacker::open(halvwrite::smacker_file(clip));
        ASSERT_TRUE(smacker.ok()) << smacker.error().message;
        const auto pcm = smacker.value().audio(0);
        if (c.message.empty()) {
            ASSERT_TRUE(pcm.ok()) << pcm.error().message;
            EXPECT_EQ(pcm.value().samples, c.samples);
        } else {
            ASSERT_FALSE(pcm.ok());
            EXPECT_EQ(pcm.error().kind, ErrorKind::damaged);
            EXPECT_EQ(pcm.error().message, c.message);
        }
        // Whatever the sound, the pictures decode.
        for (int f = 0; f < 4; ++f) EXPECT_TRUE(smacker.value().next().ok());
    }
}

// A stereo track that ends in half a frame loses its last sample.
TEST(SmackerAudio, AnOddStereoTrackLosesItsLastSample) {
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        SmackerClip clip = silent_pictures(3);
        clip.tracks = {track_of(compressed, true, true)};
        // Five samples are 10 bytes, and a stereo pair takes 4: two pairs are whole, and the 5 is
        // left without a partner.
        clip.tracks[0].samples = {1, -2, 3, -4, 5};
        clip.tracks[0].chunks = 1;
        auto smacker = Smacker::open(halvwrite::smacker_file(clip));
        ASSERT_TRUE(smacker.ok());
        const auto pcm = smacker.value().audio(0);
        ASSERT_TRUE(pcm.ok()) << pcm.error().message;
        // Dropping the odd sample is not an error, and what remains is a whole number of pairs.
        EXPECT_EQ(pcm.value().samples, (std::vector<std::int16_t>{1, -2, 3, -4}));
    }
}

}  // namespace
}  // namespace halvkit::video
