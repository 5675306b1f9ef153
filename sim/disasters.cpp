#include "sim/disasters.h"

#include "sim/world.h"

namespace tavro::sim {

// No fire or plague breaks out, spreads or ends until their rules are
// written; the loaded disasters stay as they are.
void recount_disasters(World&) {}

void advance_city_events(World&, const assets::BuildingTable&, const Rules&, std::vector<DisasterEvent>*,
                         std::vector<RobberSpawn>*) {}

void advance_disasters(World&, const assets::BuildingTable&, const Rules&, std::vector<DisasterEvent>*,
                       std::vector<ConstructionEvent>*) {}

const Disaster* disaster_at(const World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    for (const Disaster& d : world.disasters) {
        if (d.island == island && d.x == x && d.y == y) return &d;
    }
    return nullptr;
}

}  // namespace tavro::sim
