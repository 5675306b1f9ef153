/*
 * Moves a building by planning it as a new build order, then removing it and registering it again
 * at the new place. Picking the piece and judging its status comes first; the check then takes its
 * cells off the map, runs plan_order and puts them back. Execution makes its own plan, so no
 * earlier check is needed, and it goes on only when that plan holds exactly one accepted item.
 * Residents and the yard's queue are copied before the old building is removed and written into
 * the new records once those are registered.
 */
#include "sim/construction/moving.h"

#include <algorithm>
#include <vector>

#include "assets/building_table.h"
#include "sim/construction/build_check.h"
#include "sim/construction/builder.h"
#include "sim/construction/demolition.h"
#include "sim/construction/planner.h"
#include "sim/paths/catchment.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using building_kind::kHq;
constexpr std::int32_t kTriumph = 29;
constexpr std::size_t kMovingStream = 4;  // the random stream construction draws from

bool kind_movable(const assets::BuildingType& type) {
    // Gates are judged by production kind alone; kMovable is not consulted for them.
    if (type.kind == building_kind::kGate) return type.production_kind == kTriumph;
    return std::find(kMovable.begin(), kMovable.end(), type.kind) != kMovable.end();
}

// The records of the old place that the building takes along besides its
// production.
struct Belongings {
    // Held by value, because hand_over reads them after the old building has been removed.
    std::optional<House> house;
    std::optional<CostBuilding> yard;  // a shipyard or military building with its queue
};

Belongings belongings_at(const World& world, std::uint16_t island, TilePos origin) {
    Belongings held;
    // Records store 16-bit coordinates. Without this test an origin of 65536 would be cut to 0 and
    // could match another building's record.
    if (origin.x < 0 || origin.y < 0 || origin.x > 0xFFFF || origin.y > 0xFFFF) return held;
    const auto x = static_cast<std::uint16_t>(origin.x);
    const auto y = static_cast<std::uint16_t>(origin.y);
    if (const House* house = world.house(island, x, y)) held.house = *house;
    for (const CostBuilding& c : world.cost_buildings) {
        if (c.island == island && c.x == x && c.y == y) held.yard = c;
    }
    return held;
}

// The new records of the building take over what the old ones held.
void hand_over(World& world, std::uint16_t island, TilePos to, std::uint8_t city, const Belongings& held) {
    if (to.x < 0 || to.y < 0 || to.x > 0xFFFF || to.y > 0xFFFF) return;
    const auto x = static_cast<std::uint16_t>(to.x);
    const auto y = static_cast<std::uint16_t>(to.y);
    House* house = world.house(island, x, y);
    if (held.house && house != nullptr) {
        // The city counted the new house's first resident; it keeps the old
        // house's residents instead.
        if (City* home = world.city(island, city)) {
            // Both counts must be changed before the record is overwritten, since the first call
            // needs the new house's own class and residents. If the city is not found, the counts
            // stay as they are and the record is still copied.
            lower_residents(*home, house->resident_class, house->residents / kResidentUnit);
            raise_residents(*home, held.house->resident_class, held.house->residents / kResidentUnit);
        }
        *house = *held.house;
        // The copy brought the old position along. Left so, a search by the new tile would miss
        // the house.
        house->island = island;
        house->x = x;
        house->y = y;
        house->city = city;
    }
    if (held.yard) {
        const auto yard =
            std::find_if(world.cost_buildings.begin(), world.cost_buildings.end(),
                         [&](const CostBuilding& c) { return c.island == island && c.x == x && c.y == y; });
        if (yard != world.cost_buildings.end()) {
            *yard = *held.yard;
            // Only the position is set again: the record was picked on this same island, so its
            // island is already right.
            yard->x = x;
            yard->y = y;
        }
    }
}

}  // namespace

