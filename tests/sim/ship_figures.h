#pragma once

// The four ship figures and their wrecks as the fleet's tests, fuzz targets
// and benchmarks use them.

#include <cstdint>

#include "assets/figure_table.h"
#include "sim/world/ship.h"

namespace tavro::sim::fixture {

inline constexpr std::uint16_t kSloop = 21;    // turns without waiting, 3 holds
inline constexpr std::uint16_t kFrigate = 23;  // 200 ms per eighth turn
inline constexpr std::uint32_t kSloopHealth = 32 * 100;
inline constexpr std::int32_t kSloopPrice = 1000;

inline assets::FigureTable ship_figures() {
    assets::FigureTable figures;
    figures.types.resize(40);
    for (const std::uint32_t number : assets::figure::kShips) {
        for (const std::uint32_t f : {number, number + 1}) {
            assets::FigureType& type = figures.types[f];
            type.number = static_cast<std::int32_t>(f);
            type.present = true;
            type.speed = 500;
            type.health = kSloopHealth;
            type.holds = 3;
            type.price = kSloopPrice;
        }
    }
    figures.types[kFrigate].turn_time = 200;
    figures.types[Ship::kTradeCart].present = true;
    return figures;
}

// A ship standing at the centre of the tile with three empty holds.
inline Ship ship_on_tile(std::uint8_t owner, std::int32_t x, std::int32_t y, std::uint16_t figure,
                         std::uint32_t hit_points) {
    Ship ship;
    ship.owner = owner;
    ship.figure = figure;
    ship.x = static_cast<std::uint16_t>(x);
    ship.y = static_cast<std::uint16_t>(y);
    ship.fine_x = x * 4096 + 2048;
    ship.fine_y = y * 4096 + 2048;
    ship.hit_points = hit_points;
    ship.cargo.resize(3);
    return ship;
}

}  // namespace tavro::sim::fixture
