// Trade routes: up to eight stops, each a town or another ship, with a cargo
// line per hold saying what to load or unload there.

#include <algorithm>
#include <array>
#include <limits>

#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Every stop index is checked or wrapped against this count. Carts pass the same checks but may
// set a target only in their first four stops.
constexpr std::uint8_t kStops = 8;
constexpr std::uint8_t kCartStops = 4;
constexpr std::uint8_t kRouteWaiting = 3;  // the movement's waiting activity
constexpr std::uint8_t kFailingRounds = 3;
// The least amount a town stop trades for one ware. Anything smaller is passed over without
// counting as a refusal.
constexpr std::uint64_t kRouteTon = 32;

bool empty_stop(const RouteStop& stop) {
    return stop.target.kind == Target::kNothing;
}

// Ware 0 marks an unused line, so an entry loads only when it names a ware and its unload flag is
// clear.
bool loads(const RouteEntry& entry) {
    return entry.ware != 0 && entry.unload == 0;
}

// Sums over every cargo slot, including holds the ship's figure can't use, in 64 bits so that
// several large holds can't wrap the sum.
std::uint64_t total_of(const Ship& ship, std::uint8_t ware) {
    std::uint64_t sum = 0;
    for (const CargoSlot& slot : ship.cargo) {
        if (slot.ware == ware) sum += slot.amount;
    }
    return sum;
}

