/*
 * Tests whether a point lies within a circle of radius 5 around the centre of the footprint that
 * starts at a given cell.
 */
#include "sim/harbour_reach.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "sim/catchment.h"
#include "sim/world.h"

namespace tavro::sim {

namespace {

constexpr std::int64_t kReach = 5;

// The distance from the footprint's centre cell along one axis; an even
// footprint has two centre cells, so the far side is one closer.
std::int64_t from_centre(std::int64_t p, std::int64_t start, std::int64_t size) {
    // Size 4 from 10 has centre cells 11 and 12: p = 12 gives 1, lowered to 0, and p = 13 gives 2,
    // lowered to 1, which matches p = 10 on the near side.
    std::int64_t d = p - (start + (size - 1) / 2);
    if (d > 0 && size % 2 == 0) --d;
    return d;
}

}  // namespace

bool building_in_reach(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                       std::uint32_t x, std::uint32_t y, std::int32_t px, std::int32_t py) {
    if (island >= world.islands.size()) return false;
    const WorldIsland& home = world.islands[island];
    if (x >= home.map.width || y >= home.map.height) return false;
    const MapCell& cell = home.map.cell(x, y);
    std::int64_t width = 1;
    std::int64_t depth = 1;
    if (const assets::BuildingType* type = type_of_cell(buildings, cell)) {
        width = type->size_x;
        depth = type->size_y;
        // An odd rotation lays the footprint on its side, so a 2 by 3 building spans 3 by 2.
        if ((cell.rotation & 1) != 0) std::swap(width, depth);
    }
    const std::int64_t dy = from_centre(py, std::int64_t{home.y} + y, depth);
    if (std::llabs(dy) > kReach) return false;
    const std::int64_t dx = from_centre(px, std::int64_t{home.x} + x, width);
    const std::vector<std::uint8_t>& row = circle_table(kReach);
    const auto k = static_cast<std::size_t>(std::llabs(dy));
    // row[k] serves as the widest |dx| allowed k rows from the centre.
    return k < row.size() && std::llabs(dx) <= row[k];
}

}  // namespace tavro::sim
