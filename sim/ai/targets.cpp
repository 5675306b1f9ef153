// Choosing targets: which foreign city a computer player attacks by sea or
// raids with an armed ship, and who its enemies on an island are.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/army_common.h"
#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Looks at one foreign city per call and decides whether to attack it, raid it or leave it.
// target_scan filters by owner, known island, diplomacy and size, then either hands a tiny outpost
// to raid_outpost or asks attack_ok before start_attack sends a ship. The missions and targets in
// the ship notes are the shared memory that keeps a second ship from being sent on the same
// errand. defenceless keeps its findings per island until the island's revision changes, and
// island_enemies answers a separate question, who is hostile and present on an island.
constexpr std::uint8_t kScanRaid = 3;  // ship missions
constexpr std::uint8_t kScanBoard = 5;
constexpr std::uint8_t kScanChooseLanding = 6;
constexpr std::uint8_t kScanLand = 7;
constexpr std::uint8_t kScanLandLate = 9;
constexpr std::int32_t kScanKontorProduction = 8;
constexpr std::int32_t kScanWatchTowerProduction = 16;
constexpr std::uint32_t kScanCrowdedIsland = 9;  // own soldiers there, at most
constexpr std::uint32_t kScanSmallTown = 4;      // buildings, at most
constexpr std::size_t kScanAttackersNearHome = 4;
constexpr std::uint8_t kScanBoardingSteps = 80;
constexpr std::size_t kScanGathered = 8;
constexpr std::uint32_t kScanSmallIsland = 3;  // size class, at most
constexpr std::uint32_t kScanManyCities = 3;
constexpr std::uint32_t kScanFewResidents = 4;
constexpr std::uint32_t kScanOutpostBuildings = 2;
constexpr std::uint32_t kScanMinRaidScore = 8;

}  // namespace

// A city counts as defended once one of its cells holds a kontor, a watch tower or a market, the
// first and last only if not flagged as destroyed. An unknown island gives false, while a city
// without such a cell gives true.
bool Engine::defenceless(std::uint16_t island, std::uint8_t city) {
    if (island >= world.islands.size()) return false;
    // The list must grow before the reference below is taken, because a resize can move its
    // entries.
    if (defences.size() < world.islands.size()) defences.resize(world.islands.size());
    Defences& d = defences[island];
    const std::uint64_t rev = island_revision(island);
    // The map is walked in full only when the revision has moved on, so a change to the island
    // that leaves the revision alone would go unnoticed here.
    if (!d.valid || d.revision != rev) {
        d.valid = true;
        d.revision = rev;
        d.defended.fill(0);
        const IslandMap& map = world.islands[island].map;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                const MapCell& cell = map.cell(x, y);
                // One hit settles a city, so its remaining cells are skipped before the costlier
                // tile lookup.
                if (cell.graphic == MapCell::kEmpty || d.defended[cell.city] != 0) continue;
                const Tile t = tile_of(cell, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
                if (t.type == nullptr) continue;
                const bool trade =
                    (t.prod_kind == kMarketProduction || t.prod_kind == kScanKontorProduction) &&
                    !t.type->destroy_flag;
                if (trade || t.prod_kind == kScanWatchTowerProduction) d.defended[cell.city] = 1;
            }
        }
    }
    return d.defended[city] == 0;
}

bool Engine::at_peace(std::uint8_t a, std::uint8_t b) const {
    // A player number out of range counts as being at peace, which keeps callers from acting
    // against it.
    if (a >= world.players.size() || b >= world.players.size()) return true;
    return std::as_const(world.diplomacy).relation(a, b).peace == treaty_in_force;
}

