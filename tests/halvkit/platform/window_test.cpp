/*
 * Tests the SDL start-up object, the window with its renderer, and the frame pacing. Most tests
 * start SDL for real, make a small window and then put an SdlRecorder in place, whose call table
 * lets them log calls or stage answers and failures. The replacement functions capture nothing, so
 * they exchange data with the test through static variables that outlive it and must be set
 * afresh. The pacing tests replace the clock and the delay as well, which makes each expected wait
 * an exact number. SDL has to be started before a window is made and stopped after the window is
 * gone.
 */
#include "halvkit/platform/window.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/halvkit/platform/sdl_recorder.h"

namespace halvkit::platform {
namespace {

using core::ErrorKind;
using testing::ScopedHint;
using testing::SdlRecorder;

// A fatal assertion can only be used in a function returning void, so a failure is recorded with
// ADD_FAILURE and answered with null. Callers have to check for null before going on.
std::unique_ptr<SdlSystem> start_sdl() {
    auto system = SdlSystem::init(AppInfo{"Tavrolan Test", "0.1", "org.tavrolan.test"});
    if (!system.ok()) {
        ADD_FAILURE() << system.error().message;
        return nullptr;
    }
    return std::move(system.value());
}

// The remaining fields keep their defaults, and some tests depend on them: the pacing tests expect
// waits without ever switching vsync on, so its default has to be on.
WindowConfig small_config() {
    WindowConfig config;
    config.title = "test";
    config.width = 320;
    config.height = 200;
    return config;
}

// A BMP file of a w x h image, written by SDL into memory.
std::vector<std::uint8_t> make_bmp(int w, int h) {
    SDL_Surface* surface = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillSurfaceRect(surface, nullptr, SDL_MapSurfaceRGBA(surface, 10, 20, 30, 255));
    SDL_IOStream* io = SDL_IOFromDynamicMem();
    // The false keeps the stream open, since its memory is read next.
    SDL_SaveBMP_IO(surface, io, false);
    const auto* bytes = static_cast<const std::uint8_t*>(
        SDL_GetPointerProperty(SDL_GetIOProperties(io), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
    // The bytes are copied out before the stream is closed, because closing it frees the memory
    // behind the pointer.
    std::vector<std::uint8_t> bmp(bytes, bytes + SDL_GetIOSize(io));
    SDL_CloseIO(io);
    SDL_DestroySurface(surface);
    return bmp;
}

TEST(SdlSystem, InitialisesVideoWithTheMetadataAndShutsSdlDown) {
    auto system = start_sdl();
    ASSERT_NE(system, nullptr);
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_STREQ(SDL_GetAppMetadataProperty(SDL_PROP_APP_METADATA_NAME_STRING), "Tavrolan Test");
    EXPECT_STREQ(SDL_GetAppMetadataProperty(SDL_PROP_APP_METADATA_IDENTIFIER_STRING), "org.tavrolan.test");
    system.reset();
    // SDL_WasInit(0) gives the mask of all initialised subsystems, so zero means that nothing at
    // all is left running, not just that video is down.
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(SdlSystem, EmptyNameLeavesTheMetadataAlone) {
    // In place before init, so that the log would also hold any metadata call. Init alone in the
    // log shows that an empty name skips them.
    SdlRecorder recorder;
    auto system = SdlSystem::init(AppInfo{});
    ASSERT_TRUE(system.ok());
    EXPECT_EQ(recorder.log, std::vector<std::string>{"Init"});
}

TEST(SdlSystem, FailingInitGivesAPlatformErrorAndLeavesNothingInitialised) {
    // The driver is chosen during SDL_Init, so the hint has to be set first. It is reset when the
    // test ends, which lets later tests start SDL again.
    ScopedHint driver(SDL_HINT_VIDEO_DRIVER, "no-such-driver");
    auto system = SdlSystem::init(AppInfo{"Tavrolan Test", "0.1", "org.tavrolan.test"});
    ASSERT_FALSE(system.ok());
    const core::Error& error = system.error();
    EXPECT_EQ(error.kind, ErrorKind::platform);
    // rfind with position 0 can match only at the start, which makes this a prefix test. The size
    // check after it demands that some text from SDL follows the prefix.
    EXPECT_EQ(error.message.rfind("SDL_Init: ", 0), 0u) << error.message;
    EXPECT_GT(error.message.size(), std::string("SDL_Init: ").size());
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(SdlError, CarriesTheContextAndSdlsText) {
    SDL_SetError("the device is on fire");
    const core::Error error = sdl_error("SDL_Something");
    EXPECT_EQ(error.kind, ErrorKind::platform);
    EXPECT_EQ(error.message, "SDL_Something: the device is on fire");
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_ = start_sdl();
        ASSERT_NE(system_, nullptr);
        auto window = Window::create(small_config());
        ASSERT_TRUE(window.ok()) << window.error().message;
        window_ = std::move(window.value());
    }
    void TearDown() override {
        // The window goes first, because destroying it and its renderer needs SDL still running.
        window_.reset();
        system_.reset();
    }

    std::unique_ptr<SdlSystem> system_;
    std::unique_ptr<Window> window_;
};

// An image drawn through the window's renderer reads back with the same pixels.
TEST(WindowRender, ImageUploadedAndRenderedReadsBackUnchanged) {
    ScopedHint driver(SDL_HINT_VIDEO_DRIVER, "dummy");
    auto system = start_sdl();
    ASSERT_NE(system, nullptr);
    auto made = Window::create(small_config());
    ASSERT_TRUE(made.ok()) << made.error().message;
    auto window = std::move(made.value());
    SDL_Renderer* renderer = window->renderer();

    constexpr int kW = 7;
    constexpr int kH = 5;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Red encodes the column and green the row, up to 6 * 36 + 1 = 217 and 4 * 50 + 3 =
            // 203, so neither overflows a byte. Blue mixes both and wraps at 256. Swapped
            // channels, shifted rows or a wrong pitch therefore change the bytes that are
            // compared.
            rgba.push_back(static_cast<std::uint8_t>(x * 36 + 1));
            rgba.push_back(static_cast<std::uint8_t>(y * 50 + 3));
            rgba.push_back(static_cast<std::uint8_t>((x * 7 + y * 13) * 5 % 256));
            // Full alpha, so that blending with the black background leaves the colours as they
            // are.
            rgba.push_back(255);
        }
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
    ASSERT_NE(texture, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_UpdateTexture(texture, nullptr, rgba.data(), kW * 4)) << SDL_GetError();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // The same size as the texture and at whole coordinates, so each texel covers exactly one
    // pixel and no filtering can alter it.
    const SDL_FRect where{3, 2, kW, kH};
    ASSERT_TRUE(SDL_RenderTexture(renderer, texture, nullptr, &where)) << SDL_GetError();
    const SDL_Rect area{3, 2, kW, kH};
    SDL_Surface* read = SDL_RenderReadPixels(renderer, &area);
    ASSERT_NE(read, nullptr) << SDL_GetError();
    // The surface comes back in whatever format the renderer uses, so it is converted to the
    // format of the upload before bytes are compared.
    SDL_Surface* converted = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(converted, nullptr) << SDL_GetError();
    ASSERT_EQ(converted->w, kW);
    ASSERT_EQ(converted->h, kH);
    for (int y = 0; y < kH; ++y) {
        SCOPED_TRACE(y);
        // Rows are found by the surface's pitch, which may be larger than kW * 4 when rows are
        // padded.
        const auto* row = static_cast<const std::uint8_t*>(converted->pixels) + y * converted->pitch;
        EXPECT_EQ(std::vector<std::uint8_t>(row, row + kW * 4),
                  std::vector<std::uint8_t>(rgba.begin() + y * kW * 4, rgba.begin() + (y + 1) * kW * 4));
    }
    SDL_DestroySurface(converted);
    SDL_DestroySurface(read);
    SDL_DestroyTexture(texture);
    // Comes after the read, since SDL treats the back buffer's contents as invalid once a frame
    // has been presented.
    window->present();
}

TEST_F(WindowTest, ReportsItsSizesScaleAndRenderer) {
    // A size can't be negative, so a query that left its outputs untouched would be noticed.
    int w = -1;
    int h = -1;
    window_->window_size(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    window_->output_size(w, h);
    EXPECT_EQ(w, 320);  // pixel density 1 on a headless display
    EXPECT_EQ(h, 200);
    EXPECT_EQ(window_->pixel_density(), 1.0f);
    EXPECT_EQ(window_->display_scale(), 1.0f);
    EXPECT_NE(window_->renderer_name(), "unknown");
    // The software renderer reports no limit, which reads as 0.
    EXPECT_EQ(window_->max_texture_size(),
              SDL_GetNumberProperty(SDL_GetRendererProperties(window_->renderer()),
                                    SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0));
    window_->usable_area(w, h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    window_->set_title("Halvoria");
    EXPECT_STREQ(SDL_GetWindowTitle(window_->sdl_window()), "Halvoria");
}

TEST_F(WindowTest, QueriesFallBackWhenSdlCannotAnswer) {
    static float density;
    static float scale;
    SdlRecorder recorder;
    recorder.calls.GetWindowPixelDensity = [](SDL_Window*) { return density; };
    recorder.calls.GetWindowDisplayScale = [](SDL_Window*) { return scale; };
    struct Case {
        float density;
        float scale;
        float want_density;
        float want_scale;
    };
    // NaN fails every ordered comparison, so a check written only as "less than or equal to zero"
    // would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A density that is not positive reads as 1. A scale that is not positive falls back to the
    // density: with 2 and 0 the scale is 2, while with 0 and 0 the density first becomes 1 and the
    // scale follows it.
    const Case cases[] = {
        {2.0f, 3.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {-1.0f, 1.5f, 1.0f, 1.5f},
        {nan, nan, 1.0f, 1.0f},   {2.0f, 0.0f, 2.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.density << " " << c.scale);
        density = c.density;
        scale = c.scale;
        EXPECT_EQ(window_->pixel_density(), c.want_density);
        EXPECT_EQ(window_->display_scale(), c.want_scale);
    }

    // Writes a size and then fails, so the zeros expected below show that the outputs are cleared
    // after a failure and not merely left as SDL set them.
    recorder.calls.GetRenderOutputSize = [](SDL_Renderer*, int* w, int* h) {
        *w = 77;
        *h = 77;
        // SDL_SetError returns false, so it sets the message and serves as the failed result in
        // one go.
        return SDL_SetError("no output");
    };
    recorder.calls.GetWindowSize = [](SDL_Window*, int*, int*) { return SDL_SetError("no size"); };
    recorder.calls.GetDisplayUsableBounds = [](SDL_DisplayID, SDL_Rect*) {
        return SDL_SetError("no bounds");
    };
    recorder.calls.GetRendererName = [](SDL_Renderer*) -> const char* { return nullptr; };
    int w = -1;
    int h = -1;
    window_->output_size(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Back to -1, or the zeros left by the query before would satisfy the next check.
    w = h = -1;
    window_->window_size(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    w = h = -1;
    window_->usable_area(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(window_->renderer_name(), "unknown");
}

TEST(WindowCreate, BrokenIconStillGivesAWindowAndSaysWhy) {
    auto system = start_sdl();
    ASSERT_NE(system, nullptr);
    std::vector<std::uint8_t> bad_header = make_bmp(8, 8);
    // The bit count stands at offset 28 of a BMP file: 14 bytes of file header, then 14 bytes into
    // the info header.
    bad_header[28] = 7;  // 7 bits per pixel
    // Twenty bytes hold the whole 14-byte file header but only the first 6 bytes of the info
    // header.
    const std::vector<std::uint8_t> truncated(bad_header.begin(), bad_header.begin() + 20);
    const std::vector<std::uint8_t> not_a_bmp{'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<std::uint8_t>* const icons[] = {&bad_header, &truncated, &not_a_bmp};
    for (const std::vector<std::uint8_t>* icon : icons) {
        SCOPED_TRACE(icon->size());
        // Leaves an old message in SDL's error state. The check for "older" makes sure that it is
        // not printed as the reason the icon failed.
        SDL_SetError("an older error");
        WindowConfig config = small_config();
        config.icon = *icon;
        ::testing::internal::CaptureStderr();
        auto window = Window::create(config);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(window.ok()) << window.error().message;
        EXPECT_NE(window.value()->renderer(), nullptr);
        EXPECT_EQ(printed.rfind("window icon: ", 0), 0u) << printed;
        EXPECT_EQ(printed.find("older"), std::string::npos) << printed;
        // Longer than the bare prefix and newline, so a reason has to stand between them.
        EXPECT_GT(printed.size(), std::string("window icon: \n").size());
        EXPECT_EQ(printed.back(), '\n');
    }
}

TEST(WindowCreate, ValidIconIsSetWithItsLargeAlternate) {
    auto system = start_sdl();
    ASSERT_NE(system, nullptr);
    const std::vector<std::uint8_t> icon = make_bmp(16, 16);
    const std::vector<std::uint8_t> icon_2x = make_bmp(32, 32);

    SurfacePtr loaded = load_icon(icon, icon_2x);
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    int count = 0;
    SDL_Surface** images = SDL_GetSurfaceImages(loaded.get(), &count);
    // The count includes the surface itself at index 0, which puts the 32-pixel alternate at index
    // 1.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(images[1]->w, 32);
    // Only the array is the caller's to free; the images in it belong to the surface.
    SDL_free(images);

    // Put in place after the direct load_icon call, so that the counts below cover Window::create
    // alone. Otherwise the alternate image added above would be counted too.
    SdlRecorder recorder;
    WindowConfig config = small_config();
    config.icon = icon;
    config.icon_2x = icon_2x;
    ::testing::internal::CaptureStderr();
    auto window = Window::create(config);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(window.ok());
    EXPECT_EQ(recorder.count("SetWindowIcon"), 1u);
    EXPECT_EQ(recorder.count("AddSurfaceAlternateImage"), 1u);
}

TEST(LoadIcon, EmptyIconGivesNullAndSaysSo) {
    EXPECT_EQ(load_icon({}, {}), nullptr);
    EXPECT_STREQ(SDL_GetError(), "no icon given");
}

TEST(WindowCreate, FailingRendererLeavesNoWindowBehind) {
    auto system = start_sdl();
    ASSERT_NE(system, nullptr);
    // The window itself can still be made under this hint and only the renderer fails, so
    // Window::create has a finished window to clean up.
    ScopedHint renderer(SDL_HINT_RENDER_DRIVER, "no-such-renderer");
    auto window = Window::create(small_config());
    ASSERT_FALSE(window.ok());
    EXPECT_EQ(window.error().kind, ErrorKind::platform);
    EXPECT_EQ(window.error().message.rfind("SDL_CreateRenderer: ", 0), 0u) << window.error().message;
    // SDL lists every window still alive, so a count of 0 shows that the half-made one was
    // destroyed. The -1 tells a real answer from a call that wrote nothing.
    int count = -1;
    SDL_Window** windows = SDL_GetWindows(&count);
    EXPECT_EQ(count, 0);
    SDL_free(windows);
}

TEST(WindowCreate, FailingWindowGivesThePlatformError) {
    auto system = start_sdl();
    ASSERT_NE(system, nullptr);
    SdlRecorder recorder;
    recorder.calls.CreateWindow = [](const char*, int, int, SDL_WindowFlags) -> SDL_Window* {
        SDL_SetError("no windows today");
        return nullptr;
    };
    auto window = Window::create(small_config());
    ASSERT_FALSE(window.ok());
    EXPECT_EQ(window.error().kind, ErrorKind::platform);
    EXPECT_EQ(window.error().message, "SDL_CreateWindow: no windows today");
}

TEST(WindowCreate, AsksForAResizableHighDensityWindowAndFullScreenWhenConfigured) {
    auto system = start_sdl();
    ASSERT_NE(system, nullptr);
    static SDL_WindowFlags flags;
    SdlRecorder recorder;
    // Notes the flags and then makes a real window, since the rest of Window::create has to work
    // with it. A replaced entry no longer logs by itself, hence the call to record.
    recorder.calls.CreateWindow = [](const char* title, int w, int h, SDL_WindowFlags f) {
        SdlRecorder::record("CreateWindow");
        flags = f;
        return SDL_CreateWindow(title, w, h, f);
    };
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen);
        recorder.log.clear();
        WindowConfig config = small_config();
        config.fullscreen = fullscreen;
        auto window = Window::create(config);
        ASSERT_TRUE(window.ok()) << window.error().message;
        EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
        EXPECT_NE(flags & SDL_WINDOW_HIGH_PIXEL_DENSITY, 0u);
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN) != 0, fullscreen);
        // SDL may carry out window state changes later, and SyncWindow waits for them. The wait is
        // expected only for a full-screen start.
        EXPECT_EQ(recorder.count("SyncWindow"), fullscreen ? 1u : 0u);
    }
}

TEST_F(WindowTest, RecreatedRendererKeepsTheVsyncWish) {
    static std::vector<int> vsync_calls;
    // Statics keep their contents when the test is repeated in one process.
    vsync_calls.clear();
    SdlRecorder recorder;
    recorder.calls.SetRenderVSync = [](SDL_Renderer* renderer, int vsync) {
        vsync_calls.push_back(vsync);
        return SDL_SetRenderVSync(renderer, vsync);
    };
    window_->set_vsync(false);
    ASSERT_TRUE(window_->recreate_renderer().ok());
    window_->set_vsync(true);
    ASSERT_TRUE(window_->recreate_renderer().ok());
    // With vsync wished on, the setter and the recreation each pass 1. With it off, the two steps
    // together pass a single 0, as a new SDL renderer starts without vsync anyway.
    EXPECT_EQ(vsync_calls, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(recorder.count("DestroyRenderer"), 2u);
    EXPECT_EQ(recorder.count("CreateRenderer"), 2u);
    // Free running, the renderer does not sync, whatever the wish; the wish
    // comes back when the run is paced again.
    window_->set_free_running(true);
    ASSERT_TRUE(window_->recreate_renderer().ok());
    window_->set_vsync(true);
    window_->set_free_running(false);
    // While running free, only zeros are added, although set_vsync(true) is among those steps. The
    // last 1 comes from set_free_running(false), which applies the remembered wish.
    EXPECT_EQ(vsync_calls, (std::vector<int>{0, 1, 1, 0, 0, 1}));
    ASSERT_NE(window_->renderer(), nullptr);
    EXPECT_TRUE(SDL_RenderClear(window_->renderer())) << SDL_GetError();
}

TEST_F(WindowTest, RenderResetAnswersOnlyForItsOwnDevice) {
    const SDL_WindowID own = SDL_GetWindowID(window_->sdl_window());
    struct Case {
        std::uint32_t type;
        SDL_WindowID window;
        std::uint8_t want;
    };
    // The answer is 1 for a reset device, 2 for a lost one and 0 for anything else, including
    // another window's events. The last row carries this window's ID in an event of another type,
    // so the ID alone must not be enough.
    const Case cases[] = {
        {SDL_EVENT_RENDER_DEVICE_RESET, own, 1},     {SDL_EVENT_RENDER_DEVICE_LOST, own, 2},
        {SDL_EVENT_RENDER_TARGETS_RESET, own, 0},    {SDL_EVENT_RENDER_DEVICE_LOST, own + 1, 0},
        {SDL_EVENT_RENDER_DEVICE_RESET, own + 1, 0}, {SDL_EVENT_QUIT, own, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.window);
        SDL_Event event{};
        event.type = c.type;
        event.render.windowID = c.window;
        EXPECT_EQ(window_->render_reset(event), c.want);
    }
}

TEST_F(WindowTest, FullScreenIsAskedForOnlyWhenItChanges) {
    static SDL_WindowFlags flags;
    static std::vector<bool> requests;
    static const SDL_DisplayMode* mode_given;
    SdlRecorder recorder;
    // None of the three replacements touches the real window, so its state can't drift between the
    // cases; the flags answer whatever the row says.
    recorder.calls.GetWindowFlags = [](SDL_Window*) {
        SdlRecorder::record("GetWindowFlags");
        return flags;
    };
    recorder.calls.SetWindowFullscreenMode = [](SDL_Window*, const SDL_DisplayMode* mode) {
        SdlRecorder::record("SetWindowFullscreenMode");
        mode_given = mode;
        return true;
    };
    recorder.calls.SetWindowFullscreen = [](SDL_Window*, bool on) {
        SdlRecorder::record("SetWindowFullscreen");
        requests.push_back(on);
        return true;
    };
    struct Case {
        SDL_WindowFlags flags;
        bool on;
        bool asks;
    };
    // The request depends on the full-screen bit alone. A maximized window asked to leave full
    // screen already satisfies the wish, and the focus bit in the last row must not hide that full
    // screen is on.
    const Case cases[] = {
        {SDL_WINDOW_FULLSCREEN, true, false},
        {0, false, false},
        {SDL_WINDOW_MAXIMIZED, false, false},
        {0, true, true},
        {SDL_WINDOW_FULLSCREEN | SDL_WINDOW_INPUT_FOCUS, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.flags << " " << c.on);
        flags = c.flags;
        recorder.log.clear();
        requests.clear();
        // A non-null marker that is never dereferenced. Finding nullptr afterwards proves that
        // null was passed, not that the call was left out.
        mode_given = reinterpret_cast<const SDL_DisplayMode*>(&flags);
        window_->set_fullscreen(c.on);
        if (c.asks) {
            // The mode is set before the switch, so that the switch already uses it.
            EXPECT_EQ(recorder.log, (std::vector<std::string>{"GetWindowFlags", "SetWindowFullscreenMode",
                                                              "SetWindowFullscreen"}));
            EXPECT_EQ(mode_given, nullptr);  // the desktop's mode
            EXPECT_EQ(requests, std::vector<bool>{c.on});
        } else {
            // Only the look at the current state; nothing is asked of SDL.
            EXPECT_EQ(recorder.log, std::vector<std::string>{"GetWindowFlags"});
        }
    }
}

TEST_F(WindowTest, RefusedFullScreenIsReported) {
    SdlRecorder recorder;
    recorder.calls.SetWindowFullscreen = [](SDL_Window*, bool) {
        return SDL_SetError("no full screen here");
    };
    ::testing::internal::CaptureStderr();
    // Asks for the opposite of the current state, because a wish that already holds would send no
    // request that could be refused.
    window_->set_fullscreen(!window_->fullscreen());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "full screen: no full screen here\n");
}

TEST_F(WindowTest, MouseGrabIsAskedForOncePerChangeOfWish) {
    static std::vector<bool> grabs;
    static bool succeed;
    grabs.clear();
    SdlRecorder recorder;
    recorder.calls.SetWindowMouseGrab = [](SDL_Window*, bool on) {
        grabs.push_back(on);
        return succeed ? true : SDL_SetError("grab refused");
    };
    succeed = true;
    window_->set_mouse_grab(true);
    window_->set_mouse_grab(true);
    window_->set_mouse_grab(false);
    window_->set_mouse_grab(false);
    // Four calls give two requests, as the repeated true and the repeated false are dropped.
    EXPECT_EQ(grabs, (std::vector<bool>{true, false}));
    // The replacement does not log itself, so an empty log means that no other call went through
    // the table.
    EXPECT_EQ(recorder.log.size(), 0u);

    // A refused grab is reported once and not retried until the wish changes.
    succeed = false;
    // The wish is false at this point, so the first true below is a change and reaches SDL. The
    // second is the same wish and must neither ask nor print again, even though the grab is not
    // held.
    grabs.clear();
    ::testing::internal::CaptureStderr();
    window_->set_mouse_grab(true);
    window_->set_mouse_grab(true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "mouse grab: grab refused\n");
    EXPECT_EQ(grabs, std::vector<bool>{true});
}

TEST_F(WindowTest, MouseIsConfinedOnlyWhenGrabbedWithBothFocuses) {
    static bool grabbed;
    static SDL_WindowFlags flags;
    SdlRecorder recorder;
    // The answer comes from SDL's current grab state and not from the remembered wish:
    // set_mouse_grab is never called in this test.
    recorder.calls.GetWindowMouseGrab = [](SDL_Window*) { return grabbed; };
    recorder.calls.GetWindowFlags = [](SDL_Window*) { return flags; };
    struct Case {
        bool grabbed;
        SDL_WindowFlags flags;
        bool want;
    };
    // Either focus alone is not enough, and further bits such as full screen must not disturb the
    // result, so both bits have to be tested together.
    const SDL_WindowFlags both = SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS;
    const Case cases[] = {
        {true, both, true},
        {true, both | SDL_WINDOW_FULLSCREEN, true},
        {true, SDL_WINDOW_INPUT_FOCUS, false},
        {true, SDL_WINDOW_MOUSE_FOCUS, false},
        {false, both, false},
        {true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.grabbed << " " << c.flags);
        grabbed = c.grabbed;
        flags = c.flags;
        EXPECT_EQ(window_->mouse_confined(), c.want);
    }
}

TEST_F(WindowTest, WindowSizeCentresOnlyWhenItReachesTheUsableArea) {
    int usable_w = 0;
    int usable_h = 0;
    window_->usable_area(usable_w, usable_h);
    // One less than the usable size has to be a valid, positive size for the first case below.
    ASSERT_GT(usable_w, 1);
    ASSERT_GT(usable_h, 1);
    // SDL packs the display into a special position value, and the same value serves for x and y.
    // It is worked out here before the position call is replaced.
    const int centred =
        static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(SDL_GetDisplayForWindow(window_->sdl_window())));
    static std::vector<std::pair<int, int>> sizes;
    static std::vector<std::pair<int, int>> positions;
    SdlRecorder recorder;
    recorder.calls.SetWindowSize = [](SDL_Window*, int w, int h) {
        sizes.emplace_back(w, h);
        return true;
    };
    recorder.calls.SetWindowPosition = [](SDL_Window*, int x, int y) {
        positions.emplace_back(x, y);
        return true;
    };
    struct Case {
        int w;
        int h;
        bool resized;
        bool centres;
    };
    // Reaching the usable area in one direction is enough to centre, and equal counts as reaching:
    // the full usable width with a height of 100 centres, one pixel less both ways does not. The
    // 640 by 480 case needs a display whose usable area is larger than that in both directions. A
    // size with a zero or negative side is refused.
    const Case cases[] = {
        {usable_w - 1, usable_h - 1, true, false},
        {640, 480, true, false},
        {usable_w, 100, true, true},
        {100, usable_h, true, true},
        {usable_w + 500, usable_h + 500, true, true},
        {0, 100, false, false},
        {100, 0, false, false},
        {-5, -5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        sizes.clear();
        positions.clear();
        recorder.log.clear();
        window_->set_window_size(c.w, c.h);
        if (c.resized) {
            EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{c.w, c.h}}));
        } else {
            EXPECT_TRUE(sizes.empty());
            EXPECT_TRUE(recorder.log.empty());  // refused before SDL is asked anything
        }
        if (c.centres) {
            EXPECT_EQ(positions, (std::vector<std::pair<int, int>>{{centred, centred}}));
        } else {
            EXPECT_TRUE(positions.empty());
        }
    }
}

TEST_F(WindowTest, WindowSizeRestoresAFullScreenOrMaximizedWindowFirst) {
    static SDL_WindowFlags flags;
    SdlRecorder recorder;
    // Left out of the log on purpose of the index check below: the first entry has to be the
    // restore or the resize.
    recorder.calls.GetWindowFlags = [](SDL_Window*) { return flags; };
    recorder.calls.RestoreWindow = [](SDL_Window*) {
        SdlRecorder::record("RestoreWindow");
        return true;
    };
    recorder.calls.SetWindowSize = [](SDL_Window*, int, int) {
        SdlRecorder::record("SetWindowSize");
        return true;
    };
    const SDL_WindowFlags cases[] = {0, SDL_WINDOW_MAXIMIZED, SDL_WINDOW_FULLSCREEN, SDL_WINDOW_RESIZABLE};
    for (SDL_WindowFlags f : cases) {
        SCOPED_TRACE(f);
        flags = f;
        recorder.log.clear();
        window_->set_window_size(400, 300);
        // Only the maximized and full-screen bits call for a restore; a resizable window is sized
        // directly.
        const bool restores = (f & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) != 0;
        ASSERT_GE(recorder.log.size(), 1u);
        EXPECT_EQ(recorder.count("RestoreWindow"), restores ? 1u : 0u);
        // With a restore the resize is the second entry, otherwise the first, so this checks the
        // order as well as the call.
        EXPECT_EQ(recorder.log[restores ? 1 : 0], "SetWindowSize");
    }
}

TEST(FrameHold, TargetIsNineTenthsOfTheRefreshPeriodWithinRange) {
    struct Case {
        float hz;
        std::uint64_t want;
    };
    // At 60 Hz a period is 16.67 ms and nine tenths of it are 15 ms; at 144 Hz the result is 6.25
    // ms. Rates from 24 to 1000 count, both ends included. Outside that range, and for NaN or
    // infinity, the target is 15 ms, the same as for 60 Hz.
    const Case cases[] = {
        {0.0f, 15000000},
        {23.0f, 15000000},
        {23.9f, 15000000},
        {24.0f, 37500000},
        {60.0f, 15000000},
        {144.0f, 6250000},
        {1000.0f, 900000},
        {1001.0f, 15000000},
        {-60.0f, 15000000},
        {std::numeric_limits<float>::quiet_NaN(), 15000000},
        {std::numeric_limits<float>::infinity(), 15000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(frame_hold_ns(0, c.hz), c.want);
    }
}

TEST(FrameHold, IsTheRestOfTheTarget) {
    EXPECT_EQ(frame_hold_ns(0, 60.0f), 15000000u);
    EXPECT_EQ(frame_hold_ns(5000000, 60.0f), 10000000u);
    EXPECT_EQ(frame_hold_ns(14999999, 60.0f), 1u);
    EXPECT_EQ(frame_hold_ns(15000000, 60.0f), 0u);
    EXPECT_EQ(frame_hold_ns(20000000, 60.0f), 0u);
    // A plain unsigned subtraction would wrap around to a huge wait once the elapsed time exceeds
    // the target, so the hold has to stop at zero.
    EXPECT_EQ(frame_hold_ns(UINT64_MAX, 60.0f), 0u);
}

// present under a clock the test moves by hand; a delay moves it forward.
class PacingTest : public WindowTest {
protected:
    void SetUp() override {
        // The base class makes the window first, under the real clock; the recorder takes over the
        // table only afterwards.
        WindowTest::SetUp();
        now_ns = 1000000000;
        delays.clear();
        mode = SDL_DisplayMode{};
        recorder_ = std::make_unique<SdlRecorder>();
        recorder_->calls.GetTicksNS = [] {
            SdlRecorder::record("GetTicksNS");
            return now_ns;
        };
        // Moving the clock by the length of the wait makes a delay cost time as a real one would,
        // without slowing the test.
        recorder_->calls.DelayPrecise = [](Uint64 ns) {
            delays.push_back(ns);
            now_ns += ns;
        };
    }
    void TearDown() override {
        // The recorder goes before the window, so that the window is torn down with the normal
        // call table back in place.
        recorder_.reset();
        WindowTest::TearDown();
    }
    void use_display_rate(float hz) {
        mode.refresh_rate = hz;
        // Until this is called, the display mode is still asked of SDL itself. The replacement
        // points at the shared mode, so calling this again only changes the rate.
        recorder_->calls.GetCurrentDisplayMode = [](SDL_DisplayID) -> const SDL_DisplayMode* {
            return &mode;
        };
    }
    // Lets ns pass as the frame's own work, presents once and returns the waits of that present
    // alone. An empty result means that no delay was asked for, not one of length zero.
    std::vector<std::uint64_t> present_after(std::uint64_t ns) {
        now_ns += ns;
        delays.clear();
        window_->present();
        return delays;
    }

    static inline std::uint64_t now_ns;
    static inline std::vector<std::uint64_t> delays;
    static inline SDL_DisplayMode mode;
    std::unique_ptr<SdlRecorder> recorder_;
    using Waits = std::vector<std::uint64_t>;
};

TEST_F(PacingTest, FirstPacedPresentNeverWaitsThenFramesHoldForTheRestOfTheTarget) {
    use_display_rate(60.0f);
    EXPECT_EQ(present_after(0), Waits{});
    // The target at 60 Hz is 15 ms, so 5 ms of work leaves 10 ms to wait.
    EXPECT_EQ(present_after(5000000), Waits{10000000});
    EXPECT_EQ(present_after(20000000), Waits{});
    // The late frame before this one is not made up for: 14 ms after it, the hold is again the
    // remaining 1 ms.
    EXPECT_EQ(present_after(14000000), Waits{1000000});
    EXPECT_EQ(recorder_->count("RenderPresent"), 4u);
}

TEST_F(PacingTest, VsyncOffNeverWaitsAndLeavesTheLastPresentAlone) {
    use_display_rate(60.0f);
    EXPECT_EQ(present_after(0), Waits{});
    window_->set_vsync(false);
    // Cleared so that the counts below cover only the four presents made with vsync off.
    recorder_->log.clear();
    for (float hz : {0.0f, 60.0f, 144.0f, 1001.0f}) {
        SCOPED_TRACE(hz);
        use_display_rate(hz);
        EXPECT_EQ(present_after(1000000), Waits{});
    }
    // The clock is not even read with vsync off, which is why the time of the last paced present
    // survives.
    EXPECT_EQ(recorder_->count("GetTicksNS"), 0u);
    EXPECT_EQ(recorder_->count("RenderPresent"), 4u);
    // Measured from the last paced present, 4 ms before plus 1 ms now.
    window_->set_vsync(true);
    use_display_rate(60.0f);
    EXPECT_EQ(present_after(1000000), Waits{10000000});
}

TEST_F(PacingTest, WindowMadeWithoutVsyncNeverWaits) {
    window_.reset();
    WindowConfig config = small_config();
    config.vsync = false;
    auto made = Window::create(config);
    ASSERT_TRUE(made.ok());
    window_ = std::move(made.value());
    use_display_rate(60.0f);
    for (int i = 0; i < 3; ++i) {
        // Frames 1000 ns apart would wait 14999000 ns from the second one on if they were paced.
        EXPECT_EQ(present_after(1000), Waits{});
    }
}

// A scripted run's frames that nothing plays in real time are never held;
// back to being paced, the first present again measures from nothing.
TEST_F(PacingTest, FreeRunningFramesAreNeverHeld) {
    use_display_rate(60.0f);
    EXPECT_EQ(present_after(0), Waits{});
    window_->set_free_running(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(present_after(1000000), Waits{});
    }
    window_->set_free_running(false);
    // No time has passed since the last frame and still there is no wait, so free running drops
    // the stored time. Switching vsync off and on, by contrast, keeps it.
    EXPECT_EQ(present_after(0), Waits{});
    EXPECT_EQ(present_after(5000000), Waits{10000000});
    // One paced present, three while running free and two after it: frames that are not held are
    // still shown.
    EXPECT_EQ(recorder_->count("RenderPresent"), 6u);
}

TEST_F(PacingTest, DummyDisplayReportsNoRateAndGetsFifteenMilliseconds) {
    // Asked of SDL directly, to confirm the premise that this display gives a rate of 0. That is
    // below the accepted range, so the 15 ms target applies.
    const SDL_DisplayMode* real = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window_->sdl_window()));
    ASSERT_NE(real, nullptr);
    ASSERT_EQ(real->refresh_rate, 0.0f);
    EXPECT_EQ(present_after(0), Waits{});
    // With no time passed since the first present, the whole target is waited for.
    EXPECT_EQ(present_after(0), Waits{15000000});
    EXPECT_EQ(present_after(16000000), Waits{});
}

}  // namespace
}  // namespace halvkit::platform
