// Where a target lies, when a ship has reached it, and the ways there: the
// planner's request filled from the ship, the ships near it and the hostile
// towers, and the short detours round ships ahead.

#include <algorithm>
#include <cstdlib>

#include "halvkit/core/sort.h"
#include "sim/fleet/fleet.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::int32_t kDisc = 5;
constexpr std::int32_t kObstacleReach = 4;   // tiles round the ship whose ships block its way
// Wider than the reach because the grid gives candidates by square; fill_obstacles() then measures
// each ship's actual position.
constexpr std::int32_t kObstacleSearch = 9;  // tiles of grid squares searched for them
constexpr std::int32_t kAheadReach = 5;
constexpr std::int32_t kAheadSearch = 10;
// Serves twice in local_detour(): as the distance at which the old way is rejoined and as the
// radius of the search.
constexpr std::int32_t kDetourRadius = 9;
constexpr std::int32_t kTowerMargin = 9;
// Limits how much of the old way is appended after a detour; the detour's own steps are not cut.
constexpr std::size_t kMostSpliced = 99;

// Lets a bare point go through the same in_reach() test as a building.
BuildingReach disc_round(std::int64_t x, std::int64_t y) {
    return BuildingReach{x, y, false, false};
}

// The bounds test must come first, as it guards the index. Tiles off the map count as not
// sailable.
bool sailable_at(const SeaMap& map, std::int64_t x, std::int64_t y) {
    return map.inside(x, y) && map.sailable[map.index(x, y)] != 0;
}

// The tile a target's point may name, when it fits the map's coordinates.
std::optional<TilePos> tile(std::int64_t x, std::int64_t y) {
    if (x > INT32_MAX || y > INT32_MAX) return std::nullopt;
    return TilePos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// Gives nothing for a city that is gone or has no kontor, which callers treat as a place that
// can't be reached.
std::optional<BuildingReach> city_post_reach(const World& world, const assets::BuildingTable& buildings,
                                             const Target& target) {
    const City* city = world.city(target.island, target.city);
    if (city == nullptr || !city->kontor_x || !city->kontor_y) return std::nullopt;
    return building_reach(world, buildings, city->island, *city->kontor_x, *city->kontor_y);
}

// A land unit's tile from its fine position, rounded toward zero.
TilePos soldier_tile(const Soldier& soldier) {
    // A tile is 4096 fine units wide, so a position of 10000 lies on tile 2.
    return TilePos{soldier.x / 4096, soldier.y / 4096};
}

std::int64_t chebyshev(std::int64_t dx, std::int64_t dy) {
    return std::max(std::llabs(dx), std::llabs(dy));
}

}  // namespace

// Distance is the longer axis plus a quarter of the shorter, in whole numbers. An offset of 6 and
// 3 gives 6 and is near; 6 and 4 gives 7 and is not. Neither axis can exceed 6, which
// ShipGoal::ask() relies on for its box.
bool near_tiles(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    const std::int64_t dx = std::llabs(ax - bx);
    const std::int64_t dy = std::llabs(ay - by);
    return std::max(dx, dy) + std::min(dx, dy) / 4 < 7;
}

// A sailable point has to be met exactly. For any other, the disc round it is scanned for the
// nearest sailable tile and that squared distance becomes the limit. If the nearest water lies 2
// across and 1 down, radius_sq is 5, and a tile 1 across and 2 down will do as well.
PositionGoal PositionGoal::of(const SeaMap& map, std::int32_t x, std::int32_t y) {
    PositionGoal goal;
    goal.x = x;
    goal.y = y;
    if (sailable_at(map, x, y)) {
        goal.exact = true;
        return goal;
    }
    const BuildingReach disc = disc_round(x, y);
    for (std::int32_t dy = -kDisc; dy <= kDisc; ++dy) {
        for (std::int32_t dx = -kDisc; dx <= kDisc; ++dx) {
            // Widened before adding, so that a point at the edge of the 32-bit range can't
            // overflow.
            const std::int64_t px = std::int64_t{x} + dx;
            const std::int64_t py = std::int64_t{y} + dy;
            if (!in_reach(disc, px, py) || !sailable_at(map, px, py)) continue;
            const std::int32_t d = dx * dx + dy * dy;
            // A negative radius_sq means no sailable tile has been found yet, and it stays
            // negative if there is none.
            if (goal.radius_sq < 0 || d < goal.radius_sq) goal.radius_sq = d;
        }
    }
    return goal;
}

