/*
 * Keeps the pirates of a game going: it works out how many ships they may have, brings new ones in
 * at the map's edge, arms them, feeds their nests, and steers and loots for them. pirates_tick
 * gathers time and runs pirates_step, which counts the ships first and then either spawns one or
 * arms the unarmed and lets the nests eat. Steering is separate: pirate_choose picks hunting,
 * wandering or the way home, and plunder turns a caught ship into a looting route. Random draws
 * come from the shared stream world.random[3], so adding, dropping or reordering a draw changes
 * what follows.
 */
#include "sim/fleet/pirate_ships.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/diplomacy.h"
#include "sim/rules.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint32_t kPiratePeriodMs = 10'000;
constexpr std::uint8_t kFood = 14;
// A nest eats this much food per step once it holds more than the threshold.
constexpr std::uint32_t kNestMeal = 320;
// A stock of exactly 801 is already eaten from and drops to 481, so the meal can't take the
// unsigned stock below zero.
constexpr std::uint32_t kNestMealThreshold = 801;
constexpr std::uint32_t kDefaultMaxCannons = 10;
constexpr std::uint32_t kNestOfferSlots = 6;
// Only wares at least this dear are worth a pirate's hold.
constexpr std::uint16_t kLootPrice = 35;
// Six wares fill the two loading stops of a loot route, three entries each.
constexpr std::size_t kMaxLoot = 6;
constexpr std::uint32_t kLootAmount = 1600;
constexpr int kVictimPicks = 4;
constexpr int kWanderTries = 3;
constexpr std::int64_t kWanderReach = 90;

bool takes_part(const Player& player) {
    return player.kind == PlayerKind::human || player.kind == PlayerKind::computer;
}

// Rounds up, so 7 over 3 gives 3. A zero divisor gives 0, which lets a scaling without a step size
// fall back on its base alone.
std::uint64_t ceil_div_or_zero(std::uint64_t a, std::uint64_t b) {
    return b == 0 ? 0 : (a + b - 1) / b;
}

}  // namespace

std::uint32_t civilisation_level(const Player& player) {
    // Unlock level n is bit n - 1.
    for (const auto& [item, level] : assets::infra::kShipSteps) {
        // Items count from 1, hence the shift by item - 1. The first listed step whose bit is set
        // wins, so the order of the table decides the result.
        if ((player.unlocked[0] >> (item - 1) & 1) != 0) return level;
    }
    return 0;
}

// Rule value 1 turns pirates off and 2 turns them on; any other value leaves the choice to the
// world's flag.
bool pirates_enabled(const World& world, const Rules& rules) {
    if (rules.pirates == 1) return false;
    if (rules.pirates == 2) return true;
    return (world.flags & World::kNoPiratesFlag) == 0;
}

std::uint32_t pirate_nests(const World& world, const Rules& rules) {
    const std::uint8_t pirates = world.first_of(FactionBehaviour::pirates);
    if (!rules.pirate_nests || pirates >= world.players.size()) return 1;
    const std::uint64_t n = static_cast<std::uint64_t>(std::count_if(
        world.players.begin(), world.players.end(), [](const Player& p) { return takes_part(p); }));
    // A faction number out of range falls back to the first faction, and with no factions at all
    // to the defaults of an empty Faction.
    std::uint64_t faction = world.players[pirates].faction;
    if (faction >= world.factions.size()) faction = 0;
    const Scaling nests =
        faction < world.factions.size() ? world.factions[faction].nest_scaling : Faction{}.nest_scaling;
    if (n < nests.from) return 1;
    // With base 1, one nest per 2 players and 5 players this gives 1 + 3 = 4. The maximum is
    // applied after the minimum, so it wins if the two conflict. The last step keeps at least 1,
    // because pirates_step divides by the result and sizes its stripes with it.
    std::uint64_t h = nests.base + ceil_div_or_zero(n, nests.per);
    h = std::max<std::uint64_t>(h, nests.min);
    h = std::min<std::uint64_t>(h, nests.max);
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(h, 1));
}

std::uint32_t pirate_max_ships(const World& world) {
    std::uint32_t best = 0;
    for (const Player& player : world.players) {
        if (takes_part(player)) best = std::max(best, civilisation_level(player));
    }
    return best;
}

