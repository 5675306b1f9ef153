#pragma once

// Two Worlds compared member by member, for the tests that run games side by
// side. Lookup indexes (rebuilt from the records) and block revisions (from a
// process-wide counter) are left out; the diplomacy's notices are events, not
// state.

#include <string>
#include <vector>

#include "sim/world/world.h"

namespace tavro::sim::fixture {

// The names of the members in which the two Worlds differ; empty when equal.
std::vector<std::string> world_differences(const World& a, const World& b);

// As world_differences, for a World read back from a savegame: every member
// compared, the players one by one (as "players[i]", their missions as
// "players.mission"), the islands, cities, cost buildings and ships member by
// member (as "islands[i].member", "cities[i].member",
// "cost_buildings[i].member", "ships[i].member"), less those that no section
// carries. A city's goods ledger is compared as the savegame holds it: its
// wares that never counted anything are left out; the source file by its
// chunks but Halvoria's island layers; a claim grid without a claim as an
// empty one; a script's generator increment as odd.
std::vector<std::string> saved_world_differences(const World& a, const World& b);

}  // namespace tavro::sim::fixture