// With a negative radius_sq the whole disc counts as arrival. This test does not ask whether the
// tile is sailable; it expects positions a ship can be on.
bool PositionGoal::operator()(std::int32_t px, std::int32_t py) const {
    if (exact) return px == x && py == y;
    if (!in_reach(disc_round(x, y), px, py)) return false;
    const std::int64_t dx = std::int64_t{px} - x;
    const std::int64_t dy = std::int64_t{py} - y;
    return radius_sq < 0 || dx * dx + dy * dy <= radius_sq;
}

bool ShipGoal::operator()(std::int32_t px, std::int32_t py) const {
    switch (test) {
        case Test::never:
            return false;
        case Test::position:
            return position(px, py);
        case Test::near:
            return near_tiles(px, py, x, y);
        case Test::reach:
            return in_reach(reach, px, py);
    }
    return false;
}

// Gives the planner a box that encloses the goal and a function that decides tile by tile. The box
// must never be smaller than what the test accepts, or valid goal tiles would lie outside it.
void ShipGoal::ask(SeaPlan& request) const {
    // Every test holds only within 6 tiles of its centre: the radius-5 disc
    // (one more to the right and the bottom for an even building) or the
    // near distance below 7.
    constexpr std::int64_t kBoxReach = 6;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    switch (test) {
        case Test::never:
            // An end before the start makes the box empty, as no tile can satisfy this goal.
            request.goal_x0 = 0;
            request.goal_y0 = 0;
            request.goal_x1 = -1;
            request.goal_y1 = -1;
            break;
        case Test::position:
            cx = position.x;
            cy = position.y;
            break;
        case Test::near:
            cx = x;
            cy = y;
            break;
        case Test::reach:
            cx = reach.x;
            cy = reach.y;
            break;
    }
    // An exact position accepts one tile, so the box shrinks to that tile.
    if (test == Test::position && position.exact) {
        request.goal_x0 = request.goal_x1 = cx;
        request.goal_y0 = request.goal_y1 = cy;
    } else if (test != Test::never) {
        request.goal_x0 = cx - kBoxReach;
        request.goal_y0 = cy - kBoxReach;
        request.goal_x1 = cx + kBoxReach;
        request.goal_y1 = cy + kBoxReach;
    }
    // The request keeps a pointer to this goal, not a copy. The goal must stay alive and in place
    // until the planner has run, which is why plan() and local_detour() store it in goal_ before
    // calling this.
    const ShipGoal* goal = this;
    request.goal = [goal](std::int32_t px, std::int32_t py) { return (*goal)(px, py); };
}

// Turns a target into the test the planner uses for arrival. A ship, soldier, city or building
// that can't be found leaves the goal as it was constructed. Moving targets are taken at their
// present position, so the goal ages as they move.
ShipGoal goal_of(const World& world, const assets::BuildingTable& buildings, const SeaMap& map,
                 const Target& target) {
    ShipGoal goal;
    const auto reach_of = [&](std::optional<BuildingReach> reach) {
        if (!reach) return;
        goal.test = ShipGoal::Test::reach;
        goal.reach = *reach;
    };
    const auto near = [&](TilePos at) {
        goal.test = ShipGoal::Test::near;
        goal.x = at.x;
        goal.y = at.y;
    };
    switch (target.kind) {
        case Target::kPoint:
            goal.test = ShipGoal::Test::position;
            // In plan(), target_point() has already turned away coordinates above INT32_MAX, so
            // these casts keep their value there.
            goal.position = PositionGoal::of(map, static_cast<std::int32_t>(target.x),
                                             static_cast<std::int32_t>(target.y));
            break;
        case Target::kCity:
            reach_of(city_post_reach(world, buildings, target));
            break;
        case Target::kBuilding:
            reach_of(building_reach(world, buildings, target.island, target.x, target.y));
            break;
        case Target::kShip:
            if (const Ship* other = world.ship(target.id)) near(TilePos{other->x, other->y});
            break;
        case Target::kSoldier:
            if (const Soldier* unit = world.soldier(target.id)) near(soldier_tile(*unit));
            break;
        case Target::kHalfPoint:
            // Half points are stored at twice the tile scale: 25 stands for tile 12.
            reach_of(disc_round(target.x / 2, target.y / 2));
            break;
        default:
            break;
    }
    return goal;
}

