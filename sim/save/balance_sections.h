#pragma once

// The balance a game runs with, so that a loaded game keeps the rules its
// packages and rule switches gave it: the general numbers in the lowest
// version that holds every changed one, and the values of single buildings
// and figures.

#include <cstdint>
#include <vector>

#include "sim/balance.h"
#include "sim/save/payload.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim::save {

// Every general number whose version is at most `version`, in their order.
void write_balance(Writer& out, const Balance& balance, std::uint16_t version);
// The numbers of `version`, the later ones at Halvoria's values; an invalid
// balance marks the reader failed.
Balance read_balance(Reader& in, std::uint16_t version);

void write_building_values(Writer& out, const Balance& balance);
// A value of an unknown type (which becomes type 0), of a building the table
// lacks, out of its range or out of order marks the reader failed.
std::vector<BuildingValue> read_building_values(Reader& in, const assets::BuildingTable& buildings);

void write_figure_values(Writer& out, const Balance& balance);
// As the building values; a figure above 1023 fails too.
std::vector<FigureValue> read_figure_values(Reader& in);

}  // namespace tavro::sim::save
