// A frame of the running sample game's map, drawn with no tool active and
// without the interface, allocates nothing once the frame's lists have grown.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/screen/map_viewer.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/app/viewer_fixture.h"

namespace {

using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_options;

// The sample game's screen in a 640 × 480 window without the interface.
std::unique_ptr<tavro::app::MapViewer> frame_viewer() {
    tavro::app::ViewerOptions options = sample_options();
    options.window_width = 640;
    options.window_height = 480;
    options.panel = false;
    testing::internal::CaptureStderr();
    auto made = tavro::app::MapViewer::create(Sample::get().directory, options);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(made.ok()) << log;
    return made.ok() ? std::move(made).value() : nullptr;
}

TEST(FrameAllocations, RenderWithNoToolAllocatesNothingAfterWarmUp) {
    DataFolder data;
    const std::unique_ptr<tavro::app::MapViewer> made = frame_viewer();
    ASSERT_TRUE(made);
    tavro::app::MapViewer& viewer = *made;
    ASSERT_TRUE(viewer.state->world.blueprints.empty());
    // Warm-up: a few game seconds, so that walkers are out, and frames drawn.
    for (int i = 0; i < 120; ++i) {
        viewer.update(16);
        viewer.render();
    }
    ASSERT_GT(viewer.drawn_sprites, 0u);
    const auto stats = tavro_test::count_allocations([&] { viewer.render(); });
    EXPECT_EQ(stats.count, 0u) << stats.bytes << " bytes, the largest " << stats.largest;
}

// With a crater smoking, lava in the air and the overlays on, the effect
// list and the overlays keep their room too.
TEST(FrameAllocations, AFrameWithEffectsAllocatesNothingAfterWarmUp) {
    DataFolder data;
    const std::unique_ptr<tavro::app::MapViewer> made = frame_viewer();
    ASSERT_TRUE(made);
    tavro::app::MapViewer& viewer = *made;
    tavro::sim::World& world = viewer.state->world;
    ASSERT_FALSE(world.islands.empty());
    world.islands[0].craters = {{1, 1, 0}};
    tavro::sim::LavaLump lump;
    lump.x = std::int64_t{world.islands[0].x + 3} << 16;
    lump.y = std::int64_t{world.islands[0].y + 3} << 16;
    lump.z = 258867;
    lump.last_us = 0;
    lump.next_us = 3'600'000'000ull;
    lump.launch_us = 0;
    world.volcanoes.lumps = {lump, lump};
    for (int i = 0; i < 60; ++i) {
        viewer.render();
        viewer.collect_effects();
    }
    ASSERT_GE(viewer.effect_figures.size(), 3u);
    const auto stats = tavro_test::count_allocations([&] { viewer.render(); });
    EXPECT_EQ(stats.count, 0u) << stats.bytes << " bytes, the largest " << stats.largest;
}

}  // namespace
