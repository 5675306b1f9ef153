#pragma once

#include <filesystem>

#include "assets/game_directory.h"

// Draws the in-game interface's build page over a 1024 x 768 screen into
// hud-build.png in `folder`: the workshops' category pressed, its popup
// open and the first workshop's costs and chain below. False when nothing
// could be drawn or written.
bool draw_build_page_sample(const tavro::assets::GameDirectory& directory,
                            const std::filesystem::path& folder);
