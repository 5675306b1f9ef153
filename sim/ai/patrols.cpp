// What a computer player does with ships that have no other work: one goes
// to look at the nearest island whose crops the player does not know, the
// others sail patrols round the player's islands, four corners repeated for
// some legs, and are called back when the legs are used up or the ship is
// badly damaged. And what the player knows of islands for that.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/goods.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/sea_map.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint8_t kScouting = 10;  // the note's mission while a ship scouts
constexpr std::uint8_t kScoutTimer = 2;
constexpr std::uint32_t kSoundShip = 96;      // condition in 128ths a scout or guard needs
constexpr std::uint32_t kBadlyHurtShip = 64;  // below it a ship counts as badly damaged
constexpr std::uint8_t kArmedShip = 4;        // cannons
constexpr std::uint8_t kMostLegs = 8;
constexpr std::uint8_t kUnarmedLegs = 3;
constexpr std::uint8_t kGoodsWareGroup = 1;
constexpr std::uint8_t kFirstOwnGood = 59;
constexpr std::uint32_t kRivalCities = 3;  // a settler with fewer keeps its island to itself

// The group table is indexed before the number is compared, so `ware` must be a valid index of
// kWareGroups even when it is 59 or above.
bool is_goods_ware(std::uint8_t ware) {
    return assets::kWareGroups[ware] == kGoodsWareGroup || ware >= kFirstOwnGood;
}

// An empty hold may still name a ware, so a slot counts only with an amount above zero.
bool carries_goods(const Ship& ship) {
    return std::any_of(ship.cargo.begin(), ship.cargo.end(),
                       [](const CargoSlot& hold) { return hold.amount > 0 && is_goods_ware(hold.ware); });
}

// The player's usable ships in list order, as `own_ships` lists them, without
// making the list; `visit` answers whether to go on.
template <typename Visit>
void each_usable(World& world, std::uint8_t player, Visit visit) {
    for (Ship& ship : world.ships) {
        // The visitor gets a reference into the world's own list while the loop runs over it, so
        // it must not add or remove ships.
        if (ship.owner == player && Engine::usable_ship(ship) && !visit(ship)) return;
    }
}

}  // namespace

// --- what the player knows of islands ---------------------------------------------

bool Engine::knows_crops(const AiPlayer& p, std::uint16_t island) const {
    // In classic mode every island counts as known, which leaves `scout` without a goal: it skips
    // them all and gives no order.
    if (classic()) return true;
    if (island >= world.islands.size()) return false;
    const std::vector<bool>& explored = world.islands[island].explored;
    // The list may be shorter than the player's number; the island then counts as unexplored and
    // only an own city there makes it known.
    if (p.player < explored.size() && explored[p.player]) return true;
    return std::any_of(world.cities.begin(), world.cities.end(),
                       [&](const City& c) { return c.island == island && c.owner == p.player; });
}

// One city is enough to refuse: an own one, or one of a settler owning fewer than three cities. An
// island without cities passes, and so does one whose owners are all settlers with three or more.
bool Engine::island_allowed(const AiPlayer& p, std::uint16_t island) const {
    for (const City& c : world.cities) {
        if (c.island != island) continue;
        if (c.owner == p.player || (is_settler(c.owner) && own_city_count(c.owner) < kRivalCities))
            return false;
    }
    return true;
}

// `best` is a squared distance that the caller carries from island to island, with -1 for none
// yet. The answer is true only if this island beat it, and `target` is written only then, so after
// several calls it holds the nearest point of them all.
bool Engine::rim_goal(const Ship& ship, std::uint16_t island, std::int64_t& best, Target& target) const {
    if (island >= world.islands.size()) return false;
    const WorldIsland& isle = world.islands[island];
    const std::int64_t w = isle.map.width;
    const std::int64_t h = isle.map.height;
    if (w <= 0 || h <= 0) return false;
    const SeaMap& sea = sim.fleet.sea_map();
    const std::int64_t x0 = isle.x;
    const std::int64_t y0 = isle.y;
    bool found = false;
    const auto consider = [&](std::int64_t x, std::int64_t y) {
        if (x < 0 || y < 0 || x >= sea.width || y >= sea.height) return;
        if (sea.sailable[static_cast<std::size_t>(y * sea.width + x)] == 0) return;
        const std::int64_t dx = x - ship.x;
        const std::int64_t dy = y - ship.y;
        // Squares keep the comparison in whole numbers: a ship at 10,10 and a point at 13,14 give
        // 9 + 16 = 25. On a tie the point found first stays.
        const std::int64_t d = dx * dx + dy * dy;
        if (best >= 0 && d >= best) return;
        best = d;
        target = Target{};
        target.kind = Target::kPoint;
        target.x = static_cast<std::uint32_t>(x);
        target.y = static_cast<std::uint32_t>(y);
        found = true;
    };
    // Only the rim is looked at: the first and last rows in full, the rows between at their two
    // ends. An island of 3 by 3 gives 3 + 2 + 3 = 8 cells. The test for w > 1 keeps a one-column
    // island from offering the same cell twice.
    for (std::int64_t row = 0; row < h; ++row) {
        const std::int64_t y = y0 + row;
        consider(x0, y);
        if (row == 0 || row == h - 1) {
            for (std::int64_t x = x0 + 1; x < x0 + w; ++x) consider(x, y);
        } else if (w > 1) {
            consider(x0 + w - 1, y);
        }
    }
    return found;
}