// An empty target ends in the default and is invalid, so order() tests for it separately.
bool Fleet::target_valid(const Target& target) const {
    switch (target.kind) {
        case Target::kPoint:
            return target.x < world.width && target.y < world.height;
        case Target::kCity: {
            const City* city = world.city(target.island, target.city);
            return city != nullptr && city->kontor_x && city->kontor_y;
        }
        case Target::kShip: {
            const Ship* other = world.ship(target.id);
            // Trade carts can't be targets, even though they are kept among the ships.
            return other != nullptr && other->figure != Ship::kTradeCart;
        }
        case Target::kBuilding: {
            if (target.island >= world.islands.size()) return false;
            const IslandMap& map = world.islands[target.island].map;
            // Building coordinates count from the island's corner and are checked against its own
            // map before the cell is read.
            return target.x < map.width && target.y < map.height &&
                   map.cell(target.x, target.y).graphic != MapCell::kEmpty;
        }
        case Target::kSoldier:
            return world.soldier(target.id) != nullptr;
        case Target::kHalfPoint:
            return target.x / 2 < world.width && target.y / 2 < world.height;
        default:
            return false;
    }
}

// Gives one tile in world coordinates for the planner to head for, while goal_of() decides which
// tiles count as arrival. City and building positions are relative to their island: an island at
// 100, 40 with a building at 3, 5 gives 103, 45. An empty result makes plan() return 1.
std::optional<TilePos> Fleet::target_point(const Target& target) const {
    switch (target.kind) {
        case Target::kPoint:
            return tile(target.x, target.y);
        case Target::kCity: {
            const City* city = world.city(target.island, target.city);
            if (city == nullptr || !city->kontor_x || !city->kontor_y ||
                city->island >= world.islands.size()) {
                return std::nullopt;
            }
            const WorldIsland& island = world.islands[city->island];
            return tile(std::int64_t{island.x} + *city->kontor_x, std::int64_t{island.y} + *city->kontor_y);
        }
        case Target::kShip:
            if (const Ship* other = world.ship(target.id)) return TilePos{other->x, other->y};
            return std::nullopt;
        case Target::kBuilding: {
            if (target.island >= world.islands.size()) return std::nullopt;
            const WorldIsland& island = world.islands[target.island];
            return tile(std::int64_t{island.x} + target.x, std::int64_t{island.y} + target.y);
        }
        case Target::kSoldier:
            if (const Soldier* unit = world.soldier(target.id)) return soldier_tile(*unit);
            return std::nullopt;
        case Target::kHalfPoint:
            return tile(target.x / 2, target.y / 2);
        default:
            return std::nullopt;
    }
}

// Applies the same distances as goal_of(), but to the tile the ship is on now. The two must agree,
// or a ship could finish its planned way without counting as arrived. Trade carts have a test of
// their own.
bool Fleet::at_target(const Ship& ship, const Target& target) const {
    if (ship.figure == Ship::kTradeCart) return cart_at(ship, target);
    switch (target.kind) {
        case Target::kCity: {
            const std::optional<BuildingReach> reach = city_post_reach(world, buildings, target);
            return reach && in_reach(*reach, ship.x, ship.y);
        }
        case Target::kShip: {
            const Ship* other = world.ship(target.id);
            return other != nullptr && near_tiles(ship.x, ship.y, other->x, other->y);
        }
        case Target::kBuilding:
            return building_in_reach(world, buildings, target.island, target.x, target.y, ship.x, ship.y);
        case Target::kSoldier: {
            const Soldier* unit = world.soldier(target.id);
            if (unit == nullptr) return false;
            const TilePos at = soldier_tile(*unit);
            return near_tiles(ship.x, ship.y, at.x, at.y);
        }
        case Target::kHalfPoint:
            return in_reach(disc_round(target.x / 2, target.y / 2), ship.x, ship.y);
        case Target::kPoint: {
            const auto x = static_cast<std::int32_t>(target.x);
            const auto y = static_cast<std::int32_t>(target.y);
            // Saves work without changing the answer. For a point that isn't sailable,
            // PositionGoal::of() scans 121 tiles, and a ship outside the disc would fail its test
            // anyway.
            if (!sailable_at(sea_map(), target.x, target.y) && !in_reach(disc_round(x, y), ship.x, ship.y)) {
                return false;
            }
            return PositionGoal::of(sea_map(), x, y)(ship.x, ship.y);
        }
        default:
            return false;
    }
}

