// Naval missions: ships bring soldiers from home to a threatened city, board
// them for an attack, choose a beach near the enemy's markets and land them;
// and a rich computer buys peace from the pirates.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "assets/goods.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/army_common.h"
#include "sim/ai/engine.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/sea_map.h"
#include "sim/forces/diplomacy.h"
#include "sim/forces/pirates.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// These values are kept in ShipNote::mission. Their order matters: mission_end() treats everything
// from kBoard to kLandLate as an attack, and step_mission() handles the unnamed 8 as kLand + 1.
enum Mission : std::uint8_t {
    kNone = 0,
    kCarry = 1,
    kUnload = 2,
    kRaid = 3,
    kRaidEnded = 4,
    kBoard = 5,
    kChooseLanding = 6,
    kLand = 7,
    kLandLate = 9,
    kExplore = 10,
};

// Given by every ship_send(). The same count is spent on repeated sailing orders and on rounds of
// boarding.
constexpr std::uint8_t kSendTimer = 10;
constexpr std::uint8_t kAllHolds = 255;
constexpr std::uint32_t kMinHolds = 3;
// Has to be beaten, not just reached: a ship scoring 8 is refused, one scoring 9 can be taken.
constexpr std::uint32_t kMinScore = 8;
constexpr std::uint32_t kLandingSoldiers = 4;
constexpr std::uint32_t kLandingBuildings = 4;
constexpr std::uint32_t kCrowdedIsland = 7;
constexpr std::int32_t kBeachKind = 23;
constexpr std::int32_t kBeachInnerKind = 27;
constexpr std::int64_t kMarketReach = 24;
// Both the starting value of the search and the sign that no beach was found, so a tile scoring
// 10000 or more is never chosen.
constexpr std::int64_t kNoLanding = 10000;
constexpr std::int64_t kSoldierReach = 16, kTowerReach = 10, kShipReach = 16;
constexpr std::int64_t kSoldierScore = 10, kTowerScore = 100, kShipScore = 30;
constexpr std::int64_t kShipMargin = 16;
constexpr std::int64_t kPeacePriceFloor = 1000;
constexpr std::int64_t kPirateReserve = 9000;
constexpr std::int32_t kWaterRings = 10;

// Every field counts, even those a kind of target does not use, so two targets match only if they
// were filled in the same way.
bool same_target(const Target& a, const Target& b) {
    return a.kind == b.kind && a.island == b.island && a.city == b.city && a.x == b.x && a.y == b.y &&
           a.id == b.id;
}

// Approximates the straight line without a root: the longer side plus a quarter of the shorter,
// rounded down. For 8 by 6 tiles it gives 8 + 1 = 9, where the true distance is 10.
std::int64_t distance(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    const std::int64_t dx = std::abs(ax - bx);
    const std::int64_t dy = std::abs(ay - by);
    return std::max(dx, dy) + std::min(dx, dy) / 4;
}

}  // namespace

// Gives the order and rewrites the ship's note, ending any patrol or supply run. The meaning of
// value depends on the mission: a packed island and city for kCarry and kBoard, the enemy player's
// number for kLand, 0 for kUnload. As note() may add an entry, the callers here use no older note
// reference afterwards.
void Engine::ship_send(AiPlayer& p, Ship& ship, const Target& target, std::uint8_t mission,
                       std::uint32_t value) {
    ShipOrder order;
    order.player = p.player;
    order.ship = ship.id;
    order.target = target;
    order.attack_move = rivals() && (mission == kRaid || mission == kBoard || mission == kLand);
    execute(Command{order});
    // Whatever the order's answer: the next logistics round looks again.
    ShipNote& n = note(p, ship.id);
    n.mission = mission;
    n.target = value;
    n.timer = kSendTimer;
    n.patrol = false;
    n.supply_run = false;
}

