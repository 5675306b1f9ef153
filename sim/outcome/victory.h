#pragma once

#include <cstdint>
#include <utility>

#include "sim/rules.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct TownScratch;

// The bits of the conditions in force: 0 inhabitants, 1 class inhabitants,
// 2 money, 3 balance, 4 eliminate, 5 islands, 6 score, 7 monument. The time
// limit is no condition of its own.
std::uint32_t victory_required(const VictoryConditions& conditions);

// Whether the player may win: an active person, or an active computer
// where computers may.
bool can_win(const World& world, const VictoryConditions& conditions, std::uint8_t player);

// The required bits (0 to 31) and the met ones (32 to 63), and whether the
// player has won by the conditions.
std::pair<std::uint64_t, bool> check_victory(const World& world, const assets::BuildingTable& buildings,
                                             const assets::FigureTable& figures,
                                             const VictoryConditions& conditions, std::uint8_t player);
// The same with the World's figures of `town_figures` at hand.
std::pair<std::uint64_t, bool> check_victory(const World& world, const assets::BuildingTable& buildings,
                                             const TownScratch& figures, const VictoryConditions& conditions,
                                             std::uint8_t player);

// Who wins when the time runs out: the highest score of the players who may
// win, the lower index on equal scores; 255 for nobody.
std::uint8_t time_limit_winner(const World& world, const assets::BuildingTable& buildings,
                               const VictoryConditions& conditions);

}  // namespace tavro::sim
