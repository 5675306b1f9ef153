/*
 * Turns the tool's mode, selected type, held layout and drag into orders for the simulation,
 * without changing the world itself. build_order serves both building and copying, and
 * blueprint_order converts its result, so both name the same items. Drags run from the start given
 * by drag_start to the current spot. An order that does not fit the current mode comes back empty,
 * so the caller has to test it.
 */
#include <cstdlib>

#include "app/input/build_tool.h"
#include "assets/building_table.h"
#include "sim/construction/builder.h"
#include "sim/construction/demolition.h"
#include "sim/construction/drag_path.h"
#include "sim/paths/catchment.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

// The ship records of this figure are trade carts, never founders.
constexpr std::uint16_t kCartFigure = 37;

// Takes 64-bit coordinates so that sums reaching beyond the map can be tested before they are
// narrowed. It has to hold before a cell is read.
bool on_map(const sim::World& world, std::uint16_t island, std::int64_t x, std::int64_t y) {
    if (island >= world.islands.size()) return false;
    const sim::IslandMap& map = world.islands[island].map;
    return x >= 0 && y >= 0 && x < map.width && y < map.height;
}

// Adds an item with the tool's look and rotation unless the drag is full.
struct DragItems {
    // The table, the type and the item list are references, so this helper must not outlive the
    // drag_items call that makes it.
    const assets::BuildingTable& table;
    const assets::BuildingType& type;
    std::uint32_t seed;
    std::uint16_t island;
    std::uint8_t rotation;
    std::vector<sim::BuildItem>& items;

    // Measures the caller's list itself, so items already in it count towards the limit.
    bool full() const { return items.size() >= BuildTool::kMaxDrag; }
    void add(std::int64_t x, std::int64_t y) {
        if (full()) return;
        const auto ix = static_cast<std::int32_t>(x);
        const auto iy = static_cast<std::int32_t>(y);
        items.push_back(
            sim::BuildItem{building_look(table, type, seed, island, ix, iy), ix, iy, rotation, 0});
    }
};

// Equal values give 1, not 0. The direction is then not used: the house grid has a single column
// or row there, and the pier line does not step along that axis.
std::int64_t sign_toward(std::int64_t from, std::int64_t to) {
    return to < from ? -1 : 1;
}

}  // namespace

BuildTool::Spot BuildTool::drag_start(const Spot& spot) const {
    // Coordinates are relative to an island, so a press on another island cannot serve as the
    // start and the drag shrinks to the spot.
    if (pressed && pressed->island == spot.island) return *pressed;
    return spot;
}

std::optional<sim::BuildOrder> BuildTool::layout_order(std::uint8_t player, const Spot& spot) const {
    if (!held || held->items.empty()) return std::nullopt;
    const Layout& layout = *held;
    // Centres the layout on the spot, with even sizes reaching one tile further right and down: a
    // width of 5 starts 2 tiles to the left, a width of 4 just 1.
    const std::int64_t anchor_x = std::int64_t{spot.x} - (std::int64_t{layout.width} - 1) / 2;
    const std::int64_t anchor_y = std::int64_t{spot.y} - (std::int64_t{layout.height} - 1) / 2;
    sim::BuildOrder order;
    order.player = player;
    order.island = spot.island;
    order.items.reserve(layout.items.size());
    for (const Layout::Item& item : layout.items) {
        std::uint32_t id = item.id;
        const assets::BuildingType* type = table->by_id(id);
        // Houses take a look of their place in the layout; trees keep theirs.
        if (type != nullptr && type->kind != sim::building_kind::kForest && type->edge_count >= 2 &&
            type->production_kind == sim::production_kind::kHouse && !type->native_flag) {
            // The look is drawn from the offset in the layout and not from the map tile, so its
            // inputs stay the same while the layout is moved about an island.
            id = building_look(*table, *type, placements, spot.island, item.dx, item.dy);
        }
        order.items.push_back(sim::BuildItem{id, static_cast<std::int32_t>(anchor_x + item.dx),
                                             static_cast<std::int32_t>(anchor_y + item.dy), item.rotation,
                                             0});
    }
    // A plain build order passes plant_fields on here; a layout keeps the rotation stored with
    // each item and leaves this off.
    order.face_road = false;
    order.independent_costs = true;
    order.blueprint_missing = true;
    return order;
}

