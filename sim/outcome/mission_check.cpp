/*
 * Tests one player's mission against the World and packs the answer into a 64-bit word, with the
 * met goal bits in the low half and the accomplished and lost flags above them. check_mission asks
 * mission_to_check whether there is anything to test, lists the player's cities in the scratch and
 * wraps it all in a MissionView that the goal and loss tests share. The World is only read; the
 * scratch is refilled by the call. The figures must come from town_figures on the same World, so a
 * caller with several players can gather them once and pass them to each check.
 */
#include "sim/outcome/mission_check.h"

#include <algorithm>
#include <span>
#include <vector>

#include "sim/construction/ownership.h"
#include "sim/outcome/mission.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/upkeep.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint8_t kEveryOtherPlayer = 255;
constexpr std::int64_t kTradeSumPerMinute = 480;
// Rows of Mission::city_goals. Rows 0 to 2 are the ones city_goals_met spreads over different
// cities; rows 3 and 4 answer the goal bits of the same number, while row 5 serves the loss test.
constexpr std::size_t kEveryCityGoal = 3;
constexpr std::size_t kTargetCityGoal = 4;
constexpr std::size_t kProtectedCityGoal = 5;

// What one check reads of the World, gathered once.
struct MissionView {
    const World& world;
    std::uint8_t player;
    const Mission& mission;
    std::span<const std::uint32_t> workers;  // per city of the World
    MissionScratch& scratch;
    const std::vector<std::size_t>& own;  // the player's cities, in the World's order

    std::uint32_t inhabitants(std::size_t city) const {
        return city_einwohner(world.cities[city], city < workers.size() ? workers[city] : 0);
    }
    // A city must pass both halves: enough inhabitants in total, and enough residents of the
    // goal's class or a higher one. A count of 0 asks nothing of the residents.
    bool meets(std::size_t city, const Mission::CityGoal& goal) const {
        return static_cast<std::int32_t>(inhabitants(city)) >= goal.inhabitants &&
               residents_from(world.cities[city], goal.class_) >= goal.count;
    }
    // A city of the mission's target: that player, or with 255 any other
    // player's (not nobody's).
    bool of_target(std::size_t city) const {
        const std::uint8_t owner = world.cities[city].owner;
        if (mission.target == kEveryOtherPlayer) return owner != player && owner != kNoPlayer;
        return owner == mission.target;
    }
};

// Guards both forms of check_mission. A mission index past the list means no mission. A mission
// whose goals are empty apart from the computers bit is not checked at all, so its loss conditions
// do not count either.
bool mission_to_check(const World& world, std::uint8_t player) {
    if (player >= world.players.size() || world.players[player].mission >= world.missions.size()) {
        return false;
    }
    const Player& p = world.players[player];
    const Mission& m = world.missions[p.mission];
    if ((m.goals & ~kGoalComputers) == 0) return false;
    if (p.kind == PlayerKind::human) return true;
    return p.kind == PlayerKind::computer && (m.goals & kGoalComputers) != 0;
}

// The rows of the asked city goals each take a different city of the
// player, by augmenting paths.
bool augment(const MissionView& v, std::size_t row, std::vector<int>& held_by, std::vector<bool>& visited) {
    for (std::size_t k = 0; k < v.own.size(); ++k) {
        if (visited[k] || !v.meets(v.own[k], v.mission.city_goals[row])) continue;
        // Marked before the recursion, so one search tries a city once and must end. Up to three
        // rows hold cities, so the recursion goes no deeper than three calls.
        visited[k] = true;
        // Takes a free city, or one whose holder can move to another. When the search fails,
        // held_by is left as it was.
        if (held_by[k] < 0 || augment(v, static_cast<std::size_t>(held_by[k]), held_by, visited)) {
            held_by[k] = static_cast<int>(row);
            return true;
        }
    }
    return false;
}

