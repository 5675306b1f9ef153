// The logistics round: what a settled computer player does with its ships
// every ten game seconds. It tidies the ship notes, lets ships showing the
// white flag sail on when no pirate is near, services its shipyard, sends
// its trade carts, keeps one ship on a supply route, sizes and grows its
// fleet, runs its naval missions, scouts and keeps patrols round its islands.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "assets/building_table.h"
#include "assets/goods.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// The bit of a player's mood flags that keeps it out of the round.
constexpr std::uint32_t kNoLogistics = 0x40;
constexpr std::int32_t kShipyardKind = 14;  // WERFT
// From this many short cycles on, yard_service() calls the yard starved, though only when rivals()
// holds.
constexpr std::uint8_t kShortCyclesLimit = 15;
constexpr std::uint32_t kWorthARepair = 95;  // in 128ths, and below
constexpr std::uint32_t kBadlyDamaged = 32;  // called in even when busy
constexpr std::uint8_t kRepair = 3;          // the shipyard's repair action
constexpr std::uint8_t kWithdrawFromSale = 5;
constexpr std::uint8_t kGoodsGroup = 1;
// Wares numbered 59 and up count as goods whatever their group says.
constexpr std::uint8_t kFirstPackageWare = 59;

// A goods ware of the base game or of a package.
bool goods_ware(std::uint8_t ware) {
    return assets::kWareGroups[ware] == kGoodsGroup || ware >= kFirstPackageWare;
}

}  // namespace

