#pragma once

// Two Worlds compared member by member, for the tests that run games side by
// side. Lookup indexes (rebuilt from the records) and block revisions (from a
// process-wide counter) are left out; the diplomacy's notices are events, not
// state.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world/world.h"

namespace tavro::sim::fixture {

// The names of the members in which the two Worlds differ; empty when equal.
std::vector<std::string> world_differences(const World& a, const World& b);

// The members of a World whose savegame sections are still to come, by the
// names saved_world_differences gives them (an island's, a city's or a cost
// building's member as "islands.member", "cities.member",
// "cost_buildings.member"). A save of a game holding any of them loses it,
// so a round trip leaves them out; each section that lands takes its members
// off.
inline constexpr std::array<std::string_view, 11> kSectionsToCome = {
    // scripts, campaign and tutorial
    "scripts", "scenario_script", "campaign_part", "tutorial",
    // the island plan, random fertility and claims, unit groups, blueprints, the source file
    "planned_islands", "islands.random_fertility", "islands.claims", "unit_groups", "blueprints",
    "blueprint_auto", "source"};

// As world_differences, for a World read back from a savegame: every member
// compared, the players one by one (as "players[i]", their missions as
// "players.mission"), the islands, cities, cost buildings and ships member by
// member (as "islands[i].member", "cities[i].member",
// "cost_buildings[i].member", "ships[i].member"), less those that no section
// carries and, when `to_come` is set, less kSectionsToCome. A city's goods ledger is compared as the savegame
// holds it: its wares that never counted anything are left out.
std::vector<std::string> saved_world_differences(const World& a, const World& b, bool to_come = true);

}  // namespace tavro::sim::fixture