// Refuses when a landing against the same owner is already under way, when the city is not worth
// one, or when fewer than four own soldiers stand near the home city's kontor.
bool Engine::attack_ok(AiPlayer& p, const City& city) {
    for (const ShipNote& n : p.ship_notes) {
        if (n.mission == kScanBoard || n.mission == kScanChooseLanding) {
            // What target holds depends on the mission. For boarding and choosing a landing it is
            // a city key: 0x0302 is city 2 on island 3. From kScanLand to kScanLandLate the low
            // byte is compared with the owner, so there 2 means player 2.
            const City* aim = world.city(static_cast<std::uint16_t>(n.target >> 8),
                                         static_cast<std::uint8_t>(n.target & 0xFF));
            if (aim != nullptr && aim->owner == city.owner) return false;
        } else if (n.mission >= kScanLand && n.mission <= kScanLandLate && (n.target & 0xFF) == city.owner) {
            return false;
        }
    }
    const City* home = home_city(p);
    if (home == nullptr) return false;
    // Ten or more own soldiers already on the island, a town of four buildings or fewer, or a city
    // without defences each rule out a landing.
    if (soldiers_on_island(p.player, city.island) > kScanCrowdedIsland ||
        building_count(city) <= kScanSmallTown || defenceless(city.island, city.number)) {
        return false;
    }
    return soldiers_near(p.player, *home, kNearKontor, kScanAttackersNearHome).size() >=
           kScanAttackersNearHome;
}

void Engine::start_attack(AiPlayer& p, const City& city) {
    const City* home = home_city(p);
    if (at_peace(p.player, city.owner) || home == nullptr) return;
    if (rivals()) {
        // The own AI runs one landing at a time, whoever it is aimed at; the classic rules have
        // only the check per owner in attack_ok.
        for (const ShipNote& n : p.ship_notes) {
            if (n.mission >= kScanBoard && n.mission <= kScanLandLate) return;
        }
    }
    const Target at_home = at_city(*home);
    Ship* ship = best_armed_ship(p, at_home);
    if (ship == nullptr) return;
    log(p, "attack on city %u/%u of player %u with ship %u", unsigned{city.island}, unsigned{city.number},
        unsigned{city.owner}, ship->id);
    const std::uint32_t ship_id = ship->id;
    // The ship sails to the home city first to take soldiers aboard, while the note already
    // carries the key of the city to be attacked.
    ship_send(p, *ship, at_home, kScanBoard, city_key(city));
    note(p, ship_id).timer = kScanBoardingSteps;

    if (!rivals() || !home->kontor_x || !home->kontor_y || home->island >= world.islands.size()) return;
    SoldierOrder order;
    order.player = p.player;
    for (const Soldier& s : world.soldiers) {
        if (order.units.size() >= kScanGathered) break;
        if (s.owner != p.player || s.island != home->island || !standing(s)) continue;
        // Soldiers with another kind of target keep it; those standing free or merely walking to a
        // point are called, up to eight in list order.
        if (s.target.kind != Target::kNothing && s.target.kind != Target::kPoint) continue;
        order.units.push_back(s.id);
    }
    if (order.units.empty()) return;
    const WorldIsland& island = world.islands[home->island];
    order.target.kind = Target::kHalfPoint;
    // Half points count two per cell, and the added 1 gives the middle of the cell: island x 100
    // and kontor x 7 make 215, that is 107.5. The sum is formed in 64 bits before it is narrowed.
    order.target.x = static_cast<std::uint32_t>(2 * (std::int64_t{island.x} + *home->kontor_x) + 1);
    order.target.y = static_cast<std::uint32_t>(2 * (std::int64_t{island.y} + *home->kontor_y) + 1);
    order.formation = 255;
    execute(Command{order});
}

// Sends the strongest free ship against the city's kontor. It does nothing at peace, without a
// kontor position, or when another ship already has this city as its raid target.
void Engine::raid_outpost(AiPlayer& p, const City& city) {
    if (at_peace(p.player, city.owner) || !city.kontor_x || !city.kontor_y) return;
    const std::uint32_t key = city_key(city);
    for (const ShipNote& n : p.ship_notes) {
        if (n.mission == kScanRaid && n.target == key) return;
    }
    Ship* best = nullptr;
    std::uint32_t best_score = kScanMinRaidScore;
    for (Ship* ship : own_ships(p)) {
        if (ship->id == p.settlement.ship || ship->white_flag || ship->cannons == 0) continue;
        // A ship without a note counts as free, just like one whose mission is 0.
        const auto found = std::find_if(p.ship_notes.begin(), p.ship_notes.end(),
                                        [ship](const ShipNote& n) { return n.ship == ship->id; });
        if (found != p.ship_notes.end() && found->mission != 0) continue;
        // Full health gives 128 / 16 = 8 points and a cannon 2 more. The score must exceed 8, so a
        // sound ship with one cannon (10) qualifies, but at health 96 it has 6 + 2 = 8 and does
        // not.
        const std::uint32_t score = health128(*ship) / 16 + 2u * ship->cannons;
        if (score > best_score) {
            best_score = score;
            best = ship;
        }
    }
    if (best == nullptr) return;
    Target post;
    post.kind = Target::kBuilding;
    post.island = city.island;
    post.x = *city.kontor_x;
    post.y = *city.kontor_y;
    ship_send(p, *best, post, kScanRaid, key);
}

