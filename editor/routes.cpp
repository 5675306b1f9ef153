/*
 * Edits trade routes and land patrols on a copy of the world and hands that copy on as a
 * WorldEdit. edit_route checks the request, lets sim::Fleet carry out the order on the copy, then
 * sends a running route back to its first used stop. set_patrol needs no fleet: it tests the tile,
 * searches a walkable way across the island and writes the patrol into the unit itself. A refusal
 * at any step drops the copy, so the caller's world stays as it was.
 */
#include "editor/routes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "editor/random_elements.h"
#include "editor/units.h"
#include "sim/fleet/fleet.h"
#include "sim/paths/land_map.h"
#include "sim/rules.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using sim::RouteEdit;
using sim::Ship;
using sim::Soldier;
using sim::Target;

namespace {

// The highest stop index, so a route has the stops 0 to 7.
constexpr std::uint8_t kLastStop = 7;
constexpr std::int64_t kTileFine = sim::World::kFinePerCell;
// Patrol points are kept in half tiles, so this is the fine length of one step of their grid.
constexpr std::int64_t kHalfTileFine = kTileFine / 2;

RoutePatrolEdit changed(sim::World copy, const char* kind) {
    return std::unique_ptr<Operation>(std::make_unique<WorldEdit>(std::move(copy), kind));
}

// --- edit_route, in its order ---------------------------------------------------------

std::optional<Error> editor_stop_refused(const RouteEdit& edit) {
    // A target of kNothing passes, since that is how a stop is emptied.
    if (edit.op == RouteEdit::kSetStop && edit.target.kind != Target::kNothing &&
        edit.target.kind != Target::kCity) {
        return Error{ErrorKind::unsupported, "a route of the editor stops at cities"};
    }
    return std::nullopt;
}

// A cart's stop must lie at the end of a road from where the cart stands.
std::optional<Error> cart_way_refused(sim::Fleet& fleet, const Ship& ship, const RouteEdit& edit) {
    // Ships other than carts, emptied stops and other orders need no road and pass here.
    if (edit.op != RouteEdit::kSetStop || ship.figure != Ship::kTradeCart ||
        edit.target.kind == Target::kNothing) {
        return std::nullopt;
    }
    if (!fleet.cart_way(ship.owner, ship.x, ship.y, edit.target)) {
        return Error{ErrorKind::invalid, "the cart finds no way to that city"};
    }
    return std::nullopt;
}

// The lowest of stops 0 to 6 with a target, else the last.
std::uint8_t first_used_stop(const Ship& ship) {
    // With targets at stops 2 and 5 this gives 2. Stop 7 is returned without a look at it, so a
    // caller that must know whether a stop is in use asks any_stop first.
    for (std::uint8_t stop = 0; stop < kLastStop; ++stop) {
        if (ship.route.stops[stop].target.kind != Target::kNothing) return stop;
    }
    return kLastStop;
}

bool any_stop(const Ship& ship) {
    return std::any_of(ship.route.stops.begin(), ship.route.stops.end(),
                       [](const sim::RouteStop& stop) { return stop.target.kind != Target::kNothing; });
}

// A running route heads for its first stop again after a change, or ends
// with its last stop.
bool keep_heading_first(sim::Fleet& fleet, Ship& ship) {
    if (!ship.route_active) return true;
    // Has to come before first_used_stop, which would name stop 7 for an empty route.
    if (!any_stop(ship)) {
        ship.route_active = false;
        ship.target = Target{};
        return true;
    }
    // The stop is set before the start order goes to the fleet. The order's false is passed on,
    // and edit_route turns it into a refusal.
    ship.route_stop = first_used_stop(ship);
    RouteEdit start;
    start.player = sim::kNoPlayer;
    start.ship = ship.id;
    start.op = RouteEdit::kStartRoute;
    return fleet.edit_route(start);
}

// --- set_patrol, in its order ---------------------------------------------------------

std::int64_t unit_tile(std::int32_t position) {
    // Turns a fine position into a tile number; a negative position becomes tile 0.
    return std::max<std::int64_t>(position / kTileFine, 0);
}

std::uint16_t island_of_tile(const sim::World& world, std::int64_t x, std::int64_t y) {
    // Tests the right and lower edges alone, so callers must bring coordinates of zero or more.
    // unit_tile gives such values.
    if (x >= std::int64_t{world.width} || y >= std::int64_t{world.height}) return sim::kNoIsland;
    return world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).island;
}

