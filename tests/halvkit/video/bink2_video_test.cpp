/*
 * Checks the Bink 2 decoder against pictures computed without it. A test describes frames as
 * macroblocks; the halvwrite encoder turns them into frame data, Bink2Video decodes that, and the
 * oracle works out the wanted picture from the same macroblocks. Other tests read single pixels or
 * the prediction state the decoder keeps: quantisers, DC values and motion vectors of the last
 * row. Frames depend on those before them, so a clip has to be decoded in order by one decoder,
 * starting with a key frame.
 */
#include "halvkit/video/bink/bink2_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bink_clips.h"
#include "tools/halvwrite/bink_writer.h"

namespace halvkit::video::bink::picture_test {
namespace {

using halvwrite::BinkBlockType;
using halvwrite::BinkClip;
using halvwrite::BinkMacroblock;
using tavro_test::BinkPick;
namespace oracle = tavro_test::bink_oracle;

// The decoder's current picture in the oracle's form.
oracle::Picture decoded_picture(const Bink2Video& video) {
    // Copies just the aligned picture out of each plane. The stride is larger than the width, 160
    // against 128 for a video 100 wide, so the rows are taken one at a time.
    oracle::Picture p;
    p.width = video.aligned_width();
    p.height = video.aligned_height();
    for (std::size_t c = 0; c < 4; ++c) {
        const Plane& plane = video.current[c];
        // Without alpha the fourth plane has no data and stays empty in the result as well.
        if (plane.data.empty()) continue;
        const std::int32_t w = p.plane_width(c);
        // Planes 1 and 2 are the chroma planes, with half the rows of luma and alpha.
        const std::int32_t h = c == 1 || c == 2 ? p.height / 2 : p.height;
        for (std::int32_t y = 0; y < h; ++y) {
            const std::uint8_t* row =
                plane.data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(plane.stride);
            p.planes[c].insert(p.planes[c].end(), row, row + w);
        }
    }
    return p;
}

using halvwrite::BinkFrame;
using halvwrite::BinkPicture;
using halvwrite::Bytes;

BinkClip shaped(char revision, std::uint32_t width, std::uint32_t height, std::uint32_t video_flags = 0) {
    BinkClip clip;
    clip.revision = revision;
    clip.width = width;
    clip.height = height;
    clip.video_flags = video_flags;
    return clip;
}

Bink2Video decoder_for(const BinkClip& clip) {
    return Bink2Video(static_cast<std::int32_t>(clip.width), static_cast<std::int32_t>(clip.height),
                      clip.revision, clip.video_flags);
}

// Every macroblock of a frame the same.
BinkPicture every(const BinkClip& clip, const BinkMacroblock& mb, std::uint32_t frame_flags = 0) {
    // key_picture only lays out the macroblocks. The result can be written as another kind of
    // frame too, because the key flag is passed separately when the data is made.
    BinkPicture picture = tavro_test::key_picture(clip, [&](std::uint32_t, std::uint32_t) { return mb; });
    picture.frame_flags = frame_flags;
    return picture;
}

BinkMacroblock copied() {
    BinkMacroblock mb;
    mb.type = BinkBlockType::copy;
    return mb;
}

// The tests give either one vector for the whole macroblock or four. They count half luma pixels:
// 120 means 60 pixels.
BinkMacroblock moved(std::vector<std::array<std::int32_t, 2>> vectors) {
    BinkMacroblock mb;
    mb.type = BinkBlockType::motion;
    mb.vectors = std::move(vectors);
    return mb;
}

// An empty text means that decoding succeeded.
std::string decode_error(Bink2Video& video, const Bytes& data, bool key) {
    const auto result = video.decode(data, key);
    return result.ok() ? std::string() : result.error().message;
}

void decode_ok(Bink2Video& video, const BinkClip& clip, const BinkPicture& picture, bool key) {
    const auto result = video.decode(halvwrite::bink_video_data(clip, picture, key), key);
    // A failed ASSERT leaves only this helper; the calling test runs on with the picture as it is.
    ASSERT_TRUE(result.ok()) << result.error().message;
}

// Does not check x against the width, so a test can also look at the columns between the aligned
// width and the stride.
std::uint8_t pixel(const Bink2Video& video, std::size_t plane, std::int32_t x, std::int32_t y) {
    const Plane& p = video.current[plane];
    return p
        .data[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.stride) + static_cast<std::size_t>(x)];
}

// Decodes every frame of the clip and compares each picture with the one
// computed from the writer's blocks.
void expect_clip(const BinkClip& clip) {
    // One decoder serves the whole clip, since later frames build on the pictures before them. The
    // first frame that fails or differs ends the check, because the differences would carry on
    // into the rest.
    Bink2Video video(static_cast<std::int32_t>(clip.width), static_cast<std::int32_t>(clip.height),
                     clip.revision, clip.video_flags);
    const std::vector<oracle::Picture> wanted = oracle::decode_clip(clip);
    for (std::size_t f = 0; f < clip.frames.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const halvwrite::Bytes data =
            halvwrite::bink_video_data(clip, clip.frames[f].picture, clip.frames[f].key);
        const auto decoded = video.decode(data, clip.frames[f].key);
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        const std::string difference =
            oracle::compare_pictures(decoded_picture(video), wanted[f], "frame" + std::to_string(f));
        ASSERT_EQ(difference, "");
    }
}

// Clips of every kind of macroblock, with one to eight slices, sizes that
// are and are not multiples of 32, alpha coded and constant, and frame
// flags varying from frame to frame.
TEST(Bink2Video, WriterClipsDecodeToTheirPictures) {
    const struct {
        char revision;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t video_flags;
    } shapes[] = {
        {'g', 96, 64, 0},          {'g', 100, 130, 0}, {'i', 128, 96, 1},
        {'m', 70, 200, 2},         {'n', 160, 300, 3}, {'m', 64, 64, 0x100000},
        {'h', 100, 100, 0x100001}, {'k', 33, 33, 0},   {'l', 200, 40, 3},
    };
    // Each shape gets a seed of its own, 1 to 9, so the clips do not repeat one another's choices.
    std::uint32_t seed = 1;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.revision << " " << shape.width << " x " << shape.height
                                        << " flags " << shape.video_flags);
        expect_clip(tavro_test::varied_bink_clip(shape.revision, shape.width, shape.height, shape.video_flags,
                                                 9, seed++));
    }
}

