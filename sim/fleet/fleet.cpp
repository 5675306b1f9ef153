#include "sim/fleet/fleet.h"

#include <algorithm>

#include "sim/fleet/trade_settings.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

Fleet::Fleet(World& world_, const assets::BuildingTable& buildings_, const assets::FigureTable& figures_,
             const Rules& rules_)
    : world(world_), buildings(buildings_), figures(figures_), rules(&rules_) {
    sea_map.rebuild(world, buildings);
}

// Ships lie still, shipyards ask for nothing and ship orders are refused
// until the fleet is written.
void Fleet::tick(std::uint32_t) {}

bool Fleet::order(const ShipOrder&) {
    return false;
}

std::uint32_t Fleet::transfer(const CargoTransfer&) {
    return 0;
}

bool Fleet::edit_route(const RouteEdit&) {
    return false;
}

bool Fleet::set_trade(const TradeSetting& order) {
    City* city = world.city(order.island, order.city);
    if (city == nullptr || (order.player != kNoPlayer && order.player != city->owner)) {
        return false;
    }
    return apply_trade_setting(world, buildings, *city, order, city->capacity);
}

bool Fleet::shipyard(const ShipyardOrder&) {
    return false;
}

bool Fleet::explore(const ExploreOrder&) {
    return false;
}

bool Fleet::command(const ShipCommand&) {
    return false;
}

std::uint32_t Fleet::request_cart(const CartRequest&) {
    return 0;
}

void Fleet::yard_delivery(std::uint16_t, std::uint16_t, std::uint16_t, std::uint8_t, std::uint32_t) {}

void Fleet::island_changed(std::uint16_t island) {
    sea_map.update_island(world, buildings, island);
}

void Fleet::island_changed(std::uint16_t island, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                           std::int32_t y1) {
    sea_map.update_island(world, buildings, island, x0, y0, x1, y1);
}

void Fleet::set_ship_names(std::vector<std::string> names) {
    ship_names = std::move(names);
}

std::string Fleet::next_ship_name() {
    if (ship_names.empty()) {
        return {};
    }
    const std::uint64_t n = ship_names.size();
    const std::uint64_t start = name_cursor;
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
        if (!ship.name.empty() || ship.owner >= world.players.size()) {
            continue;
        }
        if (world.players[ship.owner].kind != PlayerKind::nobody || ship.free_trader != 0 ||
            world.behaviour_of_player(ship.owner) == FactionBehaviour::pirates) {
            std::string name = next_ship_name();
            world.ships[i].name = std::move(name);
        }
    }
}

std::uint16_t Fleet::state_version() const {
    return 4;
}

void Fleet::save(halvkit::core::ByteWriter&) const {}

Result<Ok> Fleet::load(halvkit::core::ByteReader&, std::uint16_t version) {
    if (version < 1 || version > kMaxStateVersion) {
        return Error{ErrorKind::unsupported, "FLET: version " + std::to_string(version)};
    }
    return Ok{};
}

void Fleet::hit(std::uint32_t, std::uint32_t, std::uint8_t, bool) {}

}  // namespace tavro::sim
