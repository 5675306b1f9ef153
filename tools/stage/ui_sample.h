#pragma once

#include <filesystem>

#include "assets/game_directory.h"

// Draws the installation's control panel and status bar, its build buttons
// with a two-row build popup (one of its buttons locked, one pressed), a
// widened and a lengthened bar, and the display menu through the UI renderer
// on SDL's software renderer, at UI scales 1.0 (1024 art) and 0.78125 (800
// art), into ui.png in `folder`. False when nothing could be drawn or written.
bool draw_interface(const tavro::assets::GameDirectory& directory, const std::filesystem::path& folder);
