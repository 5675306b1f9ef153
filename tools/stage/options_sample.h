#pragma once

#include <filesystem>

#include "assets/game_directory.h"

// Draws the interface's options page three times side by side into
// hud-options.png in `folder`: the start page, the music page with its
// tracks, and the save slot page with three named slots, one of them with
// four humans. False when nothing could be drawn or written.
bool draw_options_pages(const tavro::assets::GameDirectory& directory, const std::filesystem::path& folder);