// --- scouting ------------------------------------------------------------------

void Engine::scout(AiPlayer& p) {
    // One scout at a time: as long as any note holds the scouting mission, no second ship leaves.
    if (std::any_of(p.ship_notes.begin(), p.ship_notes.end(),
                    [](const ShipNote& n) { return n.mission == kScouting; }))
        return;
    Ship* scout = nullptr;
    each_usable(world, p.player, [&](Ship& ship) {
        if (ship_idle(p, ship) && note(p, ship.id).reserved == 0 && health128(ship) >= kSoundShip &&
            !carries_goods(ship))
            scout = &ship;
        // The first fitting ship in list order ends the walk. It is chosen before the goal, so it
        // need not be the ship closest to an unknown island.
        return scout == nullptr;
    });
    if (scout == nullptr) return;

    std::int64_t best = -1;
    Target goal;
    std::uint16_t chosen = 0;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const auto island = static_cast<std::uint16_t>(i);
        if (knows_crops(p, island) || island_size(island) == 0) continue;
        const std::vector<bool>& settled = world.islands[i].player_bits;
        // `island_allowed` is asked only where the player's bit is set; an island without that bit
        // stays a candidate whoever lives there.
        if (p.player < settled.size() && settled[p.player] && !island_allowed(p, island)) continue;
        // `best` shrinks from one island to the next, so `chosen` ends as the nearest, and of two
        // equally near the one with the lower index.
        if (rim_goal(*scout, island, best, goal)) chosen = island;
    }
    if (best < 0) return;

    const std::uint32_t id = scout->id;
    ShipOrder order;
    order.player = p.player;
    order.ship = id;
    order.target = goal;
    // A refused order leaves the note as it was, so the ship is not marked as scouting and a later
    // call can try again.
    if (!execute(order).accepted) return;
    ShipNote& n = note(p, id);
    n.patrol = false;
    n.mission = kScouting;
    n.target = chosen;
    n.timer = kScoutTimer;
    log(p, "scouting island %u with ship %u", static_cast<unsigned>(chosen), id);
}

// --- patrols -------------------------------------------------------------------

std::uint32_t Engine::patrols(AiPlayer& p, std::uint16_t island) {
    // A note alone does not count: its ship must still exist and have its route running, so lost
    // or stopped ships leave a gap to fill.
    std::uint32_t count = 0;
    for (const ShipNote& n : p.ship_notes) {
        if (!n.patrol || n.mission != 0 || n.patrol_island != island) continue;
        const Ship* ship = world.ship(n.ship);
        if (ship != nullptr && ship->route_active) ++count;
    }
    return count;
}

// A ware counts as missing while the home stock is below capacity: 30 of 50 does, 50 of 50 does
// not.
bool Engine::carries_missing(const Ship& ship, const City& home) const {
    return std::any_of(ship.cargo.begin(), ship.cargo.end(), [&](const CargoSlot& hold) {
        return hold.amount > 0 && is_goods_ware(hold.ware) && stock_of(home, hold.ware) < home.capacity;
    });
}

// Does more than pick: on the way it ends patrols that are due and, through `may_patrol`, counts
// down reservations. Calling it twice in a turn would therefore do both twice.
Ship* Engine::pick_patrol_ship(AiPlayer& p, bool repair) {
    std::size_t ships = 0;
    // The condition holds for every ship, so this walk runs to the end and just counts the fleet;
    // `may_patrol` needs the total before the first ship is judged.
    each_usable(world, p.player, [&ships](Ship&) { return ++ships > 0; });
    Ship* best = nullptr;
    // Sending and stopping ships leave the World's list as it is.
    each_usable(world, p.player, [&](Ship& ship) {
        const bool badly_damaged = repair && health128(ship) < kBadlyHurtShip;
        const ShipNote& n = note(p, ship.id);
        // A ship whose patrol ends here takes this branch and is no candidate in the same walk; it
        // can be picked on a later call at the earliest.
        if (n.patrol && (n.timer == 0 || badly_damaged)) {
            end_patrol(p, ship);
        } else if (ship_idle(p, ship) && may_patrol(p, ship, badly_damaged, ships) &&
                   (best == nullptr || ship.cannons > best->cannons)) {
            best = &ship;
        }
        return true;
    });
    return best;
}

// A badly damaged ship of the own AI with legs left goes home only with
// goods the home city lacks.
void Engine::end_patrol(AiPlayer& p, Ship& ship) {
    const City* home = home_city(p);
    const ShipNote& n = note(p, ship.id);
    // With the legs used up, or in classic mode, the cargo does not matter. Without a home city
    // this branch gives no order at all.
    if (n.timer == 0 || classic()) {
        if (home != nullptr) send_to_city(p, ship, *home);
    } else if (home != nullptr && carries_missing(ship, *home)) {
        send_to_city(p, ship, *home);
    } else {
        stop_ship(p, ship);
    }
}

