#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

#include "render/camera.h"

namespace tavro::render {

// The off-screen target of a canvas plan: the map is drawn at a whole factor
// into a texture that is then shown scaled on the screen.
class SdlMapCanvas {
public:
    explicit SdlMapCanvas(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlMapCanvas();
    SdlMapCanvas(const SdlMapCanvas&) = delete;
    SdlMapCanvas& operator=(const SdlMapCanvas&) = delete;

    // Prepares one frame; true for a direct plan (nothing changes) and for a
    // canvas made the target; false when the canvas cannot be used.
    bool begin(const RenderPlan& plan);
    // Shows the canvas when `begin` switched to it.
    void end();
    // Drops the texture, before the renderer is re-created or after a reset.
    void release();
    // The renderer to use after a re-creation; call `release` first.
    void set_renderer(SDL_Renderer* renderer) { renderer_ = renderer; }

    std::int32_t texture_width() const { return texture_width_; }
    std::int32_t texture_height() const { return texture_height_; }
    bool active() const { return active_; }

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    std::int32_t texture_width_ = 0;
    std::int32_t texture_height_ = 0;
    RenderPlan plan_;
    bool active_ = false;
};

}  // namespace tavro::render
