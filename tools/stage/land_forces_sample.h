#pragma once

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/world/world.h"

// Runs the land forces' campaign on the skirmish scenario (Halvstad's castle
// trains two swordsmen, they board the ship off the east coast, land on the
// second island and attack Westhafen's watch tower) on twins and
// prints the castle's timeline, the boarding, the landing and the declaration
// with their ticks, and whether the twins agree; false when a step fails or
// the twins part.
bool show_land_forces(const tavro::sim::World& skirmish, const tavro::assets::BuildingTable& buildings,
                      const tavro::assets::FigureTable& figures);
