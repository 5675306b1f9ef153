#pragma once

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/world/world.h"

// A computer's colony: Bertram's Westhafen in the sample scenario made his
// home city at its top stage, with residents, 50 t each of wood, tools and
// bricks, gold for a colony, his ships off their routes, every island known
// and the rival game's Neuland added east of the sample's small islands,
// runs for three game minutes while the develop task's ask for a colony
// comes each game second; prints the colony's course as it comes (the
// plan's crop and ship, the ship sent home, each load, the settlement
// opened, the city founded) and each trade setting a computer Kontor
// changed. With TAVRO_AI_LOG set the decision log's own lines go to
// standard error. False when the sample lacks Westhafen or no colony is
// founded.
bool show_colony(const tavro::sim::World& sample, const tavro::sim::WorldIsland& neuland,
                 const tavro::assets::BuildingTable& buildings, const tavro::assets::FigureTable& figures);
