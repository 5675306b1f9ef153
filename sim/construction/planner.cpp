/*
 * Decides whether a building may stand at a place, and keeps the working data for checking several
 * buildings of one order. can_place goes from the map bounds through city and tile rules to units
 * and enemies, and returns the first refusal it meets. Footprints marked by take lie in the
 * scratch buffer, where can_place reads them as overlaps. Soldier positions are gathered on the
 * first query and reused, so the scratch must be reset before planning on another island or after
 * soldiers have moved.
 */
#include "sim/construction/planner.h"

#include <algorithm>
#include <array>

#include "assets/building_table.h"
#include "sim/construction/build_check.h"
#include "sim/orders/command.h"
#include "sim/paths/catchment.h"
#include "sim/towns/growth.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::int64_t kFine = 4096;  // position units per world tile
constexpr std::int64_t kHalf = 2048;
constexpr std::uint8_t kStones = 54;

namespace kind = building_kind;

constexpr std::int32_t kProdRipe = 9;
constexpr std::int32_t kGrowingProduction = 10;
constexpr std::int32_t kMarketProduction = 7;
constexpr std::int32_t kWatchTowerProduction = 16;

// Kinds on which land units may stand without hindering the building.
constexpr std::array<std::int32_t, 7> kNo = {1, 11, 12, 13, 18, 29, 30};

// The tile before a mine's face, by rotation.
constexpr std::array<TilePos, 4> kSide = {{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}};

bool one_of(std::int32_t k, std::initializer_list<std::int32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

bool natural(std::int32_t k) {
    return k == kind::kForest || k == kind::kBareGround || k == kind::kRuin;
}

// The money a wall's family costs: read from the family's base record of its
// cost template, so that every piece of a family compares alike.
std::int64_t family_money(const assets::BuildingTable& table, const assets::BuildingType& type) {
    const assets::BuildingType* costs = cost_template(table, type);
    if (costs == nullptr) return 0;
    // A cross_base of 0 or less names no base record; the template's own price then counts, as it
    // does when the lookup fails.
    const assets::BuildingType* base =
        costs->cross_base > 0 ? table.by_record(static_cast<std::uint32_t>(costs->cross_base)) : nullptr;
    return (base != nullptr ? base : costs)->cost_money;
}

// A wall over a wall of another family: never over the family of its own
// beach or mouth variant, else only when it costs more.
bool wall_upgrade(const assets::BuildingTable& table, const assets::BuildingType& wall,
                  const assets::BuildingType& existing) {
    if (wall.beach_offset != 0) {
        if (const assets::BuildingType* beach = table.by_record(wall.record + wall.beach_offset)) {
            if (existing.cross_base == beach->cross_base) return false;
            if (beach->mouth_offset != 0) {
                const assets::BuildingType* mouth = table.by_record(beach->record + beach->mouth_offset);
                if (mouth != nullptr && existing.cross_base == mouth->cross_base) return false;
            }
        }
    }
    // The comparison is strict, so two families of equal price cannot replace each other.
    return family_money(table, wall) > family_money(table, existing);
}

// Whether a building of `type` may stand on a tile showing `existing`.
bool may_stand_on(const assets::BuildingTable& table, const assets::BuildingType& type,
                  const assets::BuildingType& existing) {
    const std::int32_t k = existing.kind;
    switch (type.kind) {
        case kind::kRoad:
            // A road goes over another road only when the families differ; laying the same family
            // again is refused.
            return natural(k) || (k == kind::kRoad && existing.cross_base != type.cross_base);
        case kind::kGate:
            return one_of(k, {1, 4, 6, 10, 11, 12});
        case kind::kWall:
        case kind::kShoreWall: {
            if (natural(k) || (k >= 23 && k <= 27) || k == kind::kShoreRuin) return true;
            const bool same_family = existing.cross_base == type.cross_base;
            // Within one family a wall may replace a shore wall or a tower, but not a plain wall,
            // which would change nothing in price or family.
            if (same_family) return k == kind::kShoreWall || k == kind::kTower || k == kind::kShoreTower;
            return (k == kind::kWall || k == kind::kShoreWall) && wall_upgrade(table, type, existing);
        }
        case kind::kTower:
            return one_of(k, {4, 5, 6, 7, 10, 11, 12, 23, 25, 26, 27, 29});
        case kind::kSquare:
            return k == kind::kRoad || natural(k);
        case kind::kBridge:
            return k == kind::kRiver || k == kind::kBridge;
        case kind::kBeachHouse:
            return k == 23 || k == 27;
        case kind::kPier:
            return one_of(k, {23, 25, 26, 27, 29}) || (k == kind::kPier && existing.id != type.id);
        case kind::kSlope:
        case kind::kSlopeCorner:
        case kind::kSlopeSpring:
            return false;
        case kind::kMine:
            return k == kind::kSlope;
        case kind::kHq:
            return one_of(k, {1, 10, 11, 12, 13});
        case kind::kHarbour:
            return one_of(k, {1, 4, 5, 10, 11, 12, 13, 23, 25, 26, 27, 29});
        case kind::kWaterMill:
            return natural(k) || k == kind::kRiver;
        default:
            break;
    }
    // Only kinds without a case of their own get this far, so the crop rule below does not touch
    // roads, walls and the like.
    if (!natural(k)) return false;
    // A field may not be planted over a crop of its own kind.
    if (type.production_kind == kGrowingProduction &&
        (existing.production_kind == kProdRipe || existing.production_kind == kGrowingProduction)) {
        // Ware 0 blocks nothing. Otherwise a field is refused over a growing or ripe crop of the
        // same ware, and allowed over one of another ware.
        const std::uint8_t ware = crop_ware(table, type);
        if (ware != 0 && crop_ware(table, existing) == ware) return false;
    }
    return true;
}

// Whether every tile of one edge of the footprint lies in the city.
bool edge_in_city(const IslandMap& map, const Footprint& f, std::uint8_t city) {
    // Expects a footprint of at least one tile that lies on the map; can_place has tested the
    // bounds before it calls this.
    const auto x0 = static_cast<std::uint32_t>(f.x);
    const auto y0 = static_cast<std::uint32_t>(f.y);
    const auto row_in = [&](std::uint32_t y) {
        for (std::uint32_t x = x0; x < x0 + f.width; ++x) {
            if (map.cell(x, y).city != city) return false;
        }
        return true;
    };
    const auto column_in = [&](std::uint32_t x) {
        for (std::uint32_t y = y0; y < y0 + f.height; ++y) {
            if (map.cell(x, y).city != city) return false;
        }
        return true;
    };
    // One full edge is enough: a 3 by 3 footprint passes with three cells of one outer row in the
    // city and the other six outside.
    return row_in(y0) || row_in(y0 + f.height - 1) || column_in(x0) || column_in(x0 + f.width - 1);
}

}  // namespace

