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

}  // namespace tavro::sim::fixture