std::uint32_t pirate_region(const World& world, std::uint32_t x, std::uint32_t y, std::uint32_t count) {
    if (count == 0) return 0;
    // A square map is striped along x.
    const std::uint64_t c = world.width < world.height ? y : x;
    // The 1 keeps the division below from failing on a map without size.
    const std::uint64_t side = std::max<std::uint64_t>({world.width, world.height, 1});
    // On a side of 100 with 4 stripes, coordinate 60 gives 240 / 100 = stripe 2. A coordinate at
    // or past the side is held in the last stripe, so the result is always a valid index.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{count} * c / side, count - 1));
}

void pirate_nest_offer(World& world, const assets::BuildingTable& buildings, City& city) {
    std::uint64_t slots = kNestOfferSlots;
    // The building at the kontor decides how many wares can be offered; the default of six stands
    // only if no such building is found.
    if (city.kontor_x && city.kontor_y && city.island < world.islands.size()) {
        if (const std::optional<BuildingAt> b =
                building_at(world, buildings, city.island, TilePos{*city.kontor_x, *city.kontor_y})) {
            slots = b->type->max_ware[0];
        }
    }
    // (value, ware), dearest first; equal values keep the list's order.
    std::array<std::pair<std::uint64_t, std::uint8_t>, 256> ranked{};
    std::size_t count = 0;
    std::uint8_t highest = 0;
    for (const std::uint8_t ware : world.goods.wares) {
        const std::uint64_t stock = ware < city.stock.size() ? city.stock[ware] : 0;
        // Ranked by the worth of the whole stock, not the unit price: 10 of a ware at 50 (500)
        // come before 4 of one at 100 (400).
        if (count < ranked.size()) ranked[count++] = {std::uint64_t{world.goods.price(ware)} * stock, ware};
        highest = std::max(highest, ware);
    }
    // An insertion sort: stable, and unlike std::stable_sort it asks for no buffer.
    for (std::size_t i = 1; i < count; ++i) {
        const std::pair<std::uint64_t, std::uint8_t> item = ranked[i];
        std::size_t j = i;
        // The strict comparison stops at an equal value, which is what keeps ties in list order.
        for (; j > 0 && ranked[j - 1].first < item.first; --j) ranked[j] = ranked[j - 1];
        ranked[j] = item;
    }
    // The offers below index the trade table by ware number, so it must reach the highest ware
    // listed.
    if (!world.goods.wares.empty() && city.trade.size() <= highest)
        city.trade.resize(std::size_t{highest} + 1);
    // Earlier offers are wiped first, so a ware that has dropped out of the ranking is no longer
    // sold.
    for (City::Trade& entry : city.trade) {
        entry.sell = 0;
        entry.buy = 0;
    }
    const std::size_t offered = static_cast<std::size_t>(std::min<std::uint64_t>(slots, count));
    // The ranking falls, so the first worthless entry means that the rest are worthless too and
    // the loop can stop.
    for (std::size_t i = 0; i < offered && ranked[i].first != 0; ++i) {
        City::Trade& entry = city.trade[ranked[i].second];
        entry.sell = 1;
        entry.keep = 0;
        // Roughly two fifths of the list price, rounded down: 100 becomes 5100 / 128 = 39.
        entry.sell_price =
            static_cast<std::uint16_t>(std::uint32_t{world.goods.price(ranked[i].second)} * 51 / 128);
    }
}

// --- the pirates in the fleet -------------------------------------------------------