// Odd rotations swap the sides, while x and y stay the corner with the lowest coordinates: a 2 by
// 3 type covers 3 by 2 tiles at rotation 1 or 3.
Footprint footprint_of(const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                       std::uint8_t rotation) {
    const bool odd = (rotation & 1) != 0;
    return {x, y, odd ? type.size_y : type.size_x, odd ? type.size_x : type.size_y};
}

void PlannerScratch::reset(std::size_t tiles) {
    // Only the marked tiles are cleared, so the work follows the size of the last plan and not
    // that of the map. The list has to be walked before it is emptied, or old marks would stay
    // behind as false overlaps.
    for (const std::uint32_t tile : taken_tiles) {
        taken[tile] = 0;
    }
    taken_tiles.clear();
    if (taken.size() < tiles) {
        taken.resize(tiles, 0);
    }
    units.positions.clear();
    units.gathered = false;
}

PlannerScratch& planner_scratch() {
    // Calls on one thread get the same object, so a plan must be done with it before another one
    // resets it.
    thread_local PlannerScratch scratch;
    return scratch;
}

bool UnitsOnIsland::in_the_way(const World& world, const WorldIsland& island, const Footprint& f) {
    const std::int64_t ox = island.x;
    const std::int64_t oy = island.y;
    // The list stays as it is until reset, whichever island is passed later.
    if (!gathered) {
        gathered = true;
        const std::int64_t left = ox * kFine - kHalf;
        const std::int64_t right = (ox + island.map.width) * kFine + kHalf;
        const std::int64_t top = oy * kFine - kHalf;
        const std::int64_t bottom = (oy + island.map.height) * kFine + kHalf;
        for (const Soldier& unit : world.soldiers) {
            if (left <= unit.x && unit.x < right && top <= unit.y && unit.y < bottom) {
                // With y first, the sorted list runs by rows and can be searched by y.
                positions.emplace_back(unit.y, unit.x);
            }
        }
        std::sort(positions.begin(), positions.end());
    }
    // The footprint is widened by half a tile on each side. One tile at world x 10 blocks
    // positions from 38912 up to but not including 47104, that is 40960 - 2048 to 45056 + 2048.
    const std::int64_t x0 = (ox + f.x) * kFine - kHalf;
    const std::int64_t x1 = (ox + f.x + f.width) * kFine + kHalf;
    const std::int64_t y0 = (oy + f.y) * kFine - kHalf;
    const std::int64_t y1 = (oy + f.y + f.height) * kFine + kHalf;
    // The search skips soldiers above the strip and the loop stops below it. In between x is not
    // in order across rows, so it is tested for each soldier.
    for (auto it = std::lower_bound(positions.begin(), positions.end(), std::make_pair(y0, x0));
         it != positions.end() && it->first < y1; ++it) {
        if (x0 <= it->second && it->second < x1) return true;
    }
    return false;
}

