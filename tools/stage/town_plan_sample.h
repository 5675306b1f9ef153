#pragma once

#include "assets/building_table.h"
#include "sim/world/world.h"

// A content package's town plan: applies the sample package harbour's
// slots.toml and computers.toml to the sample scenario's rules and prints
// the warnings, the slots that differ from the built-in table, each changed
// build list as a line of computers.toml and each producer change. False
// when the files warn or change nothing.
bool show_package_town_plan(const tavro::sim::World& sample, const tavro::assets::BuildingTable& buildings);
