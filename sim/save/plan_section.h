#pragma once

// The scenario's island plan as the section PLAN holds it: the five plan
// values, the twenty elements, the placeholders and the optional random
// table.

#include "sim/generation/planned_islands.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

inline constexpr std::uint32_t kPlanIslandSize = 14;

// Reads the payload into `plan` (made empty first) and fails the reader on a
// has-table byte above 1, a count the bytes cannot hold, or a plan that does
// not fit the largest world.
void read_planned_islands(Reader& in, PlannedIslands& plan);

}  // namespace tavro::sim::save
