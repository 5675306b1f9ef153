#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/construction/build_plan.h"
#include "sim/construction/construction.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

// A planned building waiting for material.
struct Blueprint {
    std::uint8_t player = 0;
    std::uint16_t island = 0;
    std::uint32_t building = 0;  // building id
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t rotation = 0;
    std::uint8_t animation = 0;
    friend bool operator==(const Blueprint&, const Blueprint&) = default;
};

// A city whose blueprints are built automatically.
struct BlueprintAuto {
    std::uint8_t player = 0;
    std::uint16_t island = 0;
    std::uint8_t city = 0;
    friend bool operator==(const BlueprintAuto&, const BlueprintAuto&) = default;
};

struct World;
struct BuildOrder;
struct BlueprintOrder;

// The most blueprints one player keeps, over all islands.
inline constexpr std::size_t kMaxBlueprints = 20000;

// The check of placing blueprints: the build check without money and
// materials, in which a Kontor and every item outside a city are refused as
// outside the city, so that blueprints never found a city.
BuildPlan plan_blueprints(const World& world, const assets::BuildingTable& table, const BuildOrder& order);
// The same into a plan whose item storage is reused.
void plan_blueprints(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                     BuildPlan& plan);

// Carries out a blueprint order: adds, drops, builds or switches automatic
// building; answers how many blueprints were added, dropped or built (for
// kind 3, 1 when the list changed), 0 when refused or nothing was done.
std::size_t execute_blueprints(World& world, const assets::BuildingTable& table, const BlueprintOrder& order,
                               const std::vector<std::string>& names, std::vector<ConstructionEvent>* events);

// The tiles a blueprint covers; none for a building the table does not know.
std::optional<Footprint> blueprint_footprint(const assets::BuildingTable& table, const Blueprint& blueprint);

// The index of the player's blueprint covering the island tile, the latest
// placed first; none when no blueprint covers it.
std::optional<std::size_t> blueprint_at(const World& world, const assets::BuildingTable& table,
                                        std::uint8_t player, std::uint16_t island, TilePos tile);
// The number of the city whose land the blueprint's origin lies on; 255 none.
std::uint8_t blueprint_city(const World& world, const Blueprint& blueprint);
// The summed bill of the player's blueprints in a city.
BuildBill blueprint_costs(const World& world, const assets::BuildingTable& table, std::uint8_t player,
                          std::uint16_t island, std::uint8_t city);
// Whether the city builds the player's blueprints automatically.
bool blueprint_auto(const World& world, std::uint8_t player, std::uint16_t island, std::uint8_t city);

// Builds the waiting blueprints of the cities with automatic building;
// answers how many were built.
std::size_t build_auto_blueprints(World& world, const assets::BuildingTable& buildings,
                                  const std::vector<std::string>& names,
                                  std::vector<ConstructionEvent>* events);

// Drops the blueprints under the buildings the events report as written.
void drop_covered_blueprints(World& world, const assets::BuildingTable& buildings,
                             std::span<const ConstructionEvent> events);

}  // namespace tavro::sim
