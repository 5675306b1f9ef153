/*
 * Checks how the interface's texture caches follow the window's renderer: a frame number that
 * rises with each presented picture, both caches emptied when the device is reset or lost, and the
 * sprites alone dropped when the game's packages change. A test builds a Screen, fills the caches
 * through use_textures where it needs them, drives the viewer, then reads the cache sizes and the
 * recorder's count of destroyed textures.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "render/sdl/sdl_ui_renderer.h"
#include "tests/app/viewer_fixture.h"
#include "tests/halvkit/platform/sdl_recorder.h"

namespace tavro::app {
namespace {

using namespace tavro_test::viewer;
using halvkit::platform::testing::SdlRecorder;

// The game screen with a stand-in interface that holds a UI renderer over
// the window's renderer, every SDL call recorded.
struct Screen {
    DataFolder data;
    SdlRecorder recorder;
    // Declared after the recorder and the data folder, so it is destroyed before them and both
    // still exist during its teardown.
    std::unique_ptr<MapViewer> viewer;

    Screen() {
        ViewerOptions options = sample_options();
        MapViewer::Seams seams;
        seams.make_hud = [] { return std::make_unique<Hud>(); };
        viewer = sample_viewer(options, std::move(seams));
        viewer->hud->ui =
            std::make_unique<render::SdlUiRenderer>(viewer->window->renderer(), Sample::get().directory,
                                                    viewer->palette, ui::ArtSize::art1024, false);
    }

    render::SdlUiRenderer& ui() { return *viewer->hud->ui; }

    // A sprite and a text made into textures.
    void use_textures() {
        ASSERT_NE(ui().sprite(0, 192, 0, 0, std::nullopt).texture, nullptr);
        ASSERT_NE(ui().text("Text", 1, ui::ArtSize::art1024, 0, -1).texture, nullptr);
        // Exactly one each holds only if both caches were empty before, so a second call in a test
        // also proves that they were emptied in between.
        ASSERT_EQ(ui().cached_sprites(), 1u);
        ASSERT_EQ(ui().cached_texts(), 1u);
    }

    void render_event(SDL_EventType type) {
        SDL_Event event{};
        event.type = type;
        event.render.windowID = SDL_GetWindowID(viewer->window->sdl_window());
        testing::internal::CaptureStderr();
        viewer->handle_event(event);
        testing::internal::GetCapturedStderr();
    }
};

TEST(GameScreenUi, EachPresentedFrameStartsTheRenderersNext) {
    Screen s;
    const std::uint64_t first = s.ui().frame();
    for (int i = 0; i < 3; ++i) s.viewer->render();
    EXPECT_EQ(s.ui().frame(), first + 3);
    s.viewer->present();
    // present alone, without a render, moves the number too: it counts presented pictures, not
    // drawing.
    EXPECT_EQ(s.ui().frame(), first + 4);
}

TEST(GameScreenUi, AResetOrALostDeviceReleasesItsTextures) {
    Screen s;
    s.use_textures();
    std::size_t destroyed = s.recorder.count("DestroyTexture");
    s.render_event(SDL_EVENT_RENDER_DEVICE_RESET);
    EXPECT_EQ(s.ui().cached_sprites(), 0u);
    EXPECT_EQ(s.ui().cached_texts(), 0u);
    // At least two more, one for the sprite and one for the text; other textures may be destroyed
    // by the same event.
    EXPECT_GE(s.recorder.count("DestroyTexture"), destroyed + 2);

    s.use_textures();
    destroyed = s.recorder.count("DestroyTexture");
    s.render_event(SDL_EVENT_RENDER_DEVICE_LOST);
    EXPECT_EQ(s.ui().cached_sprites(), 0u);
    EXPECT_EQ(s.ui().cached_texts(), 0u);
    EXPECT_GE(s.recorder.count("DestroyTexture"), destroyed + 2);
    // Its textures are made on the new renderer.
    s.use_textures();
    s.viewer->render();
}

TEST(GameScreenUi, NewPackagesDropTheSpritesButKeepTheTexts) {
    Screen s;
    s.use_textures();
    testing::internal::CaptureStderr();
    s.viewer->use_game_packages(true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.ui().cached_sprites(), 0u);
    EXPECT_EQ(s.ui().cached_texts(), 1u);
}

}  // namespace
}  // namespace tavro::app
