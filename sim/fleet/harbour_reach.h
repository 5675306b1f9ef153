#pragma once

// How close a ship must lie to a building to trade with it, be repaired
// there or attack it; which trading post a ship lies at, whether it trades,
// and where a ship's crew could found a new one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct City;

// The centre cell of a building's reach in world tiles, and whether the
// footprint is even in each direction (the reach then stretches one cell
// further to the right, respectively to the bottom).
struct BuildingReach {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool even_x = false;
    bool even_y = false;
};

// The reach of the building whose origin is cell (x, y) of the island; none
// for a missing island or a cell off its map.
std::optional<BuildingReach> building_reach(const World& world, const assets::BuildingTable& buildings,
                                            std::uint16_t island, std::uint32_t x, std::uint32_t y);
bool in_reach(const BuildingReach& reach, std::int64_t px, std::int64_t py);
// The extreme world tiles that in_reach accepts, as (min_x, min_y, max_x, max_y).
std::array<std::int64_t, 4> reach_bounds(const BuildingReach& reach);

// Whether world tile (px, py) lies within reach of the building whose origin
// is cell (x, y) of the island: the radius-5 disc round the building's centre
// cell, one cell wider to the right and to the bottom for an even size. A
// cell without a building counts as a building of one tile; a missing island
// or a cell off its map reaches nothing.
bool building_in_reach(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                       std::uint32_t x, std::uint32_t y, std::int32_t px, std::int32_t py);

// The index of the first city whose trading post has the world tile in reach.
std::optional<std::size_t> kontor_in_reach(const World& world, const assets::BuildingTable& buildings,
                                           std::int32_t px, std::int32_t py);

// Whether the city's trading post trades: any post does unless its type is
// indestructible (`destroy_flag`); such a post only while its owner is a
// person or a computer still in the game. A city without a post does not.
bool kontor_open(const World& world, const assets::BuildingTable& buildings, const City& city);

// A free land cell where a ship's crew could found a trading post.
struct KontorSite {
    std::uint16_t island = 0;
    std::int32_t x = 0;  // island-local
    std::int32_t y = 0;
    friend bool operator==(const KontorSite&, const KontorSite&) = default;
};

// The free land cell nearest to a world tile on that tile's island, within
// four cells and outside the zones of its markets and trading posts, reached
// without squeezing through a diagonal gap; none on the open sea.
std::optional<KontorSite> kontor_site_near(const World& world, const assets::BuildingTable& buildings,
                                           std::int32_t x, std::int32_t y);

}  // namespace tavro::sim
