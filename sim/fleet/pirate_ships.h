#pragma once

// The pirates' numbers: how many nests and ships they keep, and the stripes
// of the map their new ships spread over.

#include <cstdint>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct Rules;
struct City;
struct Player;

// The figure of the pirates' ships.
inline constexpr std::uint16_t kPirateShipFigure = 31;

// The ship step (0 to 4) of the highest unlock level the player has reached.
std::uint32_t civilisation_level(const Player& player);

// Whether pirates sail in this game: the rule's choice, else the World's flag.
bool pirates_enabled(const World& world, const Rules& rules);
// How many nests the pirates count on; at least 1.
std::uint32_t pirate_nests(const World& world, const Rules& rules);
// Pirate ships per nest: the civilisation level (0 to 4) of the furthest
// human or computer player.
std::uint32_t pirate_max_ships(const World& world);
// The stripe (0 to count - 1) of the map's longer side that the tile lies in.
std::uint32_t pirate_region(const World& world, std::uint32_t x, std::uint32_t y, std::uint32_t count);
// A nest offers its most valuable goods at a low price.
void pirate_nest_offer(World& world, const assets::BuildingTable& buildings, City& city);

}  // namespace tavro::sim