// Answers null when another mission already serves this target, or when no ship is fit for it.
Ship* Engine::best_armed_ship(AiPlayer& p, const Target& target) {
    for (const ShipNote& n : p.ship_notes) {
        // One ship for each target: a carrying, unloading or boarding ship last ordered to the
        // same place rules out a second.
        if (n.mission != kCarry && n.mission != kUnload && n.mission != kBoard) continue;
        const Ship* ship = world.ship(n.ship);
        if (ship != nullptr && same_target(ship->order_target, target)) return nullptr;
    }
    Ship* best = nullptr;
    std::uint32_t best_score = kMinScore;
    for (Ship* ship : own_ships(p)) {
        if (ship->id == p.settlement.ship || ship->white_flag || ship->cannons == 0) continue;
        const ShipNote& n = note(p, ship->id);
        if (n.mission != kNone || n.supply_run) continue;
        // Soldiers already aboard count as room, so two free holds and one soldier are enough. The
        // sum is made in 64 bits so that it cannot wrap.
        if (std::uint64_t{free_holds(*ship)} + soldiers_aboard(*ship) < kMinHolds) continue;
        // Cannons weigh more than health. Health 60 with three cannons gives 3 + 6 = 9 and passes;
        // with two cannons it gives 7 and fails. On a tie the earlier ship stays.
        const std::uint32_t score = health128(*ship) / 16 + 2u * ship->cannons;
        if (score > best_score) {
            best_score = score;
            best = ship;
        }
    }
    return best;
}

// Orders at most n soldiers near the city's kontor to the ship. They still have to walk there, so
// callers look again in later rounds instead of counting them as aboard.
void Engine::board(AiPlayer& p, Ship& ship, const City& city, std::uint32_t n) {
    SoldierOrder order;
    order.player = p.player;
    for (const Soldier* s : soldiers_near(p.player, city, kNearKontor, kNearKontorLimit)) {
        if (order.units.size() >= n) break;
        // Soldiers already on their way to a building are left to that order.
        if (s->target.kind != Target::kBuilding) order.units.push_back(s->id);
    }
    if (order.units.empty()) return;
    order.target.kind = Target::kShip;
    order.target.id = ship.id;
    order.formation = 255;
    execute(Command{order});
}

// Moves on only those missions whose ship has come to rest; ships that are sailing, in repair or
// under the white flag keep their note unchanged until a later round.
void Engine::missions(AiPlayer& p) {
    // By index: a step may add notes.
    for (std::size_t i = 0; i < p.ship_notes.size(); ++i) {
        if (p.ship_notes[i].mission == kNone) continue;
        Ship* ship = world.ship(p.ship_notes[i].ship);
        if (ship == nullptr || ship->white_flag || ship->in_repair != 0 ||
            ship->target.kind != Target::kNothing || under_way(*ship)) {
            continue;
        }
        // The current target is empty once the ship rests, so the last ordered one tells where it
        // was bound. It is copied because a new order may change it.
        const Target aim = ship->order_target;
        if (aim.kind == Target::kCity) {
            const City* city = world.city(aim.island, aim.city);
            // The ship stopped short of its city. The order is repeated directly rather than
            // through ship_send(), which would refill the timer: from 10 there are ten repeats,
            // and the next stop on the way ends the mission.
            if (city == nullptr || !ship_at_city(*ship, *city)) {
                ShipNote& n = p.ship_notes[i];
                if (n.timer > 0) {
                    --n.timer;
                    ShipOrder again;
                    again.player = p.player;
                    again.ship = ship->id;
                    again.target = aim;
                    execute(Command{again});
                } else {
                    mission_end(p, *ship, n);
                }
                continue;
            }
        } else if (aim.kind == Target::kNothing) {
            mission_end(p, *ship, p.ship_notes[i]);
            continue;
        }
        // Only city targets are checked for arrival. A ship sent to a point, as for a landing,
        // takes its next step wherever it came to rest.
        step_mission(p, *ship, i);
    }
}