TEST(Bink2Video, SliceEnds) {
    // Heights are rounded up to 32 and shared out in rows of macroblocks, the larger slices first:
    // 1088 is 34 rows, which three slices split into 12, 11 and 11, ending at 384, 736 and 1088.
    // Flags 0 to 3 stand for two, three, four and eight slices in the revisions after g listed
    // here; revision g has one slice at 96 despite flags 3.
    const struct {
        char revision;
        std::int32_t height;
        std::uint32_t video_flags;
        std::vector<std::int32_t> ends;
    } cases[] = {
        {'m', 1088, 0, {544, 1088}},
        {'m', 1088, 1, {384, 736, 1088}},
        {'n', 1088, 2, {288, 576, 832, 1088}},
        {'i', 736, 0, {384, 736}},
        {'m', 480, 3, {64, 128, 192, 256, 320, 384, 448, 480}},
        {'g', 96, 3, {96}},
        {'g', 128, 0, {64, 128}},
        {'g', 1080, 0, {544, 1088}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revision << " " << c.height << " flags " << c.video_flags);
        const Bink2Video video(64, c.height, c.revision, c.video_flags);
        std::array<std::int32_t, 8> ends{};
        // Only the first count entries of the array are filled in and compared.
        const int count = video.slice_ends(ends);
        EXPECT_EQ(std::vector<std::int32_t>(ends.begin(), ends.begin() + count), c.ends);
        // The writer computes the ends by itself. Were the two to disagree, the decoder would look
        // for rows in the wrong slice.
        EXPECT_EQ(halvwrite::bink_slice_ends(
                      shaped(c.revision, 64, static_cast<std::uint32_t>(c.height), c.video_flags)),
                  c.ends);
    }
}