// Matches rows 0 to 2 with different cities, so that one big city cannot meet two goals. Say
// cities A and B both meet row 0 but only A meets row 1. Row 0 takes A first; row 1 then finds A
// held, row 0 moves to B, and the result is bits 0 and 1. A row that is matched stays matched, so
// when rows compete for too few cities the earlier one wins.
std::uint32_t city_goals_met(const MissionView& v) {
    std::vector<int>& held_by = v.scratch.held_by;
    std::vector<bool>& visited = v.scratch.visited;
    held_by.assign(v.own.size(), -1);
    visited.assign(v.own.size(), false);
    for (std::size_t row = 0; row < 3; ++row) {
        if ((v.mission.goals >> row & 1u) == 0) continue;
        std::fill(visited.begin(), visited.end(), false);
        augment(v, row, held_by, visited);
    }
    std::uint32_t met = 0;
    for (const int row : held_by) {
        if (row >= 0) met |= 1u << row;
    }
    return met;
}

// The test for an empty list matters: all_of is true of no cities, and a player without one would
// meet the goal.
bool every_city_met(const MissionView& v) {
    return !v.own.empty() && std::all_of(v.own.begin(), v.own.end(), [&](std::size_t c) {
        return v.meets(c, v.mission.city_goals[kEveryCityGoal]);
    });
}

bool target_city_met(const MissionView& v) {
    for (std::size_t c = 0; c < v.world.cities.size(); ++c) {
        if (v.of_target(c) && v.meets(c, v.mission.city_goals[kTargetCityGoal])) return true;
    }
    return false;
}

// Natives count as defeated once they own no city and the checker was their last attacker. For
// others the state decides, whoever brought them down.
bool is_defeated_for(const World& world, std::uint8_t checker, std::uint8_t p) {
    const Player& player = world.players[p];
    if (behaviour_of(world.factions, player.faction) == FactionBehaviour::natives) {
        const bool cityless = std::none_of(world.cities.begin(), world.cities.end(),
                                           [&](const City& c) { return c.owner == p; });
        const std::uint8_t attacker =
            p < world.diplomacy.last_attacker.size() ? world.diplomacy.last_attacker[p] : kNoPlayer;
        return cityless && attacker == checker;
    }
    return player.state != PlayerState::active;
}

// Skips the player itself and seats that do not exist, so a list with nothing else in it is met.
bool defeat_list_met(const MissionView& v) {
    for (const std::uint8_t d : v.mission.defeat) {
        if (d == v.player || d >= v.world.players.size()) continue;
        if (!is_defeated_for(v.world, v.player, d)) return false;
    }
    return true;
}

bool goods_met(const MissionView& v, const Mission::GoodsGoal& goal) {
    std::uint64_t sum = 0;
    for (const std::size_t c : v.own) {
        const City& city = v.world.cities[c];
        if (goal.ware < city.stock.size()) sum += city.stock[goal.ware];
    }
    return sum >= goal.amount;
}

// On each listed island the player needs a city, and no active human or computer rival may have
// one. Cities of natives, pirates, defeated players or nobody do not stand in the way.
bool islands_met(const MissionView& v, const Mission::IslandGoal& goal) {
    if (goal.islands.empty()) return true;
    if (v.world.cities.empty()) return false;
    for (const std::uint16_t island : goal.islands) {
        bool mine = false;
        for (const City& c : v.world.cities) {
            if (c.island != island) continue;
            if (c.owner == v.player) {
                mine = true;
            } else if (c.owner < v.world.players.size()) {
                const Player& rival = v.world.players[c.owner];
                if (rival.state == PlayerState::active &&
                    (rival.kind == PlayerKind::human || rival.kind == PlayerKind::computer)) {
                    return false;
                }
            }
        }
        if (!mine) return false;
    }
    return true;
}

// Each sum is divided before the subtraction and loses its own remainder: sales of 960 against
// purchases of 959 give 2 - 1 = 1.
bool trade_balance_met(const MissionView& v) {
    const Player& p = v.world.players[v.player];
    return std::int64_t{v.mission.trade_balance} <=
           p.sales / kTradeSumPerMinute - p.purchases / kTradeSumPerMinute;
}

