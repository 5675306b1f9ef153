/*
 * Checks the WebM reader from container to picture and sound, on clips that the test writers
 * encode and pack. Pictures go through open, next and to_rgba, and are compared with the source
 * converted separately by expected_rgba. Sound is read a whole track at a time with audio, which
 * does not need the pictures to be decoded first, and is judged by length, by tone or against
 * another decoding of the same packets. Damage is made by changing payloads or Opus headers before
 * packing, or by cutting a file on disk after it was opened.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "halvkit/video/webm.h"
#include "tests/support/temp_folder.h"
#include "tests/support/webm_clips.h"

namespace {
namespace webm_decoding {

namespace hv = halvkit::video;
namespace tw = tavro_test::webm;
using halvkit::core::ErrorKind;
using mediawrite::Av1Stream;
using mediawrite::ChromaLayout;
using mediawrite::ClipLayout;
using mediawrite::WebmFile;
using mediawrite::YuvPicture;
using tw::Bytes;

// A fatal assertion cannot be used in a function that returns a value. A failure is recorded
// instead, and the test goes on with an empty reader.
hv::Webm opened(const Bytes& file) {
    auto webm = hv::Webm::open(file);
    EXPECT_TRUE(webm.ok()) << webm.error().message;
    return webm.ok() ? std::move(webm).value() : hv::Webm{};
}

Bytes clip_file(const Av1Stream& stream, const std::vector<YuvPicture>& pictures,
                const std::vector<mediawrite::OpusTrack>& sound = {}, const ClipLayout& layout = {}) {
    return mediawrite::webm_file(mediawrite::webm_clip(stream, tw::encoded(stream, pictures), sound, layout));
}

// Compares the picture with the expected one; a failing case leaves both as
// PNG files for a person to look at.
void expect_picture(const hv::Webm& webm, const std::vector<std::uint8_t>& expected,
                    const std::string& name) {
    std::vector<std::uint8_t> rgba;
    webm.to_rgba(rgba);
    // The sizes must agree before the loop below indexes both buffers with one counter.
    ASSERT_EQ(rgba.size(), expected.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < rgba.size(); ++i) differing += rgba[i] != expected[i] ? 1 : 0;
    if (differing == 0) return;
    // The names come from the case, so callers pass a different one for each picture; a repeated
    // name would overwrite the earlier files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path shown = folder / ("webm_" + name + "_shown.png");
    const std::filesystem::path wanted = folder / ("webm_" + name + "_expected.png");
    (void)halvkit::core::write_png_rgba(shown, webm.width, webm.height, rgba);
    (void)halvkit::core::write_png_rgba(wanted, webm.width, webm.height, expected);
    ADD_FAILURE() << differing << " bytes differ; see " << shown << " and " << wanted;
}

// The factors are fixed-point numbers with 16 fraction bits. Limited range stretches luma by 255 /
// 219, and 65536 * 255 / 219 rounds to 76309; red from Cr is 1.402 * 255 / 224 * 65536 = 104597.
// In full range the stretch falls away, leaving 65536 and 1.402 * 65536 = 91881.
TEST(WebmPictures, ConversionFactors) {
    const hv::Webm::Factors limited = hv::Webm::factors(0.299, 0.114, false);
    EXPECT_EQ(limited.y0, 16);
    EXPECT_EQ(limited.yk, 76309);
    EXPECT_EQ(limited.cr_r, 104597);
    EXPECT_EQ(limited.cb_b, 132201);
    EXPECT_EQ(limited.cr_g, 53279);
    EXPECT_EQ(limited.cb_g, 25675);
    const hv::Webm::Factors full = hv::Webm::factors(0.299, 0.114, true);
    EXPECT_EQ(full.y0, 0);
    EXPECT_EQ(full.yk, 65536);
    EXPECT_EQ(full.cr_r, 91881);
    EXPECT_EQ(full.cb_b, 116130);
}

// Limited range: luma 16 is black, 235 white.
TEST(WebmPictures, BlackAndWhite) {
    Av1Stream stream;
    stream.width = 16;
    stream.height = 8;
    YuvPicture p = mediawrite::blank_picture(16, 8, ChromaLayout::i420);
    for (std::size_t y = 0; y < 8; ++y) {
        // The left half is black and the right half white, so the first and the last pixel of the
        // output show one of each. For white, (235 - 16) * 76309 / 65536 comes to 255.
        for (std::size_t x = 0; x < 16; ++x) p.y[y * 16 + x] = x < 8 ? 16 : 235;
    }
    hv::Webm webm = opened(clip_file(stream, {p}));
    ASSERT_TRUE(webm.next().ok());
    std::vector<std::uint8_t> rgba;
    webm.to_rgba(rgba);
    EXPECT_EQ((std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4)),
              (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ((std::vector<std::uint8_t>(rgba.end() - 4, rgba.end())),
              (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

// Every lossless frame shows as the source converted by the formulas, with
// the matrix and range of the sequence header and each chroma layout.
TEST(WebmPictures, ColoursAndLayouts) {
    // Matrix 1 is BT.709, 5 and 6 are BT.601 and 9 is BT.2020. Value 4 is not among those the
    // reader knows and falls back to the choice by size, as a missing matrix does; at 24 rows that
    // is BT.601. The odd size, 37x21, has chroma planes of 19x11, rounded up, so the last column
    // and row use chroma samples that cover a single pixel.
    const struct {
        const char* name;
        ChromaLayout layout;
        std::optional<int> matrix;
        bool full_range;
        std::uint32_t width;
        std::uint32_t height;
        std::size_t frames;
        tw::Colour colour;
    } cases[] = {
        {"420_none_limited", ChromaLayout::i420, std::nullopt, false, 40, 24, 3, tw::kBt601},
        {"420_none_full", ChromaLayout::i420, std::nullopt, true, 40, 24, 2, tw::kBt601},
        {"420_709_limited", ChromaLayout::i420, 1, false, 40, 24, 2, tw::kBt709},
        {"420_709_full", ChromaLayout::i420, 1, true, 40, 24, 1, tw::kBt709},
        {"420_601_limited", ChromaLayout::i420, 5, false, 40, 24, 1, tw::kBt601},
        {"420_601_full", ChromaLayout::i420, 6, true, 40, 24, 1, tw::kBt601},
        {"420_2020_limited", ChromaLayout::i420, 9, false, 40, 24, 2, tw::kBt2020},
        {"420_2020_full", ChromaLayout::i420, 9, true, 40, 24, 1, tw::kBt2020},
        {"420_fcc_is_unknown", ChromaLayout::i420, 4, false, 40, 24, 1, tw::kBt601},
        {"422", ChromaLayout::i422, std::nullopt, false, 40, 24, 2, tw::kBt601},
        {"444", ChromaLayout::i444, 1, true, 40, 24, 2, tw::kBt709},
        {"400", ChromaLayout::mono, std::nullopt, false, 40, 24, 2, tw::kBt601},
        {"odd_size", ChromaLayout::i420, std::nullopt, false, 37, 21, 2, tw::kBt601},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Av1Stream stream;
        stream.width = c.width;
        stream.height = c.height;
        stream.layout = c.layout;
        stream.matrix = c.matrix;
        stream.full_range = c.full_range;
        const std::vector<YuvPicture> pictures = tw::varied_pictures(c.width, c.height, c.layout, c.frames);
        hv::Webm webm = opened(clip_file(stream, pictures));
        // The count is known from opening, before any picture is decoded.
        ASSERT_EQ(webm.frame_count, c.frames);
        for (std::size_t f = 0; f < c.frames; ++f) {
            SCOPED_TRACE(f);
            const auto next = webm.next();
            ASSERT_TRUE(next.ok()) << next.error().message;
            EXPECT_EQ(webm.position, f + 1);
            // The frame number is part of the name, so several failing frames of one case keep
            // separate PNG files.
            expect_picture(webm, tw::expected_rgba(pictures[f], c.colour, c.full_range, c.width, c.height),
                           std::string(c.name) + "_" + std::to_string(f));
        }
    }
}

// Without a matrix in the sequence header, a picture of 720 rows or more is
// taken as BT.709, a smaller one as BT.601.
TEST(WebmPictures, TheMatrixByPictureSize) {
    // 720 is the smallest height that takes BT.709, so the first case stands right on the limit.
    const struct {
        std::uint32_t width;
        std::uint32_t height;
        tw::Colour colour;
    } cases[] = {{1280, 720, tw::kBt709}, {640, 480, tw::kBt601}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Av1Stream stream;
        stream.width = c.width;
        stream.height = c.height;
        stream.intra_only = true;
        const std::vector<YuvPicture> pictures =
            tw::varied_pictures(c.width, c.height, ChromaLayout::i420, 1);
        hv::Webm webm = opened(clip_file(stream, pictures));
        ASSERT_TRUE(webm.next().ok());
        expect_picture(webm, tw::expected_rgba(pictures[0], c.colour, false, c.width, c.height),
                       "size_" + std::to_string(c.height));
    }
}

// A picture smaller than the track's size fills its corner; the rest stays
// opaque black.
TEST(WebmPictures, ASmallerPicture) {
    Av1Stream stream;
    stream.width = 24;
    stream.height = 16;
    const std::vector<YuvPicture> pictures = tw::varied_pictures(24, 16, ChromaLayout::i420, 1);
    WebmFile file = mediawrite::webm_clip(stream, tw::encoded(stream, pictures), {});
    // The track's size is changed after encoding, so the container says 32x20 while the pictures
    // inside remain 24x16.
    file.tracks[0].pixel_width = 32;
    file.tracks[0].pixel_height = 20;
    hv::Webm webm = opened(mediawrite::webm_file(file));
    ASSERT_EQ(webm.width, 32u);
    std::vector<std::uint8_t> rgba;
    webm.to_rgba(rgba);
    // An expected picture of 0x0 covers nothing, which leaves the whole 32x20 area as opaque
    // black.
    EXPECT_EQ(rgba, tw::expected_rgba(mediawrite::blank_picture(0, 0, ChromaLayout::i420), tw::kBt601, false,
                                      32, 20))
        << "opaque black before the first picture";
    ASSERT_TRUE(webm.next().ok());
    expect_picture(webm, tw::expected_rgba(pictures[0], tw::kBt601, false, 32, 20), "smaller");
}

// Pictures of 10 bits are refused when they come; the picture before stays.
TEST(WebmPictures, TenBitPictures) {
    Av1Stream deep;
    deep.width = 16;
    deep.height = 16;
    deep.bits = 10;
    const mediawrite::Av1Clip ten = tw::encoded(deep, tw::varied_pictures(16, 16, ChromaLayout::i420, 1, 10));
    // The single frame is used again below, at the end of the mixed clip.
    ASSERT_EQ(ten.frames.size(), 1u);
    hv::Webm only = opened(mediawrite::webm_file(mediawrite::webm_clip(deep, ten, {})));
    auto first = only.next();
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error().message, "WebM: only pictures of 8 bits per component");
    EXPECT_EQ(first.error().kind, ErrorKind::unsupported);
    // The frame was read and then refused, so it counts as passed. A caller may go on to the next
    // one, unlike after a frame that cannot be read.
    EXPECT_EQ(only.position, 1u);

    Av1Stream plain = deep;
    plain.bits = 8;
    const std::vector<YuvPicture> pictures = tw::varied_pictures(16, 16, ChromaLayout::i420, 2);
    mediawrite::Av1Clip mixed = tw::encoded(plain, pictures);
    // The track is described by the 8-bit stream and two good pictures come first, so the refusal
    // has to come from the picture itself and not from opening.
    mixed.frames.push_back(ten.frames[0]);
    hv::Webm webm = opened(mediawrite::webm_file(mediawrite::webm_clip(plain, mixed, {})));
    ASSERT_TRUE(webm.next().ok());
    ASSERT_TRUE(webm.next().ok());
    const auto third = webm.next();
    ASSERT_FALSE(third.ok());
    EXPECT_EQ(third.error().message, "WebM: only pictures of 8 bits per component");
    // The refused picture must leave no trace: the second picture, index 1, is still shown.
    expect_picture(webm, tw::expected_rgba(pictures[1], tw::kBt601, false, 16, 16), "before_ten_bits");
}

// Three kinds of failure differ in what they leave behind. Past the end the position stays at the
// frame count, a damaged payload keeps the picture before it, and a frame missing from the disk
// also leaves the position.
TEST(WebmPictures, TheEndRewindAndDamage) {
    Av1Stream stream;
    stream.width = 16;
    stream.height = 16;
    const std::vector<YuvPicture> pictures = tw::varied_pictures(16, 16, ChromaLayout::i420, 3);
    const mediawrite::Av1Clip clip = tw::encoded(stream, pictures);
    hv::Webm webm = opened(mediawrite::webm_file(mediawrite::webm_clip(stream, clip, {})));
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(webm.next().ok());
    const auto after = webm.next();
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.error().message, "WebM: no more frames");
    EXPECT_EQ(after.error().kind, ErrorKind::invalid);
    EXPECT_EQ(webm.position, 3u);
    webm.rewind();
    EXPECT_EQ(webm.position, 0u);
    // Rewinding resets the position but not the picture, so the last frame stays on show until
    // next succeeds.
    expect_picture(webm, tw::expected_rgba(pictures[2], tw::kBt601, false, 16, 16), "kept_after_rewind");
    ASSERT_TRUE(webm.next().ok());
    expect_picture(webm, tw::expected_rgba(pictures[0], tw::kBt601, false, 16, 16), "rewound");
    // A second frame may be predicted from the first, so it comes out right only if the decoder
    // started over cleanly.
    ASSERT_TRUE(webm.next().ok());
    expect_picture(webm, tw::expected_rgba(pictures[1], tw::kBt601, false, 16, 16), "rewound_second");

    // A payload that is no AV1 at all.
    mediawrite::Av1Clip broken = clip;
    // The container around the payload stays valid, so the file opens and frame 0 decodes; the
    // error names the frame counted from 0.
    broken.frames[1] = Bytes(40, 0xFF);
    hv::Webm damaged = opened(mediawrite::webm_file(mediawrite::webm_clip(stream, broken, {})));
    ASSERT_TRUE(damaged.next().ok());
    const auto bad = damaged.next();
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "WebM: damaged picture in frame 1");
    EXPECT_EQ(bad.error().kind, ErrorKind::damaged);
    expect_picture(damaged, tw::expected_rgba(pictures[0], tw::kBt601, false, 16, 16), "before_damage");

    // A file that lost its end after opening.
    tavro_test::TempFolder folder("webm_lost_end");
    const std::filesystem::path path = folder.path / "clip.webm";
    const Bytes bytes = mediawrite::webm_file(mediawrite::webm_clip(stream, clip, {}));
    ASSERT_TRUE(halvkit::core::write_file(path, bytes).ok());
    auto from_file = hv::Webm::open_file(path);
    ASSERT_TRUE(from_file.ok()) << from_file.error().message;
    // The cut falls exactly where frame 1 begins: frame 0 is whole and nothing of frame 1 is left.
    // Opening is already done, so the reader still believes in all three frames.
    std::filesystem::resize_file(path, from_file.value().frames[1].offset);
    ASSERT_TRUE(from_file.value().next().ok());
    const auto lost = from_file.value().next();
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error().message, "WebM: cannot read frame 1");
    EXPECT_EQ(lost.error().kind, ErrorKind::damaged);
    EXPECT_EQ(from_file.value().position, 1u) << "a frame that cannot be read is not passed";
}

// --- Sound ---

// The power of `hz` in a channel (Goertzel), relative to the channel's.
double share_at(const halvkit::audio::Pcm& pcm, std::size_t channel, double hz) {
    // The angle that the tone advances from one sample to the next.
    const double w = 2 * std::numbers::pi * hz / pcm.rate;
    double s1 = 0;
    double s2 = 0;
    double total = 0;
    const std::size_t frames = pcm.samples.size() / pcm.channels;
    for (std::size_t i = 0; i < frames; ++i) {
        // Samples are interleaved, so one channel is every pcm.channels-th value.
        const double x = pcm.samples[i * pcm.channels + channel];
        total += x * x;
        // The recurrence gathers the tone's energy in the two last states, so no complex numbers
        // and no buffer are needed.
        const double s = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    // For a pure tone of amplitude A over N frames the power is (A * N / 2)^2 and the total A^2 *
    // N / 2, so the quotient is 1; other frequencies come out near 0. Silence gives 0 and not a
    // division by zero.
    return total > 0 ? power / (total * static_cast<double>(frames) / 2) : 0;
}

hv::Webm with_sound(const std::vector<mediawrite::OpusTrack>& tracks, std::int64_t discard_ns = 0) {
    // The picture does not matter to the sound tests, so it is encoded once and shared by later
    // calls.
    static const mediawrite::Av1Clip picture = [] {
        Av1Stream stream;
        stream.width = 8;
        stream.height = 8;
        return tw::encoded(stream, tw::varied_pictures(8, 8, ChromaLayout::i420, 1));
    }();
    // Must describe the same 8x8 stream as the shared picture above.
    Av1Stream stream;
    stream.width = 8;
    stream.height = 8;
    ClipLayout layout;
    layout.discard_ns = discard_ns;
    return opened(mediawrite::webm_file(mediawrite::webm_clip(stream, picture, tracks, layout)));
}

// Like opened, it records a failure and hands back an empty sound, as it cannot stop the test
// itself.
halvkit::audio::Pcm decoded(const hv::Webm& webm, std::size_t track) {
    auto pcm = webm.audio(track);
    EXPECT_TRUE(pcm.ok()) << pcm.error().message;
    return pcm.ok() ? std::move(pcm).value() : halvkit::audio::Pcm{};
}

// Changes the Opus header of a copy without encoding again. Bytes 10 and 11 hold the pre-skip and
// 16 and 17 the gain, low byte first: a pre-skip of 312 is stored as 0x38, 0x01.
mediawrite::OpusTrack with_head(mediawrite::OpusTrack track, std::uint16_t pre_skip, std::int16_t gain) {
    track.head[10] = static_cast<std::uint8_t>(pre_skip);
    track.head[11] = static_cast<std::uint8_t>(pre_skip >> 8);
    track.head[16] = static_cast<std::uint8_t>(gain);
    track.head[17] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(gain) >> 8);
    // The field beside the header has to follow, or the track would carry two different pre-skips.
    track.pre_skip = pre_skip;
    return track;
}

// Mono, stereo and six channels: one, two and two come back, each tone in
// its channel at its frequency.
TEST(WebmSound, ChannelsAndTones) {
    const struct {
        std::uint8_t channels;
        std::uint8_t shown;
    } cases[] = {{1, 1}, {2, 2}, {6, 2}};
    std::vector<mediawrite::OpusTrack> tracks;
    for (const auto& c : cases) {
        mediawrite::OpusStream stream;
        stream.channels = c.channels;
        tracks.push_back(tw::opus(stream, tw::tones(c.channels, 9600, 500)));
    }
    // Family 1 brings the channel mapping that six channels need; family 0 covers mono and stereo
    // alone.
    ASSERT_EQ(tracks[2].head[18], 1) << "mapping family 1";
    const hv::Webm webm = with_sound(tracks);
    ASSERT_EQ(webm.audio_tracks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].channels));
        // The track list keeps the channel count of the file, 6, though decoding brings back two.
        EXPECT_EQ(webm.audio_tracks[i].channels, cases[i].channels);
        const halvkit::audio::Pcm pcm = decoded(webm, i);
        EXPECT_EQ(pcm.rate, 48000u);
        ASSERT_EQ(pcm.channels, cases[i].shown);
        // Whole packets of 960, less the encoder's look-ahead.
        EXPECT_EQ(pcm.samples.size(), (tracks[i].packets.size() * 960 - tracks[i].pre_skip) * pcm.channels);
        for (std::size_t channel = 0; channel < pcm.channels; ++channel) {
            // Channel 0 carries 500 Hz and channel 1 carries 1000 Hz. Looking at one and a half
            // times the tone as well shows that the energy sits at its frequency and is not spread
            // out.
            const double hz = 500.0 * static_cast<double>(channel + 1);
            EXPECT_GT(share_at(pcm, channel, hz), 0.8) << "channel " << channel;
            EXPECT_LT(share_at(pcm, channel, hz * 1.5), 0.05) << "channel " << channel;
        }
    }
    // Asking for a track past the last one is no error: it gives an empty mono sound at 48000 Hz.
    const auto past = webm.audio(3);
    ASSERT_TRUE(past.ok());
    EXPECT_EQ(past.value().rate, 48000u);
    EXPECT_EQ(past.value().channels, 1);
    EXPECT_TRUE(past.value().samples.empty());
}

// Pre-skip counts kept frames from the start; DiscardPadding cuts a
// packet's end; the output gain scales.
TEST(WebmSound, PreSkipDiscardAndGain) {
    mediawrite::OpusStream stream;
    stream.channels = 2;
    const mediawrite::OpusTrack tone = tw::opus(stream, tw::tones(2, 4800, 440, 0.2f));
    // The three tracks hold the same packets and differ in their headers, so differences in the
    // sound come from pre-skip and gain. The gain counts in 1/256 dB: 1280 is 5 dB, a factor of
    // about 1.778.
    const hv::Webm plain =
        with_sound({with_head(tone, 0, 0), with_head(tone, 312, 0), with_head(tone, 0, 1280)});
    const halvkit::audio::Pcm none = decoded(plain, 0);
    const halvkit::audio::Pcm skipped = decoded(plain, 1);
    const halvkit::audio::Pcm louder = decoded(plain, 2);
    ASSERT_EQ(none.samples.size(), tone.packets.size() * 960 * 2);
    ASSERT_EQ(skipped.samples.size(), none.samples.size() - 312 * 2);
    // Skipping 312 frames drops 624 samples in stereo; what follows must be unchanged, since the
    // skipped part is still decoded before it is dropped.
    EXPECT_TRUE(std::equal(skipped.samples.begin(), skipped.samples.end(), none.samples.begin() + 312 * 2));
    ASSERT_EQ(louder.samples.size(), none.samples.size());
    const double factor = std::pow(10.0, 5.0 / 20.0);
    int loudest = 0;
    for (std::size_t i = 0; i < none.samples.size(); ++i) {
        // Both values are rounded: half a step in the quiet one grows to 0.89, and the loud one
        // adds another half, 1.39 in all.
        ASSERT_NEAR(louder.samples[i], none.samples[i] * factor, 1.5) << i;
        loudest = std::max(loudest, std::abs(static_cast<int>(louder.samples[i])));
    }
    // Near silence would pass the comparison above without proving anything, so the tone has to be
    // loud.
    EXPECT_GT(loudest, 8000);
    EXPECT_LT(loudest, 32767) << "nothing clips";

    // One packet of 960 frames with 6.5 ms of padding keeps 648.
    mediawrite::OpusTrack one = with_head(tone, 0, 0);
    one.packets.resize(1);
    const hv::Webm padded = with_sound({one}, 6500000);
    // 6.5 ms at 48000 Hz is 312 frames, which leaves 960 - 312 = 648.
    ASSERT_EQ(padded.packets[0].discards, (std::vector<std::uint32_t>{312}));
    const halvkit::audio::Pcm cut = decoded(padded, 0);
    EXPECT_EQ(cut.samples.size(), 648u * 2);
    // The same beginning shows that the padding came off the end of the packet.
    EXPECT_TRUE(std::equal(cut.samples.begin(), cut.samples.end(), none.samples.begin()));
    // Padding of a whole packet or more keeps nothing of it, and the
    // pre-skip counts only kept frames.
    const hv::Webm all_padding = with_sound({with_head(one, 100, 0)}, 20000000);
    EXPECT_TRUE(decoded(all_padding, 0).samples.empty());
}

// The container opens in these cases, and the damage shows when the track is decoded. Each track
// starts from a good one and has one thing changed.
TEST(WebmSound, Failures) {
    mediawrite::OpusStream mono;
    const mediawrite::OpusTrack tone = tw::opus(mono, tw::tones(1, 1920, 440));
    mediawrite::OpusStream six;
    six.channels = 6;
    const mediawrite::OpusTrack surround = tw::opus(six, tw::tones(6, 1920, 300));

    mediawrite::OpusTrack short_mapping = surround;
    // The header for six channels has 21 bytes before its mapping, which needs one byte per
    // channel; keeping five leaves it one short.
    short_mapping.head.resize(21 + 5);
    mediawrite::OpusTrack no_mapping = tone;
    // Byte 9 is the channel count. The mapping family stays 0, which cannot describe three
    // channels.
    no_mapping.head[9] = 3;
    mediawrite::OpusTrack no_streams = surround;
    // Byte 19 is the number of Opus streams. The header keeps its full length, so the refusal
    // comes from the value and not from missing bytes.
    no_streams.head[19] = 0;
    mediawrite::OpusTrack broken = tone;
    // The second packet is replaced and the first stays good, so the failure comes partway through
    // the track; one bad packet fails the whole sound.
    broken.packets[1] = {0x03, 0x00};  // a code 3 packet of no frames
    const struct {
        const char* name;
        mediawrite::OpusTrack track;
        std::string message;
    } cases[] = {
        {"a short mapping", short_mapping, "WebM: damaged Opus channel mapping"},
        {"three channels without a mapping", no_mapping,
         "WebM: Opus without a channel mapping for more than two channels"},
        {"no streams", no_streams, "WebM: the Opus header is not usable"},
        {"a damaged packet", broken, "WebM: damaged sound packet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const hv::Webm webm = with_sound({c.track});
        const auto pcm = webm.audio(0);
        ASSERT_FALSE(pcm.ok());
        EXPECT_EQ(pcm.error().message, c.message);
        EXPECT_EQ(pcm.error().kind, ErrorKind::damaged);
    }

    // A packet that the file no longer holds.
    tavro_test::TempFolder folder("webm_lost_sound");
    const std::filesystem::path path = folder.path / "clip.webm";
    Av1Stream stream;
    stream.width = 8;
    stream.height = 8;
    const Bytes bytes = mediawrite::webm_file(mediawrite::webm_clip(
        stream, tw::encoded(stream, tw::varied_pictures(8, 8, ChromaLayout::i420, 1)), std::vector{tone}));
    ASSERT_TRUE(halvkit::core::write_file(path, bytes).ok());
    auto webm = hv::Webm::open_file(path);
    ASSERT_TRUE(webm.ok()) << webm.error().message;
    // Cuts where the last frame of the first audio track begins, after opening has noted its
    // place. The earlier packets can still be read, and the missing one must fail the track rather
    // than shorten it.
    std::filesystem::resize_file(path, webm.value().packets[0].frames.back().offset);
    const auto lost = webm.value().audio(0);
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error().message, "WebM: cannot read a sound packet");
}

// Frames are appended while the samples so far hold at most 134217726
// bytes: 33,554,432 stereo frames fit, one more does not. 5826 packets of
// 120 ms hold 33,557,760 frames; the pre-skip takes off the difference.
TEST(WebmSound, TheLongestSound) {
    mediawrite::OpusStream stream;
    stream.channels = 2;
    // 5760 frames are 120 ms at 48000 Hz, the longest an Opus packet can be, which keeps the
    // number of packets low.
    stream.frame_size = 5760;
    mediawrite::OpusTrack silence = tw::opus(stream, std::vector<float>(5760 * 2, 0.0f));
    ASSERT_EQ(silence.packets.size(), 1u);
    silence.packets.assign(5826, silence.packets[0]);
    // A pre-skip of 3328 leaves 33,557,760 - 3328 = 33,554,432 frames, exactly the longest sound.
    // With 3327 there is one frame more, and the whole track is refused instead of being cut off.
    for (const std::uint16_t pre_skip : {std::uint16_t{3328}, std::uint16_t{3327}}) {
        SCOPED_TRACE(pre_skip);
        const hv::Webm webm = with_sound({with_head(silence, pre_skip, 0)});
        const auto pcm = webm.audio(0);
        if (pre_skip == 3328) {
            ASSERT_TRUE(pcm.ok()) << pcm.error().message;
            EXPECT_EQ(pcm.value().samples.size(), 33554432u * 2);
        } else {
            ASSERT_FALSE(pcm.ok());
            EXPECT_EQ(pcm.error().message, "WebM: the sound is too long");
            EXPECT_EQ(pcm.error().kind, ErrorKind::limit);
        }
    }
}

}  // namespace webm_decoding
}  // namespace
