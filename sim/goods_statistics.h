#pragma once

#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct CityEvent;

// Closes the goods minute of every city and warns of wares running low;
// `events` may be null.
void close_goods_minute(World& world, const assets::BuildingTable& buildings, std::vector<CityEvent>* events);

}  // namespace tavro::sim