bool Engine::may_patrol(AiPlayer& p, const Ship& ship, bool badly_damaged, std::size_t fleet) {
    ShipNote& n = note(p, ship.id);
    // Asking has a cost: a reservation of 2 refuses this call and the next, and the third goes on
    // to the other tests.
    if (n.reserved > 0) {
        --n.reserved;
        return false;
    }
    if (rivals() && badly_damaged) return false;
    // The player's only usable ship is kept off patrol while it holds goods the home city has room
    // for, or any goods if there is no home city.
    if (fleet == 1) {
        const City* home = home_city(p);
        if (home != nullptr ? carries_missing(ship, *home) : carries_goods(ship)) return false;
    }
    return true;
}

void Engine::patrol_route(AiPlayer& p, Ship& ship, std::uint16_t island) {
    // Both draws come before the island check, so the random stream moves on by two even when the
    // function returns early.
    const std::uint32_t a = draw() % 4;
    const std::uint32_t b = draw() % 4;
    if (island >= world.islands.size()) return;
    const WorldIsland& isle = world.islands[island];
    const std::int64_t x0 = isle.x;
    const std::int64_t y0 = isle.y;
    const std::int64_t most_x = std::max<std::int64_t>(0, std::int64_t{world.width} - 1);
    const std::int64_t most_y = std::max<std::int64_t>(0, std::int64_t{world.height} - 1);
    const auto at_x = [&](std::int64_t x) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(x, 0, most_x));
    };
    const auto at_y = [&](std::int64_t y) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(y, 0, most_y));
    };
    // The two draws widen the box unevenly: `a` moves left and bottom, `b` top and right. An
    // island at 10,20 of 30 by 40 with a = 1 and b = 2 gives left 9, top 18, right 41, bottom 60.
    // The corners are then held within the world.
    const std::uint32_t left = at_x(x0 - a);
    const std::uint32_t top = at_y(y0 - b);
    const std::uint32_t right = at_x(x0 + isle.map.width - 1 + b);
    const std::uint32_t bottom = at_y(y0 + isle.map.height - 1 + a);

    const std::uint32_t id = ship.id;
    const auto edit = [&](std::uint8_t op, std::uint8_t stop, std::uint32_t x, std::uint32_t y) {
        RouteEdit order;
        order.player = p.player;
        order.ship = id;
        order.op = op;
        order.stop = stop;
        if (op == RouteEdit::kSetStop) {
            order.target.kind = Target::kPoint;
            order.target.x = x;
            order.target.y = y;
        }
        execute(order);
    };
    // Old stops go first so that none survives beyond the four set here. The corners follow in
    // ring order, which makes each leg run along one side instead of cutting across the island.
    edit(RouteEdit::kClearStop, RouteEdit::kEveryStop, 0, 0);
    edit(RouteEdit::kSetStop, 0, left, top);
    edit(RouteEdit::kSetStop, 1, right, top);
    edit(RouteEdit::kSetStop, 2, right, bottom);
    edit(RouteEdit::kSetStop, 3, left, bottom);
    edit(RouteEdit::kSetOnce, 0, 0, 0);  // not once: the round starts over
    edit(RouteEdit::kStartRoute, 0, 0, 0);

    ShipNote& n = note(p, id);
    n.patrol = true;
    n.patrol_island = island;
    n.mission = 0;
    // An armed ship gets 8 - a - b legs, so between 2 and 8: a wider box means fewer legs. The
    // result cannot reach 0, which `pick_patrol_ship` would take as a finished patrol.
    n.timer = static_cast<std::uint8_t>(ship.cannons >= kArmedShip ? kMostLegs - a - b : kUnarmedLegs);
    // Read after the route orders have run, so the mark starts from the stop the ship holds now
    // and not from one of its former route.
    n.route_mark = ship.route_stop;
}

// Unlike `pick_patrol_ship` this takes the first idle ship, whatever its cannons. Its condition
// matters only when `repair` is set; cargo, a reservation or being for sale rule it out either
// way.
void Engine::guard_idle_ship(AiPlayer& p, bool repair) {
    const City* home = home_city(p);
    if (home == nullptr) return;
    Ship* guard = nullptr;
    each_usable(world, p.player, [&](Ship& ship) {
        if (ship_idle(p, ship) && note(p, ship.id).reserved == 0 && !ship.for_sale && !carries_goods(ship) &&
            (!repair || health128(ship) >= kSoundShip))
            guard = &ship;
        return guard == nullptr;
    });
    if (guard == nullptr) return;
    const std::uint16_t island = home->island;
    log(p, "ship %u has no job: guards island %u", guard->id, static_cast<unsigned>(island));
    patrol_route(p, *guard, island);
}

}  // namespace tavro::sim::ai