TEST(Bink2Video, PlanesOfA100By100Video) {
    // 100 is rounded up to 128, which makes four macroblocks across. Each plane has 32 more than
    // its aligned size both ways: 128 + 32 = 160 for luma, 64 + 32 = 96 for chroma.
    const Bink2Video video(100, 100, 'm', 0);
    EXPECT_EQ(video.aligned_width(), 128);
    EXPECT_EQ(video.aligned_height(), 128);
    EXPECT_EQ(video.quant_rows[0].size(), 4u);
    EXPECT_EQ(video.current[0].stride, 160);
    EXPECT_EQ(video.current[0].data.size(), 160u * 160);
    for (const std::size_t c : {std::size_t{1}, std::size_t{2}}) {
        EXPECT_EQ(video.current[c].stride, 96);
        EXPECT_EQ(video.current[c].data.size(), 96u * 96);
    }
    EXPECT_TRUE(video.current[3].data.empty());
    EXPECT_TRUE(std::all_of(video.previous[0].data.begin(), video.previous[0].data.end(),
                            [](std::uint8_t v) { return v == 0; }));
    const Bink2Video alpha(100, 100, 'm', 0x100000);
    EXPECT_TRUE(alpha.has_alpha);
    EXPECT_EQ(alpha.current[3].data.size(), 160u * 160);
    // Alpha starts out opaque, unlike the other picture's luma, which starts at zero.
    EXPECT_TRUE(std::all_of(alpha.current[3].data.begin(), alpha.current[3].data.end(),
                            [](std::uint8_t v) { return v == 255; }));
}

// Missing bits read as zero, and an all-zero quantiser change means +5.
TEST(Bink2Video, AnEmptyKeyFrameRunsItsQuantisersUp) {
    // Five macroblocks across, because it takes five steps to leave the valid range: from 16 the
    // quantiser goes 21, 26, 31, 36, and 41 is over the limit of 36. One macroblock fewer would
    // decode, as a row of four does in SliceOffsetsUpToTheEnd.
    Bink2Video video(160, 96, 'g', 0);
    EXPECT_EQ(decode_error(video, Bytes(4, 0), true), "Bink 2: damaged slice 0");
    const std::vector<int> quantisers = {video.current_q[0].intra_q, video.current_q[1].intra_q,
                                         video.current_q[2].intra_q, video.current_q[3].intra_q,
                                         video.current_q[4].intra_q};
    EXPECT_EQ(quantisers, (std::vector<int>{21, 26, 31, 36, 41}));
    // A key frame that fails must not allow other frames after it.
    EXPECT_FALSE(video.key_seen);
}

TEST(Bink2Video, OtherFramesNeedAGoodKeyFrameFirst) {
    const BinkClip clip = shaped('m', 64, 64);
    Bink2Video video = decoder_for(clip);
    const Bytes inter = halvwrite::bink_video_data(clip, every(clip, copied()), false);
    EXPECT_EQ(decode_error(video, inter, false), "Bink 2: a frame before the first key frame");
    // Three bytes do not even hold the 32-bit frame flags.
    EXPECT_EQ(decode_error(video, Bytes(3, 0), true), "Bink 2: frame too short");
    decode_ok(video, clip, every(clip, tavro_test::flat_macroblock(800, 1024, 1024)), true);
    EXPECT_EQ(decode_error(video, inter, false), "");
    // A bad quantiser damages the slice; other frames fail until a key frame.
    BinkMacroblock bad = tavro_test::flat_macroblock(800, 1024, 1024);
    // 37 is the first value past the highest quantiser, 36.
    bad.quantiser = 37;
    EXPECT_EQ(decode_error(video, halvwrite::bink_video_data(clip, every(clip, bad), true), true),
              "Bink 2: damaged slice 0");
    // The good key frame decoded earlier no longer counts once a later one has failed.
    EXPECT_EQ(decode_error(video, inter, false), "Bink 2: a frame before the first key frame");
    decode_ok(video, clip, every(clip, tavro_test::flat_macroblock(800, 1024, 1024)), true);
    EXPECT_EQ(decode_error(video, inter, false), "");
    // The constructor accepts a revision it cannot decode; the error comes from decode.
    EXPECT_EQ(Bink2Video(64, 64, 'f', 0).decode(Bytes(8, 0), true).error().message,
              "Bink 2: revision f is not supported");
}

