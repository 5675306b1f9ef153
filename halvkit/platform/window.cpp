/*
 * Starts SDL's video side and wraps one window and its renderer, turning failures into errors that
 * carry SDL's text or into fallback values. SdlSystem::init comes before Window::create, and a
 * Window must go before the SdlSystem, whose destructor quits SDL. Creation ends in make_renderer,
 * which recreate_renderer runs again on the same window. The answer of paced() sets the renderer's
 * vsync and decides whether present() holds a frame back, with last_present_ns_ remembering when
 * the previous one ended.
 */
#include "halvkit/platform/window.h"

#include <cstdio>

#include "halvkit/platform/sdl_calls.h"
#include "halvkit/platform/sdl_memory.h"

namespace halvkit::platform {

using core::Error;
using core::ErrorKind;
using core::Ok;
using core::Result;

// Reads SDL's last error at the moment of the call, so call it before any other SDL call that
// could replace the text.
Error sdl_error(const std::string& context) {
    return Error{ErrorKind::platform, context + ": " + SDL_GetError()};
}

Result<std::unique_ptr<SdlSystem>> SdlSystem::init(const AppInfo& app) {
    // Runs before the other SDL calls here, so that the memory they allocate already comes from
    // the routed functions.
    route_sdl_memory();
    const SdlCalls& sdl_calls = sdl();
    if (!app.name.empty()) {
        sdl_calls.SetAppMetadata(app.name.c_str(), app.version.c_str(), app.identifier.c_str());
    }
    if (!sdl_calls.Init(SDL_INIT_VIDEO)) {
        return sdl_error("SDL_Init");
    }
    return std::unique_ptr<SdlSystem>(new SdlSystem());
}

SdlSystem::~SdlSystem() {
    sdl().Quit();
}

void SurfaceDeleter::operator()(SDL_Surface* surface) const {
    sdl().DestroySurface(surface);
}

// A null result leaves a reason in SDL_GetError, which Window::create prints; a bad icon_2x alone
// only loses the larger image.
SurfacePtr load_icon(std::span<const std::uint8_t> icon, std::span<const std::uint8_t> icon_2x) {
    if (icon.empty()) {
        SDL_SetError("no icon given");
        return nullptr;
    }
    const SdlCalls& sdl_calls = sdl();
    // SDL's BMP reader fails on a truncated file without saying why; an old
    // error text must not stand in for the reason either.
    SDL_ClearError();
    SurfacePtr surface(sdl_calls.LoadBMP_IO(sdl_calls.IOFromConstMem(icon.data(), icon.size()), true));
    if (!surface && *SDL_GetError() == '\0') {
        SDL_SetError("not a readable BMP image");
    }
    if (surface && !icon_2x.empty()) {
        SDL_Surface* big =
            sdl_calls.LoadBMP_IO(sdl_calls.IOFromConstMem(icon_2x.data(), icon_2x.size()), true);
        if (big != nullptr) {
            // The surface takes its own reference on the alternate image.
            sdl_calls.AddSurfaceAlternateImage(surface.get(), big);
            sdl_calls.DestroySurface(big);
        }
    }
    return surface;
}

// Time still to wait so that a frame lasts 0.9 of a refresh. At 60 Hz the target is 15000000 ns,
// so 4 ms elapsed leaves 11 ms to hold; at 144 Hz it is 6250000 ns.
std::uint64_t frame_hold_ns(std::uint64_t elapsed_ns, float refresh_hz) {
    // Displays that report no usable rate (0, nonsense, not a number) get
    // 15 ms, so the frame rate stays below about 66 per second.
    std::uint64_t target = 15000000;
    if (refresh_hz >= 24.0f && refresh_hz <= 1000.0f) {
        target = static_cast<std::uint64_t>(900000000.0 / static_cast<double>(refresh_hz));
    }
    // The values are unsigned, so a late frame must give 0 here rather than wrap to a huge wait.
    return target > elapsed_ns ? target - elapsed_ns : 0;
}

Result<std::unique_ptr<Window>> Window::create(const WindowConfig& config) {
    const SdlCalls& sdl_calls = sdl();
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (config.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    SDL_Window* handle = sdl_calls.CreateWindow(config.title.c_str(), config.width, config.height, flags);
    if (handle == nullptr) {
        return sdl_error("SDL_CreateWindow");
    }
    // Owned from here on, so a later return on failure also destroys the window.
    std::unique_ptr<Window> window(new Window(handle));
    if (config.fullscreen) {
        // SDL may finish the switch to full screen later; waiting lets the renderer start on the
        // settled window.
        sdl_calls.SyncWindow(handle);
    }
    if (!config.icon.empty()) {
        SurfacePtr icon = load_icon(config.icon, config.icon_2x);
        if (icon) {
            sdl_calls.SetWindowIcon(handle, icon.get());
        } else {
            std::fprintf(stderr, "window icon: %s\n", SDL_GetError());
        }
    }
    // Stored before make_renderer, which asks paced() whether to turn vsync on.
    window->vsync_ = config.vsync;
    Result<Ok> made = window->make_renderer();
    if (!made.ok()) {
        // The window goes with `window`; the error already holds SDL's text.
        return std::move(made).error();
    }
    return window;
}

Window::~Window() {
    const SdlCalls& sdl_calls = sdl();
    // The renderer draws into the window, so it goes first; it is null when make_renderer failed.
    if (renderer_ != nullptr) {
        sdl_calls.DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        sdl_calls.DestroyWindow(window_);
    }
}

// On failure renderer_ stays null, which the vsync setters and the destructor check for. A new SDL
// renderer starts without vsync, so only the paced case needs a call.
Result<Ok> Window::make_renderer() {
    const SdlCalls& sdl_calls = sdl();
    if (renderer_ != nullptr) {
        // A window has at most one renderer; never leak the old one.
        sdl_calls.DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    renderer_ = sdl_calls.CreateRenderer(window_, nullptr);
    if (renderer_ == nullptr) {
        return sdl_error("SDL_CreateRenderer");
    }
    if (paced()) {
        sdl_calls.SetRenderVSync(renderer_, 1);
    }
    return Ok{};
}

// SDL frees a renderer's textures with it, so textures made before this call must not be used
// afterwards.
Result<Ok> Window::recreate_renderer() {
    if (renderer_ != nullptr) {
        sdl().DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    return make_renderer();
}

// Gives 1 for a reset device, 2 for a lost one, and 0 for other events and for other windows'
// renderers.
std::uint8_t Window::render_reset(const SDL_Event& event) const {
    std::uint8_t code = 0;
    if (event.type == SDL_EVENT_RENDER_DEVICE_RESET) {
        code = 1;
    } else if (event.type == SDL_EVENT_RENDER_DEVICE_LOST) {
        code = 2;
    } else {
        return 0;
    }
    return event.render.windowID == sdl().GetWindowID(window_) ? code : 0;
}

void Window::output_size(int& w, int& h) const {
    if (!sdl().GetRenderOutputSize(renderer_, &w, &h)) {
        w = 0;
        h = 0;
    }
}

void Window::window_size(int& w, int& h) const {
    if (!sdl().GetWindowSize(window_, &w, &h)) {
        w = 0;
        h = 0;
    }
}

float Window::pixel_density() const {
    const float density = sdl().GetWindowPixelDensity(window_);
    return density > 0.0f ? density : 1.0f;
}

// Falls back to pixel_density(), which is itself above zero, so callers can divide by the result.
float Window::display_scale() const {
    const float scale = sdl().GetWindowDisplayScale(window_);
    return scale > 0.0f ? scale : pixel_density();
}

void Window::set_title(const std::string& title) {
    sdl().SetWindowTitle(window_, title.c_str());
}

std::string Window::renderer_name() const {
    const char* name = sdl().GetRendererName(renderer_);
    return name != nullptr ? std::string(name) : std::string("unknown");
}

std::int64_t Window::max_texture_size() const {
    const SdlCalls& sdl_calls = sdl();
    return sdl_calls.GetNumberProperty(sdl_calls.GetRendererProperties(renderer_),
                                       SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0);
}

bool Window::fullscreen() const {
    return (sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::set_fullscreen(bool on) {
    // Compared with SDL's own flag, not a stored wish, so a refused switch is tried again at the
    // next call.
    if (on == fullscreen()) {
        return;
    }
    const SdlCalls& sdl_calls = sdl();
    // Full screen at the desktop's mode: never a change of video mode.
    sdl_calls.SetWindowFullscreenMode(window_, nullptr);
    if (!sdl_calls.SetWindowFullscreen(window_, on)) {
        std::fprintf(stderr, "full screen: %s\n", SDL_GetError());
    }
}

bool Window::maximized() const {
    return (sdl().GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}

void Window::set_window_size(int w, int h) {
    if (w < 1 || h < 1) {
        return;
    }
    const SdlCalls& sdl_calls = sdl();
    if ((sdl_calls.GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) {
        sdl_calls.RestoreWindow(window_);
    }
    sdl_calls.SetWindowSize(window_, w, h);
    // A window as large as the usable area would hang off its edges where it
    // stands; centre it on its display instead.
    const SDL_DisplayID display = sdl_calls.GetDisplayForWindow(window_);
    SDL_Rect bounds{};
    // With 1920 x 1040 usable, 1920 x 900 is centred because its width reaches the limit, while
    // 1280 x 720 is not repositioned here. Without known bounds no centring is done.
    if (sdl_calls.GetDisplayUsableBounds(display, &bounds) && bounds.w > 0 && bounds.h > 0 &&
        (w >= bounds.w || h >= bounds.h)) {
        const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        sdl_calls.SetWindowPosition(window_, centred, centred);
    }
}

void Window::usable_area(int& w, int& h) const {
    const SdlCalls& sdl_calls = sdl();
    SDL_Rect bounds{};
    if (sdl_calls.GetDisplayUsableBounds(sdl_calls.GetDisplayForWindow(window_), &bounds)) {
        w = bounds.w;
        h = bounds.h;
    } else {
        w = 0;
        h = 0;
    }
}

void Window::set_mouse_grab(bool on) {
    if (on == mouse_grab_) {
        return;
    }
    // The wish stays stored even when SDL refuses, so a failed grab is not
    // retried every frame.
    mouse_grab_ = on;
    if (!sdl().SetWindowMouseGrab(window_, on)) {
        std::fprintf(stderr, "mouse grab: %s\n", SDL_GetError());
    }
}

bool Window::mouse_confined() const {
    const SdlCalls& sdl_calls = sdl();
    // Asks SDL instead of mouse_grab_, which may hold a wish SDL refused.
    if (!sdl_calls.GetWindowMouseGrab(window_)) {
        return false;
    }
    const SDL_WindowFlags focus = SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS;
    return (sdl_calls.GetWindowFlags(window_) & focus) == focus;
}

void Window::set_vsync(bool on) {
    vsync_ = on;
    // Without a renderer the choice is only stored; make_renderer applies it later.
    if (renderer_ != nullptr) {
        sdl().SetRenderVSync(renderer_, paced() ? 1 : 0);
    }
}

void Window::set_free_running(bool on) {
    if (free_running_ == on) return;
    free_running_ = on;
    // 0 means no earlier frame, so the first paced present after the switch is not held against an
    // old time.
    last_present_ns_ = 0;
    if (renderer_ != nullptr) {
        sdl().SetRenderVSync(renderer_, paced() ? 1 : 0);
    }
}

void Window::present() {
    const SdlCalls& sdl_calls = sdl();
    sdl_calls.RenderPresent(renderer_);
    if (!paced()) {
        return;
    }
    // Some drivers return at once even with vsync on; holding each frame for
    // 0.9 of the refresh period keeps the loop from spinning.
    float refresh_hz = 0.0f;
    if (const SDL_DisplayMode* mode =
            sdl_calls.GetCurrentDisplayMode(sdl_calls.GetDisplayForWindow(window_))) {
        refresh_hz = mode->refresh_rate;
    }
    std::uint64_t now = sdl_calls.GetTicksNS();
    if (last_present_ns_ != 0) {
        const std::uint64_t hold = frame_hold_ns(now - last_present_ns_, refresh_hz);
        if (hold > 0) {
            sdl_calls.DelayPrecise(hold);
            // Read again so the next frame is measured from the end of this wait; from its start,
            // the wait itself would count as elapsed time and shorten the next hold.
            now = sdl_calls.GetTicksNS();
        }
    }
    last_present_ns_ = now;
}

}  // namespace halvkit::platform
