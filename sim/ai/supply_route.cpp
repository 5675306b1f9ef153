// One ship of every computer player carries supplies by sea: the ship is
// picked, the city to supply chosen, and up to two wares with their sources
// and amounts written into the ship's trade route, which it sails once.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Prepares one supply run by sea for a computer player. pick_logistics_ship finds a carrier,
// supply_destination names the city to serve, and home_supply_route turns the two into a trade
// route of two to four stops. The ship search and the route builder share the ship notes: sending
// a route clears the patrol mark that the later search passes look for. rivals() switches between
// two rule sets, the classic one, which compares stock with a plain threshold, and the own AI's,
// which also weighs sailing time, hold space and what the source can spare.
constexpr std::uint32_t kFit = 96;  // in 128ths: fit for a route
constexpr std::uint8_t kManyCannons = 50;
constexpr std::uint8_t kLongPatrol = 9;
constexpr std::uint32_t kLeastSupply = 640;
constexpr std::uint32_t kOwnSupply = 1600;
constexpr std::uint32_t kHoldLoad = 1600;
constexpr std::uint32_t kUnloadAll = 1600;
constexpr std::uint32_t kBuildingKeep = 896;
constexpr std::uint32_t kOtherKeep = 160;
constexpr std::uint64_t kFoodDemandMinutes = 10;
constexpr std::uint32_t kCannonsCarried = 64;
constexpr std::uint32_t kSourceCannonsLow = 31;
constexpr std::uint32_t kDestinationCannons = 65;

}  // namespace

// Searches in up to three passes, a later one running only when the earlier ones found no ship:
// idle ships, then patrolling ships lying still, then, for the own AI alone, patrolling ships
// under looser conditions. The result is null when no ship qualifies. With repair set, ships below
// 96/128 of their health, three quarters, are passed over.
Ship* Engine::pick_logistics_ship(AiPlayer& p, bool repair) {
    Ship* best = nullptr;
    for (Ship& ship : world.ships) {
        if (ship.owner != p.player || !usable_ship(ship) || !ship_idle(p, ship)) continue;
        ShipNote& n = note(p, ship.id);
        if (n.reserved > 0) {
            // The search itself counts the reservation down, so calling it has an effect even when
            // another ship is picked. A count of 3 keeps an idle ship out of this pass for three
            // calls.
            --n.reserved;
            continue;
        }
        if (repair && health128(ship) < kFit) continue;
        if (ship.cannons < kManyCannons && (best == nullptr || ship.cannons < best->cannons)) best = &ship;
    }
    if (best != nullptr) return best;

    // The start value doubles as an exclusive limit: a timer of 8 can still win, 9 cannot, and the
    // lowest timer is taken.
    std::uint8_t best_timer = kLongPatrol;
    for (Ship& ship : world.ships) {
        if (ship.owner != p.player || !usable_ship(ship)) continue;
        const ShipNote& n = note(p, ship.id);
        if (!n.patrol || ship.target.kind != Target::kNothing || under_way(ship) || !ship.route_active)
            continue;
        if (repair && health128(ship) < kFit) continue;
        if (n.timer < best_timer) {
            best = &ship;
            best_timer = n.timer;
        }
    }
    if (best != nullptr || !rivals()) return best;

    // Target, movement and timer no longer matter here, so a ship may be called away in the middle
    // of its patrol. The cannon limit of the first pass applies again.
    for (Ship& ship : world.ships) {
        if (ship.owner != p.player || !usable_ship(ship)) continue;
        if (!note(p, ship.id).patrol || !ship.route_active) continue;
        if (repair && health128(ship) < kFit) continue;
        if (ship.cannons < kManyCannons && (best == nullptr || ship.cannons < best->cannons)) best = &ship;
    }
    return best;
}