// With no building there, or one in another owner's city, the piece keeps its defaults: status
// none and a null type. Past those two tests the other fields are filled even when the status
// refuses the move, so a caller can still tell which building was meant.
MovablePiece movable_at(const World& world, const assets::BuildingTable& table, std::uint8_t player,
                        std::uint16_t island, TilePos tile) {
    MovablePiece piece;
    const std::optional<BuildingAt> found = building_at(world, table, island, tile);
    if (!found) return piece;
    const City* city = world.city(island, found->city);
    if (city == nullptr || city->owner != player) return piece;

    const assets::BuildingType& type = *found->type;
    const IslandMap& map = world.islands[island].map;
    piece.type = &type;
    piece.origin = found->origin;
    piece.rotation = found->rotation;
    piece.city = found->city;
    piece.width = static_cast<std::int32_t>(found->width);
    piece.height = static_cast<std::int32_t>(found->height);
    if (piece.origin.x >= 0 && piece.origin.y >= 0 &&
        static_cast<std::uint32_t>(piece.origin.x) < map.width &&
        static_cast<std::uint32_t>(piece.origin.y) < map.height) {
        piece.animation =
            map.cell(static_cast<std::uint32_t>(piece.origin.x), static_cast<std::uint32_t>(piece.origin.y))
                .stage;
    }

    const std::int32_t produces = type.production_kind;
    // The first match decides, so the order matters: a tower with the destroy flag is fixed, not
    // holds_land, and a burning shipyard reports the disaster before its queue is looked at.
    if (type.destroy_flag) {
        piece.status = MovablePiece::fixed;
    } else if (produces == production_kind::kMarket || produces == production_kind::kKontor ||
               produces == production_kind::kMilitary || produces == production_kind::kWatchTower ||
               type.kind == building_kind::kTower || type.kind == building_kind::kShoreTower ||
               type.kind == kHq) {
        piece.status = MovablePiece::holds_land;
    } else if (!kind_movable(type)) {
        piece.status = MovablePiece::fixed;
    } else if (std::any_of(world.disasters.begin(), world.disasters.end(), [&](const Disaster& d) {
                   return d.island == island && d.x == piece.origin.x && d.y == piece.origin.y;
               })) {
        piece.status = MovablePiece::disaster;
    } else if (std::any_of(world.cost_buildings.begin(), world.cost_buildings.end(),
                           [&](const CostBuilding& c) {
                               // A yard is idle only with order 255 and ship 0 together; either
                               // one differing blocks the move.
                               return c.island == island && c.x == piece.origin.x && c.y == piece.origin.y &&
                                      c.kind == CostBuilding::shipyard && (c.order != 255 || c.ship != 0);
                           })) {
        piece.status = MovablePiece::shipyard_busy;
    } else {
        piece.status = MovablePiece::movable;
    }
    return piece;
}

// A piece without a type gives an order with no items. The animation stage goes along so that the
// building keeps it at the new place.
BuildOrder move_build_order(const MovablePiece& piece, const MoveOrder& order) {
    BuildOrder built;
    built.player = order.player;
    built.island = order.island;
    built.face_road = order.face_road;
    if (piece.type != nullptr) {
        built.items.push_back(BuildItem{piece.type->id, static_cast<std::int32_t>(order.to_x),
                                        static_cast<std::int32_t>(order.to_y), order.rotation,
                                        piece.animation});
    }
    return built;
}

