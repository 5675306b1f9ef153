/*
 * Gives every crop cell on the islands a growth entry if it has none yet. add_missing_growth
 * leaves existing entries as they are and appends the new ones by island, row and column, so a
 * second call on an unchanged world adds nothing.
 */
#include "sim/growth.h"

#include <algorithm>

#include "sim/world.h"

namespace tavro::sim {

namespace {
// Compared with a type's production_kind, not with its kind.
constexpr std::int32_t kCropKind = 10;
}

void add_missing_growth(World& world, const assets::BuildingTable& buildings) {
    std::vector<std::uint64_t> have;
    have.reserve(world.growth.size());
    for (const GrowthEntry& g : world.growth) {
        have.push_back(World::cell_key(g.island, g.x, g.y));
    }
    // binary_search below needs sorted keys. New entries needn't join the list, because the loops
    // visit each cell once.
    std::sort(have.begin(), have.end());
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const IslandMap& map = world.islands[i].map;
        const auto island = static_cast<std::uint16_t>(i);
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                const MapCell& cell = map.cell(x, y);
                if (cell.graphic == MapCell::kEmpty) {
                    continue;
                }
                const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
                if (type == nullptr || type->production_kind != kCropKind) {
                    continue;
                }
                const auto cx = static_cast<std::uint16_t>(x);
                const auto cy = static_cast<std::uint16_t>(y);
                if (std::binary_search(have.begin(), have.end(), World::cell_key(island, cx, cy))) {
                    continue;
                }
                GrowthEntry entry;
                entry.island = island;
                entry.x = cx;
                entry.y = cy;
                entry.clock = type->growth_class;
                // The mask keeps the index within 0 to 31: class 33 reads phase 1.
                entry.phase = world.growth_phases[type->growth_class & 31];
                // Types with an animation time start at stage 0; the others take over the stage
                // stored in the map cell.
                entry.stage = type->anim_time != 0 ? 0 : cell.stage;
                world.growth.push_back(entry);
            }
        }
    }
}

// Crops stand still until their growth is written.
std::uint32_t advance_growth(World&, const assets::BuildingTable&, std::uint32_t) {
    return 0;
}

}  // namespace tavro::sim