// --- planning -----------------------------------------------------------------

Fleet::SquareSpan Fleet::squares_round(std::int32_t x, std::int32_t y, std::int32_t reach) const {
    // Negative tiles are raised to 0 and tiles past the edge fall into the last square, so the
    // span always stays on the grid. The grid needs at least one square in each direction, so
    // callers check grid_valid first.
    const auto square = [](std::int64_t t, std::uint32_t squares) {
        return static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(std::max<std::int64_t>(t, 0) / kSquare, 0, std::int64_t{squares} - 1));
    };
    return SquareSpan{
        square(std::int64_t{x} - reach, grid_width), square(std::int64_t{x} + reach, grid_width),
        square(std::int64_t{y} - reach, grid_height), square(std::int64_t{y} + reach, grid_height)};
}

// Fills near_ships with indices into world.ships. It holds candidates only: whole squares are
// taken, and without a valid grid every ship, so callers must still measure the distance.
void Fleet::gather_near(std::int32_t x, std::int32_t y, std::int32_t reach) {
    near_ships.clear();
    const std::size_t count = world.ships.size();
    if (!grid_valid) {
        for (std::size_t i = 0; i < count; ++i) near_ships.push_back(static_cast<std::uint32_t>(i));
        return;
    }
    const SquareSpan span = squares_round(x, y, reach);
    for (std::uint32_t sy = span.y0; sy <= span.y1; ++sy) {
        for (std::uint32_t sx = span.x0; sx <= span.x1; ++sx) {
            // Chain entries are ship indices plus one, so that 0 can end a chain: entry 5 is the
            // ship at index 4.
            for (std::uint32_t e = grid_head[std::size_t{sy} * grid_width + sx]; e != 0;
                 e = grid_next[e - 1]) {
                // Skips entries that point past the present end of the ship list.
                if (e - 1 < count) near_ships.push_back(e - 1);
            }
        }
    }
    // Chains give ships in square order; sorting makes it ascending by index, as in the branch
    // without a grid. The obstacles then reach the planner in an order that doesn't depend on the
    // squares.
    halvkit::core::sort_ascending(near_ships);
    // Ships from index grid_ships on are added directly, whatever their distance.
    for (std::size_t i = grid_ships; i < count; ++i) near_ships.push_back(static_cast<std::uint32_t>(i));
}

void Fleet::fill_obstacles(const Ship& ship, bool spare_followed) {
    request_.obstacles.clear();
    // When planning a way to another ship, that ship must not block its own surroundings. 0 means
    // no ship is spared.
    const std::uint32_t followed = spare_followed && ship.target.kind == Target::kShip ? ship.target.id : 0;
    gather_near(ship.x, ship.y, kObstacleSearch);
    for (const std::uint32_t i : near_ships) {
        const Ship& other = world.ships[i];
        if (&other == &ship || other.figure == Ship::kTradeCart || (followed != 0 && other.id == followed)) {
            continue;
        }
        if (std::abs(other.x - ship.x) > kObstacleReach || std::abs(other.y - ship.y) > kObstacleReach)
            continue;
        request_.obstacles.push_back(SeaPlan::Obstacle{other.x, other.y, other.activity == 1});
    }
}

