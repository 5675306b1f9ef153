#pragma once

#include <cstdint>
#include <vector>

#include "sim/city_set.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;

// A house that rose, fell back or was left empty.
struct HouseEvent {
    enum class Kind : std::uint8_t { upgraded = 0, downgraded = 1, abandoned = 2 };

    Kind kind = Kind::upgraded;
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t resident_class = 0;  // after the change; abandoned: the class it had

    friend bool operator==(const HouseEvent&, const HouseEvent&) = default;
};

// Which public services reach each house, on every island.
void update_services(World& world, const assets::BuildingTable& buildings);
// The same on one island.
void update_services(World& world, const assets::BuildingTable& buildings, std::uint16_t island);
// The same for the sources and houses of the listed cities of one island.
void update_services(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                     const CitySet& cities);

// The houses step: residents come and go, houses rise and fall.
void advance_houses(World& world, const assets::BuildingTable& buildings, std::uint32_t elapsed_ms,
                    std::vector<HouseEvent>* events);

}  // namespace tavro::sim