// Only the offsets say where a slice starts: the second slice of this frame
// may start at the end of the data (and reads zeros, a valid row of four
// macroblocks), not one byte later.
TEST(Bink2Video, SliceOffsetsUpToTheEnd) {
    // Two slices of one macroblock row each. After the 32-bit frame flags, bytes 4 to 7 hold the
    // second slice's offset.
    const BinkClip clip = shaped('m', 128, 64);
    const Bytes data =
        halvwrite::bink_video_data(clip, every(clip, tavro_test::flat_macroblock(400, 1024, 1024)), true);
    Bytes at_end = data;
    const auto size = static_cast<std::uint32_t>(data.size());
    // Writes the offset in little-endian order, lowest byte first, pointing just behind the last
    // byte.
    for (int b = 0; b < 4; ++b)
        at_end[static_cast<std::size_t>(4 + b)] = static_cast<std::uint8_t>(size >> (8 * b));
    Bink2Video video = decoder_for(clip);
    ASSERT_EQ(decode_error(video, at_end, true), "");
    // The first slice is intact and shows 400 / 8 = 50. The second reads zeros, so its blocks fall
    // back to a DC value of 1024, which is 128.
    EXPECT_EQ(pixel(video, 0, 5, 5), 50);
    EXPECT_EQ(pixel(video, 0, 5, 40), 128);
    // Four steps of 5 from 16: the highest quantiser that is still valid.
    EXPECT_EQ(video.previous_q[3].intra_q, 36);
    Bytes past = at_end;
    past[4] = static_cast<std::uint8_t>(size + 1);
    // The error names slice 0 although the offset that was changed belongs to the second slice.
    EXPECT_EQ(decode_error(video, past, true), "Bink 2: damaged slice 0");
    // Two slices need the flags and one offset, eight bytes together; seven are one short.
    EXPECT_EQ(decode_error(video, Bytes(7, 0), true), "Bink 2: frame too short for its slices");
}

TEST(Bink2Video, ConstantAlphaFillsTheAlignedWidth) {
    const BinkClip clip = shaped('g', 40, 40, 0x100000);
    Bink2Video video = decoder_for(clip);
    // Bit 0x80000 selects constant alpha and the top byte of the flags holds its value, here 0x7F.
    decode_ok(video, clip, every(clip, tavro_test::flat_macroblock(800, 1024, 1024), 0x80000 | 0x7Fu << 24),
              true);
    for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) ASSERT_EQ(pixel(video, 3, x, y), 0x7F) << x << ", " << y;
        // Column 64 is the first past the aligned width and must keep the 255 the plane started
        // with.
        ASSERT_EQ(pixel(video, 3, 64, y), 255);
    }
    // Coded alpha takes its blocks' values.
    decode_ok(video, clip, every(clip, tavro_test::flat_macroblock(800, 1024, 1024)), true);
    // The frame before left 0x7F here, so 255 can only come from the coded blocks.
    EXPECT_EQ(pixel(video, 3, 10, 10), 255);
}

// Left and above agree and above-left differs: the median is theirs.
TEST(Bink2Video, QuantiserPredictionIsTheMedian) {
    const BinkClip clip = shaped('g', 64, 64);
    // Ordered by rows: 4 is the corner. For the last macroblock left and above are 8 and their sum
    // less the corner is 12; the median of 8, 8 and 12 is 8, so no change needs to be coded.
    const std::array<int, 4> quantisers = {4, 8, 8, 8};
    const BinkPicture picture = tavro_test::key_picture(clip, [&](std::uint32_t c, std::uint32_t r) {
        // The starting value depends on the position, which gives the macroblocks different
        // textures.
        BinkPick pick{c + 10 * r};
        return tavro_test::textured_macroblock(pick, quantisers[r * 2 + c]);
    });
    Bink2Video video = decoder_for(clip);
    decode_ok(video, clip, picture, true);
    EXPECT_EQ(video.previous_q[0].intra_q, 8);
    EXPECT_EQ(video.previous_q[1].intra_q, 8);
    BinkClip with = clip;
    with.frames.push_back({true, picture, {}});
    // The picture is compared too, since a wrongly predicted quantiser would scale the
    // coefficients wrongly.
    EXPECT_EQ(oracle::compare_pictures(decoded_picture(video), oracle::decode_clip(with)[0], "median"), "");
}

