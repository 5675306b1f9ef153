#pragma once

#include <filesystem>

#include "assets/building_table.h"
#include "assets/game_directory.h"
#include "sim/world/world.h"

// Draws the interface twice, 1024 × 768 each: hud-tutorial.png over the
// settling scenario, chapter 1 of the tutorial with its page in the mission
// strip and its bubble at the build tab, and hud-mission.png over the sample
// scenario, the strip with its mission text, its victory conditions and the
// scroll arrows. False when nothing could be drawn or written.
bool draw_tutorial_samples(const tavro::assets::GameDirectory& directory,
                           const tavro::assets::BuildingTable& buildings, const tavro::sim::World& sample,
                           const tavro::sim::World& settling, const std::filesystem::path& folder);
