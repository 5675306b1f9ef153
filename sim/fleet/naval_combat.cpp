// Ships with cannons fight: a ship picks an enemy, turns broadside to it and
// fires when loaded, or goes after an enemy out of reach. Landed shots take
// hit points, may make a ship strike its flag to pirates, and sink it.

#include <algorithm>
#include <limits>

#include "assets/figure_table.h"
#include "assets/goods.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/combat.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// This and kSinking are written to ship.activity by turn_broadside and sink.
constexpr std::uint8_t kCombatTurning = 2;
constexpr std::uint8_t kSinking = 4;
// Compared with distances in land cells, two to a tile, so it amounts to 15 tiles.
constexpr std::int32_t kFocusReach = 30;         // land cells
// Applied to each axis on its own, which makes the area a square round the ship.
constexpr std::int32_t kStrongerShipReach = 12;  // tiles
constexpr std::uint32_t kStandMs = 1000;
// Microseconds, unlike the milliseconds of kDefaultSinkMs; each serves when the figure type gives
// no time of its own.
constexpr std::uint32_t kDefaultTurnUs = 200'000;
constexpr std::uint32_t kDefaultSinkMs = 3000;
// A longer queue does not take in the interrupted order, which limits how far chases can lengthen
// it.
constexpr std::size_t kMostQueuedBeforeChase = 15;
constexpr std::uint8_t kUnitWares = 2;  // the ware group of land units aboard

Target ship_as_target(std::uint32_t id) {
    Target t;
    t.kind = Target::kShip;
    t.id = id;
    return t;
}

// Tells something to be fought from a mere destination, such as a point or a town, which
// ship.target can hold as well.
bool enemy_kind(std::uint8_t kind) {
    return kind == Target::kShip || kind == Target::kBuilding || kind == Target::kSoldier;
}

// Steps of an eighth turn between two directions the shorter way round, 0 to 4. For 7 and 1 the
// one way is 6 and the other 2, so the result is 2; the mask turns the 8 of equal directions into
// 0.
std::uint8_t eighths_apart(std::uint8_t a, std::uint8_t b) {
    const auto cw = static_cast<std::uint8_t>((a - b) & 7);
    return std::min<std::uint8_t>(cw, static_cast<std::uint8_t>(8 - cw) & 7);
}

