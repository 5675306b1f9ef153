#include <gtest/gtest.h>

#include <vector>

#include "halvkit/video/bink/bink2_video.h"
#include "halvkit/video/bink/bink_audio.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/support/bink_clips.h"
#include "tools/halvwrite/bink_writer.h"

namespace {

namespace hb = halvkit::video::bink;

// Planes, rows and tables are all made by the constructor: a key frame and
// a frame of copied, moved and residual macroblocks (with alpha and block
// flags) decode without allocating.
TEST(BinkAllocations, WarmPictureDecodesAllocateNothing) {
    const halvwrite::BinkClip clip = tavro_test::varied_bink_clip('n', 130, 100, 0x100001, 4, 61, 2);
    std::vector<halvwrite::Bytes> frames;
    for (const halvwrite::BinkFrame& frame : clip.frames)
        frames.push_back(halvwrite::bink_video_data(clip, frame.picture, frame.key));
    hb::Bink2Video video(130, 100, 'n', 0x100001);
    ASSERT_TRUE(video.decode(frames[0], true).ok());
    ASSERT_TRUE(video.decode(frames[1], false).ok());
    bool decoded = true;
    const tavro_test::AllocationStats stats = tavro_test::count_allocations(
        [&] { decoded = video.decode(frames[2], true).ok() && video.decode(frames[3], false).ok(); });
    EXPECT_TRUE(decoded);
    EXPECT_EQ(stats.count, 0u);
}

// A packet allocates only when the output grows.
TEST(BinkAllocations, AudioPacketsIntoRoomAllocateNothing) {
    const tavro_test::Layout layout = tavro_test::layout_of({44100, 2, false, 'm'});
    tavro_test::BinkPick pick{5};
    halvwrite::BinkAudioPacket packet;
    packet.blocks = {tavro_test::some_block(pick, layout), tavro_test::some_block(pick, layout)};
    const halvwrite::Bytes bytes = halvwrite::bink_audio_packet(packet, false, false);
    hb::BinkAudio audio(44100, 2, false, 'm');
    std::vector<std::int16_t> out;
    out.reserve(4 * 3840);
    bool decoded = true;
    const tavro_test::AllocationStats stats = tavro_test::count_allocations(
        [&] { decoded = audio.decode(bytes, out).ok() && audio.decode(bytes, out).ok(); });
    EXPECT_TRUE(decoded);
    EXPECT_EQ(out.size(), 4 * 3840u);
    EXPECT_EQ(stats.count, 0u);
}

}  // namespace
