#pragma once

#include <cstdint>
#include <vector>

#include "sim/volcano.h"

namespace tavro::sim {

struct World;

// Starts an eruption of the crater; false, with nothing changed, when the
// island has no such crater.
bool erupt(World& world, CraterRef crater, std::uint16_t strength, bool announce,
           std::vector<VolcanoEvent>* events);

}  // namespace tavro::sim
