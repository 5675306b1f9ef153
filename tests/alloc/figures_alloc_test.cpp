// A frame of walker figures allocates nothing once the lists have grown: the
// walker list's update, the ship trail's capture, and the draw list with the
// walkers, building figures and lighting.
#include <gtest/gtest.h>

#include <vector>

#include "assets/figure_table.h"
#include "render/animation.h"
#include "render/figure_sprites.h"
#include "render/ship_trail.h"
#include "render/tile_lighting.h"
#include "render/walker_figures.h"
#include "render/world_draw_list.h"
#include "sim/logistics/logistics.h"
#include "sim/paths/catchment.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/render/scene.h"

namespace {

using namespace tavro_test::render;

// Builds a scene with walkers, ships and lighting, draws one frame to let the lists grow, and
// counts the allocations of an identical second frame.
TEST(FigureAllocations, TheSecondFrameAllocatesNothing) {
    const SampleArt& art = SampleArt::at(0);
    ts::World world = scene_world(art.buildings, 40, 30, 5, 5, 12, 12, grass(12, 12), {});
    world.players.resize(1);
    ta::FigureTable figures;
    // Indices 0 to 11; only figure 10 is filled in, and the walkers below all use it.
    figures.types.resize(12);
    figures.types[10].present = true;
    figures.types[10].block = 3;
    figures.types[10].rotations = 1;
    ta::FigureAnim walk;
    walk.count = 4;
    walk.add = 1;
    walk.present = true;
    figures.types[10].anims = {walk, walk};
    ts::Logistics logistics(world, art.buildings, figures, nullptr);
    for (std::uint16_t i = 0; i < 200; ++i) {
        ts::Walker w;
        w.kind = ts::WalkerKind::farmer;  // shown on any ground
        w.figure = 10;
        // Spreads the walkers over 11 by 11 tiles, so walker 121 shares a tile with walker 0.
        // Walker 199 stands at x 1, y 7 and heads for x 2. The highest target is x 11, still
        // inside the island, which is 12 wide.
        w.pos = ts::TilePos{static_cast<std::uint16_t>(i % 11), static_cast<std::uint16_t>(i / 11 % 11)};
        w.path = {ts::TilePos{static_cast<std::uint16_t>(i % 11 + 1), w.pos.y}};
        w.step_length = 65536;
        w.progress = 1000u * i;
        // Every third walker waits while the others do not, so the frame handles both.
        w.wait_ms = i % 3 == 0 ? 100 : 0;
        logistics.walkers.add(std::move(w));
    }
    world.ships.resize(3);
    for (std::size_t i = 0; i < world.ships.size(); ++i) {
        world.ships[i].id = static_cast<std::uint32_t>(i + 1);
        world.ships[i].fine_x = static_cast<std::int32_t>(4096 * (2 + i));
        world.ships[i].fine_y = 4096 * 2;
    }
    tr::TileLighting lighting;
    ts::Catchment c;
    c.centre = ts::TilePos{10, 10};
    c.radius = 4;
    // Circle, outline, foreign borders and harbour are all set, so that the draw list has each
    // kind of lighting to deal with.
    lighting.circle(0, c);
    lighting.set_outline(c);
    lighting.foreign_borders = true;
    lighting.harbour(world, art.buildings, 0, 3, 3);

    const tr::AnimationClock clock(art.buildings);
    tr::WalkerFigures walkers;
    tr::ShipTrail trail;
    // The layers take the addresses of the atlas, figures, walker instances, lighting and trail,
    // so these must outlive the frames and stay where they are.
    tr::WorldLayers layers(tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height});
    layers.atlas = &art.atlas;
    layers.figures = &figures;
    // Index 3 is the block number given to figure 10 above.
    layers.sheet_base[3] = 0;
    layers.land_figures = {&walkers.instances};
    layers.lighting = &lighting;
    layers.ship_trail = &trail;
    tr::Camera camera;
    camera.set_world_size(world.width, world.height);
    camera.set_screen(1920, 1080, 1.0);
    camera.center_on(tr::TilePos{11, 11});
    std::vector<tr::DrawCommand> list;
    tr::DrawListScratch scratch;
    // The order matters: the update fills the walker instances that the draw list then reads
    // through the layers. The list and the scratch space live outside the lambda, which lets them
    // keep their room from one frame to the next.
    const auto frame = [&] {
        trail.capture(world);
        walkers.capture(logistics, world);
        walkers.update(logistics, world, art.buildings, figures, 16, 0.5);
        tr::build_world_draw_list(world, art.buildings, clock, camera.view, camera.viewport(), layers, list,
                                  scratch);
    };
    frame();
    ASSERT_EQ(walkers.instances.size(), 200u);
    // At least, not exactly, 200: figures other than the walkers may be in this list too.
    ASSERT_GE(scratch.figures.size(), 200u);
    // Nothing in the scene changes between the two frames, so the second needs no more room than
    // the first has left behind.
    const auto stats = tavro_test::count_allocations(frame);
    EXPECT_EQ(stats.count, 0u);
}

}  // namespace
