// What players tell their ships: a ship order sends one ship somewhere, now
// or after what it already has to do; a ship command does one of twelve
// other things to it. A refused order changes nothing.

#include <algorithm>
#include <limits>

#include "assets/figure_table.h"
#include "assets/goods.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Values run without gaps from 0 to 11, because command() refuses a kind by comparing it with the
// last one. Its switch sends what no case names to hand_to_pirates(), so a new kind needs its own
// case as well as a new upper bound.
enum CommandKind : std::uint8_t {
    kCommandMount = 0,
    kCommandUnmount = 1,
    kCommandOverboard = 2,
    kCommandRename = 3,
    kCommandOffer = 4,
    kCommandWithdraw = 5,
    kCommandBuy = 6,
    kCommandWhiteFlag = 7,
    kCommandScuttle = 8,
    kCommandPatrol = 9,
    kCommandHold = 10,
    kCommandToPirates = 11,
};

// Counts the waiting targets alone; the target the ship is sailing to now is held outside the
// queue.
constexpr std::size_t kMaxQueue = 16;
constexpr std::uint32_t kCannonUnits = 32;  // one mounted cannon is a ton of the ware
constexpr std::uint16_t kMaxSaleFactor = 384;
constexpr std::size_t kMaxShipName = 40;
constexpr std::uint8_t kOrderWaiting = 3;  // the movement's waiting activity
constexpr std::uint8_t kUnitsAboard = 2;   // the ware group of land units aboard

Target tile_target(std::uint32_t x, std::uint32_t y) {
    Target t;
    t.kind = Target::kPoint;
    t.x = x;
    t.y = y;
    return t;
}

// Ware 0 marks an empty slot, so it is ruled out before the group table is read.
bool carries_units(const Ship& ship) {
    return std::any_of(ship.cargo.begin(), ship.cargo.end(), [](const CargoSlot& slot) {
        return slot.ware != 0 && assets::kWareGroups[slot.ware] == kUnitsAboard;
    });
}

