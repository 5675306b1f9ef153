/*
 * Rates a player's game in points and gathers the sheets for the end screen. score_sheet copies
 * gold, victories and battle counts out of the World, has rate_cities add up the cities, and sums
 * the parts into a total that doubles for a winner. Two curves, tables built on first use and read
 * through clamped lookups, turn city size and wins into points. Integer divisions drop the
 * fraction, so the order of multiplying and dividing is part of the result. The workers span is
 * indexed like world.cities.
 */
#include "sim/outcome/score_sheet.h"

#include <algorithm>
#include <array>

#include "assets/building_table.h"
#include "assets/scoring.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::size_t kCityCurveLast = 1000;
constexpr std::size_t kFightCurveLast = 200;
constexpr std::uint32_t kLandGrid = 8;  // one sample per 8 x 8 tiles
constexpr std::uint64_t kTilesPerSample = kLandGrid * kLandGrid;
// Before this time monuments earn nothing, which also keeps time_ms / 100 in score_sheet from
// being a zero divisor.
constexpr std::uint64_t kMonumentsFrom = 600100;  // game ms
constexpr std::uint64_t kPointsPerVictory = 1500;

struct Knot {
    std::int64_t index;
    std::int64_t value;  // 8.8 fixed point
};
// Indexes must rise strictly, since the slope divides by their difference, and must run from 0 to
// kCityCurveLast to fill the table without writing past it.
constexpr std::array<Knot, 8> kCityKnots = {{{0, 3072},
                                             {12, 3200},
                                             {50, 8192},
                                             {100, 13056},
                                             {200, 19456},
                                             {400, 26112},
                                             {500, 40960},
                                             {1000, 65024}}};

const std::array<std::uint32_t, kCityCurveLast + 1>& city_table() {
    static const std::array<std::uint32_t, kCityCurveLast + 1> table = [] {
        std::array<std::uint32_t, kCityCurveLast + 1> t{};
        for (std::size_t k = 0; k + 1 < kCityKnots.size(); ++k) {
            const Knot a = kCityKnots[k];
            const Knot b = kCityKnots[k + 1];
            // The slope is rounded down: from 12 to 50 it is 4992 / 38 = 131, so index 13 holds
            // (3200 + 131) / 256 = 13.
            const std::int64_t step = (b.value - a.value) / (b.index - a.index);
            for (std::int64_t i = a.index; i < b.index; ++i) {
                t[static_cast<std::size_t>(i)] =
                    static_cast<std::uint32_t>((a.value + (i - a.index) * step) / 256);
            }
        }
        t[kCityCurveLast] = 254;
        return t;
    }();
    return table;
}

const std::array<std::uint32_t, kFightCurveLast + 1>& fight_table() {
    static const std::array<std::uint32_t, kFightCurveLast + 1> table = [] {
        std::array<std::uint32_t, kFightCurveLast + 1> t{};
        for (std::uint32_t n = 0; n <= kFightCurveLast; ++n) {
            if (n <= 20) {
                t[n] = 100 * n;
            } else if (n <= 80) {
                t[n] = 2000 + 50 * (n - 20);
            } else if (n < 140) {
                // A rise of 33.33 a step, multiplied before dividing: 139 gives 5000 + 1966 =
                // 6966, just under the 7000 at 140.
                t[n] = 5000 + (n - 80) * 3333 / 100;
            } else {
                t[n] = 7000 + 50 * (n - 140);
            }
        }
        return t;
    }();
    return table;
}

std::int64_t gold_points(std::int64_t gold) {
    for (const auto& step : assets::scoring::kMoneySteps) {
        // The first step reached decides, so the steps have to run from the highest gold down for
        // the largest one to count.
        if (gold >= step.gold) return step.points;
    }
    return 0;
}

// The land a city covers, sampled on every eighth tile of every eighth row.
std::uint64_t measured_land(const WorldIsland& island, std::uint8_t city) {
    std::uint64_t land = 0;
    for (std::uint32_t y = 0; y < island.map.height; y += kLandGrid) {
        for (std::uint32_t x = 0; x < island.map.width; x += kLandGrid) {
            // A hit stands for 64 tiles, so this is an estimate: a 20 x 10 island has 3 x 2
            // samples worth 384 tiles, and a city that touches no sample gets 0.
            if (island.map.cell(x, y).city == city) land += kTilesPerSample;
        }
    }
    return land;
}

// Points for a fight record: the share won, scaled by the curve of wins.
std::int64_t fight_points(std::uint64_t won, std::uint64_t lost, std::uint64_t per_step) {
    if (won + lost == 0) return 0;
    const std::uint64_t share = won * 128 / (won + lost);
    // Wins are rounded up to whole steps: 30 won and 10 lost at 5 per step give share 96 and curve
    // value 600 at index 6, so 96 * 600 / 128 = 450.
    return static_cast<std::int64_t>(share * fight_curve((won + per_step - 1) / per_step) / 128);
}