void Engine::target_scan(AiPlayer& p) {
    if (world.cities.empty()) return;
    // The cursor moves on before any test, so a rejected city does not hold up the scan. The
    // modulo also brings it back into range after the list of cities has shrunk.
    p.scan_cursor = static_cast<std::uint32_t>((std::uint64_t{p.scan_cursor} + 1) % world.cities.size());
    const City& city = world.cities[p.scan_cursor];
    const std::uint8_t owner = city.owner;
    // The range check has to come first, since the owner is used as an index into the players
    // below.
    if (owner >= world.players.size() || owner == p.player || !knows_island(p, city.island)) return;
    const bool peace = at_peace(p.player, owner);
    const Player& them = world.players[owner];
    if (them.kind != PlayerKind::human) {
        const FactionBehaviour behaviour = faction_of(them).behaviour;
        const bool natives = behaviour == FactionBehaviour::natives && !peace;
        // Of the computer settlers, only the current war target is considered, and only by the own
        // AI.
        const bool rival = rivals() && them.kind == PlayerKind::computer &&
                           behaviour == FactionBehaviour::settlers && !peace && owner == p.war_target;
        if (!natives && !rival) return;
    } else {
        const City* own = nullptr;
        for (const City& c : world.cities) {
            if (c.owner == p.player && c.island == city.island) own = &c;
        }
        // Sharing a small island with a human player is handled without looking at peace here;
        // raid_outpost and start_attack test it themselves.
        if (own != nullptr && island_size(city.island) <= kScanSmallIsland) {
            if (p.city_count >= kScanManyCities && !own->residents.empty() &&
                own->residents[0] < kScanFewResidents)
                return;
            // Such an outpost is too small to pass attack_ok, so it is raided by ship instead.
            if (market_count(city) <= 1 && building_count(city) <= kScanOutpostBuildings &&
                soldiers_on_island(owner, city.island) == 0) {
                raid_outpost(p, city);
                return;
            }
        } else if (peace) {
            return;
        }
    }
    if (attack_ok(p, city)) start_attack(p, city);
}

// Lists hostile players in ascending order of number, each once. Unlike target_scan, it counts
// computer settlers not at peace even when they are not the war target.
std::vector<std::uint8_t> Engine::island_enemies(const AiPlayer& p, std::uint16_t island) const {
    std::vector<std::uint8_t> enemies;
    // The counter is wider than a player number, so the loop can step past 255 and end instead of
    // wrapping to 0.
    for (std::size_t id = 0; id < world.players.size() && id <= 255; ++id) {
        const auto other = static_cast<std::uint8_t>(id);
        if (other == p.player || at_peace(p.player, other)) continue;
        const Player& them = world.players[id];
        const FactionBehaviour behaviour = faction_of(them).behaviour;
        const bool enemy =
            them.kind == PlayerKind::human || behaviour == FactionBehaviour::natives ||
            (rivals() && them.kind == PlayerKind::computer && behaviour == FactionBehaviour::settlers);
        if (!enemy) continue;
        // Soldiers alone make a player present; the cities are searched only when there are none.
        bool present = soldiers_on_island(other, island) > 0;
        for (const City& c : world.cities) {
            if (present) break;
            present = c.owner == other && c.island == island;
        }
        if (present) enemies.push_back(other);
    }
    return enemies;
}

}  // namespace tavro::sim::ai
