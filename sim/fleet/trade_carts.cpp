// Trade carts: ships of the roads that carry goods between the market places
// and trading posts of an island's towns. They find their way with the land
// search instead of the sea planner and are served by the fleet's tick.

#include "sim/fleet/trade_carts.h"

#include <algorithm>
#include <bitset>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "sim/paths/catchment.h"
#include "sim/rules.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::int32_t kMarketKind = 7;
constexpr std::int32_t kKontorKind = 8;
// Speed used when the cart's figure type is missing or gives a speed of 0, so cart_run_us never
// divides by zero.
constexpr std::uint32_t kCartSpeed = 300;
constexpr std::uint8_t kCartSpeedClass = 2;
// Cost factor for a cell that cart_drivable refuses, such as the building a new cart starts in.
constexpr std::uint64_t kOffRoadFactor = 40;
constexpr std::uint32_t kCartNoWayMs = 2000;
constexpr std::uint32_t kCartIdleMs = 1000;
constexpr std::uint8_t kCartGiveUpAfter = 3;
// Bit 32 of the value from arrive_at_target, above anything a 32-bit number can hold. decide_cart
// tests it to keep the cart at its stop.
constexpr std::uint64_t kCartWaitFlag = std::uint64_t{1} << 32;

// Accepts null, so the result of type_of_cell can be passed in unchecked for cells without a
// building type.
bool trading_place(const assets::BuildingType* type) {
    return type != nullptr && (type->production_kind == kMarketKind || type->production_kind == kKontorKind);
}

TilePos tile_at(std::int64_t x, std::int64_t y) {
    return TilePos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// An island cell from a world cell.
TilePos local_tile(const WorldIsland& island, std::int64_t x, std::int64_t y) {
    return tile_at(x - island.x, y - island.y);
}

// The class is used as an index into walk_speed, hence the cap at 3. A missing type falls back to
// class 2.
std::uint8_t speed_class_of(const assets::FigureType* type) {
    return type == nullptr ? kCartSpeedClass : std::min<std::uint8_t>(type->speed_type, 3);
}

}  // namespace

// Finds the island whose map rectangle holds the world cell, with the far edges excluded: at x 100
// and width 50 it covers 100 to 149. Empty outside the world and between islands. Where rectangles
// overlap, the first island in the list wins.
std::optional<std::uint16_t> island_of_cell(const World& world, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= world.width || y >= world.height) return std::nullopt;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& island = world.islands[i];
        if (x >= island.x && y >= island.y && x < std::int64_t{island.x} + island.map.width &&
            y < std::int64_t{island.y} + island.map.height) {
            return static_cast<std::uint16_t>(i);
        }
    }
    return std::nullopt;
}

// Collects the cities with a market or kontor in the square of the given reach around the cart, as
// indexes into world.cities. The list is cleared first, so an early return leaves it empty and not
// stale.
void cities_near_cart(const World& world, const assets::BuildingTable& buildings, std::int64_t x,
                      std::int64_t y, std::int64_t reach, std::vector<std::size_t>& out) {
    out.clear();
    const std::optional<std::uint16_t> at = island_of_cell(world, x, y);
    if (!at || reach < 0) return;
    const WorldIsland& island = world.islands[*at];
    const IslandMap& map = island.map;
    const std::int64_t lx = x - island.x;
    const std::int64_t ly = y - island.y;
    // One bit per city number, so a city whose buildings fill several cells is listed once, and
    // the output follows the order of world.cities.
    std::bitset<256> numbers;
    const std::int64_t y1 = std::min<std::int64_t>(ly + reach, std::int64_t{map.height} - 1);
    const std::int64_t x1 = std::min<std::int64_t>(lx + reach, std::int64_t{map.width} - 1);
    for (std::int64_t cy = std::max<std::int64_t>(0, ly - reach); cy <= y1; ++cy) {
        for (std::int64_t cx = std::max<std::int64_t>(0, lx - reach); cx <= x1; ++cx) {
            const MapCell& cell = map.cell(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy));
            if (cell.city != 255 && trading_place(type_of_cell(buildings, cell))) numbers.set(cell.city);
        }
    }
    if (numbers.none()) return;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        // City numbers are matched together with the island, since the same number on another
        // island means another city.
        if (city.island == *at && numbers.test(city.number)) out.push_back(i);
    }
}

namespace {

// A cart belongs to the island it stands on at the moment; no island is stored for it. Off every
// island the lookup is empty and matches none.
bool cart_on(const World& world, const Ship& ship, std::uint8_t player, std::uint16_t island) {
    return ship.figure == Ship::kTradeCart && ship.owner == player && !ship.sunk &&
           island_of_cell(world, ship.x, ship.y) == island;
}

}  // namespace

