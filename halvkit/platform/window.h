#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "halvkit/core/result.h"

namespace halvkit::platform {

// The application's metadata for SDL; the identifier is in reverse-domain form.
struct AppInfo {
    std::string name;
    std::string version;
    std::string identifier;
};

// An error of kind platform: context + ": " + SDL's error text.
core::Error sdl_error(const std::string& context);

// Its existence means that SDL and its video subsystem are initialised; its
// destructor shuts SDL down. It must outlive the Window and every other SDL
// object.
class SdlSystem {
public:
    static core::Result<std::unique_ptr<SdlSystem>> init(const AppInfo& app);
    ~SdlSystem();
    SdlSystem(const SdlSystem&) = delete;
    SdlSystem& operator=(const SdlSystem&) = delete;

private:
    SdlSystem() = default;
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The window icon from a BMP file, with `icon_2x` (a BMP at twice the
// resolution, may be empty) as its alternate image for high-density displays.
// Null on failure, with SDL's error text saying why.
SurfacePtr load_icon(std::span<const std::uint8_t> icon, std::span<const std::uint8_t> icon_2x);

struct WindowConfig {
    std::string title;
    std::span<const std::uint8_t> icon;     // a BMP file; empty for none
    std::span<const std::uint8_t> icon_2x;  // optional, twice the resolution
    std::int32_t width = 0;                 // window coordinates
    std::int32_t height = 0;
    bool vsync = true;  // sync to the display and pace presents
    bool fullscreen = false;
};

// The rest of the hold time after `elapsed_ns` since the last paced present:
// 0.9 of the refresh period for 24 to 1000 Hz, else 15 ms; 0 once it is over.
std::uint64_t frame_hold_ns(std::uint64_t elapsed_ns, float refresh_hz);

// The application's one window with its 2D renderer.
class Window {
public:
    static core::Result<std::unique_ptr<Window>> create(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl_window() const { return window_; }
    // Null only after a failed recreate_renderer.
    SDL_Renderer* renderer() const { return renderer_; }

    core::Result<core::Ok> make_renderer();
    // After a render-device reset or loss: a new renderer with the same vsync wish.
    core::Result<core::Ok> recreate_renderer();
    // 1 for a render-device reset, 2 for a loss of this window's renderer, else 0.
    std::uint8_t render_reset(const SDL_Event& event) const;

    void output_size(int& w, int& h) const;  // pixels; 0 x 0 when unknown
    void window_size(int& w, int& h) const;  // window coordinates; 0 x 0 when unknown
    float pixel_density() const;
    float display_scale() const;
    void set_title(const std::string& title);
    std::string renderer_name() const;
    std::int64_t max_texture_size() const;  // 0 when unknown
    bool fullscreen() const;
    void set_fullscreen(bool on);
    bool maximized() const;
    // Sizes below 1 are refused; a size that reaches the usable area centres the window.
    void set_window_size(int w, int h);
    void usable_area(int& w, int& h) const;  // 0 x 0 when unknown
    void set_mouse_grab(bool on);
    bool mouse_confined() const;
    void set_vsync(bool on);
    // Frames that nothing shows or plays in real time (a scripted run's steps
    // under the fixed clock) are never synced or held; the vsync wish is kept
    // for when they are paced again, which measures from the next present.
    void set_free_running(bool on);
    // Presents the frame; with vsync on it also paces frames (see frame_hold_ns).
    void present();

private:
    explicit Window(SDL_Window* window) : window_(window) {}

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool paced() const { return vsync_ && !free_running_; }

    bool vsync_ = true;
    bool free_running_ = false;
    bool mouse_grab_ = false;
    std::uint64_t last_present_ns_ = 0;  // SDL's clock; 0 = no paced present yet
};

}  // namespace halvkit::platform