// Pirates and players with the flag leave before anything is touched. Without a home city the
// yard, cart, supply and fleet steps are skipped, but missions and patrols still run.
void Engine::logistics(AiPlayer& p) {
    if (p.pirate || (player_of(p.player).character() & kNoLogistics) != 0) return;
    forget_ships(p);
    continue_colony_load(p);
    colony_load_timeout(p);

    for (std::size_t i = 0; i < p.ship_notes.size(); ++i) {
        Ship* ship = world.ship(p.ship_notes[i].ship);
        if (ship == nullptr) continue;
        const auto route_order = [&](std::uint8_t op) {
            RouteEdit order;
            order.player = p.player;
            order.ship = ship->id;
            order.op = op;
            order.once = true;
            execute(order);
        };
        ShipNote& n = p.ship_notes[i];
        // The timer counts changes of route stop, not rounds. If the stop goes from 1 to 2, the
        // mark becomes 2 and a timer of 3 drops to 2; if the ship is still bound for stop 2 next
        // round, the timer stays.
        if (n.patrol) {
            if (!ship->route_active) {
                n.patrol = false;
            } else {
                if (ship->route_stop != n.route_mark) {
                    n.route_mark = ship->route_stop;
                    if (n.timer > 0) --n.timer;
                }
                if (rivals() && p.city_count == 0) {
                    route_order(RouteEdit::kStopRoute);
                    n.patrol = false;
                }
            }
        }
        // The mark has to outlast short halts, so all three signs of rest are needed before it
        // goes. While it is set, best_armed_ship() passes over the ship.
        if (n.supply_run && !ship->route_active && ship->target.kind == Target::kNothing &&
            !under_way(*ship)) {
            n.supply_run = false;
        }
        if (rivals() && ship->white_flag && ship->route_active && !ship->sunk) {
            // A pirate nearby keeps the ship waiting under its flag until a later round, unless it
            // has already been plundered.
            if (!ship->plundered && pirate_near(*ship)) continue;
            route_order(RouteEdit::kStartRoute);
            log(p, "ship %u: strikes the white flag and sails on", ship->id);
        }
    }

    City* home = home_city(p);
    if ((p.city_count == 0 || home == nullptr) && !p.has_yard) log_yard(p, YardWait::no_home_city);
    // Stays false unless yard_service() answers true; the choice of supply, patrol and guard ships
    // below is given this answer.
    bool repair = false;
    if (home != nullptr && p.city_count > 0) {
        repair = p.has_yard && yard_service(p);
        cart_supply(p);
        if (Ship* ship = pick_logistics_ship(p, repair)) {
            const std::uint32_t id = ship->id;
            if (ship->for_sale) {
                ShipCommand withdraw;
                withdraw.player = p.player;
                withdraw.ship = id;
                withdraw.kind = kWithdrawFromSale;
                execute(withdraw);
            }
            // Looked up again after the order, which leaves the ship list as it was.
            if (Ship* picked = world.ship(id)) {
                Ship& s = *picked;
                // A hold counts when home still has room for its ware: with a capacity of 50, a
                // stock of 49 counts and a stock of 50 does not.
                const auto carries_missing = [&](const CargoSlot& hold) {
                    return hold.amount > 0 && goods_ware(hold.ware) &&
                           stock_of(*home, hold.ware) < home->capacity;
                };
                const bool missing = std::any_of(s.cargo.begin(), s.cargo.end(), carries_missing);
                // Cargo that home has room for comes before a new route. A ship still at sea is
                // only sent home here; its unloading waits for a round that picks it again in
                // port. A ship with an active route is left to the route branches.
                if (missing && !s.route_active) {
                    if (ship_at_city(s, *home)) {
                        unload_at(*home, s, false, false);
                        arm_one(*home, s);
                    } else {
                        send_to_city(p, s, *home);
                    }
                } else if (rivals()) {
                    City& destination = supply_destination(p, *home);
                    // When the route to the chosen city fails, home is tried instead. Comparing
                    // the addresses avoids asking twice for the same city.
                    if (!home_supply_route(p, s, destination) && &destination != home) {
                        home_supply_route(p, s, *home);
                    }
                } else {
                    home_supply_route(p, s, *home);
                }
            }
        }
        if (rivals() && !p.pirate) colony_plan(p, false);
        // Must come before the count below, which is measured against the new target.
        update_fleet_target(p);
        bool idle = false;
        std::int64_t ships = 0;
        for (Ship& ship : world.ships) {
            if (ship.owner != p.player || !usable_ship(ship)) continue;
            ++ships;
            // Outside rivals() idle stays false, so an idle ship holds back a purchase or a new
            // build only in that mode.
            if (rivals() && !idle && !ship.for_sale && ship_idle(p, ship)) idle = true;
        }
        const bool wanting = p.fleet_target > ships;
        // Buying comes before building: with a target of 5, four ships and none idle, buy_ship()
        // is tried first and order_ship() follows only if it answers false. At five ships neither
        // is called.
        const bool bought = wanting && !idle && buy_ship(p);
        if (wanting && idle) {
            log_yard(p, YardWait::ship_idle);
        } else if (!p.has_yard && (!wanting || bought)) {
            log_yard(p, wanting ? YardWait::bought_instead : YardWait::ships_enough);
        }
        if (wanting && !idle && !bought) order_ship(p);
    }

    missions(p);
    if (rivals() && p.city_count > 0) scout(p);
    for (std::size_t c = 0; c < world.cities.size(); ++c) {
        if (world.cities[c].owner != p.player) continue;
        const std::uint16_t island = world.cities[c].island;
        // The count is taken per island, so two cities on one island are measured against the same
        // patrols.
        if (std::int64_t{patrols(p, island)} >= p.ships_per_city) continue;
        Ship* ship = pick_patrol_ship(p, repair);
        // The choice does not depend on the island, so when no ship is found the remaining cities
        // are not tried.
        if (ship == nullptr) break;
        patrol_route(p, *ship, island);
    }
    if (rivals()) guard_idle_ship(p, repair);
}