// A depth-first flood over the island's rectangle from (fx, fy) to (tx, ty):
// each tile is marked once, the tiles to visit wait on a stack of their own.
bool way_exists(const sim::World& world, const assets::BuildingTable& buildings, std::int64_t fx,
                std::int64_t fy, std::int64_t tx, std::int64_t ty) {
    const std::uint16_t index = island_of_tile(world, fx, fy);
    // A tile without an island in the list has no way to anywhere, and the index must be valid for
    // the next line.
    if (index >= world.islands.size()) return false;
    const sim::WorldIsland& island = world.islands[index];
    const std::int64_t left = island.x;
    const std::int64_t top = island.y;
    const std::int64_t width = island.map.width;
    const std::int64_t height = island.map.height;
    const auto inside = [&](std::int64_t x, std::int64_t y) {
        return x >= left && y >= top && x < left + width && y < top + height;
    };
    // The start must lie in the rectangle before seen may index with it. Whether the start tile
    // itself is walkable is not asked.
    if (!inside(fx, fy)) return false;
    const sim::LandMap land(world, buildings);
    const auto walkable = [&](std::int64_t x, std::int64_t y) {
        return land.tile(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, nullptr,
                         sim::kNoPlayer) == sim::LandMap::kWalkable;
    };
    // One flag per tile of the rectangle, row by row: with a width of 10, the tile 3 right of and
    // 2 below the corner has flag 23.
    std::vector<bool> visited(static_cast<std::size_t>(width * height), false);
    // Returns the proxy of vector<bool>, not a plain bool, which is why a call can be assigned to
    // below.
    const auto seen = [&](std::int64_t x, std::int64_t y) {
        return visited[static_cast<std::size_t>((y - top) * width + (x - left))];
    };
    std::vector<std::pair<std::int64_t, std::int64_t>> stack;
    seen(fx, fy) = true;
    stack.emplace_back(fx, fy);
    while (!stack.empty()) {
        // The pair is copied, as pop_back destroys the element it came from.
        const auto [x, y] = stack.back();
        stack.pop_back();
        if (x == tx && y == ty) return true;
        for (std::int64_t ny = y - 1; ny <= y + 1; ++ny) {
            for (std::int64_t nx = x - 1; nx <= x + 1; ++nx) {
                // inside must be asked before seen, which indexes without a check of its own. The
                // two side tiles of a diagonal step need no such test: they share their
                // coordinates with two tiles already known to be inside.
                if ((nx == x && ny == y) || !inside(nx, ny) || seen(nx, ny) || !walkable(nx, ny)) continue;
                // A diagonal step needs both tiles beside it.
                if (nx != x && ny != y && !(walkable(nx, y) && walkable(x, ny))) continue;
                // Marked when pushed, not when popped, so a tile enters the stack once at most and
                // the loop ends.
                seen(nx, ny) = true;
                stack.emplace_back(nx, ny);
            }
        }
    }
    return false;
}

Target half_point(std::int64_t x, std::int64_t y) {
    Target point;
    point.kind = Target::kHalfPoint;
    point.x = static_cast<std::uint32_t>(x);
    point.y = static_cast<std::uint32_t>(y);
    return point;
}

void give_patrol(Soldier& unit, std::int64_t x, std::int64_t y) {
    // The first point is the unit's own position in half tiles, the second the chosen tile
    // doubled: tile 5 becomes half point 10.
    unit.patrol[0] = half_point(std::max<std::int64_t>(unit.x / kHalfTileFine, 0),
                                std::max<std::int64_t>(unit.y / kHalfTileFine, 0));
    unit.patrol[1] = half_point(x * 2, y * 2);
    unit.patrolling = 1;
    unit.patrol_once = 0;
    unit.patrol_leg = 0;
    // Leg and target must agree: leg 0 goes with patrol[0]. Waiting orders and the old path are
    // dropped because they belong to what the unit did before.
    unit.target = unit.patrol[0];
    unit.queue.clear();
    unit.path.clear();
    unit.path_index = 0;
    unit.aggressive = 0;
}

}  // namespace

