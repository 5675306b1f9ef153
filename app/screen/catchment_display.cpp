/*
 * Works out which catchment circles the map draws for a selected building, and where a foreign
 * city's Kontor stands when its market or Kontor is picked. Both lookups only read the World and
 * answer nullopt as soon as a check fails, so the order of the checks matters: island index, then
 * bounds, then the cell, then its building type. Circles for the player's other buildings of the
 * type come from the production records or from a scan of the map.
 */
#include "app/screen/catchment_display.h"

#include "assets/building_table.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::app {

namespace {

constexpr std::int32_t kHouse = 13;  // WOHNUNG
constexpr std::int32_t kMarket = 7;  // MARKT
constexpr std::int32_t kKontor = 8;  // KONTOR
constexpr std::uint8_t kNobody = 255;

// Takes signed 64-bit coordinates so that a negative one fails here instead of wrapping when it is
// cast to unsigned. On a map 10 wide, x = 9 passes and x = 10 fails.
bool inside(const sim::IslandMap& map, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < map.width && y < map.height;
}

// Whether (x, y) is the origin tile of a building of the player with that id.
bool origin_of(const sim::IslandMap& map, const assets::BuildingTable& table, std::uint8_t player,
               std::uint32_t id, std::uint32_t x, std::uint32_t y) {
    const sim::MapCell& cell = map.cell(x, y);
    if (cell.graphic == sim::MapCell::kEmpty || cell.owner != player) return false;
    const sim::SubTile sub = map.sub_tile(table, x, y);
    // A building covering several tiles answers true on one of them only: with its origin at (4,
    // 6), tile (5, 6) still yields sub.x = 4 and is turned down. This keeps a scan over all tiles
    // to one circle per building.
    return sub.type != nullptr && sub.x == x && sub.y == y && sub.type->id == id;
}

}  // namespace

bool shows_catchment(const assets::BuildingType& type) {
    return type.radius != 0 && type.production_kind != kHouse;
}

std::optional<CatchmentCircles> catchment_circles(const sim::World& world, const assets::BuildingTable& table,
                                                  std::uint8_t player, std::uint16_t island, std::uint16_t x,
                                                  std::uint16_t y, bool same_type) {
    if (island >= world.islands.size()) return std::nullopt;
    const sim::IslandMap& map = world.islands[island].map;
    if (!inside(map, x, y)) return std::nullopt;
    const sim::MapCell& cell = map.cell(x, y);
    const sim::SubTile sub = map.sub_tile(table, x, y);
    if (sub.type == nullptr || cell.owner != player || !shows_catchment(*sub.type)) return std::nullopt;

    CatchmentCircles result;
    result.type = sub.type;
    const sim::TilePos here{x, y};
    // Circles and positions are pushed in pairs, here and in `add`, so index i of one belongs to
    // index i of the other, and index 0 is the selected building.
    result.circles.push_back(sim::catchment_of(*sub.type, cell.rotation, here));
    result.positions.push_back(here);
    if (!same_type) return result;

    const auto add = [&](std::int64_t cx, std::int64_t cy) {
        // The selected tile is already in the result. The bounds test has to come before the casts
        // below, where -1 would become 4294967295.
        if ((cx == x && cy == y) || !inside(map, cx, cy)) return;
        const auto ux = static_cast<std::uint32_t>(cx);
        const auto uy = static_cast<std::uint32_t>(cy);
        if (!origin_of(map, table, player, sub.type->id, ux, uy)) return;
        const sim::TilePos tile{static_cast<std::int32_t>(ux), static_cast<std::int32_t>(uy)};
        result.circles.push_back(sim::catchment_of(*sub.type, map.cell(ux, uy).rotation, tile));
        result.positions.push_back(tile);
    };
    // A selected building with a production record finds its fellows through the record list,
    // which saves the map scan; their circles then follow the list's order, not the map's.
    if (world.production_index(island, x, y)) {
        for (const sim::Production& production : world.productions) {
            if (production.in_use == 1 && production.island == island) add(production.x, production.y);
        }
        return result;
    }
    for (std::uint32_t cy = 0; cy < map.height; ++cy) {
        for (std::uint32_t cx = 0; cx < map.width; ++cx) {
            const sim::MapCell& other = map.cell(cx, cy);
            if (other.graphic == sim::MapCell::kEmpty || other.owner != player) continue;
            // Compares type pointers, so both must come from the same table. Tiles that pass may
            // still be any part of a building; `add` keeps the origins.
            if (sim::type_of_graphic(table, other.graphic) != sub.type) continue;
            add(cx, cy);
        }
    }
    return result;
}

std::optional<sim::TilePos> foreign_trade_kontor(const sim::World& world, const assets::BuildingTable& table,
                                                 std::uint8_t player, std::uint16_t island, std::uint16_t x,
                                                 std::uint16_t y) {
    if (player == kNobody || island >= world.islands.size()) return std::nullopt;
    const sim::IslandMap& map = world.islands[island].map;
    if (!inside(map, x, y)) return std::nullopt;
    const sim::MapCell& cell = map.cell(x, y);
    if (cell.graphic == sim::MapCell::kEmpty || cell.owner == player || cell.owner == kNobody)
        return std::nullopt;
    const sim::SubTile sub = map.sub_tile(table, x, y);
    if (sub.type == nullptr || (sub.type->production_kind != kMarket && sub.type->production_kind != kKontor))
        return std::nullopt;
    // Trade is judged by the owner of the city the cell belongs to, not by the cell's own owner. A
    // market at (10, 12) in a city whose Kontor is at (4, 5) gives (4, 5).
    const sim::City* city = world.city(island, cell.city);
    if (city == nullptr || !city->kontor_x || !city->kontor_y) return std::nullopt;
    if (!world.diplomacy.may_trade(player, city->owner)) return std::nullopt;
    return sim::TilePos{*city->kontor_x, *city->kontor_y};
}

}  // namespace tavro::app
