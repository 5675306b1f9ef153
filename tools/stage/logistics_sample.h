#pragma once

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/world/world.h"

// The computers' ships at work: runs the sample scenario for three game
// minutes and prints every order Bertram's logistics rounds gave, with its
// tick and whether it was carried out, and every ten game seconds the note
// of each computer ship (mission, patrol, supply run, legs); then makes the supply world of it
// (Westhafen with residents and no cloth, Halvstad selling cloth) and
// prints the stops of the supply route Bertram gives Seeadler and the
// trades it makes on them. With TAVRO_AI_LOG set the rounds' own lines go to
// standard error. False when Seeadler is not sent home or the supply world
// trades nothing.
bool show_logistics(const tavro::sim::World& sample, const tavro::assets::BuildingTable& buildings,
                    const tavro::assets::FigureTable& figures);