RoutePatrolEdit edit_route(const sim::World& world, const assets::BuildingTable& buildings,
                           const assets::FigureTable& figures, std::uint32_t ship, RouteEdit edit) {
    if (world.ship(ship) == nullptr) return Error{ErrorKind::not_found, "no such ship"};
    // Overwrites whatever player and ship the caller put into the edit; the ship argument alone
    // decides.
    edit.player = sim::kNoPlayer;
    edit.ship = ship;
    if (std::optional<Error> refusal = editor_stop_refused(edit)) return std::move(*refusal);
    sim::World copy = world;
    // Copy and rules are declared before the fleet and so outlive it.
    const sim::Rules rules = scenario_rules(world).value_or(sim::Rules{});
    sim::Fleet fleet(copy, buildings, figures, rules);
    if (std::optional<Error> refusal = cart_way_refused(fleet, *copy.ship(ship), edit)) {
        return std::move(*refusal);
    }
    // The start order gets its first stop before it runs, in the same sequence as in
    // keep_heading_first, which is then skipped for this order.
    if (edit.op == RouteEdit::kStartRoute) copy.ship(ship)->route_stop = first_used_stop(*copy.ship(ship));
    if (!fleet.edit_route(edit)) return Error{ErrorKind::unsupported, "the route refuses the change"};
    Ship& edited = *copy.ship(ship);
    if (edit.op != RouteEdit::kStartRoute && !keep_heading_first(fleet, edited)) {
        return Error{ErrorKind::unsupported, "the route refuses the change"};
    }
    if (edit.op == RouteEdit::kStopRoute) edited.target = Target{};
    // Failure marks from before the change no longer describe this route. The copy is moved out
    // last, since edited and the fleet work on it until then.
    edited.route_failed = false;
    edited.route_fail_rounds = 0;
    return changed(std::move(copy), "ship_route");
}

RoutePatrolEdit set_patrol(const sim::World& world, const assets::BuildingTable& buildings,
                           std::uint32_t unit, std::int64_t x, std::int64_t y) {
    const Soldier* found = world.soldier(unit);
    if (found == nullptr) return Error{ErrorKind::not_found, "no such unit"};
    // Another unit on the chosen tile does not stop a patrol.
    const UnitRefusal fits = unit_fits(world, buildings, x, y);
    // The tests run from cheap to costly, with the flood over the island last.
    if (fits != UnitRefusal::none && fits != UnitRefusal::taken) {
        return Error{ErrorKind::damaged, std::string(refusal_name(fits))};
    }
    const std::int64_t ux = unit_tile(found->x);
    const std::int64_t uy = unit_tile(found->y);
    if (island_of_tile(world, x, y) != island_of_tile(world, ux, uy)) {
        return Error{ErrorKind::damaged, "another island"};
    }
    if (x == ux && y == uy) return Error{ErrorKind::damaged, "where the unit stands"};
    if (!way_exists(world, buildings, ux, uy, x, y)) return Error{ErrorKind::unsupported, "no way there"};
    sim::World copy = world;
    give_patrol(*copy.soldier(unit), x, y);
    return changed(std::move(copy), "unit_patrol");
}

RoutePatrolEdit stop_patrol(const sim::World& world, std::uint32_t unit) {
    // The unit is looked up again in the copy below, as this pointer leads into the unchanged
    // world.
    const Soldier* found = world.soldier(unit);
    if (found == nullptr || found->patrolling == 0)
        return Error{ErrorKind::not_found, "no such unit on patrol"};
    sim::World copy = world;
    Soldier& patrolling = *copy.soldier(unit);
    patrolling.patrolling = 0;
    patrolling.patrol_once = 0;
    patrolling.patrol_leg = 0;
    patrolling.patrol = {};
    patrolling.target = Target{};
    patrolling.path.clear();
    patrolling.path_index = 0;
    return changed(std::move(copy), "unit_patrol_off");
}

}  // namespace tavro::editor
