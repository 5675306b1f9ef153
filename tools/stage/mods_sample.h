#pragma once

#include <filesystem>

#include "assets/game_directory.h"

// Draws the main menu's mods page over a 1024 x 768 screen into mods.png in
// `folder`, with four packages: one on, one off, one that is not loaded
// (selected, so that its problem shows) and one received from a host that
// may be taken in. False when nothing could be drawn or written.
bool draw_mods_page(const tavro::assets::GameDirectory& directory, const std::filesystem::path& folder);
