#pragma once

#include <cstdint>
#include <utility>

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct IslandMap;

// The type and rotation a coast-bound building takes on the tile (x, y): its
// beach variant, turned as the beach piece under it, or its river-mouth
// variant on a mouth; the type and rotation unchanged anywhere else.
std::pair<const assets::BuildingType*, std::uint8_t> beach_variant(const assets::BuildingTable& table,
                                                                   const IslandMap& map,
                                                                   const assets::BuildingType& type,
                                                                   std::int32_t x, std::int32_t y,
                                                                   std::uint8_t rotation);

}  // namespace tavro::sim
