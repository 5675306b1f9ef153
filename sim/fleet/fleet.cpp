/*
 * Sets up the Fleet over a World and handles what concerns ships as a whole: repair after loading,
 * counting, prices, owners, creation and names. The constructor brings the ships within their
 * figures' limits before other code works with them. New ships go through add_ship, which checks
 * the request, and place_ship, which builds the ship and draws its name. The sea map is made on
 * first use, or copied or borrowed from outside, and island changes reach it only once it exists.
 */
#include "sim/fleet/fleet.h"

#include <algorithm>

#include "assets/figure_table.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/trade_settings.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

Fleet::Fleet(World& world_, const assets::BuildingTable& buildings_, const assets::FigureTable& figures_,
             const Rules& rules_)
    : world(world_), buildings(buildings_), figures(figures_), rules(&rules_) {
    // An empty simulation state marks a game that has not run yet; only then is the nearby island
    // worked out afresh instead of kept from the save.
    const bool new_game = world.simulation_state.empty();
    for (Ship& ship : world.ships) {
        fix_up_ship(ship, new_game);
    }
    // Stream 6's next output, read without drawing it.
    name_cursor = world.random[6].peek();
}

// A saved ship may come with any strength, holds and steps; it leaves here
// with values its figure allows.
void Fleet::fix_up_ship(Ship& ship, bool new_game) {
    if (const assets::FigureType* type = type_of(ship)) {
        const std::uint32_t most = type->health;
        // Zero strength on a ship that is not sunk is read as unset and becomes full strength,
        // while a sunk ship keeps its zero. A figure with health 0 sets no limit.
        if (ship.hit_points == 0 && !ship.sunk) {
            if (most != 0) ship.hit_points = most;
        } else if (most != 0 && most < ship.hit_points) {
            ship.hit_points = most;
        }
        if (ship.cargo.empty()) {
            // A ship has at least one slot, even when its figure names no holds.
            ship.cargo.resize(std::max<std::size_t>(type->holds, 1));
        } else if (type->holds != 0) {
            // Adds missing slots or packs goods forward; surplus slots stay, so no cargo is lost.
            fit_holds(ship, type->holds);
        }
    } else if (ship.cargo.empty()) {
        ship.cargo.resize(1);
    }
    // The one-byte step index cannot reach beyond 255 bytes: such a way is
    // planned anew.
    if (ship.steps.size() > 255) {
        // The index is cleared with the steps, as it would otherwise point into an empty list.
        ship.steps.clear();
        ship.step_index = 0;
    }
    if (new_game) {
        ship.near_island = kNoIsland;
        update_island(ship);
    }
}

// Trade carts don't count, but a shipyard whose order is not 255 does, so ships on order already
// use up a place. With 3 ships, 1 cart and 1 such yard the result is 4.
std::uint32_t Fleet::fleet_size(std::uint8_t player) const {
    std::uint32_t count = 0;
    for (const Ship& ship : world.ships) {
        if (ship.owner == player && ship.figure != Ship::kTradeCart) ++count;
    }
    for (const CostBuilding& yard : world.cost_buildings) {
        if (yard.kind != CostBuilding::shipyard || yard.order == 255 || yard.island >= world.islands.size()) {
            continue;
        }
        // The yard's owner is read from the map cell it stands on, so the position is checked
        // first.
        const IslandMap& map = world.islands[yard.island].map;
        if (yard.x < map.width && yard.y < map.height && map.cell(yard.x, yard.y).owner == player) ++count;
    }
    return count;
}

std::int64_t Fleet::sale_price(const Ship& ship) const {
    const assets::FigureType* type = type_of(ship);
    if (type == nullptr) return 0;
    // The factor is in 128ths, so 128 is the plain price: a price of 1000 at factor 192 gives
    // 1500.
    return (std::int64_t{type->price} * ship.sale_factor) >> 7;
}

