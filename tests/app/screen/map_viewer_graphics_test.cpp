/*
 * Tests how the game screen obtains the sprite graphics of its three zoom levels: prepared in the
 * background, waited for on demand, or handed in directly, and then uploaded as textures. The
 * helpers build a viewer whose preparation step is replaced by a function that records each
 * requested level and can hold one back or fail. Results reach the viewer when the test's own
 * thread installs or adopts them, so tests that wait for background work poll with a 30 second
 * limit. SDL calls are counted or replaced through a recorder, and the log is captured from stderr
 * to see what was installed.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "halvkit/platform/window.h"
#include "tests/app/viewer_fixture.h"
#include "tests/halvkit/platform/sdl_recorder.h"

namespace tavro::app {
namespace {

using namespace tavro_test::viewer;
namespace hc = halvkit::core;
using halvkit::platform::testing::SdlRecorder;

// Graphics of one 4 x 4 page, enough to need one texture.
render::PreparedGraphics small_graphics(std::uint32_t milliseconds = 1) {
    render::PreparedGraphics prepared;
    prepared.graphics.atlas.page_size = 4;
    // One page of 4 x 4 pixels at 4 bytes each needs 64 bytes; 255 throughout makes it opaque
    // white.
    prepared.graphics.atlas.pages.push_back(render::RgbaImage{4, 4, std::vector<std::uint8_t>(64, 255)});
    prepared.milliseconds = milliseconds;
    return prepared;
}

// The zoom levels a preparation was asked for, in order, and a gate that a
// level waits at until the test opens it.
struct Preparations {
    // Guards `asked` and `open`, which the preparing side and the test both touch. `held` is read
    // under it too, but has to be set before preloading starts.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> asked;
    // Left empty it equals no level, so no preparation waits at the gate.
    std::optional<int> held;
    bool open = false;

    // The returned function keeps a pointer to this object, so the object must outlive the
    // preloader that calls it. The tests declare it before the viewer, which is therefore
    // destroyed first.
    render::GraphicsPreloader::Preparer preparer(bool fail = false) {
        return [this, fail](render::Zoom zoom,
                            const std::atomic<bool>& cancel) -> render::GraphicsPreloader::Result {
            const int level = static_cast<int>(render::zoom_shift(zoom));
            std::unique_lock lock(mutex);
            // The level is recorded before the gate and before a failure, so held and failing
            // preparations count as asked too.
            asked.push_back(level);
            changed.notify_all();
            if (held == level) {
                // The wait releases the mutex, so other levels can be recorded meanwhile. It ends
                // when the gate is open, when the preparation is cancelled, or after 30 seconds,
                // so a broken test cannot hang for good.
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return open || cancel.load(); });
            }
            if (fail) return hc::Error{hc::ErrorKind::not_found, "no sheets here"};
            // The level doubles as the preparation time, which lets a test tell these graphics
            // from ones it made itself: level 1 reports 1 ms, not 77.
            return small_graphics(static_cast<std::uint32_t>(level));
        };
    }
    // Counts requests, not finished results: after a true answer the last preparation may still be
    // running. False means that 30 seconds passed with fewer requests.
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return asked.size() >= count; });
    }
};

// A game screen with SDL and a window, its graphics prepared by `preparer`.
std::unique_ptr<MapViewer> windowed(render::GraphicsPreloader::Preparer preparer = {}) {
    MapViewer::Seams seams;
    seams.prepare_graphics = std::move(preparer);
    auto viewer = bare_viewer(small_world(), {}, {}, std::move(seams));
    auto sdl = halvkit::platform::SdlSystem::init({"Tavrolan Test", "0.1", "org.tavrolan.test"});
    // Googletest's ASSERT macros need a function returning void, so failures are noted with EXPECT
    // and the value is moved out only when there is one.
    EXPECT_TRUE(sdl.ok());
    if (sdl.ok()) viewer->sdl = std::move(sdl).value();
    halvkit::platform::WindowConfig config;
    config.width = 320;
    config.height = 200;
    auto window = halvkit::platform::Window::create(config);
    EXPECT_TRUE(window.ok());
    if (window.ok()) viewer->window = std::move(window).value();
    return viewer;
}

TEST(ZoomGraphics, TheNearestLevelsArePreparedFirst) {
    // The second member is the expected order of levels, by distance from the zoom on screen. At
    // medium (1) the levels 0 and 2 are equally near, and 2 goes first.
    const std::pair<render::Zoom, std::vector<int>> cases[] = {{render::Zoom::large, {0, 1, 2}},
                                                               {render::Zoom::medium, {1, 2, 0}},
                                                               {render::Zoom::small, {2, 1, 0}}};
    for (const auto& [zoom, order] : cases) {
        SCOPED_TRACE(static_cast<int>(zoom));
        Preparations preparations;
        auto viewer = bare_viewer(small_world(), {}, {}, {});
        viewer->seams.prepare_graphics = preparations.preparer();
        viewer->camera.set_zoom(zoom, 0, 0);
        viewer->start_preloading();
        ASSERT_TRUE(preparations.wait_for(3));
        // `asked` is read without its mutex below, so the preloader has to be gone by then.
        viewer->preloader.reset();
        EXPECT_EQ(preparations.asked, order);
    }
}

TEST(ZoomGraphics, ALevelInstalledMeanwhileIsNotInstalledAgain) {
    Preparations preparations;
    // Level 1 stops at the gate, which leaves the test time to install its own medium graphics
    // before the background result exists.
    preparations.held = 1;
    auto viewer = windowed(preparations.preparer());
    testing::internal::CaptureStderr();
    viewer->start_preloading();
    ASSERT_TRUE(viewer->install_graphics(render::Zoom::medium, small_graphics(77)).ok());
    // The address identifies the test's own graphics, so a replacement would show even if its
    // contents were equal.
    const render::PreparedGraphics* mine = viewer->zoom_graphics[1]->prepared.get();
    {
        // Changing `open` under the mutex keeps the waiting side from testing its condition just
        // before the change and then missing the notification.
        std::lock_guard lock(preparations.mutex);
        preparations.open = true;
    }
    preparations.changed.notify_all();
    ASSERT_TRUE(preparations.wait_for(3));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Three requests do not mean three results, so adopting is repeated until levels 0 and 2 are
    // in place or the time runs out.
    while ((!viewer->zoom_graphics[0] || !viewer->zoom_graphics[2]) &&
           std::chrono::steady_clock::now() < until) {
        viewer->adopt_preloaded_graphics();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    viewer->preloader.reset();  // level 1's result has come by now or never will
    viewer->adopt_preloaded_graphics();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(viewer->zoom_graphics[0] && viewer->zoom_graphics[2]) << log;
    EXPECT_EQ(viewer->zoom_graphics[1]->prepared.get(), mine);
    EXPECT_EQ(viewer->zoom_graphics[1]->prepared->milliseconds, 77u);
    std::size_t medium_lines = 0;
    // `rfind` at position 0 tests whether the line starts with the prefix. The test's own
    // installation writes one such line; a second would mean that level 1 was installed again.
    for (const std::string& line : lines_of(log)) medium_lines += line.rfind("MGFX: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(medium_lines, 1u) << log;
}

// The log says which level was made for this screen and which was kept from
// an earlier one, whose making took nothing now.
TEST(ZoomGraphics, TheLogTellsAKeptLevelFromOneMadeForTheScreen) {
    auto viewer = windowed();
    testing::internal::CaptureStderr();
    render::PreparedLevel earlier(std::make_shared<const render::PreparedGraphics>(small_graphics(41)));
    // This flag alone decides the wording: the level below is wrapped in the same shared form
    // without it and must be logged as made now.
    earlier.made_earlier = true;
    ASSERT_TRUE(viewer->install_graphics(render::Zoom::large, std::move(earlier)).ok());
    // Made now and kept for the next screen.
    const render::PreparedLevel now(std::make_shared<const render::PreparedGraphics>(small_graphics(42)));
    ASSERT_TRUE(viewer->install_graphics(render::Zoom::medium, now).ok());
    ASSERT_TRUE(viewer->install_graphics(render::Zoom::small, small_graphics(43)).ok());
    const std::string log = testing::internal::GetCapturedStderr();
    std::map<std::string, std::string> by_zoom;
    // The key is the text before the first colon, such as "MGFX", so the three levels can be
    // checked whatever order their lines come in.
    for (const std::string& line : lines_of(log)) by_zoom[line.substr(0, line.find(':'))] = line;
    EXPECT_NE(by_zoom["GFX"].find("KB, kept, made earlier in 41 ms, upload "), std::string::npos) << log;
    EXPECT_NE(by_zoom["MGFX"].find("KB, made in 42 ms, upload "), std::string::npos) << log;
    EXPECT_NE(by_zoom["SGFX"].find("KB, made in 43 ms, upload "), std::string::npos) << log;
}

TEST(ZoomGraphics, PageTexturesMadeWhileALevelIsWaitedForAreFilledOnInstalling) {
    auto viewer = windowed();
    viewer->planned_pages = std::make_shared<render::PlannedPages>();
    // Matches the page size of small_graphics, so the texture made ahead fits the page installed
    // later.
    viewer->planned_page_size = 4;
    viewer->make_texture_ahead(render::Zoom::large);
    EXPECT_FALSE(viewer->renderers_ahead[0]) << "nothing is made before the atlas is planned";
    viewer->planned_pages->pages[0] = 1;
    viewer->make_texture_ahead(render::Zoom::large);
    // The second call finds the single planned page already provided for and must not add another
    // texture.
    viewer->make_texture_ahead(render::Zoom::large);
    ASSERT_TRUE(viewer->renderers_ahead[0]);
    EXPECT_EQ(viewer->renderers_ahead[0]->pages_ahead(), 1u) << "no more than the plan's pages";
    const render::SdlSpriteRenderer* made = viewer->renderers_ahead[0].get();
    testing::internal::CaptureStderr();
    // The recorder starts after the texture was made ahead, so its count covers the installation
    // alone.
    SdlRecorder recorder;
    const auto installed = viewer->install_graphics(render::Zoom::large, small_graphics());
    (void)testing::internal::GetCapturedStderr();
    ASSERT_TRUE(installed.ok());
    // The same address shows that the renderer made ahead was taken over, not built anew.
    EXPECT_EQ(viewer->zoom_graphics[0]->renderer.get(), made);
    EXPECT_EQ(recorder.count("CreateTexture"), 1u);  // the checker only
    EXPECT_FALSE(viewer->renderers_ahead[0]);
}

TEST(ZoomGraphics, AFailedUploadLeavesTheLevelEmpty) {
    auto viewer = windowed();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->install_graphics(render::Zoom::large, small_graphics()).ok());
    ASSERT_NE(viewer->graphics(), nullptr);
    {
        SdlRecorder recorder;
        // The replacement notes the call itself, then fails the way SDL does, with a null texture
        // and an error text that must reappear in the returned message.
        recorder.calls.CreateTexture = [](SDL_Renderer*, SDL_PixelFormat, SDL_TextureAccess, int,
                                          int) -> SDL_Texture* {
            SdlRecorder::record("CreateTexture");
            SDL_SetError("no room for textures");
            return nullptr;
        };
        const auto installed = viewer->install_graphics(render::Zoom::large, small_graphics());
        ASSERT_FALSE(installed.ok());
        EXPECT_EQ(installed.error().kind, hc::ErrorKind::platform);
        EXPECT_EQ(installed.error().message, "SDL_CreateTexture: no room for textures");
    }
    (void)testing::internal::GetCapturedStderr();
    // The level held working graphics before the failed call. They are dropped as well, so
    // graphics() has nothing to return for the level on screen.
    EXPECT_FALSE(viewer->zoom_graphics[0].has_value());
    EXPECT_EQ(viewer->graphics(), nullptr);
}

TEST(ZoomGraphics, EnsuringWaitsOnlyForAMissingLevelAndReturnsItsError) {
    Preparations preparations;
    auto viewer = windowed(preparations.preparer());
    testing::internal::CaptureStderr();
    // Set by hand to see that a successful ensure_graphics for the level on screen clears it.
    viewer->graphics_reload_pending = true;
    ASSERT_TRUE(viewer->ensure_graphics(render::Zoom::large).ok());
    EXPECT_FALSE(viewer->graphics_reload_pending);
    (void)testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->ensure_graphics(render::Zoom::large).ok());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "an installed level answers at once";

    Preparations failing;
    auto broken = windowed(failing.preparer(true));
    testing::internal::CaptureStderr();
    const auto ensured = broken->ensure_graphics(render::Zoom::small);
    (void)testing::internal::GetCapturedStderr();
    ASSERT_FALSE(ensured.ok());
    EXPECT_EQ(ensured.error().message, "no sheets here");
    EXPECT_FALSE(broken->zoom_graphics[2].has_value());

    // A failure of the level on screen, taken in the background, ends a reload.
    broken->graphics_reload_pending = true;
    // The single ensure_graphics call above asked for the small level; the other two requests come
    // from background preloading, whose failures are collected by adopting.
    ASSERT_TRUE(failing.wait_for(3));
    testing::internal::CaptureStderr();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (broken->graphics_reload_pending && std::chrono::steady_clock::now() < until) {
        broken->adopt_preloaded_graphics();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(broken->graphics_reload_pending);
    EXPECT_TRUE(has_line_starting(log, "warning: GFX: no sheets here")) << log;
}

TEST(ZoomGraphics, PagesOf2048PixelsBelowATextureLimitOf4096) {
    auto viewer = windowed();
    // Limit first, expected page size second. A limit of 4096 or more gives 4096, so 16384 is not
    // used in full; 4095 just misses it and falls to 2048.
    const std::pair<std::int64_t, std::uint32_t> cases[] = {
        {4096, 4096}, {16384, 4096}, {4095, 2048}, {2048, 2048}};
    for (const auto& [limit, page] : cases) {
        SCOPED_TRACE(limit);
        SdlRecorder recorder;
        // Static, because the replacement below captures nothing and can still read a static
        // variable.
        static std::int64_t reported = 0;
        reported = limit;
        recorder.calls.GetNumberProperty = [](SDL_PropertiesID properties, const char* name,
                                              Sint64 default_value) -> Sint64 {
            if (std::string_view(name) == SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER) return reported;
            // Other properties are passed on to SDL, so only the texture limit is pretended.
            return SDL_GetNumberProperty(properties, name, default_value);
        };
        EXPECT_EQ(viewer->graphics_options().page_size, page);
    }
}

TEST(ZoomGraphics, TheOptionsFollowTheCommandLineDisplayAndPackages) {
    auto viewer = windowed();
    EXPECT_TRUE(viewer->graphics_options().halve_missing_sheets);
    EXPECT_FALSE(viewer->graphics_options().dither);
    EXPECT_EQ(viewer->graphics_options().cancel, nullptr);
    // Each of these three changes comes from a different source and must show up in its own option
    // below.
    viewer->options.small_zoom_figures = false;
    viewer->settings.display.graphics = 1;
    viewer->sprite_redirects = {{40000, 2, 5}};
    const render::GraphicsOptions options = viewer->graphics_options();
    EXPECT_FALSE(options.halve_missing_sheets);
    EXPECT_TRUE(options.dither);
    EXPECT_EQ(options.redirects, viewer->sprite_redirects);
}

}  // namespace
}  // namespace tavro::app
