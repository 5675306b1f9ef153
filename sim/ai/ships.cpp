// What a computer player keeps of each of its ships and the small things
// every ship decision shares: a ship's note, its condition, whether it lies
// at a city or is free for a job, sending it somewhere or stopping it, a
// cannon from a city's stock, the colony load that waits too long, and
// whether a pirate is near. Orders go through `execute` like a person's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint64_t kColonyLoadWaitMs = 600000;
constexpr std::uint64_t kMsPerMinute = 60000;
// pirate_near compares this inclusively on each axis, so the area is a square of 49 by 49
// positions around the ship, not a circle.
constexpr std::int64_t kPirateReach = 24;
constexpr std::uint32_t kUndamaged = 128;
constexpr std::uint32_t kMoreThanATon = 33;  // the stock a cannon may be taken from

}  // namespace

// The index is a hint that is checked before use: its position must lie inside ship_notes and hold
// this ship's note. A stale entry falls through to the scan, which repairs it, and a ship without
// a note gets a new one. Don't keep the returned reference across another call that may add or
// erase notes.
ShipNote& Engine::note(AiPlayer& p, std::uint32_t ship) {
    const auto found = p.note_index.find(ship);
    if (found != p.note_index.end() && found->second < p.ship_notes.size() &&
        p.ship_notes[found->second].ship == ship) {
        return p.ship_notes[found->second];
    }
    for (std::size_t i = 0; i < p.ship_notes.size(); ++i) {
        if (p.ship_notes[i].ship == ship) {
            p.note_index[ship] = static_cast<std::uint32_t>(i);
            return p.ship_notes[i];
        }
    }
    // The size is read before the note is appended, so it is the position the new note is about to
    // take.
    p.note_index[ship] = static_cast<std::uint32_t>(p.ship_notes.size());
    ShipNote& made = p.ship_notes.emplace_back();
    made.ship = ship;
    return made;
}

// Drops the notes of ships that no longer exist, have sunk or belong to someone else. Erasing
// shifts the later notes forward, so the index has to be brought back in step before anyone relies
// on positions.
void Engine::forget_ships(AiPlayer& p) {
    const auto gone = [&](const ShipNote& n) {
        const Ship* ship = world.ship(n.ship);
        return ship == nullptr || ship->owner != p.player || ship->sunk;
    };
    p.ship_notes.erase(std::remove_if(p.ship_notes.begin(), p.ship_notes.end(), gone), p.ship_notes.end());
    // The index ends as if emptied and filled front to back, a later note of
    // the same ship winning; entries are only added for ships new to it, so
    // a round with the same ships allocates nothing.
    for (std::size_t i = 0; i < p.ship_notes.size(); ++i) {
        p.note_index[p.ship_notes[i].ship] = static_cast<std::uint32_t>(i);
    }
    for (auto it = p.note_index.begin(); it != p.note_index.end();) {
        // With notes for ships 5, 7 and 9, losing 7 moves 9 from position 2 to 1. The entry for 7
        // still says 1, finds ship 9 there and is erased.
        const bool current = it->second < p.ship_notes.size() && p.ship_notes[it->second].ship == it->first;
        it = current ? std::next(it) : p.note_index.erase(it);
    }
}

// Trade carts and free traders are Ship records as well, so a loop over world.ships needs this
// test before it counts a ship for work.
bool Engine::usable_ship(const Ship& ship) {
    return !ship.sunk && ship.free_trader == 0 && ship.figure != Ship::kTradeCart;
}

const assets::FigureType* Engine::ship_type(const Ship& ship) const {
    return assets::defined_figure(*sim.figures, ship.figure);
}

// Condition on a scale of 0 to 128: 30 of 40 hit points give 30 * 128 / 40 = 96. An unknown type
// or one without health counts as having 1, which avoids a division by zero and yields 128.
std::uint32_t Engine::health128(const Ship& ship) const {
    const assets::FigureType* type = ship_type(ship);
    const std::uint64_t most = type == nullptr || type->health == 0 ? 1 : type->health;
    // A ship without hit points is one whose strength was never set.
    const std::uint64_t now = ship.hit_points == 0 ? most : std::min<std::uint64_t>(ship.hit_points, most);
    return static_cast<std::uint32_t>(now * kUndamaged / most);
}

bool Engine::ship_at_city(const Ship& ship, const City& city) const {
    // Without a kontor there is nothing to lie at, and the test guards the two dereferences below.
    if (!city.kontor_x || !city.kontor_y) return false;
    return building_in_reach(world, buildings, city.island, *city.kontor_x, *city.kontor_y, ship.x, ship.y);
}

// Looking up the note may create it, which is why p is not const. The two settlement ships count
// as busy even while they lie still without an order.
bool Engine::ship_idle(AiPlayer& p, const Ship& ship) {
    const ShipNote& n = note(p, ship.id);
    return ship.target.kind == Target::kNothing && !under_way(ship) && !ship.route_active && n.mission == 0 &&
           ship.in_repair == 0 && ship.exploring == 0 && ship.id != p.settlement.ship &&
           ship.id != p.settlement.colony_ship;
}