void Fleet::fill_dangers(const Ship& ship, std::int32_t radius) {
    request_.dangers.clear();
    // A danger area reaches at most 8 tiles from its tower, so the margin of 9 drops none that
    // touches the square of this radius round the ship. A radius of 20 looks at towers up to 29
    // tiles away on each axis.
    const std::int64_t reach = std::int64_t{radius} + kTowerMargin;
    for (const Tower& tower : world.towers) {
        if (tower.island >= world.islands.size() || !world.diplomacy.hostile(tower.owner, ship.owner))
            continue;
        const WorldIsland& island = world.islands[tower.island];
        const std::int64_t tx = std::int64_t{island.x} + tower.x;
        const std::int64_t ty = std::int64_t{island.y} + tower.y;
        if (std::llabs(tx - ship.x) > reach || std::llabs(ty - ship.y) > reach) continue;
        request_.dangers.push_back(
            SeaPlan::Danger{static_cast<std::int32_t>(tx - 7), static_cast<std::int32_t>(ty - 7),
                            static_cast<std::int32_t>(tx + 8), static_cast<std::int32_t>(ty + 8)});
    }
}

// Returns 0 when the ship has steps or is already there, 1 when there is no target point or no
// way, and 2 when a way exists only with the other ships left out. After 1 and 2 the ship has no
// steps, because the old ones are cleared first.
std::uint8_t Fleet::plan(Ship& ship, std::int32_t radius) {
    ship.steps.clear();
    ship.step_index = 0;
    const std::optional<TilePos> point = target_point(ship.target);
    if (!point) return 1;

    request_.x = ship.x;
    request_.y = ship.y;
    request_.radius = radius;
    request_.offset_x = 0;
    request_.offset_y = 0;
    request_.goal_x = point->x;
    request_.goal_y = point->y;
    request_.long_range = true;
    request_.soft_obstacles = false;
    if (ship.plan_failures != 0) {
        // A window shifted by chance lets a blocked ship try another way.
        const std::uint32_t r = world.random[6].next();
        // One random number decides both axes through its two lowest bits. With a radius of 20,
        // the value 1 shifts the window by 10 in x and by -10 in y.
        request_.offset_x = (r & 1) != 0 ? radius / 2 : -(radius / 2);
        request_.offset_y = (r & 2) != 0 ? radius / 2 : -(radius / 2);
        request_.soft_obstacles = true;
    }
    fill_obstacles(ship, true);
    fill_dangers(ship, radius);
    goal_ = goal_of(world, buildings, sea_map(), ship.target);
    goal_.ask(request_);

    planner.plan(sea_map(), request_, path_);
    // Steps are taken even when the path is not marked as reached, so a long way may be sailed in
    // parts.
    if (!path_.steps.empty()) {
        ship.steps.reserve(SeaPlanner::kMaxStepBytes);
        ship.steps.assign(path_.steps.begin(), path_.steps.end());
        return 0;
    }
    if (path_.reached) return 0;
    // Without obstacles a second search would ask the same question again.
    if (request_.obstacles.empty()) return 1;
    // The second search only finds out whether ships are what blocks the way; its steps are not
    // given to the ship, since they may lead through others.
    request_.obstacles.clear();
    planner.plan(sea_map(), request_, path_);
    return path_.steps.empty() && !path_.reached ? 1 : 2;
}