// Gives the first match in the order of world.ships. The pointer leads into that list, so adding
// or removing ships may leave it dangling.
const Ship* trade_cart_of(const World& world, std::uint8_t player, std::uint16_t island) {
    for (const Ship& ship : world.ships) {
        if (cart_on(world, ship, player, island)) return &ship;
    }
    return nullptr;
}

// Returns ids rather than pointers, so the result stays usable when the ship list grows.
std::vector<std::uint32_t> trade_carts_of(const World& world, std::uint8_t player, std::uint16_t island) {
    std::vector<std::uint32_t> ids;
    for (const Ship& ship : world.ships) {
        if (cart_on(world, ship, player, island)) ids.push_back(ship.id);
    }
    return ids;
}

// Counts the player's markets and kontors in use on the island; request_cart takes this as the
// upper limit for carts. Productions with a position outside the map are passed over before their
// cell is read.
std::uint32_t cart_places(const World& world, const assets::BuildingTable& buildings, std::uint8_t player,
                          std::uint16_t island) {
    if (island >= world.islands.size()) return 0;
    const IslandMap& map = world.islands[island].map;
    std::uint32_t places = 0;
    for (const Production& production : world.productions) {
        if (production.island != island || production.in_use != 1 || production.x >= map.width ||
            production.y >= map.height) {
            continue;
        }
        const MapCell& cell = map.cell(production.x, production.y);
        if (cell.owner == player && trading_place(type_of_cell(buildings, cell))) ++places;
    }
    return places;
}

// True when the cell lies on an island and its building type can be walked in the road class.
// Callers rely on this: a true result guarantees both an island and a type for the cell.
bool cart_drivable(const World& world, const assets::BuildingTable& buildings, std::int64_t x,
                   std::int64_t y) {
    const std::optional<std::uint16_t> at = island_of_cell(world, x, y);
    if (!at) return false;
    const WorldIsland& island = world.islands[*at];
    const MapCell& cell =
        island.map.cell(static_cast<std::uint32_t>(x - island.x), static_cast<std::uint32_t>(y - island.y));
    const assets::BuildingType* type = type_of_cell(buildings, cell);
    return type != nullptr && walkable(*type, cell, WalkClass::road);
}

// --- the fleet's carts --------------------------------------------------------------------

Ship* Fleet::cart_of(std::uint8_t player, std::uint16_t island) {
    for (Ship& ship : world.ships) {
        if (cart_on(world, ship, player, island)) return &ship;
    }
    return nullptr;
}

