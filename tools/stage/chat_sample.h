#pragma once

#include <filesystem>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"
#include "sim/world/world.h"

// Draws the interface over the sample world with a multiplayer chat, 1024 ×
// 768 each, into `folder`: chat-partners.png, the open window with "All" and
// three other seats to write to, one of them chosen; chat-alone.png, the open
// window of a player without partners; chat-spectator.png, a spectator's
// window that only reads; and chat-recent.png, the closed window's newest
// lines over the map. The history holds lines to everyone, a private line, a
// notice of the session and a line that wraps. False when nothing could be
// drawn or written.
bool draw_chat_samples(const tavro::assets::GameDirectory& directory,
                       const tavro::assets::BuildingTable& buildings,
                       const tavro::assets::FigureTable& figures, const tavro::assets::Palette& palette,
                       const tavro::sim::World& world, const std::filesystem::path& folder);
