#pragma once

// How many free traders sail and how many towns each looks at, by the
// players, the towns with a trading post and the map's size.

#include <cstdint>

namespace tavro::sim {

struct World;
struct Rules;

// The wanted number n of free traders, grown with a map larger than the
// standard one for its players (at most 64).
std::uint32_t trader_count(const World& world, const Rules& rules, std::uint32_t n);
// How many of the nearest towns a free trader looks at, out of `cities`.
std::uint64_t trader_candidates(const World& world, const Rules& rules, std::uint64_t cities);
// The players beyond which free traders keep track of their visits; 0 when
// they do not.
std::uint64_t trader_reach_players(const World& world, const Rules& rules);

}  // namespace tavro::sim
