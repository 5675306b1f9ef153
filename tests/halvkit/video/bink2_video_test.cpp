#include "halvkit/video/bink/bink2_video.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bink_clips.h"
#include "tools/halvwrite/bink_writer.h"

namespace halvkit::video::bink {
namespace {

using halvwrite::BinkBlockType;
using halvwrite::BinkClip;
using halvwrite::BinkMacroblock;
using tavro_test::BinkPick;
namespace oracle = tavro_test::bink_oracle;

// The decoder's current picture in the oracle's form.
oracle::Picture decoded_picture(const Bink2Video& video) {
    oracle::Picture p;
    p.width = video.aligned_width();
    p.height = video.aligned_height();
    for (std::size_t c = 0; c < 4; ++c) {
        const Plane& plane = video.current[c];
        if (plane.data.empty()) continue;
        const std::int32_t w = p.plane_width(c);
        const std::int32_t h = c == 1 || c == 2 ? p.height / 2 : p.height;
        for (std::int32_t y = 0; y < h; ++y) {
            const std::uint8_t* row =
                plane.data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(plane.stride);
            p.planes[c].insert(p.planes[c].end(), row, row + w);
        }
    }
    return p;
}

// Decodes every frame of the clip and compares each picture with the one
// computed from the writer's blocks.
void expect_clip(const BinkClip& clip) {
    Bink2Video video(static_cast<std::int32_t>(clip.width), static_cast<std::int32_t>(clip.height),
                     clip.revision, clip.video_flags);
    const std::vector<oracle::Picture> wanted = oracle::decode_clip(clip);
    for (std::size_t f = 0; f < clip.frames.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const halvwrite::Bytes data =
            halvwrite::bink_video_data(clip, clip.frames[f].picture, clip.frames[f].key);
        const auto decoded = video.decode(data, clip.frames[f].key);
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        const oracle::Picture got = decoded_picture(video);
        for (std::size_t c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "plane " << c);
            ASSERT_EQ(got.planes[c], wanted[f].planes[c]);
        }
    }
}

TEST(Bink2Video, KeyFrameOfTexturedBlocks) {
    BinkClip clip;
    clip.revision = 'm';
    clip.width = 96;
    clip.height = 64;
    BinkPick pick{5};
    halvwrite::BinkFrame frame;
    frame.key = true;
    frame.picture = tavro_test::key_picture(
        clip, [&](std::uint32_t, std::uint32_t) { return tavro_test::textured_macroblock(pick, 8); });
    clip.frames.push_back(frame);
    expect_clip(clip);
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
    std::uint32_t seed = 1;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.revision << " " << shape.width << " x " << shape.height
                                        << " flags " << shape.video_flags);
        expect_clip(tavro_test::varied_bink_clip(shape.revision, shape.width, shape.height, shape.video_flags,
                                                 9, seed++));
    }
}

}  // namespace
}  // namespace halvkit::video::bink