// A smaller supply_need is the more pressing one. Food comes first, but other cities are asked
// about it only while home itself has at least kTenMinutes; after that the same comparison is made
// with ware 0. The result is home or one of the player's populated cities with a kontor on another
// island.
City& Engine::supply_destination(AiPlayer& p, City& home) {
    const std::uint8_t food = buildings.food_ware;
    const auto other_city = [&](const City& c) {
        return c.owner == p.player && c.island != home.island && c.kontor_x && population(c, 0) > 0;
    };
    // The city with the smallest need below `below`, the first of equals.
    const auto most_needy = [&](std::uint8_t ware, std::uint64_t below) -> City* {
        City* chosen = nullptr;
        std::uint64_t best = below;
        for (City& c : world.cities) {
            if (!other_city(c)) continue;
            const std::uint64_t need = supply_need(p, c, ware);
            if (need < best && world.city(c.island, c.number) != nullptr) {
                chosen = &c;
                best = need;
            }
        }
        return chosen;
    };
    if (supply_need(p, home, food) >= kTenMinutes) {
        if (City* city = most_needy(food, kTenMinutes)) return *city;
    }
    const std::uint64_t v = supply_need(p, home, 0);
    if (v < kTenMinutes) return home;
    // Home's own value is the limit, so another city wins only if it is strictly worse off than
    // home.
    City* city = most_needy(0, v);
    return city != nullptr ? *city : home;
}

