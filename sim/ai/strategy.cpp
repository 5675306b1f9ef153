// A computer player's strategy, planned every 40 s of game time or so: its
// character, drawn once; its stance towards every other player from their
// moods and strength; the war and alliance plans; and its goal (economy,
// military, gold or land), which it keeps ten minutes unless war, a threat
// or debt decides at once. The character draw reads a copy of the computers'
// stream, so the World's stream and a reloaded game's draws stay as they were.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "assets/figure_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::int64_t kShortestPlanMs = 10000;
constexpr std::uint64_t kGoalKeptMs = 600000;
// Compared with a strict less-than, so a voyage of 240 seconds is near and one of 241 is not.
constexpr std::uint32_t kNearSeconds = 241;
constexpr std::int32_t kHostileMood = -60;
constexpr std::int32_t kFriendlyMood = 20;
constexpr std::int64_t kTraderPressure = 50;
constexpr std::int64_t kConquerorPressure = 25;
// A percentage: at 100 a player needs just the other's threat in strength to treat it as a rival.
constexpr std::int64_t kLeastPressure = 100;
constexpr std::int64_t kPressurePerLevel = 10;
constexpr std::int64_t kWarDebt = -2000;
constexpr std::int64_t kPeaceReserve = 2000;
constexpr std::int64_t kLandGold = 8000;
constexpr std::uint32_t kLandCities = 2;
constexpr std::uint8_t kLandStage = 31;
constexpr std::uint8_t kGoldStage = 0x29;
constexpr std::uint8_t kGoldSlot = 48;
// Indexed by the goal's value, so the order has to follow the Goal constants.
constexpr std::array<const char*, 4> kGoalNames = {"economy", "military", "gold", "land"};
// Food, cloth, alcohol, tobacco and spices, as the debt report lists them.
constexpr std::array<std::uint8_t, 5> kDebtWares = {14, 19, 18, 15, 16};

}  // namespace

// Weighted army plus weighted cannons, added in 64 bits and capped so that the result can't wrap.
std::uint32_t Engine::strength(std::uint8_t player) const {
    const std::uint64_t cannon = unit_weights()[kCannonClass];
    return static_cast<std::uint32_t>(
        std::min(std::uint64_t{weighted_army(player)} + cannon * cannons_of(player), kMost32));
}

// Strength as others should fear it. From level 2 on a human counts for more with each level: with
// a setting of 20, level 3 and strength 500, the percentage is 20 * 2 + 100 = 140 and the threat
// 700.
std::uint32_t Engine::threat_of(std::uint8_t player) const {
    const std::uint64_t s = strength(player);
    const std::uint8_t level = game_level();
    if (player >= world.players.size() || world.players[player].kind != PlayerKind::human || level < 2)
        return s;
    const std::uint64_t percent = std::uint64_t{world.balance.human_threat_percent()} * (level - 1u) + 100;
    return static_cast<std::uint32_t>(std::min(s * percent / 100, kMost32));
}

// Players beyond the table, such as before the first set_stances, read as neutral.
std::uint8_t Engine::stance_of(const AiPlayer& p, std::uint8_t other) const {
    return other < p.stances.size() ? p.stances[other] : Stance::neutral;
}

std::uint32_t Engine::army_percent(const AiPlayer& p) const {
    if (classic()) return 100;
    const Balance& balance = world.balance;
    std::uint32_t percent = 100;
    if (p.character == Character::trader) percent = balance.trader_army_percent();
    if (p.character == Character::conqueror) percent = balance.conqueror_army_percent();
    // Taking the larger value means the military goal can raise a character's share but not lower
    // it.
    if (p.goal == Goal::military) percent = std::max(percent, balance.military_army_percent());
    return percent;
}

// Tells plan_strategy whether to bear debt for the sake of arms. A war target decides the matter
// by war_looks alone; the goal and arming are consulted when there is none.
bool Engine::war_economy(const AiPlayer& p) const {
    if (!rivals() || p.pirate || military_cost(p) == 0) return false;
    if (p.war_target != kNoPlayer) return p.war_looks == 0;
    return p.goal == Goal::military && !p.arming;
}

