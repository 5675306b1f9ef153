#pragma once

#include <filesystem>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"

// Makes three islands of their own shape (100 × 100 natural with a lake;
// 200 × 120 rugged and branched with lakes and a volcano; 60 × 60 in the
// south with much forest), lays each into a World of its size and draws them
// at the smallest zoom through SDL's software renderer, one above the other,
// into shapes.png in `folder`, printing what each holds. False when an island
// names a kind the table lacks or the picture cannot be made.
bool draw_island_shapes(const tavro::assets::GameDirectory& directory,
                        const tavro::assets::BuildingTable& buildings,
                        const tavro::assets::FigureTable& figures, const tavro::assets::Palette& palette,
                        const std::filesystem::path& folder);
