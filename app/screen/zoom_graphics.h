#pragma once

#include "render/sdl/install_graphics.h"

namespace tavro::app {

// The installed graphics of one zoom level: the prepared sprites with their
// hit masks, and the atlas pages as textures.
using ZoomGraphics = render::InstalledGraphics;

}  // namespace tavro::app
