#pragma once

#include <filesystem>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"

// Rolls the islands that "Szenes/Planned.szs" plans (its random table
// replayed), prints each generated island with its climate, size class,
// template and village, loads the file the generator wrote and draws its
// map at the smallest zoom through SDL's software renderer into
// generated.png in `folder`. False when generating, loading or drawing fails.
bool draw_generated_world(const tavro::assets::GameDirectory& directory,
                          const tavro::assets::BuildingTable& buildings,
                          const tavro::assets::FigureTable& figures, const tavro::assets::Palette& palette,
                          const std::filesystem::path& folder);
