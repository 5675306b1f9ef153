#include "sim/fleet/harbour_reach.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::int64_t kReach = 5;

}  // namespace

std::optional<BuildingReach> building_reach(const World& world, const assets::BuildingTable& buildings,
                                            std::uint16_t island, std::uint32_t x, std::uint32_t y) {
    if (island >= world.islands.size()) return std::nullopt;
    const WorldIsland& home = world.islands[island];
    if (x >= home.map.width || y >= home.map.height) return std::nullopt;
    const MapCell& cell = home.map.cell(x, y);
    std::int64_t width = 1;
    std::int64_t depth = 1;
    if (const assets::BuildingType* type = type_of_cell(buildings, cell)) {
        width = type->size_x;
        depth = type->size_y;
        if ((cell.rotation & 1) != 0) std::swap(width, depth);
    }
    return BuildingReach{std::int64_t{home.x} + x + (width - 1) / 2,
                         std::int64_t{home.y} + y + (depth - 1) / 2, width % 2 == 0, depth % 2 == 0};
}

bool in_reach(const BuildingReach& reach, std::int64_t px, std::int64_t py) {
    std::int64_t dy = py - reach.y;
    if (dy > 0 && reach.even_y) --dy;
    if (dy > kReach || dy < -kReach) return false;
    std::int64_t dx = px - reach.x;
    if (dx > 0 && reach.even_x) --dx;
    if (dx > kReach || dx < -kReach) return false;
    return std::llabs(dx) <= circle_table(kReach)[static_cast<std::size_t>(std::llabs(dy))];
}

bool building_in_reach(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                       std::uint32_t x, std::uint32_t y, std::int32_t px, std::int32_t py) {
    const std::optional<BuildingReach> reach = building_reach(world, buildings, island, x, y);
    return reach && in_reach(*reach, px, py);
}

}  // namespace tavro::sim