TEST(Bink2Video, FlatBlocksShowTheirDcValue) {
    // A DC value is eight times the pixel value of a flat block: 800 shows as 100.
    const BinkClip clip = shaped('m', 64, 32);
    for (const auto& [dc, value] :
         {std::pair{1024, 128}, std::pair{2047, 255}, std::pair{0, 0}, std::pair{800, 100}}) {
        SCOPED_TRACE(dc);
        Bink2Video video = decoder_for(clip);
        decode_ok(video, clip, every(clip, tavro_test::flat_macroblock(dc, dc, dc)), true);
        for (const std::size_t p : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
            // Luma is 64 by 32 and chroma 32 by 16, so the height is half of the side in both.
            const std::int32_t side = p == 0 ? 64 : 32;
            for (std::int32_t y = 0; y < side / 2; ++y) {
                for (std::int32_t x = 0; x < side; ++x) ASSERT_EQ(pixel(video, p, x, y), value);
            }
        }
    }
    // No residuals at all: the first block takes 1024, the others predict it.
    BinkMacroblock zero = tavro_test::flat_macroblock(0, 0, 0);
    // dc_levels sets the coded residuals themselves. With dc set to 0 the writer would code
    // whatever residuals bring the blocks down to black.
    for (auto& plane : zero.planes) plane.dc_levels = std::array<std::int32_t, 16>{};
    Bink2Video video = decoder_for(clip);
    decode_ok(video, clip, every(clip, zero), true);
    for (const std::size_t p : {std::size_t{0}, std::size_t{1}, std::size_t{2}})
        EXPECT_EQ(pixel(video, p, 13, 9), 128);
    // The second macroblock, in all sixteen luma blocks, must have taken over the first one's
    // value.
    EXPECT_EQ(video.previous_dc[1].dc[0],
              (std::array<std::int32_t, 16>{1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024,
                                            1024, 1024, 1024, 1024, 1024}));
}

// Below 9 every quantiser scales DC residuals by 4096 / 1024.
TEST(Bink2Video, LowQuantisersShareADcScale) {
    const BinkClip clip = shaped('m', 32, 32);
    std::vector<int> values;
    for (const int q : {0, 8, 9}) {
        BinkMacroblock mb = tavro_test::flat_macroblock(0, 0, 0, q);
        // Only the first block gets a residual, of 50, and the others predict its value. Up to
        // quantiser 8 that adds 50 * 4 = 200 to 1024, giving 1224 and the pixel 153; quantiser 9
        // already adds 238.
        for (auto& plane : mb.planes) plane.dc_levels = std::array<std::int32_t, 16>{50};
        Bink2Video video = decoder_for(clip);
        decode_ok(video, clip, every(clip, mb), true);
        values.push_back(pixel(video, 0, 0, 0));
        EXPECT_EQ(video.previous_dc[0].dc[0][0], q < 9 ? 1224 : 1262);
    }
    EXPECT_EQ(values, (std::vector<int>{153, 153, 158}));
}

// A level at position 63 alone is reached by run symbol 11 and 6 bits; the
// levels 59 to 63 end with symbol 13, seven in a row cut short at 63.
TEST(Bink2Video, LongRunsAndRunsOfSeven) {
    BinkClip clip = shaped('m', 32, 32);
    BinkMacroblock mb = tavro_test::flat_macroblock(800, 1024, 1024);
    // The only level stands at the last position, behind a run of 62 zeros.
    mb.planes[0].blocks[0].ac[63] = 9;
    for (int s = 59; s <= 63; ++s)
        mb.planes[0].blocks[1].ac[static_cast<std::size_t>(s)] = static_cast<std::int16_t>(s - 70);
    // Fourteen levels in a row make two full runs of seven, which end before the block does.
    for (int s = 1; s <= 14; ++s) mb.planes[1].blocks[2].ac[static_cast<std::size_t>(s)] = 3;
    mb.planes[1].mirror = true;
    clip.frames.push_back({true, every(clip, mb), {}});
    expect_clip(clip);
}