// Chooses the shape of the drag by the type: a path for roads and walls, a filled rectangle for
// growing things, squares and bare ground, a line for piers, a grid for houses, and one item for
// the rest. Without a press each of them yields one item at the spot.
void BuildTool::drag_items(const sim::World& world, const assets::BuildingType& type, const Spot& spot,
                           std::vector<sim::BuildItem>& items) const {
    DragItems drag{*table, type, placements, spot.island, rotation, items};
    const std::int32_t kind = type.kind;
    if (kind == sim::building_kind::kRoad || kind == sim::building_kind::kWall ||
        kind == sim::building_kind::kShoreWall) {
        if (!pressed) {
            drag.add(spot.x, spot.y);
            return;
        }
        const Spot start = drag_start(spot);
        const sim::DragLine line =
            kind == sim::building_kind::kRoad ? sim::DragLine::road : sim::DragLine::wall;
        for (const sim::DragStep& step : sim::drag_path(world, *table, spot.island, line, {start.x, start.y},
                                                        {spot.x, spot.y}, rotation)) {
            // The steps are pushed directly and not through add, because each brings its own
            // direction and keeps the plain type id; the limit therefore has to be tested here.
            if (drag.full()) break;
            items.push_back(sim::BuildItem{type.id, step.tile.x, step.tile.y, step.direction, 0});
        }
        return;
    }
    if (!pressed) {
        drag.add(spot.x, spot.y);
        return;
    }
    const Spot start = drag_start(spot);
    // pressed can be read without a test, as the branch above has returned when it is empty.
    const bool same_island = pressed->island == spot.island;
    if (type.production_kind == sim::production_kind::kGrowing || kind == sim::building_kind::kSquare ||
        kind == sim::building_kind::kBareGround) {
        // Sorted corners fill the area from the top left whatever the direction: a drag from (2,5)
        // to (4,3) gives columns 2 to 4 in rows 3 to 5, nine items.
        const std::int64_t x0 = std::min(start.x, spot.x);
        const std::int64_t x1 = std::max(start.x, spot.x);
        const std::int64_t y0 = std::min(start.y, spot.y);
        const std::int64_t y1 = std::max(start.y, spot.y);
        for (std::int64_t y = y0; y <= y1 && !drag.full(); ++y) {
            for (std::int64_t x = x0; x <= x1 && !drag.full(); ++x) drag.add(x, y);
        }
        return;
    }
    if (kind == sim::building_kind::kPier && same_island) {
        // Bresenham's line from the start to the spot, both included.
        std::int64_t x = start.x;
        std::int64_t y = start.y;
        const std::int64_t dx = std::abs(std::int64_t{spot.x} - x);
        // Kept negative, so that the error starts as dx + dy and each step adds one of the two.
        // From (0,0) to (2,1) it starts at 1 and the line visits (0,0), (1,1) and (2,1).
        const std::int64_t dy = -std::abs(std::int64_t{spot.y} - y);
        const std::int64_t sx = sign_toward(x, spot.x);
        const std::int64_t sy = sign_toward(y, spot.y);
        std::int64_t error = dx + dy;
        while (!drag.full()) {
            drag.add(x, y);
            if (x == spot.x && y == spot.y) break;
            // Taken once before either step, since both tests must judge the same error; when both
            // hold, the line moves diagonally.
            const std::int64_t twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x += sx;
            }
            if (twice <= dx) {
                error += dx;
                y += sy;
            }
        }
        return;
    }
    if (type.production_kind == sim::production_kind::kHouse && same_island) {
        const bool odd = (rotation & 1) != 0;
        // At least 1, because the distances are divided by it below. The sides are swapped for an
        // odd rotation.
        const std::int64_t step_x = std::max<std::int64_t>(1, odd ? type.size_y : type.size_x);
        const std::int64_t step_y = std::max<std::int64_t>(1, odd ? type.size_x : type.size_y);
        // Whole steps beyond the first house; a remainder is dropped. With houses 2 wide, a drag
        // from x 3 to 8 gives 2 steps and houses at 3, 5 and 7.
        const std::int64_t columns = std::abs(std::int64_t{spot.x} - start.x) / step_x;
        const std::int64_t rows = std::abs(std::int64_t{spot.y} - start.y) / step_y;
        // Carries the direction as well as the size, so the grid grows from the start towards the
        // spot: leftwards from 8 to 3 it gives 8, 6 and 4.
        const std::int64_t sx = sign_toward(start.x, spot.x) * step_x;
        const std::int64_t sy = sign_toward(start.y, spot.y) * step_y;
        for (std::int64_t r = 0; r <= rows && !drag.full(); ++r) {
            for (std::int64_t c = 0; c <= columns && !drag.full(); ++c)
                drag.add(start.x + c * sx, start.y + r * sy);
        }
        return;
    }
    // Reached by the remaining types, and by piers and houses whose press was on another island.
    drag.add(spot.x, spot.y);
}

// Finds the ship that pays for a new Kontor. On land of the player's own city the result is empty;
// otherwise the chosen ship comes first and the nearest one second. It is also empty if the player
// has no suitable ship.
std::optional<std::uint32_t> BuildTool::kontor_payer(const sim::World& world, std::uint8_t player,
                                                     const Spot& spot) const {
    if (on_map(world, spot.island, spot.x, spot.y)) {
        const sim::MapCell& cell = world.islands[spot.island].map.cell(static_cast<std::uint32_t>(spot.x),
                                                                       static_cast<std::uint32_t>(spot.y));
        const sim::City* city = world.city(spot.island, cell.city);
        if (city != nullptr && city->owner == player) return std::nullopt;
    }
    if (kontor_ship) {
        const sim::Ship* ship = world.ship(*kontor_ship);
        // The chosen ship is taken at any distance. If its id finds none of the player's ships,
        // the search for the nearest goes on below.
        if (ship != nullptr && ship->owner == player) return *kontor_ship;
    }
    if (spot.island >= world.islands.size()) return std::nullopt;
    const sim::WorldIsland& island = world.islands[spot.island];
    // The spot counts from the island's corner and ships from the world's, so the corner is added:
    // on an island at x 100, spot 7 is compared as 107.
    const std::int64_t at_x = std::int64_t{island.x} + spot.x;
    const std::int64_t at_y = std::int64_t{island.y} + spot.y;
    std::optional<std::uint32_t> nearest;
    std::int64_t best = 0;
    for (const sim::Ship& ship : world.ships) {
        if (ship.owner != player || ship.sunk || ship.figure == kCartFigure) continue;
        // Distance is the sum of both axes, so 3 across and 4 down make 7. With equal distances
        // the ship earlier in the list stays.
        const std::int64_t distance = std::abs(ship.x - at_x) + std::abs(ship.y - at_y);
        if (!nearest || distance < best) {
            nearest = ship.id;
            best = distance;
        }
    }
    return nearest;
}

