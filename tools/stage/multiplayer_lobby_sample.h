#pragma once

#include <filesystem>

#include "assets/game_directory.h"

// Draws the multiplayer menu's lobby page through the UI renderer on SDL's
// software renderer into PNG files in `folder`: a host's and a client's
// lobby of 3 and of 12 seats (lobby-host-3.png, lobby-client-3.png,
// lobby-host-12.png, lobby-client-12.png), the host choosing a banner
// (lobby-banners.png) and a client's start list while it receives the game
// (lobby-loading.png). False when nothing could be drawn or written.
bool draw_lobby_pages(const tavro::assets::GameDirectory& directory, const std::filesystem::path& folder);
