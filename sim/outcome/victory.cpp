/*
 * Decides who has won. check_victory collects the conditions a player meets as bits, keeps those
 * victory_required asks for, and grants the win for all of them or for a single one, as
 * conditions.all says. Cheap tests run first; the balance and then the score are worked out only
 * while they can still change the outcome, so their met bits may be missing even when the
 * threshold is reached. time_limit_winner compares the totals of score_sheet instead. Both let
 * only players through who pass can_win.
 */
#include "sim/outcome/victory.h"

#include <span>
#include <vector>

#include "sim/outcome/mission_check.h"
#include "sim/outcome/score_sheet.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint32_t kBitInhabitants = 1u << 0;
constexpr std::uint32_t kBitClass = 1u << 1;
constexpr std::uint32_t kBitMoney = 1u << 2;
constexpr std::uint32_t kBitBalance = 1u << 3;
constexpr std::uint32_t kBitEliminate = 1u << 4;
constexpr std::uint32_t kBitIslands = 1u << 5;
constexpr std::uint32_t kBitScore = 1u << 6;
constexpr std::uint32_t kBitMonument = 1u << 7;

std::uint32_t cities_met(const World& world, std::span<const std::uint32_t> workers,
                         const VictoryConditions& conditions, std::uint8_t player) {
    std::uint64_t inhabitants = 0;
    std::uint64_t upper = 0;
    std::uint64_t islands = 0;
    std::vector<bool> counted(world.islands.size());
    for (std::size_t c = 0; c < world.cities.size(); ++c) {
        const City& city = world.cities[c];
        if (city.owner != player) continue;
        inhabitants += city_einwohner(city, c < workers.size() ? workers[c] : 0);
        upper += residents_from(city, conditions.class_);
        if (city.island < counted.size() && !counted[city.island]) {
            counted[city.island] = true;
            ++islands;
        }
    }
    std::uint32_t met = 0;
    // The casts make a negative setting huge, -1 becoming 4294967295. A setting of 0 is met by
    // anyone, which check_victory later masks out.
    if (inhabitants >= static_cast<std::uint32_t>(conditions.inhabitants)) met |= kBitInhabitants;
    if (upper >= static_cast<std::uint32_t>(conditions.class_inhabitants)) met |= kBitClass;
    // The setting is a percentage, compared by cross-multiplying so nothing is rounded: 3 of 5
    // islands meet 60, as 300 >= 300. Without islands 0 >= 0 would hold, hence the first test.
    if (!world.islands.empty() && islands * 100 >= world.islands.size() * std::uint64_t{conditions.islands}) {
        met |= kBitIslands;
    }
    return met;
}

// Needs at least one rival who is still listed but no longer active, so a player without rivals
// does not win by elimination.
bool rivals_eliminated(const World& world, std::uint8_t player) {
    bool any = false;
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        const Player& p = world.players[i];
        if (i == player || p.kind == PlayerKind::nobody || p.state == PlayerState::gone) continue;
        if (p.state == PlayerState::active) return false;
        any = true;
    }
    return any;
}

bool monument_met(const Player& p, std::uint8_t monument) {
    const bool palace = p.built_once_a != 0;
    const bool cathedral = p.built_once_b != 0;
    // Setting 3 asks for both buildings; 0 and unlisted values are never met.
    switch (monument) {
        case 1:
            return palace;
        case 2:
            return cathedral;
        case 3:
            return palace && cathedral;
        default:
            return false;
    }
}

// Whether a costly condition could still change the outcome: with `all`,
// when every other required bit is met; without, when none is.
bool decides(const VictoryConditions& conditions, std::uint32_t required, std::uint32_t met,
             std::uint32_t others) {
    // With `all`, money and score required and money unmet, rest is 4 and met & rest is 0, so the
    // score is skipped. An empty rest passes both ways, so a lone costly condition is evaluated.
    const std::uint32_t rest = required & others;
    return conditions.all ? (met & rest) == rest : (met & rest) == 0;
}

}  // namespace

