#pragma once

#include <cstdint>

#include "tools/halvwrite/sample_game.h"

namespace halvwrite {

// A scenario whose islands are mostly planned: the sample game's first island
// stored, ten more in its SZENE plan (north, south and decided by position;
// classes 0 to 3; templates to choose and fixed ones, the class-2 islands on
// numbers 1 and 2, which have native variants; one native village per
// climate) and a RANDTAB to replay.
inline constexpr std::uint8_t kPlannedIslandCount = 10;
SampleGame planned_game();
Bytes planned_scenario();

// Where the sample installation keeps it, relative to its root.
inline constexpr const char* kPlannedScenarioPath = "Szenes/Planned.szs";

}  // namespace halvwrite
