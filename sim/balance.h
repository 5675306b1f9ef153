#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/world/climate.h"

namespace tavro::sim {

// A package's value of one field of a building type or a figure.
struct BuildingValue {
    std::uint32_t building = 0;  // building id
    std::uint8_t type = 0;       // which field
    std::uint32_t value = 0;
    friend bool operator==(const BuildingValue&, const BuildingValue&) = default;
};
struct FigureValue {
    std::uint32_t figure = 0;  // figure number
    std::uint8_t type = 0;
    std::uint32_t value = 0;
    friend bool operator==(const FigureValue&, const FigureValue&) = default;
};

// A computer players' build order; its fields come with the computer players.
struct ComputerOrder {
    friend bool operator==(const ComputerOrder&, const ComputerOrder&) = default;
};

inline constexpr std::size_t kBalanceNumbers = 82;

// Halvoria's values of the general balance numbers.
inline constexpr std::array<std::uint32_t, kBalanceNumbers> kDefaultBalance = {
    50,   10,    60,   10,  6,    19,    4,   3791, 379,   500,  799, 8,    4733,  797,  9376, 1793, 7,
    3,    19,    13,   15,  9,    19,    9,   19,   9,     2,    600, 22,   24,    95,   3000, 8001, 170,
    8001, 15001, 8001, 250, 6001, 20001, 340, 6001, 25001, 951,  400, 500,  15001, 1101, 8001, 7,    4,
    1200, 480,   1200, 120, 6,    120,   11,  135,  4,     4000, 1,   2,    4,     3,    350,  2000, 40,
    75,   25,    60,   10,  150,  125,   80,  2000, 150,   15,   6,   1500, 30,    5};

struct Balance {
    std::array<std::uint32_t, kBalanceNumbers> general = kDefaultBalance;
    std::vector<BuildingValue> building_values;  // ascending by building, then type
    std::vector<FigureValue> figure_values;      // ascending by figure, then type
    std::vector<ComputerOrder> computer_orders;
    std::vector<Climate> climates;  // the packages' climates; an island's climate number is 1-based

    // The free traders' tons of one ware held at most, tons of one ware
    // bought at one visit, and seconds between two restocks.
    std::uint32_t trader_max_held() const { return general[0]; }
    std::uint32_t trader_max_buy() const { return general[1]; }
    std::uint32_t trader_restock_seconds() const { return general[2]; }
    // Seconds between two training cycles of a castle.
    std::uint32_t interval_seconds() const { return general[3]; }
    // How far from a ship its land units may come ashore, in tiles.
    std::uint32_t unload_range() const { return general[4]; }
    // The chance out of 128 that a fire tries to spread in a disasters step.
    std::uint32_t fire_spread() const { return general[5]; }
    // How far a plague reaches, in tiles.
    std::uint32_t plague_radius() const { return general[6]; }

    // The computer players' armies: residents per unit of the population's
    // army, and the share of the strongest rival's army aimed at, in percent.
    std::uint32_t inhabitants_per_unit() const { return general[67]; }
    std::uint32_t rival_army_percent() const { return general[68]; }
    // Their strategy: seconds between two plans and the seconds each game
    // level takes off; the army in percent for the goal military, a
    // conqueror and a trader; the most colony money with the goals gold and
    // land; how much stronger a rival must be in percent; what a person's
    // army weighs more per game level above 1, in percent; and the units and
    // gold a war asks for.
    std::uint32_t strategy_seconds() const { return general[70]; }
    std::uint32_t strategy_level_seconds() const { return general[71]; }
    std::uint32_t military_army_percent() const { return general[72]; }
    std::uint32_t conqueror_army_percent() const { return general[73]; }
    std::uint32_t trader_army_percent() const { return general[74]; }
    std::uint32_t land_colony_money() const { return general[75]; }
    std::uint32_t pressure_percent() const { return general[76]; }
    std::uint32_t human_threat_percent() const { return general[77]; }
    std::uint32_t war_units() const { return general[78]; }
    std::uint32_t war_money() const { return general[79]; }
    // Their budget: the minutes it looks ahead, and the minutes of uncovered
    // costs it keeps as a cushion.
    std::uint32_t horizon_minutes() const { return general[80]; }
    std::uint32_t cushion_minutes() const { return general[81]; }

    friend bool operator==(const Balance&, const Balance&) = default;
};

}  // namespace tavro::sim
