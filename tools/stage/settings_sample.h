#pragma once

#include <filesystem>

#include "app/menus/game_settings_menu.h"
#include "assets/building_table.h"
#include "assets/game_directory.h"

// A maker of world previews over the installation's endless files, as a new
// endless game of the setup would start: the setup's seed picks the file's
// variant and rolls its islands, or makes a world of its own.
tavro::app::PreviewMaker endless_preview_maker(const tavro::assets::GameDirectory& directory,
                                               const tavro::assets::BuildingTable& buildings);

// Draws the game settings page through the UI renderer on SDL's software
// renderer into settings.png in `folder`: the main page of a new endless
// game above its island page, which pictures the installation's endless
// world. False when nothing could be drawn or written.
bool draw_settings_page(const tavro::assets::GameDirectory& directory,
                        const tavro::assets::BuildingTable& buildings, const std::filesystem::path& folder);
