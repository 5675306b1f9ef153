#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "assets/island_templates.h"
#include "sim/generation/package_islands.h"

namespace tavro::assets {
struct BuildingTable;
struct GameDirectory;
struct Island;
}  // namespace tavro::assets

namespace tavro::sim {

namespace templates = assets::templates;

// What the world planner needs to know of one island template.
struct TemplateInfo {
    std::uint8_t climate = 0;  // 0 north, 1 south
    std::uint8_t size_class = 0;
    std::uint16_t number = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t native = 0;  // a native-village variant of the same size exists
    std::uint8_t volcano = 0;
    std::uint8_t large_mountains = 0;  // ore mountains of Erzbergnr 0
    std::uint8_t small_mountains = 0;  // and of 1
    std::uint8_t package = 0;          // a package island

    friend bool operator==(const TemplateInfo&, const TemplateInfo&) = default;
};

// Every template of the installation (north before south, class by class,
// numbers ascending) that loads and holds an island, then every package
// island that does. Templates that cannot be read are left out.
std::vector<TemplateInfo> island_templates(const assets::GameDirectory& directory,
                                           const assets::BuildingTable& buildings,
                                           std::span<const PackageIsland> package_islands);
// The package islands' part of that list alone: each package island that
// loads, under the number the package islands' numbering gives it.
std::vector<TemplateInfo> package_island_templates(const assets::BuildingTable& buildings,
                                                   std::span<const PackageIsland> package_islands);

// Adds the island's volcano and ore mountains to `info`, each building once.
void count_template_features(TemplateInfo& info, const assets::Island& island,
                             const assets::BuildingTable& buildings);

}  // namespace tavro::sim