// The order matters: the character feeds the stances, scheduling sets the time that until_next is
// taken from, and the stances are settled before the war and alliance plans run. The goal comes
// last, because it depends on what those plans leave behind.
void Engine::plan_strategy(AiPlayer& p) {
    draw_character(p);
    schedule_plan(p);
    const std::int64_t gold = player_of(p.player).gold;
    if (gold < 0) report_debt(p);
    const bool threatened = set_stances(p);

    // This unsigned difference relies on schedule_plan having just set the next plan at least ten
    // seconds ahead.
    const std::uint64_t until_next = p.next_strategy - now();
    bool debt = false;
    if (war_economy(p)) {
        // A war economy ignores net income and tolerates gold down to -2000: -1500 is no debt yet,
        // -2001 is.
        debt = gold < kWarDebt;
    } else if (gold < 0) {
        war_plan(p, true);
        alliances(p, until_next, true);
        restructure(p);
        take_goal(p, Goal::economy);
        return;
    } else {
        // In peace a loss counts as debt while the reserve is thin: with an income of -10, 1500
        // gold is debt and 2500 is not.
        debt = net_income(p) < 0 && gold < kPeaceReserve;
    }

    war_plan(p, debt);
    alliances(p, until_next, debt);
    if (debt) {
        restructure(p);
        // Debt takes the economy goal at once, without the ten-minute wait and ahead of any
        // threat.
        take_goal(p, Goal::economy);
        return;
    }

    // war_target and arming are read after war_plan, so that a war decided in this round sets the
    // goal in this round.
    if (threatened || p.war_target != kNoPlayer || p.arming) {
        take_goal(p, Goal::military);
        return;
    }
    const std::uint8_t goal = chosen_goal(p);
    const std::uint64_t t = now();
    // The distance is taken in whichever direction is positive, so a change time ahead of the
    // clock can't wrap into a huge age.
    const std::uint64_t since = t >= p.goal_changed_at ? t - p.goal_changed_at : p.goal_changed_at - t;
    // A change time of 0 means no goal has been taken yet, and the first choice need not wait.
    if (goal != p.goal && p.goal_changed_at != 0 && since < kGoalKeptMs) return;
    take_goal(p, goal);
}

// The characters the other computers have least of are the candidates.
void Engine::draw_character(AiPlayer& p) {
    if (p.character != Character::none) return;
    std::array<std::uint32_t, 4> counts{};
    for (const AiPlayer& other : state.players) {
        if (other.player != p.player && !other.pirate && other.character <= Character::expander) {
            ++counts[other.character];
        }
    }
    // If the others are two traders and a conqueror, the counts are 2, 1 and 0 and the expander is
    // the sole candidate. With no other computers all three tie at 0 and all are candidates.
    const std::uint32_t least = std::min({counts[1], counts[2], counts[3]});
    std::array<std::uint8_t, 3> candidates{};
    std::uint32_t n = 0;
    for (const std::uint8_t c : {Character::trader, Character::conqueror, Character::expander}) {
        if (counts[c] == least) candidates[n++] = c;
    }
    halvkit::core::Random copy = world.random[kComputerStream];
    // Players drawing from the same stream state step it a different number of times: player 0
    // once, player 3 four times. Player 255 would get 256 % 256 = 0 and is lifted to one step.
    const std::uint32_t steps = std::max<std::uint32_t>(1, (p.player + 1u) % 256);
    for (std::uint32_t i = 0; i < steps; ++i) copy.next();
    p.character = candidates[copy.below(n)];
    log(p, "character %u", unsigned{p.character});
}

// Higher levels plan more often. With 40 seconds and 2 seconds a level, level 3 waits 40000 - 6000
// = 34000 ms; the floor of ten seconds also catches a negative period.
void Engine::schedule_plan(AiPlayer& p) {
    const Balance& balance = world.balance;
    const std::int64_t period = std::int64_t{balance.strategy_seconds()} * 1000 -
                                std::int64_t{balance.strategy_level_seconds()} * game_level() * 1000;
    p.next_strategy = now() + static_cast<std::uint64_t>(std::max(kShortestPlanMs, period));
}

// What each city holds and how its classes fare, for the log only.
void Engine::report_debt(const AiPlayer& p) {
    // Returning here saves building the strings when nobody reads them.
    if (!logging()) return;
    for (const City& city : world.cities) {
        if (city.owner != p.player) continue;
        std::string classes;
        for (std::size_t i = 0; i < city.residents.size(); ++i) {
            if (city.residents[i] == 0) continue;
            const unsigned content = i < city.class_satisfaction.size() ? city.class_satisfaction[i] : 0;
            const unsigned setting = i < city.tax_rates.size() ? city.tax_rates[i] : 128;
            classes += " class " + std::to_string(i) + ": " + std::to_string(city.residents[i]) + " at " +
                       std::to_string(content) + "% tax " + std::to_string(setting) + ";";
        }
        log(p, "in debt, city %u/%u:%s stock food %u cloth %u alcohol %u tobacco %u spices %u",
            unsigned{city.island}, unsigned{city.number}, classes.c_str(), tons(city, kDebtWares[0]),
            tons(city, kDebtWares[1]), tons(city, kDebtWares[2]), tons(city, kDebtWares[3]),
            tons(city, kDebtWares[4]));
    }
}

