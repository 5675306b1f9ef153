#pragma once

// What the island knows of trade carts: the towns a cart stands at, the carts
// a player keeps on an island and how many it may keep, and where carts drive.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct Ship;

// The island whose rectangle holds world cell (x, y); none on the open sea
// or off the map.
std::optional<std::uint16_t> island_of_cell(const World& world, std::int64_t x, std::int64_t y);

// The indexes of the cities with a market place or trading-post cell within
// `reach` cells of world cell (x, y) on that cell's island, ascending, each
// once; empty at sea, off the map or for a negative reach.
void cities_near_cart(const World& world, const assets::BuildingTable& buildings, std::int64_t x,
                      std::int64_t y, std::int64_t reach, std::vector<std::size_t>& out);

// The player's first cart on the island that has not sunk, or null.
const Ship* trade_cart_of(const World& world, std::uint8_t player, std::uint16_t island);
// The ids of all of them.
std::vector<std::uint32_t> trade_carts_of(const World& world, std::uint8_t player, std::uint16_t island);
// The market places and trading posts in use that the player owns on the
// island: as many carts it may keep there.
std::uint32_t cart_places(const World& world, const assets::BuildingTable& buildings, std::uint8_t player,
                          std::uint16_t island);
// Whether world cell (x, y) lies on an island and carts may drive on its building.
bool cart_drivable(const World& world, const assets::BuildingTable& buildings, std::int64_t x,
                   std::int64_t y);

}  // namespace tavro::sim
