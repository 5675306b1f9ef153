#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct City;
struct Player;
struct TownScratch;

// A player's money per game minute and people, as the finance display shows them.
struct PlayerFigures {
    std::int32_t inhabitants = 0;  // residents of all classes plus workers
    std::int64_t taxes = 0;
    std::int64_t running_costs = 0;
    std::int64_t upkeep = 0;
    std::int64_t trade_income = 0;
    std::int64_t trade_expenses = 0;
    std::int64_t balance = 0;  // taxes + trade income - running costs - upkeep - trade expenses

    friend bool operator==(const PlayerFigures&, const PlayerFigures&) = default;
};

// The unit class (0 to 7) of a land-unit figure, or 255 for a figure that is
// no land unit: the family of four figures it belongs to.
std::uint8_t unit_class(const assets::FigureTable& figures, std::uint32_t figure);

// `start` plus the residents of all classes (a wrapping 32-bit sum).
std::uint32_t city_einwohner(const City& city, std::uint32_t start);

// The workers of every city, in the World's city order, and of one city.
std::vector<std::uint32_t> city_workers(const World& world, const assets::BuildingTable& buildings);
// The same into `scratch.workers`.
void city_workers(const World& world, const assets::BuildingTable& buildings, TownScratch& scratch);
std::uint32_t city_workers(const World& world, const assets::BuildingTable& buildings, const City& city);

// The military upkeep each player owes per game minute, in player order.
std::vector<std::uint32_t> military_upkeep(const World& world, const assets::FigureTable& figures);
// The same into `upkeep`.
void military_upkeep(const World& world, const assets::FigureTable& figures,
                     std::vector<std::uint32_t>& upkeep);

// Whether the player pays military upkeep: people always do.
bool pays_upkeep(const World& world, const Player& player);

// The decaying sales less the decaying purchases, per game minute.
std::int32_t trade_balance(const Player& player);

// Taxes less running costs of the player's cities, less upkeep, plus trade,
// per game minute, held in the i32 range.
std::int32_t player_balance(const World& world, const assets::BuildingTable& buildings,
                            const assets::FigureTable& figures, std::uint8_t player);
// The same from the running costs and upkeep of `town_figures`.
std::int32_t player_balance(const World& world, const assets::BuildingTable& buildings,
                            const TownScratch& figures, std::uint8_t player);

// The workers and running costs of every city and the upkeep of every player
// into `scratch`, for checks that read them many times while the World stands
// still.
void town_figures(const World& world, const assets::BuildingTable& buildings,
                  const assets::FigureTable& figures, TownScratch& scratch);

PlayerFigures player_figures(const World& world, const assets::BuildingTable& buildings,
                             const assets::FigureTable& figures, std::uint8_t player);

// Charges one twelfth of each per-minute amount (the share of five seconds)
// to the player of that index; the money stops at the smallest 32-bit value.
// Amounts for indexes without a player are skipped.
void charge_upkeep(World& world, std::span<const std::uint32_t> per_minute);

}  // namespace tavro::sim
