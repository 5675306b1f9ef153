#pragma once

// Buildings taken down otherwise than by their owners: by fire, lava,
// soldiers and scripts into their ruins, taken by the soldiers of a settling
// player from a neutral town, and the cities of natives and computers given up
// once nothing holds them any more.

#include <cstdint>
#include <vector>

#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct ConstructionEvent;

// Destroys the building whose origin is `origin` into its ruin (or the
// ground), and gives up its native village or computer town when that was its
// last anchor; false when no building has exactly that origin.
bool destroy_building(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                      TilePos origin, std::vector<ConstructionEvent>* events);

// Whether a native village keeps no watch tower, no market or Kontor that
// stands and no dwelling of its people; false for a city that does not exist.
bool native_village_gone(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                         std::uint8_t city);

// The same for a computer player's town, whose dwellings are its houses.
bool computer_city_gone(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                        std::uint8_t city);

// Hands the neutral building whose origin is `origin` to the attacker's city
// whose territory already covers all of it; false when the attacker is no
// settler, the building is not neutral or no city of the attacker covers it.
bool capture_neutral_building(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                              TilePos origin, std::uint8_t attacker, std::vector<ConstructionEvent>* events);

// Gives up the computer players' cities whose Kontor lies razed and that have
// nothing left; answers how many.
std::uint64_t give_up_razed_cities(World& world, const assets::BuildingTable& buildings,
                                   std::vector<ConstructionEvent>* events);

}  // namespace tavro::sim
