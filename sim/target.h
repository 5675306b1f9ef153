#pragma once

#include <cstdint>

namespace tavro::sim {

// What an order of a ship or land unit aims at.
struct Target {
    enum Kind : std::uint8_t {
        nothing = 0,
        point = 1,      // a world cell: x, y
        city = 2,       // island index and city number
        ship = 3,       // id
        building = 4,   // island index and island cell x, y
        soldier = 5,    // id
        half_point = 6, // a point in half cells: x, y
    };

    std::uint8_t kind = nothing;
    std::uint16_t island = 0;
    std::uint8_t city_number = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t id = 0;
    std::uint32_t extra = 0;  // carried along (a Halvoria reference number); not compared

    friend bool operator==(const Target& a, const Target& b) {
        return a.kind == b.kind && a.island == b.island && a.city_number == b.city_number && a.x == b.x &&
               a.y == b.y && a.id == b.id;
    }
};

}  // namespace tavro::sim