bool Planner::enemy_near(const Footprint& f, std::int32_t radius) const {
    const std::int64_t ox = island.x;
    const std::int64_t oy = island.y;
    const std::int64_t x0 = (ox + f.x) * kFine;
    const std::int64_t x1 = (ox + f.x + f.width) * kFine;
    const std::int64_t y0 = (oy + f.y) * kFine;
    const std::int64_t y1 = (oy + f.y + f.height) * kFine;
    const std::int64_t reach = std::int64_t{radius} * kFine;
    for (const Soldier& unit : world.soldiers) {
        if (unit.island != order.island || !world.diplomacy.hostile(order.player, unit.owner)) continue;
        // Distance is taken to the nearest point of the footprint and is 0 along an axis where the
        // soldier is within its span. Squares are compared, which saves the root: at radius 2, a
        // soldier 2 tiles off in a straight line is near, one 2 tiles off in x and 1 in y is not.
        const std::int64_t dx = std::max({std::int64_t{0}, x0 - unit.x, unit.x - x1});
        const std::int64_t dy = std::max({std::int64_t{0}, y0 - unit.y, unit.y - y1});
        if (dx * dx + dy * dy <= reach * reach) return true;
    }
    return false;
}

void Planner::take(const Footprint& f) {
    const IslandMap& map = island.map;
    for (std::uint32_t y = static_cast<std::uint32_t>(f.y); y < f.y + std::uint64_t{f.height}; ++y) {
        for (std::uint32_t x = static_cast<std::uint32_t>(f.x); x < f.x + std::uint64_t{f.width}; ++x) {
            // Tiles are numbered row by row: on a map 50 wide, (3, 2) is 103. The footprint must
            // lie on the map, since the index is not tested here.
            const std::uint32_t tile = y * map.width + x;
            // A tile enters the list once, even where footprints overlap.
            if (scratch.taken[tile] == 0) {
                scratch.taken[tile] = 1;
                scratch.taken_tiles.push_back(tile);
            }
        }
    }
}

BuildRefusal Planner::can_place(const assets::BuildingType& type, std::uint8_t city, std::uint8_t rotation,
                                std::int32_t x, std::int32_t y) const {
    const IslandMap& map = island.map;
    const Footprint f = footprint_of(type, x, y, rotation);
    // This comes first because the steps below index cells and the taken buffer without testing
    // bounds. The sums are 64-bit so that a large x cannot wrap.
    if (x < 0 || y < 0 || std::int64_t{x} + f.width > map.width || std::int64_t{y} + f.height > map.height) {
        return BuildRefusal::outside_island;
    }
    if (city == 255 && !type.place_flag && !neutral) {
        return BuildRefusal::outside_city;
    }
    if (type.kind == kind::kMine && type.ware != kStones &&
        !mine_has_deposit(world, table, order.island, type, x, y, rotation)) {
        return BuildRefusal::no_ore;
    }
    // Open land means that tiles of no city (255) are accepted too. A market gets this once one
    // whole edge lies in the city, so it may reach out over unowned ground; a tile of another city
    // still refuses it.
    bool open_land = neutral;
    if (type.production_kind == kMarketProduction || world.rule_copy.bugs.building_radius) {
        if (!edge_in_city(map, f, city)) return BuildRefusal::outside_city;
        open_land = true;
    }
    for (std::uint32_t ty = static_cast<std::uint32_t>(y); ty < y + std::uint64_t{f.height}; ++ty) {
        for (std::uint32_t tx = static_cast<std::uint32_t>(x); tx < x + std::uint64_t{f.width}; ++tx) {
            const MapCell& cell = map.cell(tx, ty);
            if (cell.city != city && !(cell.city == 255 && open_land)) return BuildRefusal::outside_city;
            const assets::BuildingType* existing = type_of_cell(table, cell);
            // A cell whose type cannot be found counts as bad terrain.
            if (existing == nullptr || !may_stand_on(table, type, *existing)) return BuildRefusal::terrain;
            if (scratch.taken[ty * map.width + tx] != 0) return BuildRefusal::overlaps;
        }
    }
    if (std::find(kNo.begin(), kNo.end(), type.kind) == kNo.end() &&
        scratch.units.in_the_way(world, island, f)) {
        return BuildRefusal::unit_in_way;
    }
    // The reach is the tower's radius and two tiles more: radius 8 refuses when a hostile soldier
    // is within 10 tiles.
    if (type.production_kind == kWatchTowerProduction && !order.from_editor &&
        !world.rule_copy.bugs.towers_near_enemies && enemy_near(f, std::int32_t{type.radius} + 2)) {
        return BuildRefusal::enemy_near;
    }
    return BuildRefusal::ok;
}

bool mine_has_deposit(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                      const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                      std::uint8_t rotation) {
    if (island >= world.islands.size()) return false;
    // The deposit is matched by the origin of the piece before the mine, not by the tile looked
    // at. At rotation 0 a mine at (10, 7) looks at (9, 7); if the piece there starts at (8, 6),
    // the deposit must be recorded at (8, 6) with the mine's ware.
    const TilePos side = kSide[rotation & 3];
    const std::optional<BuildingAt> face = building_at(world, table, island,
                                                       {static_cast<std::int32_t>(std::int64_t{x} + side.x),
                                                        static_cast<std::int32_t>(std::int64_t{y} + side.y)});
    if (!face) return false;
    const auto& deposits = world.islands[island].header().deposits;
    return std::any_of(deposits.begin(), deposits.end(), [&](const assets::IslandHeader::Deposit& d) {
        return d.kind == type.ware && d.x == face->origin.x && d.y == face->origin.y;
    });
}

}  // namespace tavro::sim