// Takes the note by index because orders may add notes and move the list; after each order the
// note is fetched again before it is written.
void Engine::step_mission(AiPlayer& p, Ship& ship, std::size_t index) {
    ShipNote* n = &p.ship_notes[index];
    switch (n->mission) {
        case kCarry: {
            const City* home = home_city(p);
            const std::uint32_t free = free_holds(ship);
            // Keeps calling soldiers while at most one is aboard and both time and room remain.
            // The timer is the one left from the voyage: a ship that needed three repeated orders
            // has seven rounds here.
            if (home != nullptr && soldiers_aboard(ship) <= 1 && n->timer > 0 && free > 0) {
                board(p, ship, *home, free);
                --p.ship_notes[index].timer;
                return;
            }
            // The target packs the island above the low eight bits and the city number within
            // them: 0x0503 is island 5, city 3.
            const City* to = world.city(static_cast<std::uint16_t>(n->target >> 8),
                                        static_cast<std::uint8_t>(n->target & 0xFF));
            // Sails with even a single soldier, but only if the city still stands and still
            // belongs to the player; otherwise the mission is dropped.
            if (soldiers_aboard(ship) >= 1 && to != nullptr && to->owner == p.player) {
                ship_send(p, ship, at_city(*to), kUnload, 0);
            } else {
                n->mission = kNone;
            }
            return;
        }
        case kUnload: {
            unload_all(p, ship);
            n = &p.ship_notes[index];
            n->mission = kNone;
            n->target = 0;
            n->timer = 0;
            return;
        }
        case kBoard: {
            const City* home = home_city(p);
            if (home != nullptr && n->timer > 0 && free_holds(ship) > 0) {
                // Read before boarding, as the order changes what the soldiers are doing. With no
                // one left near the kontor the ship waits no longer and decides in this same
                // round.
                const bool near = !soldiers_near(p.player, *home, kNearKontor, kNearKontorLimit).empty();
                board(p, ship, *home, free_holds(ship));
                n = &p.ship_notes[index];
                --n->timer;
                if (near) return;
            }
            const std::uint32_t aboard = soldiers_aboard(ship);
            // Four soldiers are the least for a landing. With one to three the ship takes them
            // home again; with none, mission_end() settles the note.
            if (aboard >= kLandingSoldiers &&
                world.city(static_cast<std::uint16_t>(n->target >> 8),
                           static_cast<std::uint8_t>(n->target & 0xFF)) != nullptr) {
                // The beach is chosen in the same round. plan_landing() either sends the ship off
                // as kLand or ends the mission.
                n->mission = kChooseLanding;
                plan_landing(p, ship, *n);
            } else if (home != nullptr && aboard > 0) {
                log(p, "ship %u calls its attack off (too few soldiers: %u aboard)", ship.id, aboard);
                ship_send(p, ship, at_city(*home), kUnload, 0);
            } else {
                mission_end(p, ship, *n);
            }
            return;
        }
        case kChooseLanding:
            plan_landing(p, ship, *n);
            return;
        case kLand:
        case kLand + 1:
        case kLandLate: {
            // By now the target is the enemy player's number, not a packed city; plan_landing()
            // replaced it when it sent the ship.
            const auto enemy = static_cast<std::uint8_t>(n->target & 0xFF);
            // A treaty may have come into force during the voyage. The soldiers then stay aboard
            // and the ship is sent home, if there is one.
            if (std::as_const(world.diplomacy).relation(p.player, enemy).peace == treaty_in_force) {
                mission_end(p, ship, *n);
                return;
            }
            log(p, "ship %u lands %u soldiers against player %u", ship.id, soldiers_aboard(ship),
                unsigned{enemy});
            if (enemy == p.war_target) p.war_looks = 0;
            unload_all(p, ship);
            n = &p.ship_notes[index];
            n->mission = kNone;
            n->target = 0;
            return;
        }
        case kExplore: {
            ExploreOrder order;
            order.player = p.player;
            order.ship = ship.id;
            execute(Command{order});
            n = &p.ship_notes[index];
            n->mission = kNone;
            n->target = 0;
            n->timer = 0;
            return;
        }
        // The raid missions have no step here and keep their note as it is.
        default:
            return;
    }
}

// Runs an order, so a note reference held by the caller must be fetched again afterwards.
void Engine::unload_all(AiPlayer& p, Ship& ship) {
    UnloadOrder order;
    order.player = p.player;
    order.ship = ship.id;
    order.slot = kAllHolds;
    execute(Command{order});
}

// Raids stop where they are and clear their note. Other missions turn into a voyage home with
// kUnload, which brings back any soldiers aboard; only without a home city is the note simply
// cleared.
void Engine::mission_end(AiPlayer& p, Ship& ship, ShipNote& note) {
    if (note.mission == kRaid || note.mission == kRaidEnded) {
        // The target is left at its default, which makes this an order to halt.
        ShipOrder stop;
        stop.player = p.player;
        stop.ship = ship.id;
        execute(Command{stop});
        note.mission = kNone;
        note.target = 0;
        note.timer = 0;
        return;
    }
    if (note.mission >= kBoard && note.mission <= kLandLate) {
        log(p, "ship %u calls its attack off (mission %u, %u soldiers aboard)", ship.id,
            unsigned{note.mission}, soldiers_aboard(ship));
    }
    if (const City* home = home_city(p)) {
        ship_send(p, ship, at_city(*home), kUnload, 0);
        return;
    }
    note.mission = kNone;
    note.target = 0;
    note.timer = 0;
}

