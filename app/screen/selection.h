#pragma once

#include <cstdint>

namespace tavro::app {

// What the interface has selected: a building's cell, a ship, one of the list
// windows or the treaties view. The interface numbers every new selection, so
// that a panel can tell a fresh one from the same one kept.
struct Selection {
    enum class Kind : std::uint8_t {
        none = 0,
        building = 1,
        ship = 2,
        ship_list = 3,
        city_list = 4,
        diplomacy = 5,
    };

    Kind kind = Kind::none;
    std::uint16_t island = 0;  // a building: its island and origin cell there
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint32_t ship = 0;     // a ship's id
    std::uint8_t player = 255;  // the other player of the treaties view
    std::uint16_t repeat = 0;   // clicks on the same building since it was selected
    std::int32_t serial = 0;

    friend bool operator==(const Selection&, const Selection&) = default;
};

}  // namespace tavro::app
