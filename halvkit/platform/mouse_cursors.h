#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <span>

namespace halvkit::platform {

// The window's mouse cursor in one of three shapes: the game's own images
// where it has supplied them, SDL's system cursors otherwise. Owns every
// cursor it made; destroy it before the SdlSystem.
class MouseCursors {
public:
    enum class Shape : std::uint8_t { pointer = 0, pick = 1, hidden = 2 };

    MouseCursors() = default;
    ~MouseCursors();
    MouseCursors(const MouseCursors&) = delete;
    MouseCursors& operator=(const MouseCursors&) = delete;

    // The image of a visible shape from `rgba` (bytes R, G, B, A; exactly
    // width x height x 4 of them). False when the cursor was not made; the
    // shape's previous cursor then stays.
    bool set_image(Shape shape, unsigned width, unsigned height, unsigned hot_x, unsigned hot_y,
                   std::span<const std::uint8_t> rgba);
    // Called every frame; asks SDL only when the shape changes.
    void show(Shape shape);

private:
    static constexpr std::size_t kVisibleShapes = 2;

    std::array<SDL_Cursor*, kVisibleShapes> image_{};
    std::array<SDL_Cursor*, kVisibleShapes> system_{};
    bool shown_ = false;
    Shape shown_shape_ = Shape::pointer;
};

}  // namespace halvkit::platform
