#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sim/world/climate.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
struct WorldIsland;
}  // namespace tavro::sim

namespace tavro::ui {
struct UnitRef;
}

// The status line's texts: what a building is called, what a unit is and what
// an island tile holds, in Halvoria's words where it has them. Each is
// Windows-1252 and empty when there is nothing to say.
namespace tavro::app {

// The building's name as the build menu shows it, or for landscape pieces
// outside the menu as Halvoria's landscape texts name them.
std::string menu_name(std::uint32_t building, const assets::TextTable& texts);

std::string unit_status(const sim::World& world, const ui::UnitRef& unit, const assets::FigureTable& figures,
                        const assets::TextTable& texts);

// What island tile (x, y) holds as the player sees it: an island the player
// has not explored shows its ground layer only.
std::string tile_status(const sim::WorldIsland& island, int x, int y, std::uint8_t player,
                        const assets::BuildingTable& buildings, const assets::TextTable& texts,
                        std::span<const sim::Climate> climates);

}  // namespace tavro::app
