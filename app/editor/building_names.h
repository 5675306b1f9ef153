#pragma once

#include <string>

namespace tavro::assets {
struct BuildingType;
struct BuildingTable;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::app {

// A building type's name in the editor's texts: a house by its button and
// class of inhabitants, else a name of the build menu, else its kind and id.
std::string building_name(const assets::BuildingType& type, const assets::BuildingTable& table,
                          const assets::TextTable* texts);

}  // namespace tavro::app