// Caps at the 32-bit maximum instead of cutting off high bits, which could turn a huge amount into
// a tiny one.
std::uint32_t held_amount(std::uint64_t amount) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(amount, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// With `same` true, tells whether some non-empty stop loads `ware` into this hold; with `same`
// false, whether some stop loads a different ware there. Holds past the usable width or past the
// eight entry lines have no line, so both questions answer false.
bool route_loads_into(const TradeRoute& route, std::size_t slot, std::size_t width, std::uint8_t ware,
                      bool same) {
    if (slot >= width || slot >= 8) return false;
    return std::any_of(route.stops.begin(), route.stops.end(), [&](const RouteStop& stop) {
        const RouteEntry& entry = stop.entries[slot];
        return !empty_stop(stop) && loads(entry) && (entry.ware == ware) == same;
    });
}

// --- editing ---------------------------------------------------------------------

bool Fleet::edit_route(const RouteEdit& order) {
    Ship* found = world.ship(order.ship);
    // An order with no player skips the ownership test; otherwise only the ship's owner may edit.
    if (found == nullptr || (order.player != kNoPlayer && order.player != found->owner)) return false;
    Ship& ship = *found;
    const bool cart = ship.figure == Ship::kTradeCart;
    switch (order.op) {
        case RouteEdit::kSetStop: {
            const Target& t = order.target;
            if (order.stop >= kStops) return false;
            if (t.kind != Target::kNothing && !target_valid(t)) return false;
            // A cart may use stops 0 to 3 and only towns that cart_target_allowed accepts.
            // Clearing one of those stops with an empty target is still allowed.
            if (cart &&
                (order.stop >= kCartStops || (t.kind != Target::kNothing &&
                                              (t.kind != Target::kCity || !cart_target_allowed(ship, t))))) {
                return false;
            }
            // A player's order may name only that player's own ships as stops. Orders without a
            // player skip this test.
            if (order.player != kNoPlayer && t.kind == Target::kShip) {
                const Ship* other = world.ship(t.id);
                if (other == nullptr || other->owner != order.player) return false;
            }
            // Setting a stop wipes its cargo lines, so lines have to be set after the target. The
            // position returns to stop 0, where a later start begins.
            ship.route.stops[order.stop] = RouteStop{t, {}};
            ship.route_stop = 0;
            return true;
        }
        case RouteEdit::kClearStop:
            // Tested before the range check, since the marker for all stops need not be a valid
            // index.
            if (order.stop == RouteEdit::kEveryStop) {
                ship.route = TradeRoute{};
                return true;
            }
            if (order.stop >= kStops) return false;
            ship.route.stops[order.stop] = RouteStop{};
            return true;
        case RouteEdit::kSetEntry:
            if (order.stop >= kStops || order.slot >= 8) return false;
            // Ware 0 passes, which is how a line is emptied. Any other ware must be a trade good.
            if (order.ware != 0 && !world.goods.is_trade(order.ware)) return false;
            ship.route.stops[order.stop].entries[order.slot] =
                RouteEntry{order.ware, static_cast<std::uint8_t>(order.unload ? 1 : 0), order.amount};
            return true;
        case RouteEdit::kStartRoute:
            if (std::all_of(ship.route.stops.begin(), ship.route.stops.end(), empty_stop)) return false;
            start_route(ship);
            return true;
        case RouteEdit::kStopRoute:
            // Only the flag is cleared. The target and the planned steps stay, so this alone
            // doesn't cancel the leg under way.
            ship.route_active = false;
            return true;
        case RouteEdit::kSetOnce:
            ship.route_once = order.once;
            return true;
        case RouteEdit::kCopyRoute:
            return copy_route(ship, order.target);
        default:
            return false;
    }
}

// Puts the ship on its route from the stop it last stood at, dropping whatever it was doing:
// exploring, repair, queued orders and the planned path. The present position is kept as the
// previous target.
void Fleet::start_route(Ship& ship) {
    ship.previous_target = Target{};
    ship.previous_target.kind = Target::kPoint;
    ship.previous_target.x = ship.x;
    ship.previous_target.y = ship.y;
    ship.white_flag = false;
    ship.in_repair = 0;
    stop_exploring(ship);
    ship.steps.clear();
    ship.step_index = 0;
    ship.plan_failures = 0;
    // Marks the current wait as fully elapsed, so the ship need not sit out the rest before
    // setting off.
    if (ship.activity == kRouteWaiting) ship.elapsed_us = ship.duration_us;
    ship.queue.clear();
    ship.route_active = true;
    ship.route_fail_rounds = 0;
    const Target& first = ship.route.stops[ship.route_stop % kStops].target;
    ship.target = target_valid(first) ? first : Target{};
}

// Takes over the town stops of another ship of the same owner. Stops keep their positions and ship
// stops are dropped: a source with a town, a ship and a town gives stops 0 and 2, with 1 empty.
// The copy is built aside, so a refusal leaves the old route as it was.
bool Fleet::copy_route(Ship& ship, const Target& source) {
    if (source.kind != Target::kShip || source.id == ship.id) return false;
    const Ship* from = world.ship(source.id);
    if (from == nullptr || from->owner != ship.owner) return false;
    const bool cart = ship.figure == Ship::kTradeCart;
    // Carts copy only from carts, and other ships only from ships that aren't carts.
    if (cart != (from->figure == Ship::kTradeCart)) return false;
    TradeRoute copied;
    bool taken = false;
    for (std::size_t i = 0; i < kStops; ++i) {
        const RouteStop& stop = from->route.stops[i];
        if (stop.target.kind != Target::kCity) continue;
        // One town the cart may not visit refuses the whole copy, whereas a target that is merely
        // no longer valid is skipped below.
        if (cart && !cart_target_allowed(ship, stop.target)) return false;
        if (!target_valid(stop.target)) continue;
        copied.stops[i] = stop;
        taken = true;
    }
    if (!taken) return false;
    ship.route = copied;
    // At least one stop was taken, so the search finds one and `first` can be dereferenced below.
    const auto first = std::find_if_not(copied.stops.begin(), copied.stops.end(), empty_stop);
    ship.route_stop = static_cast<std::uint8_t>(first - copied.stops.begin());
    ship.route_failed = false;
    ship.route_fail_rounds = 0;
    // A ship already under way must turn to the new first stop, and its steps led to the old one.
    // An idle ship gets its target when the route starts.
    if (ship.route_active) {
        ship.target = first->target;
        ship.steps.clear();
        ship.step_index = 0;
        ship.plan_failures = 0;
    }
    return true;
}

// --- moving on -------------------------------------------------------------------

void Fleet::choose_next_target(Ship& ship) {
    // An active route comes before free trading, and that before piracy. Exactly one of them picks
    // the target, or none does and the target stays.
    if (ship.route_active) {
        route_next_stop(ship);
        return;
    }
    if (ship.free_trader != 0) {
        trader_choose(ship);
        return;
    }
    const std::uint8_t pirate = pirates();
    // A hook that returns true for the ship keeps the default pirate choice from running.
    if (pirate != kNoPlayer && ship.owner == pirate && !(pirate_hook && pirate_hook(ship.id))) {
        pirate_choose(ship);
    }
}

// A round ends: refusals during it count toward the warning, which comes at
// the third failing round in a row and every second one after.
void Fleet::end_round(Ship& ship) {
    if (ship.route_failed) {
        if (ship.route_fail_rounds < 255) ++ship.route_fail_rounds;
        if (ship.route_fail_rounds >= kFailingRounds) {
            record(ShipEvent::Kind::route_failing, ship);
            // Restarting at 1 rather than 0 means two more failing rounds reach 3 again, so an
            // unbroken run warns at rounds 3, 5, 7 and so on.
            ship.route_fail_rounds = 1;
        }
        ship.route_failed = false;
    } else {
        ship.route_fail_rounds = 0;
    }
}

// Advances to the next non-empty stop, closing the round whenever the position wraps. With stops 0
// and 2 set and the ship at 2, it passes 3 to 7, ends the round and lands on 0. Eight looks lead
// back to the starting stop, so a route with a single stop finds it again and an empty one still
// terminates.
void Fleet::route_next_stop(Ship& ship) {
    for (int look = 0; look < kStops; ++look) {
        if (ship.route_stop < kStops - 1) {
            ++ship.route_stop;
        } else {
            end_round(ship);
            // A one-time route ends at the wrap, after the round was counted, and leaves the
            // target untouched.
            if (ship.route_once) {
                ship.route_active = false;
                return;
            }
            ship.route_stop = 0;
        }
        if (!empty_stop(ship.route.stops[ship.route_stop % kStops])) break;
    }
    const Target& next = ship.route.stops[ship.route_stop % kStops].target;
    ship.target = target_valid(next) ? next : Target{};
    ship.white_flag = false;
    ship.steps.clear();
    ship.step_index = 0;
    ship.plan_failures = 0;
}

// --- trading at the stops ----------------------------------------------------------

bool Fleet::route_city_stop(Ship& ship, const RouteStop& stop) {
    // Returns whether a trade was attempted, not whether it succeeded. A missing town or a foreign
    // one without trade relations gives false.
    City* found = world.city(stop.target.island, stop.target.city);
    if (found == nullptr) return false;
    City& city = *found;
    const bool foreign = city.owner != ship.owner;
    // The range checks on both owners come first, so trades_with is asked only about players in
    // the list.
    if (foreign && (ship.owner >= world.players.size() || city.owner >= world.players.size() ||
                    !trades_with(ship.owner, city.owner))) {
        return false;
    }
    city.give_up_count = 0;
    const std::size_t width = usable_route_entries(ship, figures);
    bool attempted = false;
    // Unloading lines (1) run before loading lines (0), so the space they free can be filled at
    // the same stop.
    for (const std::uint8_t pass : {std::uint8_t{1}, std::uint8_t{0}}) {
        // Lines with the same ware and direction are added up and traded once, at the first of
        // them; the later ones are marked and skipped.
        std::array<bool, 8> merged{};
        for (std::size_t i = 0; i < width; ++i) {
            const RouteEntry& entry = stop.entries[i];
            if (entry.ware == 0 || entry.unload != pass || merged[i]) continue;
            std::uint64_t sum = entry.amount;
            for (std::size_t j = i + 1; j < width; ++j) {
                const RouteEntry& later = stop.entries[j];
                if (later.ware == entry.ware && later.unload == pass) {
                    sum += later.amount;
                    merged[j] = true;
                }
            }
            const std::uint64_t total = total_of(ship, entry.ware);
            const bool loading = pass == 0;
            std::uint64_t amount = 0;
            if (loading) {
                route_load_order(ship, stop, entry.ware, route_slots_);
                // A loading amount is the level to fill up to, not the amount to add. With lines
                // adding up to 320 and 200 aboard, at most 120 is bought; with 300 aboard, the
                // missing 20 is under a ton and is skipped. An unloading amount is instead the
                // most to hand over.
                if (total >= sum) continue;
                amount = std::min<std::uint64_t>(space_in(ship, entry.ware, route_slots_), sum - total);
            } else {
                route_unload_order(ship, entry.ware, route_slots_);
                amount = std::min(total, sum);
            }
            if (amount < kRouteTon) continue;
            std::uint16_t price = 0;
            // Prices are seen from the town: a loading ship pays its selling price, an unloading
            // one gets its buying price. The ship owner's own towns trade at price 0.
            if (foreign && entry.ware < city.trade.size()) {
                price = loading ? city.trade[entry.ware].sell_price : city.trade[entry.ware].buy_price;
            }
            attempted = true;
            if (move_goods(ship, city, entry.ware, loading, held_amount(amount), kAllSlots, foreign, price,
                           route_slots_) == 0) {
                // Nothing moved means a refusal. The mark stays until end_round counts it for the
                // whole round.
                ship.route_failed = true;
                record_refusal(ship, city, entry.ware);
            }
        }
    }
    return attempted;
}

// Swaps goods with another ship of the same owner; a pirate ship may do so with any owner's ship.
// Unlike at a town, lines run in their listed order without merging, each amount is a quantity to
// move rather than a fill level, and there is no one-ton minimum.
bool Fleet::route_ship_stop(Ship& ship, const RouteStop& stop) {
    Ship* other = world.ship(stop.target.id);
    if (other == nullptr || other == &ship) return false;
    const std::uint8_t pirate = pirates();
    const bool pirates_ship = pirate != kNoPlayer && ship.owner == pirate;
    if (other->owner != ship.owner && !pirates_ship) return false;
    const std::size_t width = usable_route_entries(ship, figures);
    bool moved = false;
    for (std::size_t i = 0; i < width; ++i) {
        const RouteEntry& entry = stop.entries[i];
        if (entry.ware == 0) continue;
        Ship& giver = entry.unload == 0 ? *other : ship;
        Ship& taker = entry.unload == 0 ? ship : *other;
        // Limited by what the giver has, what the line asks and what the taker has room for, so
        // the goods removed below also find a place.
        const std::uint64_t amount = std::min<std::uint64_t>(
            {total_of(giver, entry.ware), entry.amount, space_for(taker, entry.ware, kAllSlots)});
        if (amount == 0) continue;
        // Only what the usable holds give up moves: goods in holds beyond the
        // figure's count stay where they are.
        const std::uint32_t taken = remove_cargo(giver, entry.ware, held_amount(amount), kAllSlots);
        if (taken == 0) continue;
        add_cargo(taker, entry.ware, taken, 0);
        if (pirates_ship) world.diplomacy.add_trade(pirate, other->owner, taken / 2);
        moved = true;
    }
    return moved;
}

// --- which holds ----------------------------------------------------------------------

void Fleet::route_load_order(const Ship& ship, const RouteStop& stop, std::uint8_t ware,
                             std::vector<std::uint8_t>& out) const {
    // Lists the holds to load into, best first. Both space_in and move_goods use this list, so the
    // space counted and the holds filled agree.
    out.clear();
    const std::size_t usable = std::min<std::size_t>(holds(ship), kAllSlots);
    const std::size_t width = usable_route_entries(ship, figures);
    const std::uint32_t size = slot_size(ship);
    constexpr std::uint8_t kLeftOut = 6;
    // Part-filled holds of the ware rank 0 if the route loads it there, else 3. Empty holds rank 1
    // if this stop loads the ware there, 2 if another stop does, 4 if no stop claims them and 5 if
    // only other wares do. Holds this stop wants for another ware, full holds and holds with other
    // goods are left out.
    const auto class_of = [&](std::size_t j) -> std::uint8_t {
        const CargoSlot& slot = ship.cargo[j];
        const std::uint8_t here = j < width && loads(stop.entries[j]) ? stop.entries[j].ware : 0;
        if (here != 0 && here != ware) return kLeftOut;
        if (slot.ware == ware && slot.amount < size) {
            if (here == ware || route_loads_into(ship.route, j, width, ware, true)) return 0;
            return 3;
        }
        if (slot.ware != 0) return kLeftOut;
        if (here == ware) return 1;
        if (route_loads_into(ship.route, j, width, ware, true)) return 2;
        return route_loads_into(ship.route, j, width, ware, false) ? 5 : 4;
    };
    // Within a class the holds come in ascending order. Each hold has a single class, so none is
    // listed twice.
    for (std::uint8_t wanted = 0; wanted < kLeftOut; ++wanted) {
        for (std::size_t j = 0; j < usable; ++j) {
            if (class_of(j) == wanted) out.push_back(static_cast<std::uint8_t>(j));
        }
    }
}

void Fleet::route_unload_order(const Ship& ship, std::uint8_t ware, std::vector<std::uint8_t>& out) const {
    out.clear();
    const std::size_t usable = std::min<std::size_t>(holds(ship), kAllSlots);
    const std::size_t width = usable_route_entries(ship, figures);
    // Holds the route doesn't load this ware into are emptied first. With the ware in holds 0, 1
    // and 2 and a loading line for it in 1, the order is 0, 2, 1.
    for (const bool loaded_here : {false, true}) {
        for (std::size_t j = 0; j < usable; ++j) {
            if (ship.cargo[j].ware == ware &&
                route_loads_into(ship.route, j, width, ware, true) == loaded_here) {
                out.push_back(static_cast<std::uint8_t>(j));
            }
        }
    }
}

}  // namespace tavro::sim