// Adds in 64 bits and stops at the greatest 32-bit value, so a score cannot wrap back to a small
// one.
void add_saturated(std::uint32_t& counter, std::uint64_t n) {
    counter = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{counter} + n, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// The direction from the ship to the target if it can be shot at from here, otherwise none.
// naval_combat uses it both to choose a target and to tell whether to fire or to follow.
std::optional<std::uint8_t> Fleet::bearing_to(const Ship& ship, const Target& target) const {
    if (combat == nullptr) return std::nullopt;
    const Fighter me = combat->fighter(ship_as_target(ship.id));
    const Fighter them = combat->fighter(target);
    if (me.valid == 0 || them.valid == 0) return std::nullopt;
    // The ship's place in land cells, on which targets are measured: tile (10, 4) becomes cell
    // (21, 9).
    const std::int32_t a = 2 * ship.x + 1;
    const std::int32_t b = 2 * ship.y + 1;
    // The fighter's range counts in quarters of a land cell: 80 reaches 20 cells. The distance
    // runs to the target's rectangle, so a large building is in range by its nearest edge.
    if (static_cast<std::int64_t>(them.rect.distance(a, b)) > me.range / 4) return std::nullopt;
    const TilePos e = them.rect.nearest(a, b);
    // Unless the rule lets ships fire through walls, a wall on the line to the target's nearest
    // cell blocks the shot.
    if (!world.rule_copy.bugs.ship_shots_through_walls &&
        combat->map.wall_between(a, b, e.x, e.y, kNoPlayer)) {
        return std::nullopt;
    }
    return direction_to(e.x - a, e.y - b);
}

// Whether the ship may pick enemies by itself. The order of the tests decides: `hold` overrules
// everything, even for pirates, while a route or `engage` frees a human player's ship, which
// otherwise waits for orders.
bool Fleet::free_engagement(const Ship& ship, bool pirate) const {
    if (ship.hold) return false;
    if (pirate || ship.route_active || ship.engage) return true;
    if (ship.owner >= world.players.size() || world.players[ship.owner].kind == PlayerKind::human)
        return false;
    // Settlers under the newer rules are free even during a repair, as this comes before the
    // in_repair test. Without rules the ship falls through to the tests below.
    if (rules != nullptr && !rules->bugs.classic_ai &&
        world.behaviour_of_player(ship.owner) == FactionBehaviour::settlers) {
        return true;
    }
    if (ship.in_repair != 0) return false;
    // What remains engages if it already has an enemy as its target or lies away from any island.
    return enemy_kind(ship.target.kind) || ship.near_island == kNoIsland;
}

// The enemy the ship was already set on, if it still counts. Pirates keep theirs in order_target,
// other ships in target. `combat` must not be null here; naval_combat checks it beforehand.
std::optional<Target> Fleet::counted_focus(const Ship& ship, bool pirate) const {
    const Target& focus = pirate ? ship.order_target : ship.target;
    if (!enemy_kind(focus.kind)) return std::nullopt;
    const Fighter them = combat->fighter(focus);
    const bool hostile_fighter = them.valid != 0 && them.owner != kNoPlayer && them.owner != ship.owner &&
                                 world.diplomacy.hostile(ship.owner, them.owner);
    // A building that can be felled counts even when its owner is not hostile or it has none.
    const bool fellable = focus.kind == Target::kBuilding && combat->fellable(focus, ship.owner);
    if (!hostile_fighter && !fellable) return std::nullopt;
    const std::int32_t a = 2 * ship.x + 1;
    const std::int32_t b = 2 * ship.y + 1;
    if (them.valid == 0 || static_cast<std::int64_t>(them.rect.distance(a, b)) > kFocusReach) {
        return std::nullopt;
    }
    return focus;
}

// Returns true when the ship was given a turn or a wait. False leaves it to its course, even if it
// has just fired in passing or been set on a new target.
bool Fleet::naval_combat(Ship& ship) {
    if (combat == nullptr || ship.cannons == 0 || ship.white_flag || ship.sunk) return false;
    const Target self = ship_as_target(ship.id);
    const Fighter me = combat->fighter(self);
    if (me.valid == 0) return false;
    const bool pirate = world.acts_as(ship.owner, FactionBehaviour::pirates);
    const bool free = free_engagement(ship, pirate);
    const std::optional<Target> focus = counted_focus(ship, pirate);

    std::optional<Target> shot;
    std::optional<Target> chase;
    // An idle ship always looks round. One with a target does so if it is free and its focus is
    // gone or does no damage, so an enemy that fights back is not dropped for another.
    const bool search =
        ship.target.kind == Target::kNothing || (free && (!focus || combat->fighter(*focus).damage == 0));
    if (search) {
        // Takes the first ranked enemy it can hit as the shot and remembers the first suitable one
        // out of reach for a chase. The loop goes on after finding a chase, because a possible
        // shot further down takes precedence.
        for (const Candidate& c : combat->rank(me, combat->hostiles(self), 0x7FFFFFFF)) {
            // A ship on its trade route leaves buildings alone.
            if (ship.route_active && c.target.kind == Target::kBuilding) continue;
            const Ship* other = c.target.kind == Target::kShip ? world.ship(c.target.id) : nullptr;
            // A ship that has struck its flag and been plundered has nothing left for a pirate;
            // passing over it lets the pirate turn to the next.
            if (pirate && other != nullptr && other->white_flag && other->plundered) continue;
            if (c.in_reach != 0 && bearing_to(ship, c.target)) {
                shot = c.target;
                break;
            }
            // Soldiers may be shot at but are not pursued, and a ship on a route does not leave it
            // for a chase.
            if (!free || ship.route_active || chase || c.target.kind == Target::kSoldier) continue;
            // Pirates go after ships of seated players alone: no buildings, no free traders and no
            // other pirates.
            if (pirate &&
                (other == nullptr || other->free_trader != 0 || other->owner >= world.players.size() ||
                 world.acts_as(other->owner, FactionBehaviour::pirates))) {
                continue;
            }
            chase = c.target;
        }
    }
    const std::optional<Target> enemy = shot ? shot : chase ? chase : focus;
    if (!enemy) return false;
    if (pirate && enemy->kind == Target::kShip) {
        Ship* victim = world.ship(enemy->id);
        if (victim != nullptr && victim->white_flag) {
            // A surrendered ship is plundered instead of fired on, and nothing more happens to it
            // once that is done.
            if (!victim->plundered) plunder(ship, *victim);
            return false;
        }
    }

    const std::optional<std::uint8_t> g = bearing_to(ship, *enemy);
    if (!g) {
        if (!shot && chase && !(*chase == ship.target)) {
            const std::uint8_t kind = ship.target.kind;
            // The order cut short goes to the front of the queue, so it is the next one waiting
            // there. This applies to destinations; an enemy as the old target is simply replaced.
            if (ship.engage &&
                (kind == Target::kPoint || kind == Target::kCity || kind == Target::kHalfPoint) &&
                ship.queue.size() <= kMostQueuedBeforeChase) {
                ship.queue.insert(ship.queue.begin(), ship.target);
            }
            ship.target = *chase;
            // The remaining steps lead to the old target, so they must go along with it, and the
            // count of failed plans starts afresh.
            ship.steps.clear();
            ship.step_index = 0;
            ship.plan_failures = 0;
        }
        return false;
    }
    // The guns fire sideways, so the ship must lie a quarter turn from the bearing. For bearing 0
    // the headings are 6 and 2; adding 6 is the same as taking 2 away.
    const auto port = static_cast<std::uint8_t>((*g + 6) & 7);
    const auto starboard = static_cast<std::uint8_t>((*g + 2) & 7);
    // The side needing the smaller turn wins, port on a tie. Heading 1 with bearing 0 is one step
    // from starboard and three from port.
    const std::uint8_t t =
        eighths_apart(starboard, ship.direction) < eighths_apart(port, ship.direction) ? starboard : port;
    const bool steps_left = ship.step_index < ship.steps.size();
    bool standing = false;
    // For its own target the ship breaks off its course to turn and stand. Any other enemy is
    // fired on under way only if the ship already lies broadside; it turns to that enemy only when
    // no steps are left.
    if (*enemy == ship.target) {
        if (ship.direction != t) return turn_broadside(ship, t);
        standing = true;
    } else if (ship.direction != t) {
        if (steps_left) return false;
        return turn_broadside(ship, t);
    } else {
        standing = !steps_left;
    }
    fire(ship, *enemy, *g);
    // A ship firing in passing keeps its steps and sails on.
    if (!standing) return false;
    ship.steps.clear();
    ship.step_index = 0;
    start_wait(ship, kStandMs);
    return true;
}

// Turns by a single eighth and lets that take its time; a longer turn needs further calls. `to`
// must differ from the present direction, or the ship would turn away from it.
bool Fleet::turn_broadside(Ship& ship, std::uint8_t to) {
    ship.steps.clear();
    ship.step_index = 0;
    const unsigned clockwise = (to - ship.direction) & 7u;
    // One to four steps clockwise go clockwise, more go the other way, where adding 7 means one
    // back. From 7 to 1 is two steps, so the next direction is 0.
    ship.direction =
        static_cast<std::uint8_t>((ship.direction + (clockwise >= 1 && clockwise <= 4 ? 1 : 7)) & 7);
    ship.activity = kCombatTurning;
    ship.turn_to = to;
    ship.elapsed_us = 0;
    const assets::FigureType* type = type_of(ship);
    ship.duration_us =
        type != nullptr && type->turn_time != 0
            ? static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{type->turn_time} * 1000,
                                                                 std::numeric_limits<std::uint32_t>::max()))
            : kDefaultTurnUs;
    return true;
}

