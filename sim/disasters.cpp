#include "sim/disasters.h"

namespace tavro::sim {

// No fire or plague breaks out, spreads or ends until their rules are
// written; the loaded disasters stay as they are.
void recount_disasters(World&) {}

void advance_city_events(World&, const assets::BuildingTable&, const Rules&, std::vector<DisasterEvent>*,
                         std::vector<RobberSpawn>*) {}

void advance_disasters(World&, const assets::BuildingTable&, const Rules&, std::vector<DisasterEvent>*,
                       std::vector<ConstructionEvent>*) {}

}  // namespace tavro::sim
