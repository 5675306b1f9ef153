#pragma once

#include <array>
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

// The craters of all islands.
std::uint32_t crater_count(const World& world);

// The base time between eruptions with that many craters in the World.
std::uint64_t eruption_interval_ms(std::uint32_t craters);

// Whether the rules let volcanoes erupt.
bool volcanoes_enabled(const World& world, const Rules& rules);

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

// Where to draw a lump at that game time (world tiles; z the height).
std::array<double, 3> lava_position(const LavaLump& lump, std::uint64_t now_us);

// The ground height in tiles at a world position; 0 off the map and on the sea.
double lava_ground(const World& world, const assets::BuildingTable& buildings, double x, double y);

}  // namespace tavro::sim
