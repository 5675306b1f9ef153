#pragma once

#include <cstdint>
#include <utility>

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct IslandMap;
struct World;

// The type and rotation a coast-bound building takes on the tile (x, y): its
// beach variant, turned as the beach piece under it, or its river-mouth
// variant on a mouth; the type and rotation unchanged anywhere else.
std::pair<const assets::BuildingType*, std::uint8_t> beach_variant(const assets::BuildingTable& table,
                                                                   const IslandMap& map,
                                                                   const assets::BuildingType& type,
                                                                   std::int32_t x, std::int32_t y,
                                                                   std::uint8_t rotation);

// Writes a building's cells, as its beach variant where it stands on the
// coast, and refits the connecting pieces around it, without registering the
// building: no records, no events. Nothing on an island index out of range.
void place_tiles(World& world, const assets::BuildingTable& table, std::uint16_t island,
                 const assets::BuildingType& type, std::int32_t x, std::int32_t y, std::uint8_t rotation);

// Gives the connecting piece (a road, a wall, a bridge) on one cell the shape
// its neighbours ask for, reporting nothing; the build preview joins its
// planned pieces this way. Nothing on an island index out of range.
void fit_connection(World& world, const assets::BuildingTable& table, std::uint16_t island, std::int32_t x,
                    std::int32_t y);

}  // namespace tavro::sim