std::uint32_t victory_required(const VictoryConditions& conditions) {
    std::uint32_t bits = 0;
    if (conditions.inhabitants != 0) bits |= kBitInhabitants;
    if (conditions.class_inhabitants != 0) bits |= kBitClass;
    if (conditions.money != 0) bits |= kBitMoney;
    if (conditions.balance != 0) bits |= kBitBalance;
    if (conditions.eliminate) bits |= kBitEliminate;
    if (conditions.islands != 0) bits |= kBitIslands;
    if (conditions.score != 0) bits |= kBitScore;
    if (conditions.monument != 0) bits |= kBitMonument;
    return bits;
}

bool can_win(const World& world, const VictoryConditions& conditions, std::uint8_t player) {
    if (player >= world.players.size()) return false;
    const Player& p = world.players[player];
    if (p.state != PlayerState::active) return false;
    if (p.kind == PlayerKind::human) return true;
    return p.kind == PlayerKind::computer && conditions.computers;
}

std::pair<std::uint64_t, bool> check_victory(const World& world, const assets::BuildingTable& buildings,
                                             const assets::FigureTable& figures,
                                             const VictoryConditions& conditions, std::uint8_t player) {
    const std::uint32_t required = victory_required(conditions);
    // Tested before town_figures, so the figures are not worked out for a player who cannot win.
    if (required == 0 || !can_win(world, conditions, player)) return {required, false};
    TownScratch scratch;
    town_figures(world, buildings, figures, scratch);
    return check_victory(world, buildings, scratch, conditions, player);
}

std::pair<std::uint64_t, bool> check_victory(const World& world, const assets::BuildingTable& buildings,
                                             const TownScratch& figures, const VictoryConditions& conditions,
                                             std::uint8_t player) {
    const std::uint32_t required = victory_required(conditions);
    // With nothing required, `all` would find met == required below and declare a win.
    if (required == 0 || !can_win(world, conditions, player)) return {required, false};
    const Player& p = world.players[player];
    std::uint32_t met = 0;
    if ((required & (kBitInhabitants | kBitClass | kBitIslands)) != 0) {
        met |= cities_met(world, figures.workers, conditions, player);
    }
    // The sign is tested first because a debt of -1 would cast to 4294967295 and pass.
    if (p.gold >= 0 && static_cast<std::uint32_t>(p.gold) >= static_cast<std::uint32_t>(conditions.money)) {
        met |= kBitMoney;
    }
    if (conditions.eliminate && rivals_eliminated(world, player)) met |= kBitEliminate;
    if (monument_met(p, conditions.monument)) met |= kBitMonument;
    // The score bit is left out of the others as well, since it is not known yet.
    if ((required & kBitBalance) != 0 && decides(conditions, required, met, ~(kBitBalance | kBitScore)) &&
        std::int64_t{player_balance(world, buildings, figures, player)} >=
            std::int64_t{static_cast<std::uint32_t>(conditions.balance)}) {
        met |= kBitBalance;
    }
    // Comes after the balance so that, with `all`, a missed balance spares the whole score sheet.
    if ((required & kBitScore) != 0 && decides(conditions, required, met, ~kBitScore) &&
        score_sheet(world, buildings, figures.workers, player).total >=
            std::int64_t{static_cast<std::uint32_t>(conditions.score)}) {
        met |= kBitScore;
    }
    // Bits may be set for conditions not in force: a money setting of 0 is met with no gold at
    // all, and without `all` that alone would win.
    met &= required;
    const bool won = conditions.all ? met == required : met != 0;
    // Money and score required with only money met gives 68 in the low half and 4 in the high
    // half.
    return {std::uint64_t{required} | std::uint64_t{met} << 32, won};
}

std::uint8_t time_limit_winner(const World& world, const assets::BuildingTable& buildings,
                               const VictoryConditions& conditions) {
    std::uint8_t leader = kNoPlayer;
    std::int64_t best = 0;
    const std::vector<std::uint32_t> workers = city_workers(world, buildings);
    for (std::size_t i = 0; i < world.players.size() && i < World::kMaxSeats; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        if (!can_win(world, conditions, index)) continue;
        const std::int64_t total = score_sheet(world, buildings, workers, index).total;
        // The first candidate leads even with a total of 0 or less, which the comparison alone
        // would refuse. After that only a higher total takes over: 500, 700, 700 leaves index 1.
        if (leader == kNoPlayer || total > best) {
            leader = index;
            best = total;
        }
    }
    return leader;
}

}  // namespace tavro::sim
