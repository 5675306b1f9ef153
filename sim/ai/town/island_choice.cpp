// Which island a computer player settles next. The search walks the islands
// one pass per call from where the last one stopped, nearest to the home city
// first; an island must be known, not held by a small rival (unless its free
// deposit is worth a quarrel), not given up lately, fertile for the colony's
// crop and large enough. A pass without a choice sends the settling ship to
// look at an unknown island and asks for a little less land; once the least
// is reached the crop is dropped, and when even that fails the attempt does.
// The pirate takes small islands away from its other nests.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/pirate_ships.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint8_t kIronOre = 2;
constexpr std::uint8_t kGold = 3;
constexpr std::uint32_t kFullFertility = 128;
constexpr std::uint32_t kIslandRivalCities = 3;   // a settler with fewer keeps its island to itself
constexpr std::uint64_t kLeftLately = 2'700'000;  // ms: 45 minutes
constexpr std::int32_t kNeedStep = 50;
constexpr std::uint16_t kPassOver = 0xFFFF;  // the next step of the cursor starts a pass
constexpr std::uint32_t kRegionPasses = 6;   // the pirate keeps away from its nests' regions so long

bool bit_of(const std::vector<bool>& bits, std::uint8_t player) {
    return player < bits.size() && bits[player];
}

// Moving, or with a place to go to.
bool busy(const Ship& ship) {
    return ship.target.kind != Target::kNothing || under_way(ship);
}

bool has_city_on(const World& world, std::uint8_t player, std::uint16_t island) {
    return std::any_of(world.cities.begin(), world.cities.end(),
                       [&](const City& c) { return c.island == island && c.owner == player; });
}

// The size class an island needs: a first or second city wants a large one.
std::uint32_t least_size_class(const AiPlayer& p) {
    return p.city_count < 2 ? 2 : 1;
}

std::int64_t game_ms(std::uint64_t now) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(now, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

// --- the settling ship --------------------------------------------------------

Ship* Engine::settle_ship(AiPlayer& p) {
    Ship* ship = p.settlement.ship == 0 ? nullptr : world.ship(p.settlement.ship);
    if (ship != nullptr && ship->owner == p.player && !ship->sunk) return ship;
    p.settlement.ship = 0;
    return nullptr;
}

Ship* Engine::explorer(AiPlayer& p) {
    if (Ship* ship = settle_ship(p)) return ship;
    const Ship* first = first_ship(p.player);
    if (first == nullptr) return nullptr;
    p.settlement.ship = first->id;
    return world.ship(first->id);
}

// --- what the player knows and wants ----------------------------------------------

bool Engine::knows_island(const AiPlayer& p, std::uint16_t island) const {
    if (classic()) return true;
    if (island >= world.islands.size()) return false;
    const WorldIsland& isle = world.islands[island];
    return bit_of(isle.explored, p.player) || bit_of(isle.player_bits, p.player) ||
           has_city_on(world, p.player, island);
}

std::uint8_t Engine::goal_crop(const AiPlayer& p) const {
    if (classic() || p.pirate) return 0;
    if (!can_commit(p, colony_commitment(p, 0), Spend::goal_colony)) return 0;
    // Whether a city of the player lies on an island that fits the test.
    const auto holds = [&](auto&& fits) {
        return std::any_of(world.cities.begin(), world.cities.end(),
                           [&](const City& c) { return c.owner == p.player && fits(c.island); });
    };
    if (p.goal == Goal::gold && !holds([&](std::uint16_t island) { return grows(island, kGold); }))
        return kGold;
    if (p.goal == Goal::military && !holds([&](std::uint16_t island) { return grows(island, kIronOre); }))
        return kIronOre;
    return ore_running_out(p) ? kIronOre : 0;
}

bool Engine::free_deposit(std::uint16_t island, std::uint8_t ware) const {
    if (island >= world.islands.size()) return false;
    const auto& deposits = world.islands[island].deposits;
    return std::any_of(deposits.begin(), deposits.end(), [&](const assets::IslandHeader::Deposit& d) {
        return d.kind == ware && d.value != 0 && tile(island, d.x, d.y).city == 255;
    });
}

bool Engine::island_contested(const AiPlayer& p, std::uint16_t island) const {
    const std::uint8_t crop = p.settlement.crop;
    if (crop == 0 || crop != goal_crop(p)) return false;
    if (!classic() && !knows_crops(p, island)) return false;
    if (!free_deposit(island, crop)) return false;
    const std::uint32_t own = strength(p.player);
    bool marked = false;
    for (const City& c : world.cities) {
        if (c.island != island) continue;
        if (c.owner == p.player) return false;
        if (!is_settler(c.owner) || own_city_count(c.owner) >= kIslandRivalCities) continue;
        if (stance_of(p, c.owner) == Stance::friendly || world.diplomacy.allied(p.player, c.owner) ||
            own < threat_of(c.owner))
            return false;
        marked = true;
    }
    return marked;
}

bool Engine::left_lately(AiPlayer& p, std::uint16_t island) {
    const std::uint64_t t = now();
    std::erase_if(p.left_islands,
                  [t](const auto& left) { return t > left.second && t - left.second >= kLeftLately; });
    if (home_city(p) == nullptr) return false;
    return std::any_of(p.left_islands.begin(), p.left_islands.end(),
                       [island](const auto& left) { return left.first == island; });
}

// --- exploring ------------------------------------------------------------------

bool Engine::exploring(AiPlayer& p) {
    Ship* ship = settle_ship(p);
    if (ship == nullptr) return false;
    if (busy(*ship) || ship->exploring != 0) return true;
    const std::optional<std::uint16_t> at = sim.fleet.island_at_ship(*ship);
    if (!at) return false;
    if (bit_of(world.islands[*at].explored, p.player) || !island_allowed(p, *at)) return false;
    ExploreOrder order;
    order.player = p.player;
    order.ship = ship->id;
    return execute(order).accepted;
}

bool Engine::explore_next(AiPlayer& p) {
    Ship* ship = explorer(p);
    if (ship == nullptr) return false;
    std::int64_t best = -1;
    Target goal;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const auto island = static_cast<std::uint16_t>(i);
        const bool unseen = rivals() && !knows_island(p, island);
        const bool crops_unknown = !unseen && p.settlement.crop != 0 && rivals() && !knows_crops(p, island);
        if (!unseen && !crops_unknown) continue;
        if (island_size(island) < least_size_class(p)) continue;
        if (unseen || island_allowed(p, island)) rim_goal(*ship, island, best, goal);
    }
    if (best < 0) return false;
    ShipOrder order;
    order.player = p.player;
    order.ship = ship->id;
    order.target = goal;
    return execute(order).accepted;
}

