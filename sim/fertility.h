#pragma once

#include <cstdint>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;

// Whether the crop or deposit `ware` thrives on the island tile now, under the
// island's current drought. False for a tile that does not exist.
bool tile_fertile(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                  std::uint8_t ware, std::int32_t x, std::int32_t y);

}  // namespace tavro::sim