// Replaces the ship's whole route by a series of edits: clear, the stops with their entries, the
// once flag, then the start. Stop and slot numbers are narrowed to a byte, so the spans must stay
// within that range.
void Engine::send_route(AiPlayer& p, std::uint32_t ship, std::span<const RouteStop> stops,
                        bool once_in_every_edit) {
    const auto route_order = [&](std::uint8_t op, std::uint8_t stop, std::uint8_t slot, const Target& target,
                                 const RouteEntry& entry, bool once) {
        RouteEdit edit;
        edit.player = p.player;
        edit.ship = ship;
        edit.op = op;
        edit.stop = stop;
        edit.slot = slot;
        edit.target = target;
        edit.ware = entry.ware;
        edit.unload = entry.unload != 0;
        edit.amount = entry.amount;
        edit.once = once || once_in_every_edit;
        execute(edit);
    };
    // Clearing comes first, or a shorter new route would keep the tail of a longer old one.
    route_order(RouteEdit::kClearStop, RouteEdit::kEveryStop, 0, Target{}, RouteEntry{}, false);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const auto at = static_cast<std::uint8_t>(i);
        route_order(RouteEdit::kSetStop, at, 0, stops[i].target, RouteEntry{}, false);
        for (std::size_t k = 0; k < stops[i].entries.size(); ++k) {
            const RouteEntry& entry = stops[i].entries[k];
            // An empty entry is skipped but k still advances, so the later entries keep their slot
            // numbers.
            if (entry.ware != 0)
                route_order(RouteEdit::kSetEntry, at, static_cast<std::uint8_t>(k), Target{}, entry, false);
        }
    }
    route_order(RouteEdit::kSetOnce, 0, 0, Target{}, RouteEntry{}, true);
    route_order(RouteEdit::kStartRoute, 0, 0, Target{}, RouteEntry{}, false);
}

void Engine::send_to_city(AiPlayer& p, Ship& ship, const City& city) {
    // The id is copied before the order runs, and nothing after execute reads ship again.
    const std::uint32_t id = ship.id;
    ShipOrder order;
    order.player = p.player;
    order.ship = id;
    order.target = city_target(city.island, city.number);
    execute(order);
    ShipNote& n = note(p, id);
    n.patrol = false;
    // Mission 0 lets ship_idle count the ship as free again once the voyage is over.
    n.mission = 0;
    n.timer = 0;
}

// Differs from send_to_city in leaving the order's target at its default; the note is reset in the
// same way.
void Engine::stop_ship(AiPlayer& p, Ship& ship) {
    const std::uint32_t id = ship.id;
    ShipOrder order;
    order.player = p.player;
    order.ship = id;
    execute(order);
    ShipNote& n = note(p, id);
    n.patrol = false;
    n.mission = 0;
    n.timer = 0;
}

// Adds at most one cannon a call and pays a ton for it, changing ship and stock directly instead
// of through execute. A full ship, an unknown type or a low stock leaves both untouched.
void Engine::arm_one(City& city, Ship& ship) {
    const assets::FigureType* type = ship_type(ship);
    if (type == nullptr || ship.cannons >= type->cannons) return;
    if (stock_of(city, buildings.cannons_ware) < kMoreThanATon) return;
    ++ship.cannons;
    remove_goods(city, buildings.cannons_ware, kUnitsPerTon);
}

void Engine::colony_load_timeout(AiPlayer& p) {
    Settlement& s = p.settlement;
    // Zero means that no wait is running.
    if (s.load_started == 0) return;
    if (s.ship == 0 || s.active) {
        s.load_started = 0;
        return;
    }
    const std::uint64_t t = now();
    // The first comparison keeps the unsigned difference from wrapping if the start lies ahead of
    // the clock. A wait of exactly 600000 ms already counts as too long.
    if (t < s.load_started || t - s.load_started < kColonyLoadWaitMs) return;
    log(p, "colony ship %u: no load after %llu min, back to work", s.ship,
        static_cast<unsigned long long>((t - s.load_started) / kMsPerMinute));
    // Clearing the ship releases it for ship_idle; the log line above has to come first because it
    // still prints the ship and the start.
    s.ship = 0;
    s.load_started = 0;
    s.changed_at =
        static_cast<std::int64_t>(std::min<std::uint64_t>(t, std::numeric_limits<std::int64_t>::max()));
}

// The owner's range is checked before acts_as is asked about it. The ship itself is not left out,
// so a pirate's own floating ship answers true.
bool Engine::pirate_near(const Ship& ship) const {
    return std::any_of(world.ships.begin(), world.ships.end(), [&](const Ship& other) {
        return !other.sunk && other.owner < world.players.size() &&
               world.acts_as(other.owner, FactionBehaviour::pirates) &&
               std::abs(std::int64_t{other.x} - ship.x) <= kPirateReach &&
               std::abs(std::int64_t{other.y} - ship.y) <= kPirateReach;
    });
}

}  // namespace tavro::sim::ai
