#pragma once

#include <cstdint>

namespace tavro::render {

enum class BuildingFigureRole : std::uint8_t {
    flag = 0,
    smoke = 1,
    status_sign = 2,
    house_sign = 3,
    market_sign = 4,
    ore_mountain = 5,
};

// One small figure a building carries: a flag, smoke, a sign or an ore
// mountain, at a world position (tiles) and lift (half tile widths).
struct BuildingFigure {
    BuildingFigureRole role = BuildingFigureRole::flag;
    double x = 0.0;
    double y = 0.0;
    double height = 0.0;
    std::uint16_t figure = 0;
    std::uint8_t owner = 255;  // of the building's cell
    std::uint8_t phase = 0;    // animation offset from the building's origin
    std::uint16_t island = 0;
    std::uint16_t cell_x = 0;  // the building's origin cell on the island
    std::uint16_t cell_y = 0;

    friend bool operator==(const BuildingFigure&, const BuildingFigure&) = default;
};

}  // namespace tavro::render
