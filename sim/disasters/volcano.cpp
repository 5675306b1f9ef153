#include "sim/disasters/volcano.h"

#include "assets/building_table.h"
#include "sim/world/island_map.h"

namespace tavro::sim {

std::vector<Crater> find_craters(const IslandMap& map, const assets::BuildingTable& buildings) {
    constexpr std::size_t kMaxCraters = 2;
    std::vector<Crater> craters;
    // The piece's origin is only worked out for crater pieces, and a graphic is
    // looked up once for a run of it, as rows are mostly runs of one ground piece.
    std::uint16_t tested = MapCell::kEmpty;
    bool crater = false;
    for (std::uint32_t y = 0; y < map.height && craters.size() < kMaxCraters; ++y) {
        for (std::uint32_t x = map.width; x-- > 0 && craters.size() < kMaxCraters;) {
            const MapCell& cell = map.cell(x, y);
            if (cell.graphic != tested) {
                tested = cell.graphic;
                const assets::BuildingType* type =
                    tested == MapCell::kEmpty ? nullptr : type_of_graphic(buildings, tested);
                crater = type != nullptr && type->id == kCraterBuilding;
            }
            if (!crater) continue;
            const SubTile covering = map.sub_tile(buildings, x, y);
            if (covering.type != nullptr && covering.x == x && covering.y == y) {
                craters.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 0});
            }
        }
    }
    return craters;
}

}  // namespace tavro::sim