void Fleet::change_owner(Ship& ship, std::uint8_t player) {
    ship.owner = player;
    // Orders, route, sale and targets of the former owner must not go on under the new one. Cargo,
    // strength and position are left alone.
    ship.white_flag = false;
    ship.queue.clear();
    ship.in_repair = 0;
    ship.for_sale = false;
    ship.sale_factor = 128;
    ship.route = TradeRoute{};
    ship.route_stop = 0;
    ship.route_active = false;
    ship.route_once = false;
    ship.route_failed = false;
    ship.route_fail_rounds = 0;
    ship.engage = false;
    ship.hold = false;
    stop_exploring(ship);
    ship.target = Target{};
    ship.order_target = Target{};
    ship.steps.clear();
    ship.step_index = 0;
}

std::uint32_t Fleet::speed_milli(const Ship& ship) const {
    const std::uint32_t tile = run_us(ship, 0, 1);
    // A tile time of 500,000 gives 2,000; the check keeps a time of 0 from dividing.
    return tile == 0 ? 0 : 1'000'000'000u / tile;
}

std::optional<std::uint32_t> Fleet::add_ship(std::uint8_t player, std::uint32_t figure, std::int32_t x,
                                             std::int32_t y) {
    // The checks come before anything is changed, so a refusal uses up no name and leaves the
    // ships as they were. The figure must be defined and also be a ship, either built in or listed
    // in the table.
    if (defined_figure(figures, figure) == nullptr) return std::nullopt;
    const bool built_in = std::find(assets::figure::kShips.begin(), assets::figure::kShips.end(), figure) !=
                          assets::figure::kShips.end();
    const bool packaged =
        std::any_of(figures.ships.begin(), figures.ships.end(),
                    [&](const assets::FigureTable::ShipRecord& r) { return r.number == figure; });
    if (!built_in && !packaged) return std::nullopt;
    if (x < 0 || y < 0 || player >= world.players.size()) return std::nullopt;
    const SeaMap& sea = sea_map();
    // The inside test must come first, since the index is only meaningful for a tile on the map.
    if (!sea.inside(x, y) || sea.sailable[sea.index(x, y)] == 0) return std::nullopt;
    const std::uint32_t id = place_ship(player, figure, x, y);
    update_island(world.ships.back());
    return id;
}

// Does not check tile, player or figure; that is the caller's part.
std::uint32_t Fleet::place_ship(std::uint8_t player, std::uint32_t figure, std::int32_t x, std::int32_t y) {
    const assets::FigureType* type = defined_figure(figures, figure);
    Ship ship;
    ship.name = next_ship_name();
    ship.x = static_cast<std::uint16_t>(x);
    ship.y = static_cast<std::uint16_t>(y);
    // A tile has 4096 fine units and the ship starts at its middle: x = 10 gives 43008.
    ship.fine_x = x * 4096 + 2048;
    ship.fine_y = y * 4096 + 2048;
    ship.figure = static_cast<std::uint16_t>(figure);
    ship.owner = player;
    ship.hit_points = type != nullptr ? type->health : 0;
    ship.cargo.resize(std::max<std::size_t>(type != nullptr ? type->holds : 0, 1));
    world.add_ship(std::move(ship));
    // Read from the stored ship, since the local one was moved from.
    return world.ships.back().id;
}

std::uint8_t Fleet::pirates() const {
    const std::uint8_t player = world.first_of(FactionBehaviour::pirates);
    if (player >= world.players.size()) return kNoPlayer;
    std::uint64_t faction = world.players[player].faction;
    if (faction >= world.factions.size()) faction = 0;  // as the behaviour reads it
    // A scripted faction yields no pirate player, just as if there were none.
    if (faction < world.factions.size() && world.factions[faction].scripted) return kNoPlayer;
    return player;
}

// --- what later parts of the fleet fill in ------------------------------------

