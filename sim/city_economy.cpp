#include "sim/city_economy.h"

namespace tavro::sim {

// The towns neither consume nor pay until their economy is written.
void advance_cities(World&, const assets::BuildingTable&, std::vector<CityEvent>*) {}

}  // namespace tavro::sim