// Creates a cart for a city and returns its ship id, or 0 on refusal. All checks stand before the
// ship is built, so a refusal uses up no name and leaves the world as it was.
std::uint32_t Fleet::request_cart(const CartRequest& order) {
    const City* city = world.city(order.island, order.city);
    if (city == nullptr || order.player >= world.players.size()) return 0;
    const Player& player = world.players[order.player];
    if (player.state != PlayerState::active ||
        (player.kind != PlayerKind::human && player.kind != PlayerKind::computer)) {
        return 0;
    }
    if (city->owner != order.player || !city->kontor_x || !city->kontor_y ||
        order.island >= world.islands.size()) {
        return 0;
    }
    // The first cart on an island is free of the limit. Each further one must be asked for with
    // another, allowed by the rules and fit the places: with 3 places a third cart is granted and
    // a fourth refused.
    if (cart_of(order.player, order.island) != nullptr) {
        if (!order.another || !rules->trade_carts ||
            trade_carts_of(world, order.player, order.island).size() >=
                cart_places(world, buildings, order.player, order.island)) {
            return 0;
        }
    }
    const assets::FigureType* type = defined_figure(figures, Ship::kTradeCart);
    if (type == nullptr) return 0;
    const WorldIsland& island = world.islands[order.island];
    const TilePos kontor{*city->kontor_x, *city->kontor_y};
    // Kontor positions are island cells and order positions world cells, so the island's corner is
    // added before comparing. A trip to the kontor's own cell is refused.
    if (std::int64_t{order.to_x} == std::int64_t{island.x} + kontor.x &&
        std::int64_t{order.to_y} == std::int64_t{island.y} + kontor.y) {
        return 0;
    }
    if (island_of_cell(world, order.to_x, order.to_y) != order.island) return 0;
    // The cart starts at the kontor unless the order names a cell of a market that belongs to the
    // same city; any other starting point is passed over without an error.
    TilePos start_building = kontor;
    if (island_of_cell(world, order.from_x, order.from_y) == order.island) {
        const TilePos from = local_tile(island, order.from_x, order.from_y);
        const std::optional<BuildingAt> market = building_at(world, buildings, order.island, from);
        if (market && market->type->production_kind == kMarketKind && market->city == city->number) {
            start_building = market->origin;
        }
    }
    // The middle of the building by halves rounded down, which for an even
    // side lies one cell further than the walkers' centre.
    const std::optional<BuildingAt> start = building_at(world, buildings, order.island, start_building);
    const TilePos cell = start ? tile_at(std::int64_t{start->origin.x} + start->width / 2,
                                         std::int64_t{start->origin.y} + start->height / 2)
                               : kontor;

    Ship cart;
    cart.figure = Ship::kTradeCart;
    cart.owner = order.player;
    cart.name = next_ship_name();
    cart.x = static_cast<std::uint16_t>(island.x + cell.x);
    cart.y = static_cast<std::uint16_t>(island.y + cell.y);
    // Fine positions use 4096 units per cell, and 2048 more puts the cart in the middle: cell 10
    // becomes 43008.
    cart.fine_x = cart.x * 4096 + 2048;
    cart.fine_y = cart.y * 4096 + 2048;
    cart.direction = 4;
    cart.hit_points = type->health;
    // A type that states no holds still gets 3, as a cart without any could carry nothing.
    cart.cargo.resize(type->holds == 0 ? 3 : type->holds);
    cart.target.kind = Target::kPoint;
    cart.target.x = order.to_x;
    cart.target.y = order.to_y;
    cart.order_target = cart.target;
    // The home city is entered as the previous target, so the cart has a place it came from before
    // its first trip.
    cart.previous_target.kind = Target::kCity;
    cart.previous_target.island = order.island;
    cart.previous_target.city = city->number;
    world.add_ship(std::move(cart));
    // The id is read from the stored ship, because the local cart has been moved from and was
    // given no id here.
    return world.ships.back().id;
}

// A cart can't leave its island, so a city or point must lie on the one it stands on. Other target
// kinds are refused, as is everything while the cart stands on no island.
bool Fleet::cart_target_allowed(const Ship& cart, const Target& target) const {
    const std::optional<std::uint16_t> at = island_of_cell(world, cart.x, cart.y);
    if (!at || !target_valid(target)) return false;
    if (target.kind == Target::kCity) return target.island == *at;
    if (target.kind == Target::kPoint) return island_of_cell(world, target.x, target.y) == at;
    return false;
}

// Decides whether a cart has arrived. For a city it is enough to stand within 2 cells of one of
// its markets or kontors. near_cities_ is a shared buffer that each such call overwrites.
bool Fleet::cart_at(const Ship& cart, const Target& target) const {
    if (target.kind == Target::kCity) {
        std::vector<std::size_t>& near = near_cities_;
        cities_near_cart(world, buildings, cart.x, cart.y, 2, near);
        return std::any_of(near.begin(), near.end(), [&](std::size_t i) {
            return world.cities[i].island == target.island && world.cities[i].number == target.city;
        });
    }
    if (target.kind != Target::kPoint) return false;
    const std::int64_t dx = std::int64_t{target.x} - cart.x;
    const std::int64_t dy = std::int64_t{target.y} - cart.y;
    if (dx == 0 && dy == 0) return true;
    // A point that can't be driven on, such as a building, counts as reached from any of the eight
    // cells around it. A drivable one must be reached exactly.
    return std::abs(dx) <= 1 && std::abs(dy) <= 1 && !cart_drivable(world, buildings, target.x, target.y);
}

// Time in microseconds to cross one cell, judged by the cell the cart stands on. Off the road at
// speed 300 a straight step takes 6,250,000 * 40 / 300 = 833,333 and a diagonal one 1,178,511,
// longer by the square root of 2. The result is at least 1.
std::uint32_t Fleet::cart_run_us(const Ship& cart, bool diagonal) const {
    const assets::FigureType* type = type_of(cart);
    const std::uint64_t speed = type != nullptr && type->speed != 0 ? type->speed : kCartSpeed;
    std::uint64_t factor = kOffRoadFactor;
    if (cart_drivable(world, buildings, cart.x, cart.y)) {
        // The lookups here and the type below are used unchecked because cart_drivable has just
        // proved that both exist.
        const WorldIsland& island = world.islands[*island_of_cell(world, cart.x, cart.y)];
        const MapCell& cell = island.map.cell(cart.x - island.x, cart.y - island.y);
        const std::uint8_t road = type_of_cell(buildings, cell)->walk_speed[speed_class_of(type)];
        factor = road == 0 ? PathFinder::kNeutralFactor : road;
    }
    const std::uint64_t base = diagonal ? 8'838'835 : 6'250'000;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(base * factor / speed, 1));
}