// Answers true while a repair goes on, and also after the search for a damaged ship, whether or
// not one was called in. It answers false when the yard is gone or short of material, or when a
// repair has just been ordered.
bool Engine::yard_service(AiPlayer& p) {
    const Tile at = tile(p.yard_island, p.yard_x, p.yard_y);
    // The remembered place is checked against the map each time, since the building may have gone
    // or changed hands. Clearing has_yard makes logistics() skip this service from then on.
    if (at.type == nullptr || at.prod_kind != kShipyardKind || at.owner != p.player) {
        p.has_yard = false;
        return false;
    }
    const CostBuilding* yard = nullptr;
    for (const CostBuilding& b : world.cost_buildings) {
        if (b.kind == CostBuilding::shipyard && b.island == p.yard_island && b.x == p.yard_x &&
            b.y == p.yard_y)
            yard = &b;
    }
    if (yard == nullptr) return false;

    const bool starved = rivals() && yard->short_cycles >= kShortCyclesLimit;
    bool material = true;
    if (starved) {
        const City* city = world.city(p.yard_island, at.city);
        // Ware 0 means nothing is needed. Otherwise one unit is enough, either in the yard or in
        // the stock of the city it belongs to.
        const auto has = [&](std::uint8_t ware, std::uint32_t stored) {
            return ware == 0 || stored > 0 ||
                   (city != nullptr && ware < city->stock.size() && city->stock[ware] > 0);
        };
        material = has(at.type->raw, yard->material_a) && has(at.type->work_ware, yard->material_b);
    }
    const auto yard_order = [&](std::uint32_t ship, bool start) {
        ShipyardOrder order;
        order.player = p.player;
        order.island = p.yard_island;
        order.x = p.yard_x;
        order.y = p.yard_y;
        order.action = kRepair;
        order.active = start;
        order.repair_ship = ship;
        execute(order);
    };
    // A ship number whose ship no longer exists does not count as a repair, so the yard is treated
    // as free.
    if (yard->ship != 0 && world.ship(yard->ship) != nullptr) {
        if (!rivals() || !starved || material) return true;
        const std::uint32_t ship = yard->ship;
        yard_order(ship, false);
        log(p, "ship %u: no material at the yard, repair stopped", ship);
        return false;
    }
    if (!material) return false;

    // By index: sending and arming add no ship to the World's list.
    for (std::size_t i = 0; i < world.ships.size(); ++i) {
        Ship& ship = world.ships[i];
        if (ship.owner != p.player || !usable_ship(ship) || !ship_idle(p, ship) ||
            !building_in_reach(world, buildings, p.yard_island, p.yard_x, p.yard_y, ship.x, ship.y)) {
            continue;
        }
        // The first idle ship in reach with health of 95 or less gets the yard and ends the
        // service; at 96 it is only sent home, if not there already, and armed.
        if (health128(ship) <= kWorthARepair) {
            yard_order(ship.id, true);
            return false;
        }
        if (City* home = home_city(p)) {
            if (!ship_at_city(ship, *home)) send_to_city(p, world.ships[i], *home);
            arm_one(*home, world.ships[i]);
        }
    }

    const Ship* worst = nullptr;
    std::uint32_t worst_health = 0;
    for (Ship& ship : world.ships) {
        if (ship.owner != p.player || !usable_ship(ship)) continue;
        const std::uint32_t health = health128(ship);
        if (health > kWorthARepair || ship.in_repair != 0 || ship.id == p.settlement.ship) continue;
        // Busy ships are called only below a quarter of full health. With an idle ship at 60, a
        // busy one at 40 and a busy one at 20, the last is chosen; without it, the idle one at 60.
        if (health >= kBadlyDamaged && !ship_idle(p, ship)) continue;
        if (worst == nullptr || health < worst_health) {
            worst = &ship;
            worst_health = health;
        }
    }
    if (worst != nullptr) {
        const std::uint32_t id = worst->id;
        ShipOrder order;
        order.player = p.player;
        order.ship = id;
        // This only brings the ship to the yard. The repair is ordered by the loop above in a
        // later round, once the ship lies idle in reach.
        order.target.kind = Target::kBuilding;
        order.target.island = p.yard_island;
        order.target.x = p.yard_x;
        order.target.y = p.yard_y;
        execute(order);
        ShipNote& n = note(p, id);
        n.patrol = false;
        // Zero is kNone in the missions code, so missions() passes over this note and does not
        // steer the ship away from the yard.
        n.mission = 0;
    }
    return true;
}

}  // namespace tavro::sim::ai
