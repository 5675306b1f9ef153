#pragma once

// The editor's rules for buildings placed with its object tool.

#include "sim/construction/build_plan.h"
#include "sim/orders/command.h"

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// A player founds at most one city per island in the editor: a plan that
// would found a new city for a player who owns one on the order's island has
// its accepted items refused. True when it refused the plan.
bool refuse_second_city(const sim::World& world, const sim::BuildOrder& order, sim::BuildPlan& plan);

}  // namespace tavro::editor
