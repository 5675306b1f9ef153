#pragma once

#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct ConstructionEvent;

// Gives up the cities whose buildings were razed; answers how many.
std::uint64_t give_up_razed_cities(World& world, const assets::BuildingTable& buildings,
                                   std::vector<ConstructionEvent>* events);

}  // namespace tavro::sim
