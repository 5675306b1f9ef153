/*
 * Works out which tiles a building reaches and which cells can be walked on. catchment_of turns a
 * type, rotation and origin into a centre, a radius and flags for even sides; in_shape then tests
 * a tile against half widths such as circle_table holds per radius. A half width tells, for a
 * row's distance from the centre, how far the shape extends to either side. walkable and
 * type_of_cell answer for a single map cell.
 */
#include "sim/paths/catchment.h"

#include <algorithm>
#include <array>
#include <limits>

#include "assets/building_table.h"
#include "sim/world/island_map.h"

namespace tavro::sim {

namespace bk = building_kind;

namespace {

using CircleTable = std::array<std::vector<std::uint8_t>, 256>;

// Made inside the static's initialiser: an allocation failure unwinds this
// local (highest radius first) and leaves the static unmade.
CircleTable make_circle_table() {
    CircleTable table;
    for (std::uint32_t r = 0; r < table.size(); ++r) {
        table[r] = circle_half_widths(r);
    }
    return table;
}

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<std::uint8_t> circle_half_widths(std::uint32_t radius) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(radius) + 1, 0);
    const std::int64_t r = radius;
    std::int64_t d = 1 - r;
    std::int64_t x = 0;
    std::int64_t y = r;
    // Entries are kept in a byte: radii above 255 are not asked for by the game.
    const auto widen = [&row](std::int64_t at, std::int64_t value) {
        auto& entry = row[static_cast<std::size_t>(at)];
        entry = static_cast<std::uint8_t>(std::max<std::int64_t>(entry, value));
    };
    // Midpoint circle walk over one eighth, mirrored by the second widen. A row can be met more
    // than once, so widen keeps the largest value: for radius 2 row 2 gets 0, then 1, and the
    // result is {2, 2, 1}.
    while (true) {
        widen(y, x);
        widen(x, y);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        const std::int64_t previous = x;
        ++x;
        if (previous >= y) {
            break;
        }
    }
    // The walk leaves {1, 0} here, a plus shape; this widens it to the full 3 x 3 square.
    if (radius == 1) {
        row[1] = 1;
    }
    return row;
}

const std::vector<std::uint8_t>& circle_table(std::uint8_t radius) {
    // The 256 entries cover every std::uint8_t, so the index needs no check.
    static const CircleTable table = make_circle_table();
    return table[radius];
}

bool in_shape(const Catchment& catchment, const std::vector<std::uint8_t>& half_widths, TilePos tile) {
    std::int64_t dy = static_cast<std::int64_t>(tile.y) - catchment.centre.y;
    // An even footprint has two middle rows, both at distance 0: size 4 from 10 has its centre at
    // 11, and 12 counts as 0 as well. This has to come before the sign is dropped.
    if (dy > 0) {
        dy -= catchment.even_y;
    }
    std::int64_t dx = static_cast<std::int64_t>(tile.x) - catchment.centre.x;
    if (dx > 0) {
        dx -= catchment.even_x;
    }
    dy = dy < 0 ? -dy : dy;
    dx = dx < 0 ? -dx : dx;
    if (dy > catchment.radius || static_cast<std::size_t>(dy) >= half_widths.size()) {
        return false;
    }
    return dx <= half_widths[static_cast<std::size_t>(dy)];
}

Catchment catchment_of(const assets::BuildingType& type, std::uint8_t rotation, TilePos origin) {
    // Odd rotations swap the sides: 3 x 2 at (10, 20) has centre (11, 20) with even_y set, and
    // turned once (10, 21) with even_x set.
    const bool swapped = (rotation & 1) != 0;
    const std::int64_t w = swapped ? type.size_y : type.size_x;
    const std::int64_t h = swapped ? type.size_x : type.size_y;
    Catchment c;
    // A size of 0 is the same as 1: the footprint has a first tile at least.
    c.centre.x = saturate(origin.x + std::max<std::int64_t>(w - 1, 0) / 2);
    c.centre.y = saturate(origin.y + std::max<std::int64_t>(h - 1, 0) / 2);
    c.radius = type.radius;
    // 0 is even too but counts as one tile, so it must not set the flag.
    c.even_x = w % 2 == 0 && w > 0 ? 1 : 0;
    c.even_y = h % 2 == 0 && h > 0 ? 1 : 0;
    return c;
}

bool catchment_covers_water(const assets::BuildingType& type) {
    constexpr std::int32_t kFishery = 6;      // FISCHEREI
    constexpr std::int32_t kWatchTower = 16;  // WACHTURM
    return type.production_kind == kFishery || type.production_kind == kWatchTower ||
           type.kind == bk::kTower || type.kind == bk::kShoreTower;
}

bool walkable(const assets::BuildingType& type, const MapCell& cell, WalkClass walk_class) {
    const std::int32_t kind = type.kind;
    if (walk_class == WalkClass::water) {
        // Relies on the order of the kinds: one numbered between these two becomes passable for
        // the water class.
        return kind >= bk::kSea && kind <= bk::kRiverMouth;
    }
    switch (kind) {
        case bk::kRoad:
        case bk::kSquare:
        case bk::kBridge:
        case bk::kPier:
            return true;
        case bk::kBareGround:
        case bk::kRuin:
        case bk::kShoreRuin:
            return walk_class == WalkClass::ground;
        case bk::kGate:
            // Only the middle piece is the passage; the rest is the gatehouse.
            return gate_passage(type, cell);
        default:
            return false;
    }
}

const assets::BuildingType* type_of_cell(const assets::BuildingTable& table, const MapCell& cell) {
    // walkable takes the type by reference, so a caller has to handle this null first.
    if (cell.graphic == MapCell::kEmpty) {
        return nullptr;
    }
    return type_of_graphic(table, cell.graphic);
}

}  // namespace tavro::sim