// Callers add or subtract in 64 bits and narrow here, so a rich player's gold stops at the limit
// instead of wrapping: 2,147,483,000 plus 1,000 becomes 2,147,483,647.
std::int32_t saturated_gold(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// All refusals come before the first write to the ship. With kNoPlayer as the player the ownership
// test is skipped, which lets the simulation itself give orders.
bool Fleet::order(const ShipOrder& o) {
    Ship* found = world.ship(o.ship);
    if (found == nullptr || found->sunk || (o.player != kNoPlayer && o.player != found->owner)) return false;
    Ship& ship = *found;
    // An order without a target is a stop. It skips target_valid(), which would refuse it, and is
    // never queued.
    const bool empty = o.target.kind == Target::kNothing;
    if (!empty && !target_valid(o.target)) return false;
    // A trade cart can be stopped, or sent to a target cart_target_allowed() accepts, but takes no
    // attack order of either sort.
    if (ship.figure == Ship::kTradeCart &&
        (o.attack || o.attack_move || (!empty && !cart_target_allowed(ship, o.target)))) {
        return false;
    }
    // Queuing needs something to queue behind. For an idle ship, or one on a route or under the
    // white flag, a queued order falls through and takes effect at once, replacing what was there.
    const bool busy = ship.target.kind != Target::kNothing || !ship.queue.empty();
    if (o.queued && !empty && !ship.route_active && !ship.white_flag && busy) {
        if (ship.queue.size() >= kMaxQueue) return false;
        ship.queue.push_back(o.target);
        return true;
    }
    ship.queue.clear();
    ship.engage = !empty && o.attack_move;
    ship.hold = false;
    // The steps lead to the old target, so they go together with their index.
    ship.steps.clear();
    ship.step_index = 0;
    // With no failures on record, the next plan() searches a window centred on the ship instead of
    // a randomly shifted one.
    ship.plan_failures = 0;
    // The ship decides anew in this very tick.
    if (ship.activity == kOrderWaiting) ship.elapsed_us = ship.duration_us;
    ship.white_flag = false;
    // Just the value 1 is reset here; any other repair state outlives the order.
    if (ship.in_repair == 1) ship.in_repair = 0;
    stop_exploring(ship);
    ship.route_active = false;
    ship.previous_target = tile_target(ship.x, ship.y);
    ship.target = o.target;
    ship.order_target = o.target;
    return true;
}

// Goes through order(), so the queue, steps, route, hold and white flag are all cleared. Callers
// that want hold or the white flag must therefore set it afterwards. The result is dropped because
// command() has already checked the ship and its owner.
void Fleet::stop_ship(Ship& ship, std::uint8_t player) {
    ShipOrder stop;
    stop.player = player;
    stop.ship = ship.id;
    order(stop);
}

bool Fleet::command(const ShipCommand& c) {
    Ship* found = world.ship(c.ship);
    if (found == nullptr || found->sunk || found->free_trader != 0 || c.kind > kCommandToPirates)
        return false;
    Ship& ship = *found;
    if (ship.figure == Ship::kTradeCart && c.kind != kCommandOverboard && c.kind != kCommandRename)
        return false;
    // Buying comes before the ownership test, since the buyer is by nature not the owner;
    // buy_ship() makes its own checks on both players.
    if (c.kind == kCommandBuy) return buy_ship(ship, c);
    if (c.player != kNoPlayer && c.player != ship.owner) return false;
    switch (c.kind) {
        case kCommandMount:
            return mount_cannons(ship, c);
        case kCommandUnmount:
            return unmount_cannons(ship, c);
        case kCommandOverboard:
            return throw_overboard(ship, c);
        case kCommandRename:
            if (!valid_name(c.name, kMaxShipName)) return false;
            ship.name = c.name;
            return true;
        case kCommandOffer:
            return offer_ship(ship, c);
        case kCommandWithdraw:
            if (!ship.for_sale) return false;
            ship.for_sale = false;
            return true;
        case kCommandWhiteFlag:
            return show_white_flag(ship, c);
        case kCommandScuttle:
            sink(ship, kNoPlayer);
            return true;
        case kCommandPatrol:
            return patrol(ship, c);
        case kCommandHold:
            stop_ship(ship, c.player);
            // Set after the stop, because order() clears it.
            ship.hold = true;
            return true;
        // Only kCommandToPirates gets here: larger kinds were refused above and buying has already
        // returned.
        default:
            return hand_to_pirates(ship);
    }
}

// Turns cannon cargo into mounted cannons, slot by slot, until the count, the figure's limit or
// the cargo runs out. Mounting fewer than asked still succeeds. Leftovers in different slots are
// not put together: a slot of 70 units gives two cannons and keeps 6.
bool Fleet::mount_cannons(Ship& ship, const ShipCommand& c) {
    const assets::FigureType* type = type_of(ship);
    const std::size_t usable = holds(ship);
    if (type == nullptr || usable == 0) return false;
    const std::uint8_t ware = buildings.cannons_ware;
    std::uint32_t mounted = 0;
    for (std::size_t i = 0; i < usable && mounted < c.count; ++i) {
        if (c.slot != kAllSlots && i != c.slot) continue;
        CargoSlot& slot = ship.cargo[i];
        if (slot.ware != ware) continue;
        while (slot.amount >= kCannonUnits && ship.cannons < type->cannons && mounted < c.count) {
            slot.amount -= kCannonUnits;
            ++ship.cannons;
            ++mounted;
        }
        // A used-up slot is reset so that its ware is 0 again, which is how other code recognises
        // a free slot.
        if (slot.amount == 0) slot = CargoSlot{};
    }
    return mounted != 0;
}

// Each cannon looks for its place afresh, since the one before may have filled the slot: first a
// slot of cannons with room for 32 more units, then an empty one. Without either, the remaining
// cannons stay mounted and those already moved count as success. The command's slot plays no part.
bool Fleet::unmount_cannons(Ship& ship, const ShipCommand& c) {
    const std::size_t usable = holds(ship);
    if (c.count == 0 || usable == 0) return false;
    const std::uint8_t ware = buildings.cannons_ware;
    std::uint32_t moved = 0;
    while (ship.cannons > 0 && moved < c.count) {
        const auto begin = ship.cargo.begin();
        const auto end = begin + static_cast<std::ptrdiff_t>(usable);
        auto slot = std::find_if(begin, end, [&](const CargoSlot& s) {
            return s.ware == ware && s.amount + kCannonUnits <= kShipSlotSize;
        });
        if (slot == end) slot = std::find_if(begin, end, [](const CargoSlot& s) { return s.ware == 0; });
        if (slot == end) break;
        if (slot->ware == 0) *slot = CargoSlot{ware, 0, 0, 0};
        slot->amount += kCannonUnits;
        --ship.cannons;
        ++moved;
    }
    return moved != 0;
}

// Walks the whole cargo array, not just the usable holds. Land units stay aboard even when their
// slot is named, and the command fails if nothing was thrown out.
bool Fleet::throw_overboard(Ship& ship, const ShipCommand& c) {
    bool cleared = false;
    for (std::size_t i = 0; i < ship.cargo.size(); ++i) {
        if (c.slot != kAllSlots && i != c.slot) continue;
        CargoSlot& slot = ship.cargo[i];
        if (slot.ware == 0 || assets::kWareGroups[slot.ware] == kUnitsAboard) continue;
        slot = CargoSlot{};
        cleared = true;
    }
    return cleared;
}

bool Fleet::offer_ship(Ship& ship, const ShipCommand& c) {
    if (c.price_factor > kMaxSaleFactor) return false;
    const bool offered = ship.for_sale;
    ship.for_sale = true;
    ship.sale_factor = c.price_factor;
    // Offering a ship again changes its price factor without announcing it a second time.
    if (!offered) {
        ShipEvent event;
        event.kind = ShipEvent::Kind::offered_for_sale;
        event.ship = ship.id;
        event.player = ship.owner;
        event.money = sale_price(ship);
        events.push_back(event);
    }
    return true;
}

bool Fleet::buy_ship(Ship& ship, const ShipCommand& c) {
    const std::uint8_t buyer = c.player;
    const std::uint8_t seller = ship.owner;
    const std::size_t seats = world.players.size();
    // Both players must be real seats before they are used as indices below.
    if (!ship.for_sale || buyer >= seats || seller >= seats || buyer == seller) return false;
    Player& paying = world.players[buyer];
    const std::int64_t price = sale_price(ship);
    if (paying.kind != PlayerKind::human && paying.kind != PlayerKind::computer) return false;
    if (paying.gold < price) return false;
    // A limit of 0 or less means no limit. With a limit of 10, a buyer who has 10 ships is
    // refused. The gold test comes first, so a buyer who is too poor gets no event.
    if (rules->ships > 0 && fleet_size(buyer) >= static_cast<std::uint32_t>(rules->ships)) {
        // The one refusal the buyer hears of.
        ShipEvent event;
        event.kind = ShipEvent::Kind::fleet_limit;
        event.ship = ship.id;
        event.player = buyer;
        events.push_back(event);
        return false;
    }
    // The last refusal, placed before any gold moves.
    if (carries_units(ship)) return false;
    paying.gold = saturated_gold(std::int64_t{paying.gold} - price);
    Player& selling = world.players[seller];
    selling.gold = saturated_gold(std::int64_t{selling.gold} + price);
    change_owner(ship, buyer);
    ShipEvent event;
    event.kind = ShipEvent::Kind::sold;
    event.ship = ship.id;
    // The seller was noted before change_owner(), so the event does not depend on whom the ship
    // belongs to by now.
    event.player = seller;
    event.other = buyer;
    event.money = price;
    events.push_back(event);
    return true;
}

bool Fleet::show_white_flag(Ship& ship, const ShipCommand& c) {
    if (!c.white_flag) {
        ship.white_flag = false;
        return true;
    }
    // Repeating the command on a ship already under the flag neither stops it again nor resets
    // plundered.
    if (ship.white_flag) return true;
    stop_ship(ship, c.player);
    ship.white_flag = true;
    ship.plundered = false;
    record(ShipEvent::Kind::white_flag, ship);
    return true;
}

bool Fleet::patrol(Ship& ship, const ShipCommand& c) {
    const Target far_end = tile_target(c.x, c.y);
    // Checked before the stop, so a far end off the map leaves the ship on its way. For a point
    // the test covers the map's bounds, not whether the tile can be sailed.
    if (!target_valid(far_end)) return false;
    stop_ship(ship, c.player);
    // A patrol is a trade route of two stops, the ship's present tile and the far end. Starting
    // from a fresh route drops the stops and goods of any earlier one.
    ship.route = TradeRoute{};
    ship.route.stops[0].target = tile_target(ship.x, ship.y);
    ship.route.stops[1].target = far_end;
    ship.route_stop = 0;
    ship.route_once = false;
    RouteEdit start;
    start.player = kNoPlayer;
    start.ship = ship.id;
    start.op = RouteEdit::kStartRoute;
    return edit_route(start);
}

// Works for ships of computer players only. An index from first_of() beyond the player list means
// there is no pirate player to take the ship.
bool Fleet::hand_to_pirates(Ship& ship) {
    if (ship.owner >= world.players.size() || world.players[ship.owner].kind != PlayerKind::computer) {
        return false;
    }
    const std::uint8_t pirate = world.first_of(FactionBehaviour::pirates);
    if (pirate >= world.players.size()) return false;
    change_owner(ship, pirate);
    return true;
}

}  // namespace tavro::sim
