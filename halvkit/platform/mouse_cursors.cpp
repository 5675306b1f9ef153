#include "halvkit/platform/mouse_cursors.h"

#include <climits>
#include <cstddef>

#include "halvkit/platform/sdl_calls.h"

namespace halvkit::platform {

namespace {

bool visible(MouseCursors::Shape shape) {
    return shape == MouseCursors::Shape::pointer || shape == MouseCursors::Shape::pick;
}

std::size_t slot(MouseCursors::Shape shape) {
    return static_cast<std::size_t>(shape);
}

// Sizes SDL can take as int also for the pitch and the 3x image.
constexpr unsigned kMaxSide = INT_MAX / 4;

}  // namespace

MouseCursors::~MouseCursors() {
    const SdlCalls& sdl_calls = sdl();
    for (SDL_Cursor* cursor : image_) {
        if (cursor != nullptr) {
            sdl_calls.DestroyCursor(cursor);
        }
    }
    for (SDL_Cursor* cursor : system_) {
        if (cursor != nullptr) {
            sdl_calls.DestroyCursor(cursor);
        }
    }
}

bool MouseCursors::set_image(Shape shape, unsigned width, unsigned height, unsigned hot_x, unsigned hot_y,
                             std::span<const std::uint8_t> rgba) {
    if (!visible(shape) || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    const std::uint64_t expected = static_cast<std::uint64_t>(width) * height * 4;
    if (rgba.size() != expected) {
        return false;
    }
    const SdlCalls& sdl_calls = sdl();
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // SDL only reads the pixels of this surface; it takes a non-const pointer
    // because surfaces may be written in general.
    SDL_Surface* surface = sdl_calls.CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_ABGR8888,
                                                       const_cast<std::uint8_t*>(rgba.data()), w * 4);
    if (surface == nullptr) {
        return false;
    }
    // Hard-edged larger copies, so SDL can pick a sharp image on displays of
    // pixel density 2 or 3.
    for (int factor : {2, 3}) {
        SDL_Surface* scaled = sdl_calls.ScaleSurface(surface, w * factor, h * factor, SDL_SCALEMODE_NEAREST);
        if (scaled != nullptr) {
            sdl_calls.AddSurfaceAlternateImage(surface, scaled);
            sdl_calls.DestroySurface(scaled);
        }
    }
    SDL_Cursor* cursor =
        sdl_calls.CreateColorCursor(surface, static_cast<int>(hot_x), static_cast<int>(hot_y));
    sdl_calls.DestroySurface(surface);
    if (cursor == nullptr) {
        return false;
    }
    SDL_Cursor*& kept = image_[slot(shape)];
    // Switch to the new cursor before the old one goes, so SDL never falls
    // back to its default cursor in between.
    if (shown_ && shown_shape_ == shape) {
        sdl_calls.SetCursor(cursor);
    }
    if (kept != nullptr) {
        sdl_calls.DestroyCursor(kept);
    }
    kept = cursor;
    return true;
}

void MouseCursors::show(Shape shape) {
    if (shown_ && shown_shape_ == shape) {
        return;
    }
    if (shape != Shape::hidden && !visible(shape)) {
        return;
    }
    const SdlCalls& sdl_calls = sdl();
    shown_ = true;
    shown_shape_ = shape;
    if (shape == Shape::hidden) {
        sdl_calls.HideCursor();
        return;
    }
    SDL_Cursor* cursor = image_[slot(shape)];
    if (cursor == nullptr) {
        SDL_Cursor*& system = system_[slot(shape)];
        if (system == nullptr) {
            system = sdl_calls.CreateSystemCursor(shape == Shape::pick ? SDL_SYSTEM_CURSOR_CROSSHAIR
                                                                       : SDL_SYSTEM_CURSOR_DEFAULT);
        }
        cursor = system;
    }
    // Without any cursor of its own the shape keeps SDL's current one.
    if (cursor != nullptr) {
        sdl_calls.SetCursor(cursor);
    }
    sdl_calls.ShowCursor();
}

}  // namespace halvkit::platform
