// The world's draw list allocates nothing once its list and scratch have
// grown: a frame after the first, with marks, checker, tint and figures.
#include <gtest/gtest.h>

#include <vector>

#include "render/animation.h"
#include "render/world_draw_list.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/render/scene.h"

namespace {

using namespace tavro_test::render;

TEST(WorldDrawListAllocations, TheSecondFrameAllocatesNothing) {
    const SampleArt& art = SampleArt::at(2);
    const std::vector<Piece> buildings = {Piece{halvwrite::kSampleWarehouse, 2, 2, 1, 0},
                                          Piece{halvwrite::kSampleHouse, 5, 5, 0, 0},
                                          Piece{halvwrite::kSampleChapel, 6, 6, 0, 0}};
    // The island's 12 by 12 tiles start at (5, 5) in a world of 40 by 30, so the camera's centre
    // (11, 11) further down is its middle: 5 + 12 / 2.
    ts::World world = scene_world(art.buildings, 40, 30, 5, 5, 12, 12, grass(12, 12), buildings);
    world.players.resize(1);
    const tr::BannerTable banners = tr::BannerTable::original(nullptr, {});
    const tr::AnimationClock clock(art.buildings);
    const std::vector<tr::TileMark> marks = {tr::TileMark{0, 1, 1, {1, 2, 3, 4}, 1, 1},
                                             tr::TileMark{0, 2, 1, {1, 2, 3, 4}, 0, 0}};
    const tr::TintedTiles checker{{5, 5, 5, 5}, {tr::TilePos{7, 7}, tr::TilePos{8, 8}}};
    const tr::TintedTiles tint{{9, 9, 9, 9}, {tr::TilePos{6, 9}}};
    tr::WorldLayers layers(tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height});
    // The layers keep pointers to the atlas, banners, marks and tinted tiles, so these locals must
    // outlive both frames.
    layers.atlas = &art.atlas;
    layers.banners = &banners;
    layers.show_owners = true;
    layers.marks = &marks;
    layers.checker = &checker;
    layers.tint = &tint;
    std::vector<tr::FigureSprites> figures(30);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        // The rows climb from 0 to 39 in steps of 3, then start again at 2 (i = 14: 42 % 40) and
        // at 1 (i = 27: 81 % 40). The figures therefore arrive out of row order, with depths from
        // 0 to 6 mixed in.
        figures[i].row = static_cast<std::int32_t>(i * 3 % 40);
        figures[i].depth = static_cast<std::int32_t>(i % 7);
        figures[i].count = 2;
    }
    tr::Camera camera;
    camera.set_world_size(world.width, world.height);
    camera.set_screen(1920, 1080, 0.8);
    camera.view.zoom = tr::Zoom::small;
    camera.center_on(tr::TilePos{11, 11});
    std::vector<tr::DrawCommand> list;
    tr::DrawListScratch scratch;
    // Both builders share one list and one scratch, so the warm buffers have to serve the two in
    // turn. Only the first is given the figures.
    const auto frame = [&] {
        tr::draw_world_rows(world, art.buildings, clock, camera.view, camera.viewport(), layers, figures,
                            list, scratch);
        tr::build_world_draw_list(world, art.buildings, clock, camera.view, camera.viewport(), layers, list,
                                  scratch);
    };
    frame();
    // An empty list would pass the count without proving a thing. What is checked here is the list
    // as the second builder left it.
    ASSERT_FALSE(list.empty());
    const auto stats = tavro_test::count_allocations(frame);
    EXPECT_EQ(stats.count, 0u);
}

}  // namespace