void Fleet::sailable_edge(std::vector<TilePos>& out) const {
    // Lists each sailable border tile once. The order matters, since pirate_spawn_tile draws an
    // index into this list.
    out.clear();
    const std::int64_t w = world.width;
    const std::int64_t h = world.height;
    const SeaMap& sea = sea_map();
    const auto add = [&](std::int64_t x, std::int64_t y) {
        if (sea.inside(x, y) && sea.sailable[sea.index(x, y)] != 0) {
            out.push_back(TilePos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
    };
    for (std::int64_t x = 0; x < w; ++x) {
        add(x, 0);
        // On a map one tile high the top and bottom rows are the same, so the second is left out.
        if (h > 1) add(x, h - 1);
    }
    // The rows already hold the corners, so the columns run from 1 to h - 2. A 3 by 3 map yields 6
    // + 2 = 8 tiles at most.
    if (h >= 3) {
        for (std::int64_t y = 1; y <= h - 2; ++y) {
            add(0, y);
            if (w > 1) add(w - 1, y);
        }
    }
}

std::vector<TilePos> Fleet::sailable_edge() const {
    std::vector<TilePos> out;
    sailable_edge(out);
    return out;
}

// Fills out with indexes into world.cities, so the list must be rebuilt once cities are added or
// removed. Pirate cities without a kontor don't count as bases.
void Fleet::pirate_bases(std::vector<std::uint32_t>& out) const {
    out.clear();
    const std::uint8_t p = pirates();
    if (p == kNoPlayer) return;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (city.owner == p && city.kontor_x && city.kontor_y) out.push_back(static_cast<std::uint32_t>(i));
    }
}

std::vector<std::uint32_t> Fleet::pirate_bases() const {
    std::vector<std::uint32_t> out;
    pirate_bases(out);
    return out;
}

std::uint32_t Fleet::pirate_base_for(const Ship& ship, const std::vector<std::uint32_t>& bases) {
    // The draw is made whatever the count, so the stream moves on alike.
    (void)world.random[3].below(static_cast<std::uint32_t>(bases.size()));
    // With no bases the 0 is not a usable city index; callers must check for an empty list first,
    // as pirate_choose and plunder do.
    if (bases.size() <= 1) return bases.empty() ? 0 : bases.front();
    std::uint32_t best = bases.front();
    std::optional<std::uint64_t> best_distance;
    for (const std::uint32_t index : bases) {
        const City& city = world.cities[index];
        if (city.island >= world.islands.size() || !city.kontor_x || !city.kontor_y) continue;
        // Kontor positions are relative to their island, so the island's origin is added before
        // comparing with the ship. Squared distances are enough to find the nearest.
        const std::int64_t dx = std::int64_t{world.islands[city.island].x} + *city.kontor_x - ship.x;
        const std::int64_t dy = std::int64_t{world.islands[city.island].y} + *city.kontor_y - ship.y;
        const auto distance = static_cast<std::uint64_t>(dx * dx + dy * dy);
        // On a tie the base listed first stays.
        if (!best_distance || distance < *best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return best;
}

void Fleet::pirates_tick(std::uint32_t ms) {
    pirate_cooldown = pirate_cooldown > ms ? pirate_cooldown - ms : 0;
    pirate_clock += ms;
    // At most one step runs per call, and the remainder is kept. A tick of 25,000 ms from zero
    // runs one step and leaves 15,000, so the next call steps again.
    if (pirate_clock >= kPiratePeriodMs) {
        pirate_clock -= kPiratePeriodMs;
        pirates_step();
    }
}

// Spawning and arming alternate through pirates_armed: a spawn clears it and ends the step, and
// the next step arms the newcomer and sets it again.
void Fleet::pirates_step() {
    const std::uint8_t p = pirates();
    if (p == kNoPlayer) return;
    const std::uint32_t level = pirate_max_ships(world);
    if (!pirates_enabled(world, *rules) || level < 2) return;
    const std::uint32_t n = pirate_nests(world, *rules);
    // The cooldown runs in milliseconds and shrinks with more nests: a scenario value of 600 with
    // 3 nests gives 200,000. It is capped to fit the 32-bit counter.
    const std::uint64_t interval = std::min<std::uint64_t>(std::uint64_t{world.scenario_value} * 1000 / n,
                                                           std::numeric_limits<std::uint32_t>::max());
    // This must come before the search for the emptiest stripe, as it refills pirate_regions_.
    // Since n is at least 1, the search always has an element to find.
    const std::uint32_t total = count_pirate_ships(p, n);
    // On a tie the lowest stripe is taken.
    const auto fewest = std::min_element(pirate_regions_.begin(), pirate_regions_.end());
    const auto region = static_cast<std::uint32_t>(fewest - pirate_regions_.begin());
    pirate_bases(pirate_bases_);
    const bool nest_missing = (world.flags & World::kPiratesNeedNestFlag) != 0 && pirate_bases_.empty();
    // Three nests at level 4 allow 12 ships. The product is taken in 64 bits so that it can't
    // wrap.
    if (total < std::uint64_t{n} * level && pirates_armed != 0 && pirate_cooldown == 0 && !nest_missing) {
        spawn_pirate(p, n, region);
        // The flag and cooldown are set even if no tile was found for the ship, so a failed spawn
        // waits as long as a good one.
        pirates_armed = 0;
        pirate_cooldown = static_cast<std::uint32_t>(interval);
        return;
    }
    if (pirates_armed == 0) {
        pirates_armed = 1;
        arm_pirates(p, level);
        // Arming restarts the cooldown, so the wait for the next ship counts from here and not
        // from the spawn.
        pirate_cooldown = static_cast<std::uint32_t>(interval);
    }
    if (total > 0) pirate_nests_eat();
}

// The pirate ships per stripe of the map (in `pirate_regions_`) and in all.
std::uint32_t Fleet::count_pirate_ships(std::uint8_t pirates, std::uint32_t regions) {
    pirate_regions_.assign(regions, 0);
    std::uint32_t total = 0;
    for (const Ship& ship : world.ships) {
        if (ship.owner != pirates || ship.sunk || ship.figure == Ship::kTradeCart) continue;
        ++pirate_regions_[pirate_region(world, ship.x, ship.y, regions)];
        ++total;
    }
    return total;
}

// The new ships get their cannons by the game's difficulty.
void Fleet::arm_pirates(std::uint8_t pirates, std::uint32_t level) {
    // At level 3 the four cases give 1, 2, 5 and 10 cannons, before the cap below.
    std::uint64_t arm = 1;
    switch (world.drought_level) {
        case 0:
            arm = 1;
            break;
        case 1:
            arm = (std::uint64_t{level} + 1) / 2;
            break;
        case 2:
            arm = std::uint64_t{level} + 2;
            break;
        default:
            arm = 2 * std::uint64_t{level} + 4;
            break;
    }
    std::uint64_t most = kDefaultMaxCannons;
    // The pirate figure is number 31, so the table needs at least 32 entries to hold it; otherwise
    // the default cap applies.
    if (figures.types.size() >= 32) {
        if (const assets::FigureType* type = defined_figure(figures, kPirateShipFigure)) {
            if (type->cannons != 0) most = type->cannons;
        }
    }
    const auto cannons = static_cast<std::uint8_t>(std::min({arm, most, std::uint64_t{255}}));
    for (Ship& ship : world.ships) {
        // Zero cannons marks a ship as not yet armed. Ships that have some keep their number even
        // if the level has risen since.
        if (ship.owner == pirates && !ship.sunk && ship.cannons == 0 && ship.figure != Ship::kTradeCart) {
            ship.cannons = cannons;
        }
    }
}

// Each nest eats its food and puts its best goods on offer.
void Fleet::pirate_nests_eat() {
    // Relies on pirate_bases_ as pirates_step filled it earlier in the same step.
    for (const std::uint32_t index : pirate_bases_) {
        if (index >= world.cities.size()) continue;
        City* city = world.city(world.cities[index].island, world.cities[index].number);
        // The size test must come before the read. A nest too poor for a meal also keeps its old
        // offers, since they are renewed only after eating.
        if (city == nullptr || city->stock.size() <= kFood || city->stock[kFood] < kNestMealThreshold)
            continue;
        city->stock[kFood] -= kNestMeal;
        city->ledger.add(kFood, GoodsFlow::residents, kNestMeal);
        pirate_nest_offer(world, buildings, *city);
    }
}

std::optional<TilePos> Fleet::pirate_spawn_tile(std::uint32_t regions, std::uint32_t region) {
    const std::uint32_t w = world.width;
    const std::uint32_t h = world.height;
    if (w == 0 || h == 0) return std::nullopt;
    halvkit::core::Random& random = world.random[3];
    // With several stripes more tries are needed, as a tile must also lie in the wanted one.
    const int tries = regions >= 2 ? 32 : 16;
    const SeaMap& sea = sea_map();
    for (int i = 0; i < tries; ++i) {
        const std::uint32_t r = random.next();
        // The two low bits choose the edge and the rest the place along it. For r = 22 the low
        // bits are 2, the left edge, and 22 >> 2 = 5 gives tile (0, 5) if the map is higher than
        // 5.
        const std::uint32_t v = (r >> 2) % ((r & 2) != 0 ? h : w);
        TilePos tile;
        switch (r & 3) {
            case 0:
                tile = {static_cast<std::int32_t>(v), 0};
                break;
            case 1:
                tile = {static_cast<std::int32_t>(v), static_cast<std::int32_t>(h - 1)};
                break;
            case 2:
                tile = {0, static_cast<std::int32_t>(v)};
                break;
            default:
                tile = {static_cast<std::int32_t>(w - 1), static_cast<std::int32_t>(v)};
                break;
        }
        if (!sea.inside(tile.x, tile.y) || sea.sailable[sea.index(tile.x, tile.y)] == 0) continue;
        // From the 25th try on any sailable tile will do, so a stripe with little open edge can't
        // hold up the spawn.
        if (regions < 2 || i > 23 ||
            pirate_region(world, static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y),
                          regions) == region) {
            return tile;
        }
    }
    // When the tries run out, the draw is made from the full list of sailable edge tiles, whatever
    // their stripe. No tile is returned only if that list is empty.
    sailable_edge(edge_tiles_);
    if (edge_tiles_.empty()) return std::nullopt;
    return edge_tiles_[random.below(static_cast<std::uint32_t>(edge_tiles_.size()))];
}

void Fleet::spawn_pirate(std::uint8_t pirates, std::uint32_t regions, std::uint32_t region) {
    const std::optional<TilePos> tile = pirate_spawn_tile(regions, region);
    if (!tile) return;
    place_ship(pirates, kPirateShipFigure, tile->x, tile->y);
    // Taken from the back, so place_ship has to append the new ship.
    Ship& ship = world.ships.back();
    ship.direction = static_cast<std::uint8_t>(world.random[3].next() & 7);
    // This zero is what arm_pirates looks for in the next step.
    ship.cannons = 0;
    update_island(ship);
    record(ShipEvent::Kind::pirate_appeared, ship);
}

// --- steering --------------------------------------------------------------------------

void Fleet::pirate_choose(Ship& ship) {
    ship.white_flag = false;
    ship.in_repair = 0;
    const std::uint32_t r = world.random[3].next();
    // One draw in four tries a hunt. If that finds nobody the ship wanders, and if no open spot
    // turns up it heads for a base; without a base its target stays as it was.
    if ((r & 3) == 0 && !world.players.empty() && hunt_victim(ship, ship.owner)) return;
    if (pirate_wander(ship)) return;
    pirate_bases(pirate_bases_);
    if (pirate_bases_.empty()) return;
    const City& base = world.cities[pirate_base_for(ship, pirate_bases_)];
    Target home;
    home.kind = Target::kCity;
    home.island = base.island;
    home.city = base.number;
    ship.target = home;
}

// The disliked player with the lowest score, then one of its ships, those on
// the open sea preferred.
bool Fleet::hunt_victim(Ship& ship, std::uint8_t pirates) {
    const auto prey = [&](const Ship& s, std::uint8_t owner) {
        return s.owner == owner && !s.sunk && s.figure != Ship::kTradeCart && !s.white_flag;
    };
    halvkit::core::Random& random = world.random[3];
    std::optional<std::uint8_t> winner;
    std::int64_t best = 0;
    // The bound keeps the index within a byte and clear of the kNoPlayer marker.
    for (std::size_t i = 0; i < world.players.size() && i < kNoPlayer; ++i) {
        const Player& player = world.players[i];
        const auto id = static_cast<std::uint8_t>(i);
        if (!takes_part(player)) continue;
        if ((player.character() & Player::kLastingPiratePeace) != 0 &&
            std::as_const(world.diplomacy).relation(pirates, id).peace == treaty_in_force) {
            continue;
        }
        const std::int32_t m = world.diplomacy.mood(world, pirates, id, 0, world.time_ms);
        const bool has_ship =
            std::any_of(world.ships.begin(), world.ships.end(), [&](const Ship& s) { return prey(s, id); });
        // A mood above 0 spares a player; 0 does not. The check stands before the draw, so spared
        // players use up no random number.
        if (!has_ship || m > 0) continue;
        // The draw of 0 to 15 blurs the ranking: mood -10 with a draw of 15 scores 5 and loses to
        // mood -2 with a draw of 3, which scores 1.
        const std::int64_t score = std::int64_t{m} + (random.next() & 15);
        if (!winner || score < best) {
            winner = id;
            best = score;
        }
    }
    if (!winner) return false;
    victim_ships_.clear();
    for (std::size_t i = 0; i < world.ships.size(); ++i) {
        if (prey(world.ships[i], *winner)) victim_ships_.push_back(static_cast<std::uint32_t>(i));
    }
    const auto count = static_cast<std::uint32_t>(victim_ships_.size());
    // The winner had at least one ship that passed the same test, so the list is not empty here.
    const Ship* picked = &world.ships[victim_ships_[random.below(count)]];
    // Up to four picks in all, possibly the same ship twice. The last one stands even if it is
    // near an island.
    for (int pick = 1; pick < kVictimPicks && picked->near_island != kNoIsland; ++pick) {
        picked = &world.ships[victim_ships_[random.below(count)]];
    }
    // The target is the spot where the victim is now, not the ship itself, so the pirate does not
    // follow if it sails on.
    Target t;
    t.kind = Target::kPoint;
    t.x = picked->x;
    t.y = picked->y;
    ship.target = t;
    ship.order_target = t;
    return true;
}

bool Fleet::pirate_wander(Ship& ship) {
    if (world.width == 0 || world.height == 0) return false;
    halvkit::core::Random& random = world.random[3];
    for (int i = 0; i < kWanderTries; ++i) {
        // The offset runs in steps of two from +90 (draw 0) down to -88 (draw 89), then is clamped
        // to the map.
        const std::int64_t x = std::clamp<std::int64_t>(
            ship.x + kWanderReach - 2 * std::int64_t{random.below(90)}, 0, std::int64_t{world.width} - 1);
        const std::int64_t y = std::clamp<std::int64_t>(
            ship.y + kWanderReach - 2 * std::int64_t{random.below(90)}, 0, std::int64_t{world.height} - 1);
        // A tile that belongs to an island uses up one of the three tries.
        if (world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).island != kNoIsland)
            continue;
        Target t;
        t.kind = Target::kPoint;
        t.x = static_cast<std::uint32_t>(x);
        t.y = static_cast<std::uint32_t>(y);
        ship.target = t;
        return true;
    }
    return false;
}

// --- plunder ---------------------------------------------------------------------------

bool Fleet::plunder(Ship& pirate, Ship& victim) {
    const std::uint8_t p = pirate.owner;
    // The old course is dropped first, so without loot the pirate is left with no target.
    pirate.target = Target{};
    pirate.order_target = Target{};
    pirate.steps.clear();
    pirate.step_index = 0;
    pirate_bases(pirate_bases_);
    std::size_t counted = 0;
    if (pirate_bases_.empty()) {
        victim.plundered = true;
    } else {
        const City& base = world.cities[pirate_base_for(pirate, pirate_bases_)];
        TradeRoute route;
        Target at_victim;
        at_victim.kind = Target::kShip;
        at_victim.id = victim.id;
        Target home;
        home.kind = Target::kCity;
        home.island = base.island;
        home.city = base.number;
        // Stops 0 and 1 load at the victim, and stops 2 and 3 unload the same entries at home.
        route.stops[0].target = at_victim;
        route.stops[1].target = at_victim;
        route.stops[2].target = home;
        route.stops[3].target = home;
        for (const CargoSlot& slot : victim.cargo) {
            if (counted == kMaxLoot) break;
            if (!world.goods.is_trade(slot.ware) || world.goods.price(slot.ware) < kLootPrice) continue;
            // The fifth ware (counted = 4) goes to stop 1, entry 1, and is unloaded at stop 3,
            // entry 1.
            const std::size_t load_stop = counted < 3 ? 0 : 1;
            const std::size_t entry = counted % 3;
            route.stops[load_stop].entries[entry] = RouteEntry{slot.ware, 0, kLootAmount};
            route.stops[load_stop + 2].entries[entry] = RouteEntry{slot.ware, 1, kLootAmount};
            ++counted;
        }
        // With nothing worth taking, the pirate's existing route is left untouched.
        if (counted > 0) {
            pirate.route = route;
            pirate.route_stop = 0;
            pirate.route_active = true;
            pirate.route_once = true;
            pirate.target = route.stops[0].target;
        }
        const std::uint64_t now = world.time_ms;
        for (std::size_t i = 0; i < world.players.size() && i < kNoPlayer; ++i) {
            // The victim's owner, if a human or computer player, gets this event as well as the
            // plunder_victim one below.
            if (takes_part(world.players[i])) {
                world.diplomacy.add_event(p, static_cast<std::uint8_t>(i), DiplomacyEventType::plunder_done,
                                          now);
            }
        }
        world.diplomacy.add_event(p, victim.owner, DiplomacyEventType::plunder_victim, now);
        victim.plundered = true;
    }
    // Also reached when the pirates have no base, as nothing is counted then. A computer's ship
    // lowers its white flag and keeps its course; other ships lose their course.
    if (counted == 0) {
        if (victim.owner < world.players.size() && world.players[victim.owner].kind == PlayerKind::computer) {
            victim.white_flag = false;
        } else {
            victim.target = Target{};
            victim.order_target = Target{};
            victim.steps.clear();
            victim.step_index = 0;
        }
    }
    // Peace is set whether or not there was loot. hunt_victim then passes over this owner if its
    // character has the lasting peace trait and the treaty is still in force.
    world.diplomacy.set_peace(world, p, victim.owner, treaty_in_force, world.time_ms);
    record(ShipEvent::Kind::plundered, victim);
    // The detail goes on the last event, so this must directly follow the record call.
    events.back().detail = counted > 0 ? 1 : 0;
    return counted > 0;
}

}  // namespace tavro::sim
