/*
 * Finds the building that covers an island tile and works out the tiles that stand for its middle
 * and its entrance. The lookup goes from the asked tile to the building's origin cell, whose
 * rotation byte then decides the footprint and the side of the door. The two tile functions work
 * from the returned record alone and don't look at the world again.
 */
#include "sim/world/building_at.h"

#include "assets/building_table.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

std::int32_t offset(std::int32_t base, std::int64_t by) {
    return static_cast<std::int32_t>(base + by);
}

}  // namespace

std::optional<BuildingAt> building_at(const World& world, const assets::BuildingTable& buildings,
                                      std::uint16_t island, TilePos tile) {
    if (island >= world.islands.size()) {
        return std::nullopt;
    }
    const IslandMap& map = world.islands[island].map;
    if (tile.x < 0 || tile.y < 0 || static_cast<std::uint32_t>(tile.x) >= map.width ||
        static_cast<std::uint32_t>(tile.y) >= map.height) {
        return std::nullopt;
    }
    const auto x = static_cast<std::uint32_t>(tile.x);
    const auto y = static_cast<std::uint32_t>(tile.y);
    const SubTile covering = map.sub_tile(buildings, x, y);
    if (covering.type == nullptr) {
        return std::nullopt;
    }
    BuildingAt found;
    found.type = covering.type;
    found.origin = {static_cast<std::int32_t>(covering.x), static_cast<std::int32_t>(covering.y)};
    found.rotation = map.cell(covering.x, covering.y).rotation;
    // An odd rotation is a quarter turn: a 4 by 3 type then covers 3 columns and 4 rows.
    const bool odd = (found.rotation & 1) != 0;
    found.width = odd ? covering.type->size_y : covering.type->size_x;
    found.height = odd ? covering.type->size_x : covering.type->size_y;
    found.city = map.cell(x, y).city;
    return found;
}

TilePos centre_tile(const BuildingAt& b) {
    const std::int64_t dx = b.width == 0 ? 0 : (std::int64_t{b.width} - 1) / 2;
    const std::int64_t dy = b.height == 0 ? 0 : (std::int64_t{b.height} - 1) / 2;
    return {offset(b.origin.x, dx), offset(b.origin.y, dy)};
}

TilePos door_tile(const BuildingAt& b) {
    if (b.type == nullptr || !b.type->door_flag) {
        return centre_tile(b);
    }
    // These are the type's unrotated sizes, not the exchanged width and height; the switch picks
    // the axis instead. A 4 by 3 type at (10, 20) has far 3 and d 1, so rotations 0 to 3 give (13,
    // 21), (11, 23), (10, 21) and (11, 20).
    const std::int64_t w = b.type->size_x;
    const std::int64_t h = b.type->size_y;
    const std::int64_t d = h == 0 ? 0 : (h - 1) / 2;
    const std::int64_t far = w == 0 ? 0 : w - 1;
    switch (b.rotation & 3) {
        case 0:
            return {offset(b.origin.x, far), offset(b.origin.y, d)};
        case 1:
            return {offset(b.origin.x, d), offset(b.origin.y, far)};
        case 2:
            return {b.origin.x, offset(b.origin.y, d)};
        default:
            return {offset(b.origin.x, d), b.origin.y};
    }
}

}  // namespace tavro::sim
