#pragma once

#include <filesystem>

#include "assets/game_directory.h"

// Draws the multiplayer menu's browse page with found games (one of another
// version, one with a password, running ones full and with a free place, one
// selected, an address and a password typed) above its connecting page into
// multiplayer_browse.png in `folder`. False when nothing could be drawn or
// written.
bool draw_multiplayer_browse(const tavro::assets::GameDirectory& directory,
                             const std::filesystem::path& folder);
