#pragma once

#include <cstdint>

namespace tavro::assets {
struct BuildingType;
}

namespace tavro::sim {

struct Player;
struct World;

// Whether any city of the world has this owner.
bool owns_city(const World& world, std::uint8_t player);

// Whether the player owns a ship that is not sunk and is not a trade cart.
bool owns_ship(const World& world, std::uint8_t player);

// Whether the player may build the type: its build group is 0 or open to the
// player, and the one-off and counted groups 11 to 14 still have room.
bool building_available(const Player& player, const assets::BuildingType& type);

}  // namespace tavro::sim
