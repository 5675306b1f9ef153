#pragma once

#include <filesystem>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"
#include "sim/world/world.h"

// Runs the skirmish for 600 ticks with sea creatures coming every 5 s a
// block and the person's ship off the east coast scuttled at tick 60, prints
// every scenery sound heard over the town, and at tick 180, when the town's
// first walker is in the street, draws its ambient life (the townsfolk, the
// creatures at sea, the jugglers) and the ship's wreck at the medium zoom
// through SDL's software renderer into life.png in `folder`, centred on the
// town. False when the picture cannot be made or townsfolk, a creature, a
// juggler or the wreck are missing from it.
bool draw_life(const tavro::assets::GameDirectory& directory, const tavro::assets::BuildingTable& buildings,
               const tavro::assets::FigureTable& figures, const tavro::assets::Palette& palette,
               const tavro::sim::World& skirmish, const std::filesystem::path& folder);
