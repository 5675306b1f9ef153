#pragma once

// What a game used of the content packages: the package buildings and
// figures by full name and the numbers they were registered under, and the
// packages themselves by name, version and fingerprint, so that a loaded
// game can look for the same ones.

#include <vector>

#include "assets/content_package.h"
#include "sim/save/payload.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim::save {

// A full name outside 3 to 129 bytes, or a building the table lacks, marks
// the reader failed.
void write_own_buildings(Writer& out, const std::vector<assets::OwnBuilding>& buildings);
std::vector<assets::OwnBuilding> read_own_buildings(Reader& in, const assets::BuildingTable& table);

// A full name outside 3 to 129 bytes, or a figure above 1023, marks the
// reader failed.
void write_own_figures(Writer& out, const std::vector<assets::OwnFigure>& figures);
std::vector<assets::OwnFigure> read_own_figures(Reader& in);

// An empty name, one above 64 bytes or a version above 32 bytes marks the
// reader failed; an empty list is a list all the same.
void write_packages(Writer& out, const std::vector<assets::ContentPackage>& packages);
std::vector<assets::ContentPackage> read_packages(Reader& in);

}  // namespace tavro::sim::save
