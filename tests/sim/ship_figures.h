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

}  // namespace tavro::sim::fixture