BuildPlan plan_move(World& world, const assets::BuildingTable& table, const MoveOrder& order, bool paid) {
    BuildPlan plan;
    const MovablePiece piece = movable_at(world, table, order.player, order.island, order.from);
    if (piece.status != MovablePiece::movable) {
        // A refusal still yields one item, carrying the wanted position, so the reason can be read
        // from the plan's first entry.
        PlannedBuild refused;
        refused.refusal = BuildRefusal::cannot_move;
        refused.type = piece.type;
        refused.position = {static_cast<std::int32_t>(order.to_x), static_cast<std::int32_t>(order.to_y)};
        refused.rotation = static_cast<std::uint8_t>(order.rotation & 3);
        plan.items.push_back(refused);
        return plan;
    }

    // The piece lies inside the map: building_at found it there.
    IslandMap& map = world.islands[order.island].map;
    const auto x0 = static_cast<std::uint32_t>(piece.origin.x);
    const auto y0 = static_cast<std::uint32_t>(piece.origin.y);
    // The sum is made in 64 bits so it cannot wrap, then cut at the map's edge: origin 98 with
    // width 4 on a map 100 wide lifts columns 98 and 99.
    const auto x1 =
        std::min<std::uint64_t>(std::uint64_t{x0} + static_cast<std::uint32_t>(piece.width), map.width);
    const auto y1 =
        std::min<std::uint64_t>(std::uint64_t{y0} + static_cast<std::uint32_t>(piece.height), map.height);
    std::vector<MapCell> lifted;
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            // The whole cell is saved before three of its fields are replaced by the ground's. The
            // cell's city stays in place, so a check that compares cities still finds this land
            // owned.
            lifted.push_back(map.cell(x, y));
            const MapCell& ground = map.ground_cell(x, y);
            MapCell& cell = map.cell(x, y);
            cell.graphic = ground.graphic;
            cell.rotation = ground.rotation;
            cell.stage = ground.stage;
            map.touch(x, y);
        }
    }
    PlanOptions options{PlanOptions::kMoving};
    if (paid) options.bits |= PlanOptions::kCosts;
    plan_order(world, table, move_build_order(piece, order), plan, options);
    // Cells go back in the row order in which they were lifted, which is what ties next to the
    // right tile. A return between the lifting and this loop would leave the building missing from
    // the map.
    std::size_t next = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            map.cell(x, y) = lifted[next++];
            map.touch(x, y);
        }
    }

    // A building moves only within its own city.
    if (!plan.items.empty() && plan.items.front().refusal == BuildRefusal::ok && plan.city != piece.city) {
        plan.items.front().refusal = BuildRefusal::outside_city;
        plan.cost = {};
        plan.accepted = 0;
    }
    return plan;
}

MoveResult execute_move(World& world, const assets::BuildingTable& table, const MoveOrder& order, bool paid,
                        std::uint32_t refund_percent, std::vector<ConstructionEvent>* events) {
    MoveResult result;
    const BuildPlan plan = plan_move(world, table, order, paid);
    if (plan.items.size() != 1 || plan.items.front().refusal != BuildRefusal::ok ||
        plan.items.front().type == nullptr) {
        return result;
    }
    // plan_move has put the cells back by now, so the piece is found at its old place.
    const MovablePiece piece = movable_at(world, table, order.player, order.island, order.from);
    const std::optional<BuildingAt> b = building_at(world, table, order.island, piece.origin);
    if (!b) return result;
    const Belongings held = belongings_at(world, order.island, piece.origin);
    if (paid) {
        // The plan was worked out before this refund, so what is given back here did not count in
        // its check. A percentage above 100 is taken as 100.
        refund(world, table, order.island, order.player, *piece.type, piece.city,
               std::min(refund_percent, 100u), result.refund);
    }

    const PlannedBuild& entry = plan.items.front();
    const assets::BuildingType& type = *entry.type;
    const TilePos to = entry.position;
    Builder builder(world, table, order.island, events);
    const std::optional<Production> kept = builder.remove(*b);
    // This must come before the write at the new place, as the two footprints may overlap. A
    // building three tiles wide moved one tile along x shares two columns with its old place, and
    // restoring the ground later would cover them.
    builder.restore_ground({piece.origin.x, piece.origin.y, b->width, b->height}, piece.city);
    builder.unregister(footprint_of(type, to.x, to.y, entry.rotation));
    // Gives 0 to 31. The draw advances a random stream kept in the world, so adding or skipping
    // one would shift the later draws from it.
    const std::uint32_t value = world.random[kMovingStream].next() & 31;
    builder.register_building(type, to.x, to.y, piece.city, value, kept);
    // Needs the records made by register_building; what finds no matching record there is dropped.
    hand_over(world, order.island, to, piece.city, held);
    builder.write(type, to.x, to.y, entry.rotation, entry.animation, piece.city);
    builder.placed(type, to.x, to.y, piece.city);
    if (paid) {
        pay_costs(world, table, order.island, order.player, std::nullopt, piece.city, plan.cost);
        result.cost = plan.cost;
    }
    builder.finish();
    result.moved = true;
    return result;
}

}  // namespace tavro::sim