// Scores each beach tile near the city's markets, lowest best, and sends the ship to water beside
// the winner. If the city no longer qualifies or no beach is found, the mission ends.
void Engine::plan_landing(AiPlayer& p, Ship& ship, ShipNote& note) {
    const City* city = world.city(static_cast<std::uint16_t>(note.target >> 8),
                                  static_cast<std::uint8_t>(note.target & 0xFF));
    // The city may have changed since boarding began. It has to belong to someone else without a
    // treaty and have at least four buildings, and no more than seven of the player's own soldiers
    // may be on the island. The island number is checked last, before it is used as an index
    // below.
    if (city == nullptr || city->owner == p.player || building_count(*city) < kLandingBuildings ||
        std::as_const(world.diplomacy).relation(p.player, city->owner).peace == treaty_in_force ||
        soldiers_on_island(p.player, city->island) > kCrowdedIsland || city->island >= world.islands.size()) {
        mission_end(p, ship, note);
        return;
    }
    const std::uint16_t island_index = city->island;
    const WorldIsland& island = world.islands[island_index];
    const IslandMap& map = island.map;

    struct Point {
        std::int64_t x;
        std::int64_t y;
    };
    std::vector<Point> markets;
    for (const Production& r : world.productions) {
        if (r.in_use == 0 || r.island != island_index || r.x >= map.width || r.y >= map.height) continue;
        const Tile t = tile(island_index, r.x, r.y);
        if (t.type != nullptr && t.city == city->number && t.prod_kind == kMarketProduction)
            markets.push_back({r.x, r.y});
    }
    // A city without a market is measured from its kontor instead.
    if (markets.empty() && city->kontor_x && city->kontor_y)
        markets.push_back({*city->kontor_x, *city->kontor_y});
    if (markets.empty()) {
        mission_end(p, ship, note);
        return;
    }

    const Diplomacy& diplomacy = world.diplomacy;
    std::vector<Point> soldiers;  // world tiles
    for (const Soldier& s : world.soldiers) {
        if (s.island == island_index && diplomacy.hostile(p.player, s.owner)) {
            soldiers.push_back({s.x / kFinePerTile, s.y / kFinePerTile});
        }
    }
    std::vector<Point> towers;  // island tiles
    for (const Tower& t : world.towers) {
        if (t.island == island_index && diplomacy.hostile(p.player, t.owner)) towers.push_back({t.x, t.y});
    }
    std::vector<Point> ships;  // world tiles
    // The box reaches as far past the island as kShipReach, so a ship outside it could not add to
    // any tile's score. If one of the two is raised, the other has to follow.
    const std::int64_t left = std::int64_t{island.x} - kShipMargin;
    const std::int64_t top = std::int64_t{island.y} - kShipMargin;
    const std::int64_t right = std::int64_t{island.x} + map.width + kShipMargin - 1;
    const std::int64_t bottom = std::int64_t{island.y} + map.height + kShipMargin - 1;
    for (const Ship& s : world.ships) {
        if (s.figure == Ship::kTradeCart || !diplomacy.hostile(p.player, s.owner)) continue;
        if (s.x >= left && s.x <= right && s.y >= top && s.y <= bottom) {
            ships.push_back({s.x, s.y});
        }
    }

    std::int64_t best = kNoLanding;
    std::int32_t best_x = 0;
    std::int32_t best_y = 0;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const Tile t = tile(island_index, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            if (t.kind != kBeachKind && t.kind != kBeachInnerKind) continue;
            std::int64_t m = std::numeric_limits<std::int64_t>::max();
            for (const Point& q : markets) m = std::min(m, distance(x, y, q.x, q.y));
            // Beaches more than 24 tiles from the nearest market are dropped, which also keeps the
            // distance part of the score at 96 or less.
            if (m > kMarketReach) continue;
            // Soldiers and ships are held in world tiles, markets and towers in island tiles, so
            // each tile is needed in both forms.
            const std::int64_t wx = std::int64_t{island.x} + x;
            const std::int64_t wy = std::int64_t{island.y} + y;
            // Each tile of distance costs 4 points. Five tiles from a market with two soldiers and
            // a tower in reach gives 1020 + 20 + 100 = 1140, which loses to an undefended beach 20
            // tiles away at 1080. A tower alone outweighs the whole permitted distance.
            std::int64_t score = 1000 + 4 * m;
            for (const Point& q : soldiers) {
                if (distance(wx, wy, q.x, q.y) <= kSoldierReach) score += kSoldierScore;
            }
            for (const Point& q : towers) {
                if (distance(x, y, q.x, q.y) <= kTowerReach) score += kTowerScore;
            }
            for (const Point& q : ships) {
                if (distance(wx, wy, q.x, q.y) <= kShipReach) score += kShipScore;
            }
            // On equal scores the first tile found stays, going row by row from the top, so the
            // choice is repeatable.
            if (score < best) {
                best = score;
                best_x = static_cast<std::int32_t>(x);
                best_y = static_cast<std::int32_t>(y);
            }
        }
    }
    if (best >= kNoLanding) {
        mission_end(p, ship, note);
        return;
    }
    // Sails to open water, since the beach itself is land. The note now carries the owner's
    // number, which the landing step checks for a treaty.
    ship_send(p, ship, water_near(island_index, best_x, best_y), kLand, city->owner);
}

