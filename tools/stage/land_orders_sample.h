#pragma once

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/world/world.h"

// The computers' land orders: runs the sample scenario on twins for three
// game minutes and prints every soldier order, soldier command and castle
// order the computers give, with its tick and whether it was carried out;
// then runs the war world made of it (Bertram at war with Ilse, an armed
// ship off Westhafen) and prints its course: the armed ship's orders, the
// boarding at home, the unload and landing by Halvstad and the attack on its
// buildings, with their ticks. False when the twins print different lines or
// the war world does not board, land and attack.
bool show_land_orders(const tavro::sim::World& sample, const tavro::assets::BuildingTable& buildings,
                      const tavro::assets::FigureTable& figures);