void Fleet::fire(Ship& ship, const Target& enemy, std::uint8_t bearing) {
    const assets::FigureType* type = type_of(ship);
    // A ship still loading does nothing, so naval_combat can call this each time the ship lies
    // right.
    if (world.time_ms < ship.next_shot_ms || type == nullptr) return;
    const Fighter them = combat->fighter(enemy);
    if (them.valid == 0) return;
    combat->shoot(combat->fighter(ship_as_target(ship.id)), them, type->shot_time);
    // More cannons shorten the wait through the division. They must not be 0, which naval_combat
    // rules out before it gets here.
    ship.next_shot_ms =
        world.time_ms + std::uint64_t{type->work_time} * Combat::cannon_factor(ship.cannons) / ship.cannons;
    ShipEvent event;
    event.kind = ShipEvent::Kind::cannons_fired;
    event.ship = ship.id;
    event.player = ship.owner;
    event.detail = bearing;
    events.push_back(event);
}

void Fleet::hit(std::uint32_t id, std::uint32_t damage, std::uint8_t attacker, bool from_pirate_ship) {
    Ship* found = world.ship(id);
    if (found == nullptr || found->sunk) return;
    Ship& ship = *found;
    const assets::FigureType* type = type_of(ship);
    const std::uint32_t most = std::max<std::uint32_t>(type != nullptr ? type->health : 1, 1);
    // Hit points of 0, or above what the type can have, count as full strength. With a health of
    // 100 and 0 hit points, 30 damage leave 70.
    const std::uint32_t strength = ship.hit_points > 0 && ship.hit_points <= most ? ship.hit_points : most;
    if (damage >= strength) {
        ship.hit_points = 0;
        sink(ship, attacker);
        return;
    }
    ship.hit_points = strength - damage;
    ShipEvent event;
    event.kind = ShipEvent::Kind::attacked;
    event.ship = ship.id;
    event.player = ship.owner;
    event.other = attacker;
    event.value = from_pirate_ship ? 1 : 0;
    events.push_back(event);
    // Asked after the new hit points are stored, since surrenders judges by them. A shot from
    // anything but a pirate ship never makes a ship strike.
    if (!from_pirate_ship || !surrenders(ship, attacker)) return;
    ship.white_flag = true;
    // Cleared so that the pirate's next naval_combat finds a ship still to be plundered.
    ship.plundered = false;
    ship.steps.clear();
    ship.step_index = 0;
    record(ShipEvent::Kind::white_flag, ship);
}

