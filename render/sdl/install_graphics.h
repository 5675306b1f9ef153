#pragma once

#include <SDL3/SDL.h>

#include <memory>

#include "halvkit/core/result.h"
#include "render/camera.h"
#include "render/sdl/sdl_sprite_renderer.h"
#include "render/world_graphics.h"

namespace tavro::render {

// A zoom level's prepared graphics on the graphics card. The renderer reads
// the atlas's rectangles, so both stay together.
struct InstalledGraphics {
    std::shared_ptr<const PreparedGraphics> prepared;
    std::unique_ptr<SdlSpriteRenderer> renderer;
};

// "GFX", "MGFX" or "SGFX".
const char* zoom_name(Zoom zoom);

// Uploads the atlas pages to a new sprite renderer (or to `made`, one that
// made page textures ahead), drops the atlas pixels of a level that is the
// screen's own (a kept one keeps them for the next screen) and writes a line
// on standard error saying what was installed and how long it took. An
// upload that fails is returned with nothing kept.
halvkit::core::Result<InstalledGraphics> install_graphics(SDL_Renderer* renderer, Zoom zoom,
                                                          PreparedLevel prepared,
                                                          std::unique_ptr<SdlSpriteRenderer> made = nullptr);

}  // namespace tavro::render