std::uint32_t goals_met(const MissionView& v, const assets::BuildingTable& buildings,
                        const TownScratch& figures) {
    const Mission& m = v.mission;
    const Player& p = v.world.players[v.player];
    const auto asked = [&](unsigned bit) { return (m.goals >> bit & 1u) != 0; };
    std::uint32_t met = city_goals_met(v);
    if (asked(3) && every_city_met(v)) met |= 1u << 3;
    if (asked(4) && target_city_met(v)) met |= 1u << 4;
    if (asked(5) && static_cast<std::int64_t>(v.own.size()) >= m.cities) met |= 1u << 5;
    if (asked(7)) {
        std::int64_t sum = 0;
        for (const std::size_t c : v.own) sum += v.inhabitants(c);
        if (sum >= m.inhabitants) met |= 1u << 7;
    }
    if (asked(9) && p.victories >= m.defeated) met |= 1u << 9;
    if (asked(10) && defeat_list_met(v)) met |= 1u << 10;
    for (unsigned g = 0; g < 2; ++g) {
        if (asked(12 + g) && goods_met(v, m.goods[g])) met |= 1u << (12 + g);
        if (asked(14 + g) && islands_met(v, m.islands[g])) met |= 1u << (14 + g);
    }
    if (asked(16) && trade_balance_met(v)) met |= 1u << 16;
    if (asked(17) && p.built_once_a != 0) met |= 1u << 17;
    if (asked(18) && p.built_once_b != 0) met |= 1u << 18;
    // The balance costs most; it is asked only once it could decide.
    const std::uint32_t others = m.goals & ~(kGoalComputers | (1u << 8));
    // So bit 8 stays clear in the answer while another goal is open, however good the balance is.
    if (asked(8) && (others & ~met) == 0 &&
        player_balance(v.world, buildings, figures, v.player) >= m.balance) {
        met |= 1u << 8;
    }
    return met;
}

// Loss bit 0 asks that at least one city of the target still meets row 5; loss bit 1 asks that the
// target still has protected_cities cities. Failing either loses the mission.
bool mission_lost(const MissionView& v) {
    const Mission& m = v.mission;
    bool lost = false;
    if ((m.losses & 1u) != 0) {
        bool kept = false;
        for (std::size_t c = 0; c < v.world.cities.size() && !kept; ++c) {
            kept = v.of_target(c) && v.meets(c, m.city_goals[kProtectedCityGoal]);
        }
        lost = !kept;
    }
    if ((m.losses & 2u) != 0 && !lost) {
        std::int64_t count = 0;
        for (std::size_t c = 0; c < v.world.cities.size(); ++c) count += v.of_target(c) ? 1 : 0;
        lost = count < m.protected_cities;
    }
    return lost;
}

}  // namespace

// A class past the end of the city's list gives 0.
std::uint64_t residents_from(const City& city, std::uint64_t resident_class) {
    std::uint64_t sum = 0;
    for (std::size_t k = resident_class; k < city.residents.size(); ++k) sum += city.residents[k];
    return sum;
}

std::uint64_t check_mission(const World& world, const assets::BuildingTable& buildings,
                            const assets::FigureTable& figures, std::uint8_t player) {
    // Asked here as well as in the other form, to spare the pass over the World when there is no
    // mission to check.
    if (!mission_to_check(world, player)) return 0;
    TownScratch scratch;
    town_figures(world, buildings, figures, scratch);
    MissionScratch room;
    return check_mission(world, buildings, scratch, player, room);
}

std::uint64_t check_mission(const World& world, const assets::BuildingTable& buildings,
                            const TownScratch& figures, std::uint8_t player, MissionScratch& scratch) {
    if (!mission_to_check(world, player)) return 0;
    const Mission& m = world.missions[world.players[player].mission];
    scratch.own.clear();
    for (std::size_t c = 0; c < world.cities.size(); ++c) {
        if (world.cities[c].owner == player) scratch.own.push_back(c);
    }
    // The view keeps references into the scratch, so own has to be filled before the tests run and
    // left alone while they do.
    MissionView v{world, player, m, figures.workers, scratch, scratch.own};
    const std::uint32_t met = goals_met(v, buildings, figures);
    std::uint64_t result = met;
    // Goals 0x821 leave 0x21 without the computers bit: met 0x21 accomplishes the mission, met
    // 0x01 leaves 0x20 open. An asked bit that goals_met has no test for, such as bit 6, keeps the
    // mission open for good.
    if (((m.goals & ~kGoalComputers) & ~met) == 0) result |= kMissionAccomplished;
    // Both flags can be set together; the caller decides which one counts.
    if (mission_lost(v)) result |= kMissionLost;
    return result;
}

}  // namespace tavro::sim
