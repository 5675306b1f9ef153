#pragma once

#include <cstdint>
#include <optional>

#include "halvkit/core/result.h"

namespace tavro::sim {

struct World;
struct WorldPlan;

// Grows the world's players to `players` with a start (at most twelve): seats
// beyond Halvoria's four are copies of the first computer player, at list
// index seat + 3 with that banner, each with a copy of that player's first
// ship on its start area. Four or fewer leave the world as it is; a refusal
// changes nothing.
halvkit::core::Result<halvkit::core::Ok> add_players(World& world, const WorldPlan& plan,
                                                     std::uint8_t players);

// Gives player `player` the banner `banner`; a player that had it gets the old
// one, and its index is returned.
std::optional<std::uint8_t> take_banner(World& world, std::uint8_t player, std::uint16_t banner);

}  // namespace tavro::sim
