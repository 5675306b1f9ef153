#pragma once

#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;

// A notice of the towns' economy.
struct CityEvent {
    enum class Kind : std::uint8_t {
        shortage = 0,
        hunger = 1,
        level = 2,
        monument = 3,
        material_lock = 4,
        population = 5,
        running_low = 6,
    };

    Kind kind = Kind::shortage;
    std::uint16_t island = 0;
    std::uint8_t city = 0;
    std::uint8_t player = 255;
    std::uint8_t ware = 0;      // shortage, hunger, running_low
    std::uint8_t level = 0;     // level
    std::uint8_t message = 0;   // population
    std::uint16_t minutes = 0;  // running_low
    std::uint8_t warned = 0;    // shortage: the ware's warned flag in the city's ledger

    friend bool operator==(const CityEvent&, const CityEvent&) = default;
};

// The cities step: consumption, taxes, running costs and levels of every city.
void advance_cities(World& world, const assets::BuildingTable& buildings, std::vector<CityEvent>* events);

}  // namespace tavro::sim
