/*
 * Draws a frame's map into an off-screen texture and then shows it scaled on the screen. begin()
 * keeps the plan and, unless it is direct, makes the texture the render target; the map is drawn
 * next, and end() switches the target back and stretches the used corner to the plan's place. The
 * texture outlives the frame and is reused while it suits the plan's size.
 */
#include "render/sdl/sdl_map_canvas.h"

#include <limits>

#include "halvkit/platform/sdl_calls.h"

namespace tavro::render {

using halvkit::platform::sdl;

SdlMapCanvas::~SdlMapCanvas() {
    release();
}

void SdlMapCanvas::release() {
    if (texture_ != nullptr) sdl().DestroyTexture(texture_);
    texture_ = nullptr;
    texture_width_ = 0;
    texture_height_ = 0;
    active_ = false;
}

bool SdlMapCanvas::begin(const RenderPlan& plan) {
    plan_ = plan;
    active_ = false;
    if (plan.direct) return true;
    if (plan.width <= 0 || plan.height <= 0) return false;
    if (texture_ != nullptr) {
        const bool small = texture_width_ < plan.width || texture_height_ < plan.height;
        // Both sides must be under half the texture's before it is given up; a plan small in one
        // direction keeps it.
        const bool far_too_large = 2LL * plan.width < texture_width_ && 2LL * plan.height < texture_height_;
        if (small || far_too_large) release();
    }
    if (texture_ == nullptr) {
        // An eighth is added to each side so that small growth needs no new texture: a plan 1000
        // wide gets 1125. The sums are 64-bit because they may exceed an int32.
        const std::int64_t wide = std::int64_t{plan.width} + plan.width / 8;
        const std::int64_t tall = std::int64_t{plan.height} + plan.height / 8;
        if (wide > std::numeric_limits<std::int32_t>::max() ||
            tall > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        const auto width = static_cast<std::int32_t>(wide);
        const auto height = static_cast<std::int32_t>(tall);
        texture_ =
            sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
        if (texture_ == nullptr) return false;
        sdl().SetTextureScaleMode(texture_, SDL_SCALEMODE_LINEAR);
        sdl().SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        texture_width_ = width;
        texture_height_ = height;
    }
    if (!sdl().SetRenderTarget(renderer_, texture_)) return false;
    const SDL_Rect viewport{0, 0, plan.width, plan.height};
    sdl().SetRenderViewport(renderer_, &viewport);
    sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl().RenderClear(renderer_);
    active_ = true;
    return true;
}

void SdlMapCanvas::end() {
    if (!active_) return;
    sdl().SetRenderViewport(renderer_, nullptr);
    sdl().SetRenderTarget(renderer_, nullptr);
    // The map was drawn inside the plan's size; the texture's spare margin is left out.
    const SDL_FRect source{0, 0, static_cast<float>(plan_.width), static_cast<float>(plan_.height)};
    const SDL_FRect shown{static_cast<float>(plan_.offset_x), static_cast<float>(plan_.offset_y),
                          static_cast<float>(plan_.width * plan_.canvas_scale),
                          static_cast<float>(plan_.height * plan_.canvas_scale)};
    sdl().RenderTexture(renderer_, texture_, &source, &shown);
    active_ = false;
}

}  // namespace tavro::render