void rate_cities(const World& world, const assets::BuildingTable& buildings,
                 std::span<const std::uint32_t> workers, ScoreSheet& s) {
    std::vector<std::uint64_t> per_class(buildings.classes.size());
    std::vector<bool> counted(world.islands.size());
    std::uint64_t land = 0;
    for (std::size_t c = 0; c < world.cities.size(); ++c) {
        const City& city = world.cities[c];
        if (city.owner != s.player) continue;
        ++s.cities;
        const std::uint32_t e = city_einwohner(city, c < workers.size() ? workers[c] : 0);
        s.inhabitants += e;
        // The curve is a rate in 64ths of a point per inhabitant: 1000 inhabitants read index 50,
        // which is 32, and earn 32 * 1000 / 64 = 500.
        s.city_points += std::uint64_t{city_curve(e / 20)} * e / 64;
        for (std::size_t k = 0; k < per_class.size() && k < city.residents.size(); ++k) {
            per_class[k] += city.residents[k];
        }
        if (city.island < world.islands.size()) {
            // Several cities on one island count it once, but each adds its own land, told apart
            // by city.number on that island's map.
            if (!counted[city.island]) {
                counted[city.island] = true;
                ++s.islands;
            }
            land += measured_land(world.islands[city.island], city.number);
        }
    }
    for (std::size_t k = 0; k < per_class.size(); ++k) {
        // Classes are summed over the cities first so that the division rounds once: 30 residents
        // in each of two cities at weight 1 give 60 / 50 = 1, not 0.
        s.class_points += static_cast<std::int64_t>(per_class[k] * buildings.classes[k].hiscore_weight / 50);
    }
    std::uint64_t area = 0;
    for (const WorldIsland& island : world.islands) area += std::uint64_t{island.width} * island.height;
    s.land_points = area == 0 ? 0 : static_cast<std::int64_t>(land * 10000 / area);
}

}  // namespace

std::uint32_t city_curve(std::uint64_t index) {
    return city_table()[std::min<std::uint64_t>(index, kCityCurveLast)];
}

std::uint32_t fight_curve(std::uint64_t index) {
    return fight_table()[std::min<std::uint64_t>(index, kFightCurveLast)];
}

ScoreSheet score_sheet(const World& world, const assets::BuildingTable& buildings, std::uint8_t player) {
    // The other overload returns a blank sheet for such a player without reading the workers, so
    // none are worked out.
    if (player >= world.players.size()) return score_sheet(world, buildings, {}, player);
    return score_sheet(world, buildings, city_workers(world, buildings), player);
}

ScoreSheet score_sheet(const World& world, const assets::BuildingTable& buildings,
                       std::span<const std::uint32_t> workers, std::uint8_t player) {
    ScoreSheet s;
    s.player = player;
    if (player >= world.players.size()) return s;
    const Player& p = world.players[player];
    s.gold = p.gold;
    s.gold_points = gold_points(s.gold);
    rate_cities(world, buildings, workers, s);
    s.monuments = p.group14_limit;
    // Points fall as the game runs on: one monument gives 90000000 / 6001 = 14997 at 600100 ms and
    // 1500 at 6000000 ms.
    s.monument_points = world.time_ms < kMonumentsFrom ? 0 : s.monuments * 90000000 / (world.time_ms / 100);
    s.victories = p.victories;
    s.victory_points = s.victories * kPointsPerVictory;
    s.units_killed = p.scores[0];
    s.units_lost = p.scores[1];
    s.ships_sunk = p.scores[2];
    s.ships_lost = p.scores[3];
    s.battle_points = fight_points(s.units_killed, s.units_lost, 5);
    s.naval_points = fight_points(s.ships_sunk, s.ships_lost, 2);
    const std::int64_t subtotal = s.naval_points + static_cast<std::int64_t>(s.city_points) + s.gold_points +
                                  static_cast<std::int64_t>(s.monument_points) + s.land_points +
                                  s.battle_points + static_cast<std::int64_t>(s.victory_points) +
                                  s.class_points;
    // check_victory and time_limit_winner read this total too, so a player whose won flag is
    // already set is compared with the doubled figure.
    s.won = p.won != 0;
    if (s.won) {
        s.bonus_percent = 100;
        s.bonus_points = subtotal;
    }
    s.total = subtotal + s.bonus_points;
    return s;
}

EndScreenSummary end_screen_summary(const World& world, const assets::BuildingTable& buildings,
                                    std::uint8_t player, GameOutcome outcome) {
    EndScreenSummary summary;
    summary.outcome = outcome;
    summary.player = player;
    summary.time = world.outcome ? world.outcome->time_ms : world.time_ms;
    summary.identity = game_identity(world);
    const std::vector<std::uint32_t> workers = city_workers(world, buildings);
    for (std::size_t i = 0; i < world.players.size() && i < World::kMaxSeats; ++i) {
        const Player& p = world.players[i];
        if (p.kind == PlayerKind::nobody || p.state == PlayerState::gone) continue;
        const auto index = static_cast<std::uint8_t>(i);
        summary.rows.push_back({index, p.name, p.colour, static_cast<std::uint8_t>(p.kind),
                                static_cast<std::uint8_t>(p.state),
                                score_sheet(world, buildings, workers, index)});
    }
    // The stable form keeps the other rows in seat order; if the player has no row, nothing moves.
    std::stable_partition(summary.rows.begin(), summary.rows.end(),
                          [&](const EndScreenRow& row) { return row.player == player; });
    return summary;
}

}  // namespace tavro::sim