std::optional<sim::BuildOrder> BuildTool::build_order(const sim::World& world, std::uint8_t player,
                                                      const Spot& spot) const {
    // Comes before the type is looked at, because a layout brings its own ids and needs no
    // selected building.
    if (mode == Mode::copy) return layout_order(player, spot);
    const assets::BuildingType* type = selected();
    if (mode != Mode::build || type == nullptr) return std::nullopt;
    sim::BuildOrder order;
    order.player = player;
    order.island = spot.island;
    drag_items(world, *type, spot, order.items);
    // Only this kind asks for a paying ship, and the field is what blueprint_order goes by.
    if (type->kind == sim::building_kind::kHq) order.ship = kontor_payer(world, player, spot);
    order.face_road = plant_fields;
    return order;
}

std::optional<sim::BlueprintOrder> BuildTool::blueprint_order(const sim::World& world, std::uint8_t player,
                                                              const Spot& spot) const {
    std::optional<sim::BuildOrder> build = build_order(world, player, spot);
    // An order paid by a ship cannot become a blueprint, so a Kontor founded from a ship is
    // refused here.
    if (!build || build->ship) return std::nullopt;
    sim::BlueprintOrder order;
    order.player = build->player;
    order.kind = 0;
    order.island = build->island;
    order.items = std::move(build->items);
    order.city = 255;
    order.on = false;
    return order;
}

std::optional<sim::DemolishOrder> BuildTool::demolish_order(std::uint8_t player, const Spot& spot) const {
    if (mode != Mode::demolish) return std::nullopt;
    // Without a press on this island both corners are the spot, which makes the order cover one
    // tile. The corners are passed on unsorted.
    const Spot start = drag_start(spot);
    return sim::DemolishOrder{player, spot.island, {start.x, start.y}, {spot.x, spot.y}};
}

std::vector<sim::TilePos> BuildTool::demolish_preview(const sim::World& world, std::uint8_t player,
                                                      const Spot& spot) const {
    std::vector<sim::TilePos> tiles;
    if (mode != Mode::demolish || spot.island >= world.islands.size()) return tiles;
    // The mode was tested above, so the order has a value and can be dereferenced in the loop.
    const std::optional<sim::DemolishOrder> order = demolish_order(player, spot);
    for (const sim::TilePos& down : sim::plan_demolish(world, *table, *order)) {
        // A planned tile stands for the whole building on it, so the preview is widened to the
        // full footprint and clipped to the map.
        const std::optional<sim::BuildingAt> at = sim::building_at(world, *table, spot.island, down);
        if (!at) continue;
        for (std::int64_t y = at->origin.y; y < std::int64_t{at->origin.y} + at->height; ++y) {
            for (std::int64_t x = at->origin.x; x < std::int64_t{at->origin.x} + at->width; ++x) {
                if (on_map(world, spot.island, x, y))
                    tiles.push_back(sim::TilePos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            }
        }
    }
    return tiles;
}

std::optional<sim::MoveOrder> BuildTool::move_order(std::uint8_t player, const Spot& spot) const {
    // A move stays on the island where the building was picked up; a spot on another island gives
    // no order.
    if (mode != Mode::move || !moving || moving->type == nullptr || spot.island != moving->island)
        return std::nullopt;
    // The size follows the rotation the tool has now, not the one the building stands in, so
    // turning it during the move shifts the corner to match.
    const bool odd = (rotation & 1) != 0;
    const std::int64_t width = odd ? moving->type->size_y : moving->type->size_x;
    const std::int64_t height = odd ? moving->type->size_x : moving->type->size_y;
    sim::MoveOrder order;
    order.player = player;
    order.island = moving->island;
    order.from = moving->origin;
    // Converts the spot from the middle of the building to its top-left corner, by the same
    // rounding as for layouts: a width of 3 at spot 10 starts at 9, and a width of 2 at 10.
    order.to_x = static_cast<std::uint32_t>(spot.x - (width - 1) / 2);
    order.to_y = static_cast<std::uint32_t>(spot.y - (height - 1) / 2);
    order.rotation = rotation;
    order.face_road = plant_fields;
    return order;
}

}  // namespace tavro::app
