#pragma once

#include <string>
#include <vector>

#include "assets/scenario_chunks.h"
#include "sim/world/town_records.h"

namespace tavro::sim {

struct World;

// A Mission from one of Halvoria's mission records; goals that can never be
// met are dropped with warnings beginning "mission: ".
Mission mission_from_record(const assets::MissionRecord& record, std::vector<std::string>* warnings);

// Derives the per-player mission data after a world is loaded. The towns'
// mission checks keep no derived data yet, so there is nothing to derive.
void prepare_missions(World& world);

}  // namespace tavro::sim
