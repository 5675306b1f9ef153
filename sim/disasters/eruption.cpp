#include "sim/disasters/eruption.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::sim {

bool erupt(World& world, CraterRef crater, std::uint16_t strength, bool announce,
           std::vector<VolcanoEvent>* events) {
    if (crater.island >= world.islands.size()) {
        return false;
    }
    const auto& craters = world.islands[crater.island].craters;
    const bool known = std::any_of(craters.begin(), craters.end(),
                                   [&](const Crater& c) { return c.x == crater.x && c.y == crater.y; });
    if (!known) {
        return false;
    }
    const bool first = world.volcanoes.eruptions.empty();
    Eruption eruption;
    eruption.island = crater.island;
    eruption.x = crater.x;
    eruption.y = crater.y;
    eruption.strength = strength;
    world.volcanoes.eruptions.push_back(eruption);
    if (events != nullptr) {
        events->push_back({VolcanoEvent::started, crater.island, crater.x, crater.y, announce && first});
    }
    return true;
}

// Volcanoes stay quiet, and a started eruption stands still, until their
// rules are written.
void roll_eruptions(World&, const Rules&, std::vector<VolcanoEvent>*) {}

void advance_volcanoes(World&, const assets::BuildingTable&, std::uint32_t, std::vector<VolcanoEvent>*,
                       std::vector<DisasterEvent>*, std::vector<ConstructionEvent>*) {}

}  // namespace tavro::sim
