#include "sim/house_services.h"

namespace tavro::sim {

// Houses keep the services and residents they were loaded with until the
// rules of houses are written.
void update_services(World&, const assets::BuildingTable&) {}
void update_services(World&, const assets::BuildingTable&, std::uint16_t) {}
void update_services(World&, const assets::BuildingTable&, std::uint16_t, const CitySet&) {}

void advance_houses(World&, const assets::BuildingTable&, std::uint32_t, std::vector<HouseEvent>*) {}

}  // namespace tavro::sim