// Turns an island tile into a world point on sailable water, searching in growing square rings.
// The first ring with water ends the search, even if a later ring has a closer tile: a corner at
// (3,3) is taken before (4,0) is looked at.
Target Engine::water_near(std::uint16_t island, std::int32_t x, std::int32_t y) const {
    Target at;
    at.kind = Target::kPoint;
    std::int64_t px = x;
    std::int64_t py = y;
    // With an unknown island number the coordinates are taken as world tiles already.
    if (island < world.islands.size()) {
        px += world.islands[island].x;
        py += world.islands[island].y;
    }
    at.x = static_cast<std::uint32_t>(px);
    at.y = static_cast<std::uint32_t>(py);
    const SeaMap& sea = sim.fleet.sea_map();
    for (std::int32_t ring = 0; ring <= kWaterRings; ++ring) {
        bool found = false;
        std::int64_t best = 0;
        for (std::int32_t dy = -ring; dy <= ring; ++dy) {
            for (std::int32_t dx = -ring; dx <= ring; ++dx) {
                // Only the rim of the square is looked at; its inside belonged to the smaller
                // rings.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const std::int64_t cx = px + dx;
                const std::int64_t cy = py + dy;
                // Rings may reach over the edge of the map, and this has to be settled before the
                // index is formed.
                if (cx < 0 || cy < 0 || cx >= sea.width || cy >= sea.height) continue;
                if (sea.sailable[static_cast<std::size_t>(cy) * sea.width + static_cast<std::size_t>(cx)] ==
                    0) {
                    continue;
                }
                const std::int64_t d = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
                if (!found || d < best) {
                    found = true;
                    best = d;
                    at.x = static_cast<std::uint32_t>(cx);
                    at.y = static_cast<std::uint32_t>(cy);
                }
            }
        }
        if (found) return at;
    }
    // No water within ten tiles: the starting tile itself is returned, so the caller gets a point
    // in either case.
    at.x = static_cast<std::uint32_t>(px);
    at.y = static_cast<std::uint32_t>(py);
    return at;
}

void Engine::buy_pirate_peace(AiPlayer& p) {
    std::optional<std::uint8_t> pirate;
    // If several players are pirates, the last one counts. The bound of 255 keeps the number
    // within its eight bits.
    for (std::size_t id = 0; id < world.players.size() && id <= 255; ++id) {
        if (faction_of(world.players[id]).behaviour == FactionBehaviour::pirates) {
            pirate = static_cast<std::uint8_t>(id);
        }
    }
    if (!pirate) return;
    const std::int64_t price = pirate_peace_price(world, *pirate, p.player);
    // A price of 1000 or less buys nothing.
    if (price <= kPeacePriceFloor || p.player >= world.players.size()) return;
    Player& payer = world.players[p.player];
    // More than 9000 gold has to remain after paying. At a price of 2000, a purse of 11000 is
    // refused, while 11001 pays and keeps 9001.
    if (payer.gold <= price + kPirateReserve) return;
    world.diplomacy.add_event(*pirate, p.player, DiplomacyEventType::peace_bought, now());
    payer.gold = static_cast<std::int32_t>(
        std::max<std::int64_t>(std::int64_t{payer.gold} - price, std::numeric_limits<std::int32_t>::min()));
}

}  // namespace tavro::sim::ai
