#include "sim/disasters/volcano.h"

#include "assets/building_table.h"
#include "sim/world/island_map.h"

namespace tavro::sim {

std::vector<Crater> find_craters(const IslandMap& map, const assets::BuildingTable& buildings) {
    constexpr std::size_t kMaxCraters = 2;
    std::vector<Crater> craters;
    // A cell's building origin is only worked out for craters, and a row is
    // taken a run of one graphic at a time, right to left, as rows are mostly
    // long runs of one ground graphic.
    std::uint16_t tested = MapCell::kEmpty;
    bool crater = false;
    for (std::uint32_t y = 0; y < map.height && craters.size() < kMaxCraters; ++y) {
        for (std::uint32_t end = map.width; end > 0 && craters.size() < kMaxCraters;) {
            const std::uint32_t start = map.run_start(end - 1, y);
            const std::uint16_t graphic = map.cell(end - 1, y).graphic;
            if (graphic != tested) {
                tested = graphic;
                const assets::BuildingType* type =
                    tested == MapCell::kEmpty ? nullptr : type_of_graphic(buildings, tested);
                crater = type != nullptr && type->id == kCraterBuilding;
            }
            for (std::uint32_t x = end; crater && x-- > start && craters.size() < kMaxCraters;) {
                const SubTile covering = map.sub_tile(buildings, x, y);
                if (covering.type != nullptr && covering.x == x && covering.y == y) {
                    craters.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 0});
                }
            }
            end = start;
        }
    }
    return craters;
}

}  // namespace tavro::sim