// Chooses up to two wares with choose, lays out the stops and sends them. Returns false, with no
// route sent and the note untouched, when no first ware is found.
bool Engine::home_supply_route(AiPlayer& p, Ship& ship, City& destination) {
    const std::uint32_t ship_id = ship.id;
    const std::uint8_t food = buildings.food_ware;
    const bool own = rivals();
    std::uint32_t threshold = 0;
    const WareList wanted = supply_wares(p, destination, threshold);
    const RoutedWares routed = routed_wares(p, ship_id, destination);
    const City* home = home_city(p);
    // Compared by address, so the caller must pass the world's own City object and not a copy.
    const bool is_home = home == &destination;

    const auto choose = [&](std::uint8_t skip) {
        SupplyChoice choice;
        for (const std::uint8_t w : wanted) {
            const std::uint32_t routed_count = routed.count(w);
            if (w == skip) continue;
            const std::uint32_t stock = stock_of(destination, w);
            if (!own && (routed_count > 0 || stock >= threshold)) continue;
            // This ends the whole choice rather than skipping one ware: for a city other than
            // home, the first ware found not needed stops the search through the rest of the list.
            if (!is_home && supply_urgency(destination, w, threshold) == kNotNeeded) return SupplyChoice{};
            std::uint16_t price = 0;
            const std::optional<std::size_t> found =
                supply_source(p, destination.island, w, price, &destination);
            if (!found) continue;
            const City& source = world.cities[*found];
            std::uint64_t level = threshold;
            std::uint32_t seconds = 0;
            if (own) {
                seconds = sail_seconds(p, city_point(destination), city_point(source));
                // The buffer covers the way there and back, hence twice the sailing time.
                level = supply_buffer(threshold, 2 * seconds);
                if (w == food) {
                    const std::uint64_t eaten = kFoodDemandMinutes * demand(destination, w);
                    // Food is raised to ten times the demand, but to no more than half the city's
                    // capacity. With a demand of 200 and a capacity of 3000 that is min(2000,
                    // 1500), so the level is at least 1500.
                    level = std::max(level, std::min<std::uint64_t>(eaten, destination.capacity / 2));
                }
                if (stock >= level) continue;
                if (supply_ships_for(p, destination, w, *found, seconds) <= routed_count) continue;
            }
            // A small gap is rounded up to a worthwhile load: level 1000 with stock 700 lacks 300,
            // yet 640 is asked for.
            std::uint64_t amount = std::max<std::uint64_t>(level > stock ? level - stock : 0, kLeastSupply);
            const bool own_source = source.owner == p.player;
            if (own) {
                if (own_source) amount = std::max<std::uint64_t>(amount, kOwnSupply);
                const std::uint64_t holds = usable_holds(ship, *sim.figures);
                // One ware gets at most half the holds, rounded down but at least one: five holds
                // give 2 × 1600 = 3200.
                amount = std::min<std::uint64_t>(amount, std::max<std::uint64_t>(1, holds / 2) * kHoldLoad);
                if (own_source) {
                    const bool building =
                        w == buildings.tools_ware || w == buildings.wood_ware || w == buildings.bricks_ware;
                    const bool strict =
                        p.has_home && source.island == p.home_island && source.number == p.home_number;
                    // The source's spare stock is applied last, so it overrides the minimum loads
                    // set above.
                    amount = std::min<std::uint64_t>(
                        amount, own_spare(source, w, building ? kBuildingKeep : kOtherKeep, strict));
                } else {
                    amount = std::min<std::uint64_t>(amount, partner_spare(p, source, w));
                }
            }
            choice.ware = w;
            choice.source = *found;
            choice.amount = held32(amount);
            choice.own_source = own_source;
            choice.seconds = seconds;
            choice.found = true;
            return choice;
        }
        return choice;
    };

    const SupplyChoice first = choose(0);
    if (!first.found) return false;
    SupplyChoice second = choose(first.ware);
    // Urgent food does not wait for a detour: a second ware from another city is dropped, while
    // one from the same city costs no extra stop and stays.
    if (own && second.found && first.ware == food && second.source != first.source &&
        supply_urgency(destination, food, threshold) < kTenMinutes) {
        second.found = false;
    }

    // Four is the most that can be filled: cannon pickup, first source, second source and
    // destination. A further kind of stop needs a larger array.
    std::array<RouteStop, 4> stops{};
    std::size_t count = 0;
    const City& first_source = world.cities[first.source];
    const std::uint8_t cannons = buildings.cannons_ware;
    // Cannons go the opposite way, from the destination to the first source. Asking for 65 at the
    // destination leaves it at least one after 64 are loaded.
    const bool cannon_stop = first.own_source && destination.kontor_x && destination.kontor_y &&
                             building_in_reach(world, buildings, destination.island, *destination.kontor_x,
                                               *destination.kontor_y, ship.x, ship.y) &&
                             stock_of(first_source, cannons) <= kSourceCannonsLow &&
                             stock_of(destination, cannons) >= kDestinationCannons;
    if (cannon_stop) {
        stops[count].target = city_target(destination.island, destination.number);
        stops[count].entries[0] = RouteEntry{cannons, 0, kCannonsCarried};
        ++count;
    }
    const auto classic_own = [&](const SupplyChoice& c) {
        // The classic rules load a fixed 1600 from an own city, whatever amount choose worked out.
        return !own && c.own_source ? kOwnSupply : c.amount;
    };
    RouteStop& at_source = stops[count++];
    at_source.target = city_target(first_source.island, first_source.number);
    if (cannon_stop) at_source.entries[0] = RouteEntry{cannons, 1, kCannonsCarried};
    at_source.entries[1] = RouteEntry{first.ware, 0, classic_own(first)};
    if (second.found) {
        const City& second_source = world.cities[second.source];
        const RouteEntry load{second.ware, 0, classic_own(second)};
        if (second_source.island == first_source.island && second_source.number == first_source.number) {
            at_source.entries[2] = load;
        } else {
            stops[count].target = city_target(second_source.island, second_source.number);
            stops[count].entries[1] = load;
            ++count;
        }
    }
    RouteStop& at_destination = stops[count++];
    at_destination.target = city_target(destination.island, destination.number);
    at_destination.entries[0] = RouteEntry{first.ware, 1, kUnloadAll};
    if (second.found) at_destination.entries[1] = RouteEntry{second.ware, 1, kUnloadAll};

    send_route(p, ship_id, std::span(stops).first(count), false);

    ShipNote& n = note(p, ship_id);
    // Without the patrol mark the second and third passes of pick_logistics_ship no longer take
    // this ship. The note is looked up by the id saved at the start, not through the ship
    // reference.
    n.patrol = false;
    n.supply_run = true;
    n.mission = 0;
    n.timer = 0;
    if (own) {
        log(p, "supply ship %u: ware %u (%u t) from city %u/%u to %u/%u, %u s away%s", ship_id,
            unsigned{first.ware}, first.amount / kUnitsPerTon, unsigned{first_source.island},
            unsigned{first_source.number}, unsigned{destination.island}, unsigned{destination.number},
            first.seconds, second.found ? ", and a second ware" : "");
    }
    return true;
}

}  // namespace tavro::sim::ai
