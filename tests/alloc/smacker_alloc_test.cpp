#include <gtest/gtest.h>

#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/video/smacker.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/support/smacker_clips.h"
#include "tests/support/temp_folder.h"

namespace {

// Once every frame was read from the file, a second pass after a rewind reads
// into the same buffer and decodes into the same picture: it allocates
// nothing, and neither does the conversion into a buffer of the right size.
TEST(SmackerAllocations, ASecondPassAllocatesNothing) {
    const tavro_test::TempFolder temp("smacker_alloc");
    halvwrite::SmackerClip clip = tavro_test::varied_clip(4, 320, 120);
    clip.tracks = {halvwrite::SmackerTrack{}};
    clip.tracks[0].samples.assign(5000, 100);
    ASSERT_TRUE(halvkit::core::write_file(temp.path / "clip.smk", halvwrite::smacker_file(clip)).ok());
    auto opened = halvkit::video::Smacker::open_file(temp.path / "clip.smk");
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    halvkit::video::Smacker& smacker = opened.value();
    std::vector<std::uint8_t> rgba;
    while (smacker.position < smacker.frame_count) ASSERT_TRUE(smacker.next().ok());
    smacker.to_rgba(rgba);
    smacker.rewind();
    bool decoded = true;
    const tavro_test::AllocationStats stats = tavro_test::count_allocations([&] {
        while (decoded && smacker.position < smacker.frame_count) {
            decoded = smacker.next().ok();
            smacker.to_rgba(rgba);
        }
    });
    EXPECT_TRUE(decoded);
    EXPECT_EQ(stats.count, 0u);
}

}  // namespace
