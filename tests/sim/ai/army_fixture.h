#pragma once

// Land units and ships for the computer players' army, budget and strategy
// tests: a figure table whose four unit families deal 10, 40, 15 and 100
// damage a second, with the sloop and the cart of the fleet's tests, and
// builders of soldiers and ships at a tile.

#include <cstdint>
#include <initializer_list>

#include "assets/figure_table.h"
#include "sim/world/ship.h"
#include "sim/world/soldier.h"
#include "sim/world/world.h"
#include "tests/sim/ship_figures.h"

namespace tavro::sim::fixture {

inline constexpr std::uint16_t kSwordsman = 1;  // class 0, weight 10
inline constexpr std::uint16_t kRider = 5;      // class 1, weight 40
inline constexpr std::uint16_t kMusketeer = 9;  // class 2, weight 15
inline constexpr std::uint16_t kGunner = 13;    // class 3, weight 100
inline constexpr std::uint32_t kSwordsmanUpkeep = 4;

inline assets::FigureTable army_figures() {
    assets::FigureTable figures = ship_figures();
    struct Unit {
        std::uint16_t first;
        std::uint32_t hit_points;  // a hit, before the table's × 32
        std::uint32_t work_time;   // ms between two hits
    };
    for (const Unit u : {Unit{kSwordsman, 10, 1000}, Unit{kRider, 20, 500}, Unit{kMusketeer, 30, 2000},
                         Unit{kGunner, 100, 1000}}) {
        for (std::uint16_t f = u.first; f < u.first + 4; ++f) {
            assets::FigureType& type = figures.types[f];
            type.number = f;
            type.present = true;
            type.kind = static_cast<std::int32_t>((u.first - 1) / 4 + 1);
            type.hit = u.hit_points * 32;
            type.work_time = u.work_time;
        }
    }
    figures.soldier_upkeep = {kSwordsmanUpkeep, 6, 0, 9, 0, 0, 0, 0};
    return figures;
}

// A land unit of the figure standing a little inside the tile (x, y) of the
// world.
inline Soldier soldier_at(std::uint8_t owner, std::uint16_t figure, std::uint16_t island, std::int32_t x,
                          std::int32_t y, std::uint8_t activity = 0) {
    Soldier s;
    s.owner = owner;
    s.figure = figure;
    s.island = island;
    s.x = x * 4096 + 100;
    s.y = y * 4096 + 100;
    s.activity = activity;
    return s;
}

// A sloop of the owner with these wares in its holds (0 an empty hold).
inline Ship sloop_with(std::uint8_t owner, std::initializer_list<std::uint8_t> holds,
                       std::uint8_t cannons = 0, std::int32_t x = 40, std::int32_t y = 40) {
    Ship ship = ship_on_tile(owner, x, y, kSloop, kSloopHealth);
    ship.cargo.clear();
    for (const std::uint8_t ware : holds) {
        CargoSlot hold;
        hold.ware = ware;
        hold.amount = ware == 0 ? 0 : 32;
        ship.cargo.push_back(hold);
    }
    ship.cannons = cannons;
    return ship;
}

}  // namespace tavro::sim::fixture
