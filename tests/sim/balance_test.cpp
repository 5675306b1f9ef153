#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "sim/balance.h"

namespace tavro::sim {
namespace {

// The computer players' numbers by their place among the general numbers
// and their original values.
TEST(Balance, TheComputersNumbersReadTheirPlaces) {
    struct Number {
        const char* key;
        std::size_t place;
        std::uint32_t original;
        std::uint32_t (Balance::*read)() const;
    };
    const Number numbers[] = {
        {"inhabitants_per_unit", 67, 40, &Balance::inhabitants_per_unit},
        {"rival_army_percent", 68, 75, &Balance::rival_army_percent},
        {"strategy_seconds", 70, 60, &Balance::strategy_seconds},
        {"strategy_level_seconds", 71, 10, &Balance::strategy_level_seconds},
        {"military_army_percent", 72, 150, &Balance::military_army_percent},
        {"conqueror_army_percent", 73, 125, &Balance::conqueror_army_percent},
        {"trader_army_percent", 74, 80, &Balance::trader_army_percent},
        {"land_colony_money", 75, 2000, &Balance::land_colony_money},
        {"pressure_percent", 76, 150, &Balance::pressure_percent},
        {"human_threat_percent", 77, 15, &Balance::human_threat_percent},
        {"war_units", 78, 6, &Balance::war_units},
        {"war_money", 79, 1500, &Balance::war_money},
        {"horizon_minutes", 80, 30, &Balance::horizon_minutes},
        {"cushion_minutes", 81, 5, &Balance::cushion_minutes},
    };
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.key);
        Balance balance;
        EXPECT_EQ((balance.*n.read)(), n.original);
        balance.general[n.place] = 777;
        EXPECT_EQ((balance.*n.read)(), 777u);
    }
}

}  // namespace
}  // namespace tavro::sim