// A residual macroblock over a flat 64: block 0 adds 13 (DC 100), block 1
// adds 5 (DC 40), neither has AC, and only vertical edges are smoothed.
TEST(Bink2Video, SmoothingOfResidualBlockPairs) {
    // The flat key frame of DC 512 shows 64, so the blocks become 64 + 13 = 77 and 64 + 5 = 69. In
    // the first case two pixels on either side of the edge at x = 8 change, to 76, 75, 71 and 70.
    // With the values swapped the edge stays sharp, and so it does with the flag 0x40000.
    const struct {
        std::int32_t left_dc;
        std::int32_t right_dc;
        std::uint32_t frame_flags;
        std::array<int, 16> row;
    } cases[] = {
        {100, 40, 0x8000, {77, 77, 77, 77, 77, 77, 76, 75, 71, 70, 69, 69, 69, 69, 69, 69}},
        {40, 100, 0x8000, {69, 69, 69, 69, 69, 69, 69, 69, 77, 77, 77, 77, 77, 77, 77, 77}},
        {100, 40, 0x40000, {77, 77, 77, 77, 77, 77, 77, 77, 69, 69, 69, 69, 69, 69, 69, 69}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left_dc << ", " << c.right_dc << " flags " << c.frame_flags);
        BinkClip clip = shaped('m', 32, 32);
        BinkMacroblock residual;
        residual.type = BinkBlockType::residual;
        // A zero vector predicts from the same place in the previous picture, so the residual is
        // added to an unmoved 64.
        residual.vectors = {{0, 0}};
        residual.chroma_residual = false;
        residual.planes[0].blocks[0].dc = c.left_dc;
        residual.planes[0].blocks[1].dc = c.right_dc;
        clip.frames.push_back({true, every(clip, tavro_test::flat_macroblock(512, 1024, 1024)), {}});
        clip.frames.push_back({false, every(clip, residual, c.frame_flags), {}});
        expect_clip(clip);
        // expect_clip keeps its decoder to itself, so the clip is decoded again here to get at the
        // pixels.
        Bink2Video video = decoder_for(clip);
        decode_ok(video, clip, clip.frames[0].picture, true);
        decode_ok(video, clip, clip.frames[1].picture, false);
        std::array<int, 16> row{};
        for (std::int32_t x = 0; x < 16; ++x) row[static_cast<std::size_t>(x)] = pixel(video, 0, x, 3);
        EXPECT_EQ(row, c.row);
    }
}

// A key frame of varied blocks, then one frame of the given macroblocks.
struct Moved {
    BinkClip clip;
    Bink2Video video;
    // The key frame's picture as the oracle computes it: what the vectors of the second frame read
    // from.
    oracle::Picture before;
};

// Appends a key frame and a second frame made by the given function, then decodes both. Without a
// key picture the first frame gets textured blocks, so that a wrong reference position shows. With
// computed set to false the comparison with the oracle is left out, and the caller has to check
// the values itself.
Moved after_motion(BinkClip clip, const std::function<BinkMacroblock(std::uint32_t, std::uint32_t)>& make,
                   const BinkPicture* key = nullptr, bool computed = true) {
    // Captured by reference, so the choices run on from one macroblock to the next and their
    // textures differ.
    BinkPick pick{99};
    clip.frames.push_back({true,
                           key != nullptr
                               ? *key
                               : tavro_test::key_picture(clip,
                                                         [&](std::uint32_t, std::uint32_t) {
                                                             return tavro_test::textured_macroblock(pick, 6);
                                                         }),
                           {}});
    clip.frames.push_back({false, tavro_test::key_picture(clip, make), {}});
    if (computed) expect_clip(clip);
    Moved m{clip, decoder_for(clip), oracle::decode_clip(clip)[0]};
    decode_ok(m.video, clip, clip.frames[0].picture, true);
    decode_ok(m.video, clip, clip.frames[1].picture, false);
    return m;
}

TEST(Bink2Video, VectorsFarOutsideReadTheEdge) {
    Moved m = after_motion(shaped('m', 64, 64), [](std::uint32_t c, std::uint32_t r) {
        // -200 is 100 pixels to the left and up. Even the macroblock's far corner, at 31, reads
        // from -69, so the whole of it takes the value of pixel (0, 0).
        return c == 0 && r == 0 ? moved({{-200, -200}}) : copied();
    });
    for (std::int32_t y = 0; y < 32; ++y) {
        for (std::int32_t x = 0; x < 32; ++x) ASSERT_EQ(pixel(m.video, 0, x, y), m.before.at(0, 0, 0));
    }
    // In the chroma planes a macroblock covers 16 by 16 pixels.
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(pixel(m.video, 1, x, y), m.before.at(1, 0, 0));
            ASSERT_EQ(pixel(m.video, 2, x, y), m.before.at(2, 0, 0));
        }
    }
}

