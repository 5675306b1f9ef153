#pragma once

#include <filesystem>

#include "assets/game_directory.h"

// Draws the multiplayer menu's create page over a 1024 x 768 screen once per
// kind: a new endless game (multiplayer-create-endless.png), the scenario
// list with its headings, a page button and a choice
// (multiplayer-create-scenario.png), and the savegames with one chosen
// (multiplayer-create-savegame.png), all in `folder`. False when nothing
// could be drawn or written.
bool draw_multiplayer_create_pages(const tavro::assets::GameDirectory& directory,
                                   const std::filesystem::path& folder);