// Closes foreign gates kept shut and marks the goal cells of the target.
void Fleet::plan_cart_goals(const Ship& cart, std::uint16_t island_index) {
    const WorldIsland& island = world.islands[island_index];
    const IslandMap& map = island.map;
    const Target& target = cart.target;
    const bool city_goal = target.kind == Target::kCity && target.island == island_index;
    // Marks are gathered first and turned into goals after the whole scan. By then all closed
    // gates are blocked, and mark_round can pass over them.
    cart_marks_.clear();
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const MapCell& cell = map.cell(x, y);
            const assets::BuildingType* type = type_of_cell(buildings, cell);
            if (type == nullptr) continue;
            // The cart's own gates never close to it, and a gate whose owner is not a listed
            // player stays open.
            if (type->kind == building_kind::kGate && cell.owner != cart.owner &&
                cell.owner < world.players.size() && world.players[cell.owner].gates_closed() == 1) {
                cart_finder_.set(tile_at(x, y), PathFinder::Cell::blocked);
            }
            if (city_goal && cell.city == target.city && trading_place(type))
                cart_marks_.push_back(tile_at(x, y));
        }
    }
    // Makes each unblocked cell in the square of radius r a goal and reports whether there was
    // one. Cells outside the finder are skipped.
    const auto mark_round = [&](TilePos centre, std::int64_t r) {
        bool any = false;
        for (std::int64_t dy = -r; dy <= r; ++dy) {
            for (std::int64_t dx = -r; dx <= r; ++dx) {
                const std::int64_t x = std::int64_t{centre.x} + dx;
                const std::int64_t y = std::int64_t{centre.y} + dy;
                if (x < 0 || y < 0) continue;
                const TilePos tile = tile_at(x, y);
                if (!cart_finder_.inside(tile) || cart_finder_.cell(tile) == PathFinder::Cell::blocked)
                    continue;
                cart_finder_.set(tile, PathFinder::Cell::goal);
                any = true;
            }
        }
        return any;
    };
    if (city_goal) {
        bool any = false;
        // mark_round stands left of the || so that it runs for each mark; the other way round, the
        // first success would skip the rest.
        for (const TilePos mark : cart_marks_) any = mark_round(mark, 1) || any;
        if (!any) {
            // The wider ring is tried only when no cell next to the buildings is free. Its radius
            // of 2 must not exceed the reach cart_at uses for cities, or a cart would drive to its
            // goal and not count as arrived.
            for (const TilePos mark : cart_marks_) mark_round(mark, 2);
        }
        return;
    }
    if (target.kind != Target::kPoint || target.x < island.x || target.y < island.y) return;
    const TilePos local = local_tile(island, target.x, target.y);
    // An open point is the sole goal. Otherwise the cells around it serve, the same distance from
    // which cart_at accepts a point that can't be driven on.
    if (cart_finder_.inside(local) && cart_finder_.cell(local) == PathFinder::Cell::open) {
        cart_finder_.set(local, PathFinder::Cell::goal);
    } else {
        mark_round(local, 1);
    }
}

// Searches a way over land and stores it as steps in the cart. False leaves the cart without
// steps. The finder must be filled by begin before gates and goals are marked in it, and the
// search starts last.
bool Fleet::plan_cart(Ship& cart) {
    cart.steps.clear();
    cart.step_index = 0;
    const std::optional<std::uint16_t> at = island_of_cell(world, cart.x, cart.y);
    if (!at) return false;
    const WorldIsland& island = world.islands[*at];
    const IslandMap& map = island.map;
    const std::uint32_t side = std::max(map.width, map.height);
    // Half the longer side plus 1 lets the window, centred on the map, cover the island: a side of
    // 50 gives 26. The cap keeps the radius at 255, the most its type holds.
    const auto radius = static_cast<std::uint8_t>(std::min<std::uint32_t>(254, side / 2) + 1);
    const Catchment window{tile_at(map.width / 2, map.height / 2), radius, 0, 0};
    cart_finder_.begin(map, buildings, window, WalkClass::road, speed_class_of(type_of(cart)), false);
    const TilePos from = local_tile(island, cart.x, cart.y);
    // A cart may stand inside a building, as a new one does at its kontor or market. That
    // footprint is opened so the search can lead out of it.
    if (const std::optional<BuildingAt> standing = building_at(world, buildings, *at, from)) {
        cart_finder_.open_footprint(standing->origin, standing->width, standing->height);
    }
    plan_cart_goals(cart, *at);
    if (!cart_finder_.start_search(from)) return false;
    TilePos goal;
    if (!cart_finder_.next_goal(goal) || !cart_finder_.path_to(goal, cart_way_)) return false;
    TilePos previous = from;
    for (const TilePos tile : cart_way_) {
        // At most 255 steps are stored. A longer way is driven in parts, since decide_cart plans
        // again when the steps run out short of the target.
        if (cart.steps.size() == 255) break;
        // Each step is one byte with the direction in the upper four bits and 1 in the lower:
        // direction 3 becomes 3 * 16 + 1 = 49.
        cart.steps.push_back(static_cast<std::uint8_t>(direction_between(previous, tile) * 16 + 1));
        previous = tile;
    }
    return true;
}