// --- the search -------------------------------------------------------------------

void Engine::pick_island(AiPlayer& p) {
    if (world.islands.empty()) return;
    if (settle_ship(p) == nullptr && first_ship(p.player) == nullptr) return;
    if (p.pirate) {
        pirate_pass(p);
        return;
    }
    if (rivals() && exploring(p)) return;
    const std::vector<std::pair<std::int64_t, std::uint16_t>>& order = island_order(p);
    Settlement& s = p.settlement;
    const bool goal_match = s.crop != 0 && s.crop == goal_crop(p);
    const std::size_t n = order.size();
    for (std::size_t k = 0; k <= n; ++k) {
        ++s.island_cursor;
        // A cursor beyond the islands, as a random start in a small world
        // gives, ends the pass as well.
        if (s.island_cursor >= n) {
            end_pass(p);
            return;
        }
        const std::uint16_t island = order[s.island_cursor].second;
        if (!island_fits(p, island, goal_match)) continue;
        s.island = island;
        push(p, kSettleArea, true);
        log(p, "settles island %u (need %d, crop %u)", unsigned{island}, s.need, unsigned{s.crop});
        return;
    }
}

void Engine::pirate_pass(AiPlayer& p) {
    Settlement& s = p.settlement;
    const std::size_t n = world.islands.size();
    const std::uint32_t nests = pirate_nests(world, sim.rules);
    island_marks.assign(n, 0);
    region_marks.assign(nests, 0);
    for (const City& c : world.cities) {
        if (c.owner != p.player || c.island >= n) continue;
        island_marks[c.island] = 1;
        const std::uint32_t region = island_region(c.island, nests);
        if (region < region_marks.size()) region_marks[region] = 1;
    }
    for (std::size_t k = 0; k < 2 * n; ++k) {
        ++s.island_cursor;
        if (s.island_cursor >= n) {
            s.island_cursor = 0;
            ++s.rounds;
            s.changed_at = game_ms(now());
        }
        const std::uint16_t island = s.island_cursor;
        if (island_marks[island] != 0) continue;
        if (s.rounds <= kRegionPasses) {
            const std::uint32_t region = island_region(island, nests);
            if (region < region_marks.size() && region_marks[region] != 0) continue;
        }
        if (island_size(island) > std::max<std::uint32_t>(s.rounds, 1)) continue;
        s.island = island;
        push(p, kSettleArea, true);
        return;
    }
}

const std::vector<std::pair<std::int64_t, std::uint16_t>>& Engine::island_order(const AiPlayer& p) {
    const City* home = rivals() ? home_city(p) : nullptr;
    const Point from = home != nullptr ? city_point(*home) : Point{};
    island_ranks.clear();
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& isle = world.islands[i];
        std::int64_t d = 0;
        if (home != nullptr) {
            const std::int64_t dx = std::int64_t{isle.x} + isle.map.width / 2 - from.x;
            const std::int64_t dy = std::int64_t{isle.y} + isle.map.height / 2 - from.y;
            d = dx * dx + dy * dy;
        }
        island_ranks.emplace_back(d, static_cast<std::uint16_t>(i));
    }
    std::sort(island_ranks.begin(), island_ranks.end());
    return island_ranks;
}

bool Engine::island_fits(AiPlayer& p, std::uint16_t island, bool goal_match) {
    if (!island_allowed(p, island) && !island_contested(p, island)) return false;
    if (!knows_island(p, island) || left_lately(p, island)) return false;
    const Settlement& s = p.settlement;
    if (s.crop != 0) {
        if (!knows_crops(p, island)) return false;
        if (s.crop == kIronOre && goal_match) {
            if (!grows(island, kIronOre) || !free_deposit(island, kIronOre)) return false;
        } else {
            if (fertility(island, s.crop) != kFullFertility) return false;
            if (goal_match && !free_deposit(island, s.crop)) return false;
        }
    }
    if (island_size(island) < least_size_class(p)) return false;
    const WorldIsland& isle = world.islands[island];
    return std::int64_t{isle.map.width} * isle.map.height >= s.need;
}

void Engine::end_pass(AiPlayer& p) {
    Settlement& s = p.settlement;
    s.island_cursor = kPassOver;
    if (rivals() && explore_next(p))
        log(p, "exploring for an island (need %d, crop %u)", s.need, unsigned{s.crop});
    if (s.min_need < s.need) {
        s.need -= kNeedStep;
    } else if (s.crop != 0) {
        s.last_crop = s.crop;
        s.crop = 0;
        s.need = kColonyNeed;
        s.min_need = kLeastNeed;
    } else {
        s.exploring = true;
        p.no_colony_island = true;
        log(p, "no island found for a colony");
        s.last_crop = 0;
        s.changed_at = game_ms(now());
    }
}

}  // namespace tavro::sim::ai
