#include "sim/disasters/volcano.h"

#include "assets/building_table.h"
#include "sim/world/island_map.h"

namespace tavro::sim {

std::vector<Crater> find_craters(const IslandMap& map, const assets::BuildingTable& buildings) {
    constexpr std::size_t kMaxCraters = 2;
    std::vector<Crater> craters;
    for (std::uint32_t y = 0; y < map.height && craters.size() < kMaxCraters; ++y) {
        for (std::uint32_t x = map.width; x-- > 0 && craters.size() < kMaxCraters;) {
            // The piece's origin is only worked out for crater pieces.
            const MapCell& cell = map.cell(x, y);
            if (cell.graphic == MapCell::kEmpty) continue;
            const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
            if (type == nullptr || type->id != kCraterBuilding) continue;
            const SubTile covering = map.sub_tile(buildings, x, y);
            if (covering.type != nullptr && covering.x == x && covering.y == y) {
                craters.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 0});
            }
        }
    }
    return craters;
}

}  // namespace tavro::sim