// Tests whether a cart of the player could get from a cell to the target, using a trial cart that
// never enters the world. It runs a full search in the shared finder and does not draw on
// plan_budget.
bool Fleet::cart_way(std::uint8_t player, std::uint32_t x, std::uint32_t y, const Target& target) {
    Ship cart;
    cart.figure = Ship::kTradeCart;
    cart.owner = player;
    // Capped, not cut off: 70000 becomes 65535, whereas a plain cast would wrap to 4464 and test
    // some other cell.
    cart.x = static_cast<std::uint16_t>(std::min<std::uint32_t>(x, 0xFFFF));
    cart.y = static_cast<std::uint16_t>(std::min<std::uint32_t>(y, 0xFFFF));
    cart.target = target;
    if (!cart_target_allowed(cart, target)) return false;
    return cart_at(cart, target) || plan_cart(cart);
}

// Chooses what a cart does next: drive on, deal with its arrival, turn to the next stop of its
// route, or plan a way. Each path past the sunk check ends in wait_or_run or start_wait.
void Fleet::decide_cart(Ship& cart) {
    if (cart.sunk) return;
    // A target that has become invalid or lies off the cart's island is dropped first, so that
    // nothing below plans towards it.
    if (cart.target.kind != Target::kNothing && !cart_target_allowed(cart, cart.target)) finish_order(cart);
    // Remaining steps are driven to the end before anything is planned anew.
    if (cart.step_index < cart.steps.size()) {
        wait_or_run(cart, 0);
        return;
    }
    std::uint64_t arrival = 0;
    if (cart.target.kind != Target::kNothing && cart_at(cart, cart.target)) arrival = arrive_at_target(cart);
    const bool wait = (arrival & kCartWaitFlag) != 0;
    if (cart.target.kind == Target::kNothing) {
        // A cart told to wait keeps its place even with a route active, and one without a route
        // has nowhere to go. The next stop is chosen only when neither holds.
        if (wait || !cart.route_active) {
            wait_or_run(cart, arrival);
            return;
        }
        route_next_stop(cart);
        if (cart.target.kind == Target::kNothing) {
            wait_or_run(cart, arrival);
            return;
        }
    }
    // The next stop may be where the cart already stands; it then needs no way, and the arrival is
    // dealt with when the cart is decided again.
    if (wait || cart_at(cart, cart.target)) {
        wait_or_run(cart, arrival);
        return;
    }
    // Searches are costly, so they draw on a budget. When it is spent the cart tries again after
    // one tick, at least 1 ms, and this doesn't count as a failure.
    if (plan_budget == 0) {
        start_wait(cart, std::max<std::uint32_t>(tick_ms, 1));
        return;
    }
    // Paid before the search, so that a failed one costs as much as a successful one.
    --plan_budget;
    if (plan_cart(cart)) {
        wait_or_run(cart, arrival);
        return;
    }
    if (cart.plan_failures < 255) ++cart.plan_failures;
    // The first two failures just wait 2 seconds each and try again, as a gate may open meanwhile.
    // At the third the player gets an event, and the cart turns to the next stop of its route or,
    // without one, ends its order.
    if (cart.plan_failures >= kCartGiveUpAfter) {
        record(ShipEvent::Kind::no_way, cart);
        if (cart.route_active) {
            cart.route_failed = true;
            route_next_stop(cart);
        } else {
            finish_order(cart);
        }
    }
    start_wait(cart, kCartNoWayMs);
}

}  // namespace tavro::sim