// A 40 × 40 video: rows are clamped to its last row, 39, columns to the
// last of the aligned width, 63.
TEST(Bink2Video, ReferenceRowsEndAtTheHeightColumnsAtTheAlignedWidth) {
    Moved down = after_motion(shaped('m', 40, 40), [](std::uint32_t c, std::uint32_t r) {
        // 120 moves by 60 rows, past row 39 for the whole macroblock, while the columns stay where
        // they are.
        return c == 0 && r == 0 ? moved({{0, 120}}) : copied();
    });
    for (std::int32_t y = 0; y < 32; ++y) {
        for (std::int32_t x = 0; x < 32; ++x) ASSERT_EQ(pixel(down.video, 0, x, y), down.before.at(0, x, 39));
    }
    Moved right = after_motion(shaped('m', 40, 40), [](std::uint32_t c, std::uint32_t r) {
        return c == 0 && r == 0 ? moved({{120, 0}}) : copied();
    });
    for (std::int32_t y = 0; y < 32; ++y) {
        // The first three columns still read 60 to 62; from the fourth on the last column, 63, is
        // repeated.
        for (std::int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(pixel(right.video, 0, x, y), right.before.at(0, std::min(60 + x, 63), y));
    }
    // Makes sure the test can tell: if columns 39 and 63 were equal, clamping at the video's width
    // would go unnoticed.
    EXPECT_NE(right.before.at(0, 63, 5), right.before.at(0, 39, 5));
}

TEST(Bink2Video, HalfPixelFilters) {
    const BinkClip clip = shaped('m', 64, 32);
    // Luma flat at 100; chroma V 1 in block 0 and 2 in block 1.
    BinkMacroblock key = tavro_test::flat_macroblock(800, 1024, 1024);
    // The writer's chroma plane 1 is plane 2 of the decoder, which is why the pixels are read from
    // there. DC 8 and 16 show as 1 and 2, and blocks 2 and 3 repeat the pair below.
    key.planes[1].blocks[0].dc = 8;
    key.planes[1].blocks[1].dc = 16;
    key.planes[1].blocks[2].dc = 8;
    key.planes[1].blocks[3].dc = 16;
    const BinkPicture flat = every(clip, key);
    Moved m = after_motion(
        clip,
        [](std::uint32_t, std::uint32_t) {
            return moved({{1, 0}});
        },
        &flat);
    // Half a luma pixel: on a flat area the filter must give back exactly 100, so its weights may
    // neither gain nor lose brightness.
    for (std::int32_t x = 0; x < 64; ++x) ASSERT_EQ(pixel(m.video, 0, x, 7), 100);
    Moved half = after_motion(
        clip,
        [](std::uint32_t, std::uint32_t) {
            return moved({{2, 0}});
        },
        &flat);
    // One luma pixel is half a chroma pixel. Column 6 lies between two ones; column 7 lies between
    // 1 and 2, and the half is rounded up to 2.
    EXPECT_EQ(pixel(half.video, 2, 6, 3), 1);
    EXPECT_EQ(pixel(half.video, 2, 7, 3), 2);
    EXPECT_EQ(pixel(half.video, 2, 8, 3), 2);
}

TEST(Bink2Video, LongestEscapes) {
    Moved m = after_motion(shaped('g', 64, 32), [](std::uint32_t c, std::uint32_t) {
        // Both signs of a component are tried at once. The source lies far outside the picture, so
        // the clamping of positions has to cope with such distances too.
        return c == 0 ? moved({{65535, -65535}}) : copied();
    });
    // After the row the vectors sit in the row before.
    EXPECT_EQ(m.video.previous_mv[0].v[3], (std::array<std::int32_t, 2>{65535, -65535}));
}

// At the top of a slice the third vector is predicted before the second,
// and the second's prediction takes it in.
TEST(Bink2Video, FourVectorsAtTheTopOfASlice) {
    // The video is one macroblock row high, so all three macroblocks are at the top of the slice.
    // The vectors are coded relative to their predictions: a prediction made in another order
    // would turn up as a wrong vector in the stored row.
    Moved m = after_motion(shaped('g', 96, 32), [](std::uint32_t c, std::uint32_t) {
        if (c == 0) return moved({{2, 0}, {10, 0}, {4, 0}, {6, 0}});
        if (c == 1) return moved({{0, 0}, {20, 0}, {5, 0}, {3, 3}});
        return moved({{-3, 7}, {9, -30}, {1, 1}, {40, 2}});
    });
    const auto& stored = m.video.previous_mv[1].v;
    EXPECT_EQ(stored[1], (std::array<std::int32_t, 2>{20, 0}));
    EXPECT_EQ(stored[2], (std::array<std::int32_t, 2>{5, 0}));
    EXPECT_EQ(m.video.previous_mv[2].v[1], (std::array<std::int32_t, 2>{9, -30}));
}

// The sum of a block's columns, each its rows averaged in pairs, pairs of
// pairs and so on.
std::int32_t block_average(const oracle::Picture& p, std::size_t plane, std::int32_t x0, std::int32_t y0) {
    // Rounds up at each step, so the order of the pairs matters: a column with a 1 in row 0 and
    // zeros below gives 1, where the plain mean would be 0. Eight columns added up give the scale
    // of a DC value: a flat 100 becomes 800.
    const auto avg = [](int a, int b) { return (a + b + 1) / 2; };
    std::int32_t sum = 0;
    for (std::int32_t x = x0; x < x0 + 8; ++x) {
        const auto at = [&](std::int32_t r) { return int{p.at(plane, x, y0 + r)}; };
        sum += avg(avg(avg(at(3), at(2)), avg(at(1), at(0))), avg(avg(at(7), at(6)), avg(at(5), at(4))));
    }
    return sum;
}

// An intra macroblock beside a copied one predicts its DC values from the
// averages of the copied pixels: with no residuals its first column takes
// the left neighbour's averages, the blocks below the median of left, above
// and their sum less the one above-left.
TEST(Bink2Video, IntraBesideACopyPredictsFromItsPixels) {
    BinkMacroblock intra = tavro_test::flat_macroblock(0, 0, 0, 4);
    // With residuals of zero, each stored DC value is the prediction itself.
    for (auto& plane : intra.planes) plane.dc_levels = std::array<std::int32_t, 16>{};
    // Skips the oracle's comparison; the expected values are worked out below from the key frame's
    // pixels.
    Moved m = after_motion(
        shaped('g', 64, 32), [&](std::uint32_t c, std::uint32_t) { return c == 0 ? copied() : intra; },
        nullptr, false);
    const auto& copy = m.video.previous_dc[0].dc[0];
    const auto& mine = m.video.previous_dc[1].dc[0];
    // The predictions by row and column. They are filled in row by row, because each one needs
    // those to its left and above.
    std::array<std::array<std::int32_t, 4>, 4> grid{};
    for (std::int32_t r = 0; r < 4; ++r) {
        for (std::int32_t c = 0; c < 4; ++c) {
            const auto place = static_cast<std::size_t>(4 * r + c);
            // place counts the blocks row by row; kLumaRepos turns it into the order in which the
            // DC values are stored.
            EXPECT_EQ(copy[kLumaRepos[place]], block_average(m.before, 0, 8 * c, 8 * r));
            // Left of column 0 lies the copied macroblock, whose last column of blocks starts at x
            // = 24.
            const auto left_of = [&](std::int32_t row, std::int32_t column) {
                return column > 0 ? grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)]
                                  : block_average(m.before, 0, 24, 8 * row);
            };
            const std::int32_t left = left_of(r, c);
            std::int32_t value = left;
            if (r > 0) {
                const std::int32_t top = grid[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)];
                const std::int32_t corner = left_of(r - 1, c);
                // The middle one of left, top and left + top - corner. With left 800, top 840 and
                // corner 790 the third is 850, and the result is 840.
                value = std::max(std::min(left, top), std::min(std::max(left, top), left + top - corner));
            }
            grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = value;
            EXPECT_EQ(mine[kLumaRepos[place]], value) << r << ", " << c;
            // The intra macroblock starts at x = 32, and without AC levels one pixel stands for
            // its block. The DC value is divided by 8 with rounding, so 1003 gives 125; the limit
            // of 255 matters near the top, where 2047 would give 256.
            EXPECT_EQ(pixel(m.video, 0, 32 + 8 * c + 3, 8 * r + 5), std::min((value + 4) >> 3, 255));
        }
    }
}

}  // namespace
}  // namespace halvkit::video::bink::picture_test
