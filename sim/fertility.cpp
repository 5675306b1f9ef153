#include "sim/fertility.h"

#include <algorithm>

#include "assets/building_table.h"
#include "sim/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint32_t kFull = 128;
// Below this share the crop fails on most tiles.
constexpr std::uint32_t kThriving = 42;

// Wares the drought leaves alone: trees, grass and fish.
bool drought_proof(std::uint8_t ware) {
    return ware == 52 || ware == 53 || ware == 57;
}

}  // namespace

// The ground's growth factor, lessened by the drought, decides for now; the
// island's climate and deposits weigh in once the build checks know them.
bool tile_fertile(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                  std::uint8_t ware, std::int32_t x, std::int32_t y) {
    if (island >= world.islands.size() || x < 0 || y < 0) {
        return false;
    }
    const WorldIsland& isle = world.islands[island];
    const IslandMap& map = isle.map;
    if (static_cast<std::uint32_t>(x) >= map.width || static_cast<std::uint32_t>(y) >= map.height) {
        return false;
    }
    const MapCell& ground = map.ground_cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    const assets::BuildingType* type =
        ground.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(buildings, ground.graphic);
    std::uint32_t share = type == nullptr ? kFull : std::min<std::uint32_t>(type->edge_growth, kFull);
    if (!drought_proof(ware)) {
        share -= (share * isle.drought) >> 7;
    }
    return share >= kThriving;
}

}  // namespace tavro::sim