// Replans just the next stretch round ships and keeps the rest of the old way. It follows the
// remaining steps to a tile at least 9 away, or to their end, searches a short way there and joins
// the later steps on. Each failure returns before the ship's steps are touched.
bool Fleet::local_detour(Ship& ship) {
    std::int64_t x = ship.x;
    std::int64_t y = ship.y;
    std::size_t rejoin = ship.steps.size();
    bool far = false;
    for (std::size_t i = ship.step_index; i < ship.steps.size(); ++i) {
        // A step byte holds the number of tiles in its low four bits and the direction in the
        // three above: 0x35 means 5 tiles in direction 3.
        const std::uint8_t b = ship.steps[i];
        const DirectionStep& d = kByDirection[(b >> 4) & 7];
        x += d.dx * (b & 15);
        y += d.dy * (b & 15);
        if (chebyshev(x - ship.x, y - ship.y) >= kDetourRadius) {
            // Distance is measured after a whole step, so the old way is always rejoined between
            // two steps, never inside one.
            rejoin = i + 1;
            far = true;
            break;
        }
    }
    // When the rest of the way ends less than 3 tiles off, no detour is tried.
    if (!far && chebyshev(x - ship.x, y - ship.y) < 3) return false;

    const auto gx = static_cast<std::int32_t>(x);
    const auto gy = static_cast<std::int32_t>(y);
    request_.x = ship.x;
    request_.y = ship.y;
    request_.radius = kDetourRadius;
    request_.offset_x = 0;
    request_.offset_y = 0;
    request_.goal_x = gx;
    request_.goal_y = gy;
    // request_ is shared with plan(), so the towers of an earlier search have to be cleared out.
    request_.dangers.clear();
    request_.soft_obstacles = false;
    request_.long_range = false;
    // Here a followed ship is an obstacle like the others.
    fill_obstacles(ship, false);
    goal_ = ShipGoal{};
    goal_.test = ShipGoal::Test::position;
    // The goal must be this very tile: the kept steps are relative moves and would lead elsewhere
    // from any other. Being exact, it never looks at the radius of -1.
    goal_.position = PositionGoal{gx, gy, true, -1};
    goal_.ask(request_);

    planner.plan(sea_map(), request_, path_);
    // Unlike plan(), this needs the goal to be reached, as a partial way would shift all the steps
    // joined after it.
    if (path_.steps.empty() || !path_.reached) return false;
    spliced_.assign(path_.steps.begin(), path_.steps.end());
    // Old steps beyond the limit are dropped, so the way may end early. A detour of 6 steps leaves
    // room for 93 old ones.
    for (std::size_t i = rejoin; i < ship.steps.size() && spliced_.size() < kMostSpliced; ++i) {
        spliced_.push_back(ship.steps[i]);
    }
    ship.steps.reserve(SeaPlanner::kMaxStepBytes);
    ship.steps.assign(spliced_.begin(), spliced_.end());
    ship.step_index = 0;
    return true;
}

// Tells whether another ship lies within 5 tiles on both axes and on the side this ship is heading
// for. Trade carts and a ship on the very same tile don't count.
bool Fleet::ship_ahead(const Ship& ship) const {
    const DirectionStep& d = kByDirection[ship.direction & 7];
    // Directions 0 and 4 are judged by y alone, 2 and 6 by x alone. For the diagonals one axis is
    // enough: heading towards growing x and y, a ship at 3, -4 counts as ahead.
    const bool by_x = ship.direction % 4 != 0;
    const bool by_y = ship.direction % 4 != 2;
    const auto ahead = [&](const Ship& other) {
        if (&other == &ship || other.figure == Ship::kTradeCart) return false;
        const std::int32_t ox = other.x - ship.x;
        const std::int32_t oy = other.y - ship.y;
        if (std::abs(ox) > kAheadReach || std::abs(oy) > kAheadReach || (ox == 0 && oy == 0)) return false;
        return (by_x && ox * d.dx > 0) || (by_y && oy * d.dy > 0);
    };
    const std::size_t count = world.ships.size();
    if (!grid_valid) {
        return std::any_of(world.ships.begin(), world.ships.end(), ahead);
    }
    const SquareSpan span = squares_round(ship.x, ship.y, kAheadSearch);
    for (std::uint32_t sy = span.y0; sy <= span.y1; ++sy) {
        for (std::uint32_t sx = span.x0; sx <= span.x1; ++sx) {
            for (std::uint32_t e = grid_head[std::size_t{sy} * grid_width + sx]; e != 0;
                 e = grid_next[e - 1]) {
                // No sorting is needed here, unlike in gather_near(), because the first hit
                // settles the answer.
                if (e - 1 < count && ahead(world.ships[e - 1])) return true;
            }
        }
    }
    // Ships from index grid_ships on are tested one by one, as in gather_near(), so they are not
    // overlooked.
    for (std::size_t i = grid_ships; i < count; ++i) {
        if (ahead(world.ships[i])) return true;
    }
    return false;
}

}  // namespace tavro::sim
