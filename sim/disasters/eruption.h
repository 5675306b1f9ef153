#pragma once

#include <cstdint>
#include <vector>

#include "sim/disasters/volcano.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct Rules;
struct DisasterEvent;
struct ConstructionEvent;

// Starts an eruption of the crater; false, with nothing changed, when the
// island has no such crater.
bool erupt(World& world, CraterRef crater, std::uint16_t strength, bool announce,
           std::vector<VolcanoEvent>* events);

// The roll for new eruptions, once per round of the islands step.
void roll_eruptions(World& world, const Rules& rules, std::vector<VolcanoEvent>* events);

// One tick of the running eruptions and the flying lava; `lava_speed` is the
// speed of the lava figure.
void advance_volcanoes(World& world, const assets::BuildingTable& buildings, std::uint32_t lava_speed,
                       std::vector<VolcanoEvent>* events, std::vector<DisasterEvent>* disasters,
                       std::vector<ConstructionEvent>* constructions);

}  // namespace tavro::sim
