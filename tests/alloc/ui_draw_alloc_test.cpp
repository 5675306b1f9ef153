// The UI renderer draws a frame whose textures it already holds without
// allocating: a thousand items of sprites in every kind and texts.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "render/sdl/sdl_ui_renderer.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/render/sdl/interface_frame.h"
#include "tests/render/sdl/software_surface.h"

namespace {

using namespace tavro_test::render;

TEST(UiDrawAllocations, AWarmFrameAllocatesNothing) {
    const InterfaceFiles files("tavro_ui_alloc");
    SoftwareSurface surface(1280, 800);
    tavro::render::SdlUiRenderer ui(surface.renderer, files.directory, files.palette,
                                    tavro::ui::ArtSize::art1024, false);
    // The fill is added by hand, so that a dithered area is drawn along with the sprites and
    // texts.
    std::vector<tavro::ui::DrawItem> items = interface_frame(800, 200);
    tavro::ui::DrawItem fill;
    fill.kind = tavro::ui::DrawItem::Kind::fill;
    fill.w = 300;
    fill.h = 200;
    fill.dithered = 1;
    items.push_back(fill);
    // This uncounted frame fills the caches. It ends with next_frame just as the counted one does,
    // so both go through the same steps.
    ui.draw(items, 0, 0, 1.0);
    ui.next_frame();
    const std::size_t sprites = ui.cached_sprites();
    const std::size_t texts = ui.cached_texts();
    // With few cached textures the frame would show little; these floors keep it a real load.
    ASSERT_GT(sprites, 50u);
    ASSERT_GT(texts, 100u);
    const auto stats = tavro_test::count_allocations([&] {
        ui.draw(items, 0, 0, 1.0);
        ui.next_frame();
    });
    EXPECT_EQ(stats.count, 0u);
    // Unchanged cache sizes show that the counted frame neither added textures nor lost some.
    EXPECT_EQ(ui.cached_sprites(), sprites);
    EXPECT_EQ(ui.cached_texts(), texts);
}

}  // namespace