// The strength, in percent of the other's threat, that set_stances asks for before it calls
// someone a rival. A trader with a setting of 110 at level 2 gets 110 + 50 - 20 = 140; a conqueror
// gets 85, lifted to 100.
std::uint32_t Engine::stance_pressure(const AiPlayer& p) const {
    std::int64_t pressure = world.balance.pressure_percent();
    if (p.character == Character::trader) pressure += kTraderPressure;
    if (p.character == Character::conqueror)
        pressure = std::max(kLeastPressure, pressure - kConquerorPressure);
    // The level lowers the pressure to 100 at the lowest; a setting already below 100 is left as
    // it is.
    pressure -=
        std::min(kPressurePerLevel * game_level(), std::max<std::int64_t>(0, pressure - kLeastPressure));
    return static_cast<std::uint32_t>(pressure);
}

// One of the other's cities on the home island or a short voyage away.
bool Engine::near_home(const AiPlayer& p, const std::optional<Point>& home, std::uint8_t other) const {
    // Without a home nobody is near, so set_stances finds neither rivals nor a threat.
    if (!home) return false;
    return std::any_of(world.cities.begin(), world.cities.end(), [&](const City& city) {
        return city.owner == other &&
               (city.island == p.home_island || sail_seconds(p, *home, city_point(city)) < kNearSeconds);
    });
}

// Sets the stance towards each seat and returns whether a hostile player, or one without a peace
// treaty, is both near and stronger. Such a threat makes plan_strategy go military.
bool Engine::set_stances(AiPlayer& p) {
    const std::size_t n = std::min<std::size_t>(world.players.size(), World::kMaxSeats + 1);
    // Resizing keeps the earlier stances, which the log below compares with the new ones.
    p.stances.resize(n, Stance::neutral);
    const std::uint64_t pressure = stance_pressure(p);
    const std::uint32_t own = strength(p.player);
    std::optional<Point> home;
    if (p.has_home) {
        // The home may be gone although has_home is set; then the point stays empty.
        if (const City* city = world.city(p.home_island, p.home_number)) home = city_point(*city);
    }

    bool threatened = false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto id = static_cast<std::uint8_t>(i);
        const Player& other = world.players[i];
        if (id == p.player || other.state != PlayerState::active || other.kind > PlayerKind::computer ||
            faction_of(other).behaviour != FactionBehaviour::settlers) {
            p.stances[i] = Stance::neutral;
            continue;
        }
        const Relation& relation = std::as_const(world.diplomacy).relation(p.player, id);
        const std::int32_t mood = world.diplomacy.mood(world, p.player, id, 0, now());
        const std::uint32_t threat = threat_of(id);
        const bool near = near_home(p, home, id);

        std::uint8_t stance = Stance::neutral;
        // The tests run from strongest to weakest: an alliance outweighs even a hostile mood, and
        // rivalry is considered last. A mood of exactly -60 is not hostile yet.
        if (world.diplomacy.allied(p.player, id)) {
            stance = Stance::friendly;
        } else if (mood < kHostileMood) {
            stance = Stance::hostile;
        } else if (mood > kFriendlyMood ||
                   (relation.trade == treaty_in_force && mood >= 0 && p.character == Character::trader)) {
            stance = Stance::friendly;
        } else if (mood <= 0 && near && threat != 0) {
            // With a pressure of 140 and a threat of 50, the own strength must reach 70 for a
            // rival; below that the player stays neutral. The products are formed in 64 bits.
            stance = std::uint64_t{own} * 100 >= std::uint64_t{threat} * pressure ? Stance::rival
                                                                                  : Stance::neutral;
        }
        if (stance != p.stances[i]) {
            log(p, "stance towards player %u: %u (mood %d, strength %u against %u)", unsigned{id},
                unsigned{stance}, mood, own, threat);
        }
        p.stances[i] = stance;
        if (!threatened && (stance == Stance::hostile || relation.peace == treaty_none)) {
            threatened = near && threat > own;
        }
    }
    return threatened;
}

// Gold comes before land, and economy is what remains. Land needs room under the city limit and a
// high enough stage, then either an expander or 8000 gold with at most two cities.
std::uint8_t Engine::chosen_goal(const AiPlayer& p) const {
    const bool rich = std::any_of(p.plans.begin(), p.plans.end(),
                                  [](const CityPlan& plan) { return plan.stage >= kGoldStage; });
    if (rich && !p.built_slots[kGoldSlot]) return Goal::gold;
    const std::int64_t gold = player_of(p.player).gold;
    if (p.city_count < city_limit() && p.top_stage >= kLandStage &&
        (p.character == Character::expander || (gold >= kLandGold && p.city_count <= kLandCities))) {
        return Goal::land;
    }
    return Goal::economy;
}

void Engine::take_goal(AiPlayer& p, std::uint8_t goal) {
    // An unchanged goal keeps its old change time, so the ten minutes run from the last real
    // change.
    if (goal == p.goal) return;
    log(p, "goal: %s", kGoalNames[std::min<std::size_t>(goal, kGoalNames.size() - 1)]);
    p.goal_changed_at = now();
    p.goal = goal;
}

}  // namespace tavro::sim::ai