bool Fleet::set_trade(const TradeSetting& order) {
    City* city = world.city(order.island, order.city);
    // kNoPlayer passes without an ownership check; any other player must own the city.
    if (city == nullptr || (order.player != kNoPlayer && order.player != city->owner)) {
        return false;
    }
    return apply_trade_setting(world, buildings, *city, order, city->capacity);
}

const SeaMap& Fleet::sea_map() const {
    // A lent map wins over the Fleet's own. Otherwise the own map is built once, on the first
    // call, and later calls reuse it.
    if (lent_sea_map_ != nullptr) return *lent_sea_map_;
    if (!sea_map_made_) {
        sea_map_.rebuild(world, buildings);
        sea_map_made_ = true;
    }
    return sea_map_;
}

void Fleet::use_sea_map(const SeaMap& map) {
    // A loan must end here, or sea_map would go on returning the lent map instead of this copy.
    lent_sea_map_ = nullptr;
    sea_map_ = map;
    sea_map_made_ = true;
}

void Fleet::lend_sea_map(const SeaMap& map) {
    // Only the address is kept, so the lent map must outlive the loan, which lasts until
    // own_sea_map or use_sea_map ends it.
    lent_sea_map_ = &map;
    sea_map_made_ = true;
}

void Fleet::own_sea_map() {
    if (lent_sea_map_ == nullptr) return;
    // Copying before a change keeps the lender's map as it was; without a loan nothing is copied.
    sea_map_ = *lent_sea_map_;
    lent_sea_map_ = nullptr;
}

// A map not made yet is made later from the World as it is then.
void Fleet::island_changed(std::uint16_t island) {
    if (!sea_map_made_) return;
    own_sea_map();
    sea_map_.update_island(world, buildings, island);
}

void Fleet::island_changed(std::uint16_t island, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                           std::int32_t y1) {
    // Same rule as for a whole island, with the update limited to the given area.
    if (!sea_map_made_) return;
    own_sea_map();
    sea_map_.update_island(world, buildings, island, x0, y0, x1, y1);
}

void Fleet::set_ship_names(std::vector<std::string> names) {
    ship_names = std::move(names);
}

std::string Fleet::next_ship_name() {
    if (ship_names.empty()) {
        return {};
    }
    // The search starts at the cursor and goes round the list once. With 5 names and the cursor at
    // 7 it starts at name 2; if that is taken and name 3 is free, it returns name 3 and sets the
    // cursor to 9, so the next search starts at name 4.
    const std::uint64_t n = ship_names.size();
    const std::uint64_t start = name_cursor;
    // Stays 0 when every name is taken: the name at the cursor is then given again and the cursor
    // moves on by one.
    std::uint64_t used = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::string& candidate = ship_names[(start + i) % n];
        const bool taken = std::any_of(world.ships.begin(), world.ships.end(),
                                       [&](const Ship& s) { return s.name == candidate; });
        if (!taken) {
            used = i;
            break;
        }
    }
    name_cursor = static_cast<std::uint32_t>(start + used + 1);
    return ship_names[(start + used) % n];
}

void Fleet::name_unnamed_ships() {
    if (ship_names.empty()) {
        return;
    }
    for (std::size_t i = 0; i < world.ships.size(); ++i) {
        const Ship& ship = world.ships[i];
        // The owner check also guards the lookup into the players below.
        if (!ship.name.empty() || ship.owner >= world.players.size()) {
            continue;
        }
        // Ships of a player of kind nobody stay unnamed unless they are free traders or pirates.
        if (world.players[ship.owner].kind != PlayerKind::nobody || ship.free_trader != 0 ||
            world.behaviour_of_player(ship.owner) == FactionBehaviour::pirates) {
            std::string name = next_ship_name();
            // Stored before the next ship is looked at, so next_ship_name already sees this name
            // as taken.
            world.ships[i].name = std::move(name);
        }
    }
}

}  // namespace tavro::sim