bool Fleet::surrenders(const Ship& ship, std::uint8_t attacker) const {
    const std::size_t seats = world.players.size();
    const assets::FigureType* type = type_of(ship);
    const std::uint64_t most = std::max<std::uint32_t>(type != nullptr ? type->health : 1, 1);
    // Doubling avoids the rounding of a half: with a health of 101, 51 hit points still fight on
    // and 50 do not.
    if (ship.owner < seats && world.players[ship.owner].kind == PlayerKind::computer && ship.cannons > 0 &&
        world.behaviour_of_player(ship.owner) == FactionBehaviour::settlers && rules != nullptr &&
        !rules->bugs.classic_ai && std::uint64_t{ship.hit_points} * 2 >= most) {
        // At half strength or more it fights on, unless a stronger ship of
        // the attacker lies near.
        const bool outgunned = std::any_of(world.ships.begin(), world.ships.end(), [&](const Ship& other) {
            return other.owner == attacker && !other.sunk && other.cannons > ship.cannons &&
                   std::abs(std::int32_t{other.x} - ship.x) <= kStrongerShipReach &&
                   std::abs(std::int32_t{other.y} - ship.y) <= kStrongerShipReach;
        });
        // An outgunned ship goes on to the general tests below, like a badly damaged one.
        if (!outgunned) return false;
    }
    // Ships of human players and of owners without a seat never strike their flag, and neither do
    // those of pirates.
    if (ship.white_flag || ship.owner >= seats || world.players[ship.owner].kind == PlayerKind::human)
        return false;
    return world.behaviour_of_player(ship.owner) != FactionBehaviour::pirates;
}

void Fleet::sink(Ship& ship, std::uint8_t attacker) {
    // Keeps a second call from counting the loss and reporting the sinking again.
    if (ship.sunk) return;
    ship.sunk = true;
    ship.white_flag = false;
    trader_leave(ship);
    ship.queue.clear();
    ship.route_active = false;
    ship.in_repair = 0;
    ship.exploring = 0;
    for (CostBuilding& yard : world.cost_buildings) {
        // Frees a shipyard still holding this ship; 0 stands for no ship.
        if (yard.kind == CostBuilding::shipyard && yard.ship == ship.id) yard.ship = 0;
    }
    ship.steps.clear();
    ship.step_index = 0;
    // Puts the wreck on the middle of its tile, in 4096ths of a tile: tile 10 gives 43008.
    ship.fine_x = ship.x * 4096 + 2048;
    ship.fine_y = ship.y * 4096 + 2048;

    const assets::FigureType* type = type_of(ship);
    std::uint64_t ms = type != nullptr && type->die_time != 0 ? type->die_time : kDefaultSinkMs;
    // A ship sinks facing an odd, diagonal direction. One heading straight gets an extra turn's
    // time and moves on by one, so 4 becomes 5; an odd one stays.
    if ((ship.direction & 1) == 0 && type != nullptr) ms += type->turn_time;
    ship.direction = static_cast<std::uint8_t>(ship.direction | 1);
    ship.activity = kSinking;
    ship.elapsed_us = 0;
    ship.duration_us = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(ms * 1000, std::numeric_limits<std::uint32_t>::max()));
    // A lost trade cart is reported but does not enter the scores.
    if (ship.figure != Ship::kTradeCart) count_losses(ship, attacker);
    record(ShipEvent::Kind::sunk, ship, 0, attacker);
}

// Books the loss for both sides: the owner in scores 1 and 3, the attacker in 0 and 2, units first
// and the ship second. An attacker without a seat, or one neither human nor computer, scores
// nothing.
void Fleet::count_losses(const Ship& ship, std::uint8_t attacker) {
    const auto units = static_cast<std::uint64_t>(
        std::count_if(ship.cargo.begin(), ship.cargo.end(), [](const CargoSlot& slot) {
            // Each hold with a land unit counts as one, whatever its amount. Ware 0 is an empty
            // hold and is ruled out before the group is looked up.
            return slot.ware != 0 && assets::kWareGroups[slot.ware] == kUnitWares;
        }));
    const std::size_t seats = world.players.size();
    if (ship.owner < seats) {
        std::array<std::uint32_t, 4>& scores = world.players[ship.owner].scores;
        add_saturated(scores[1], units);
        add_saturated(scores[3], 1);
    }
    if (attacker < seats && (world.players[attacker].kind == PlayerKind::human ||
                             world.players[attacker].kind == PlayerKind::computer)) {
        std::array<std::uint32_t, 4>& scores = world.players[attacker].scores;
        add_saturated(scores[0], units);
        add_saturated(scores[2], 1);
    }
}

}  // namespace tavro::sim
