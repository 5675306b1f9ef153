#pragma once

#include <array>
#include <cstdint>

namespace tavro::assets::scoring {

// Points for a player's gold: the first step whose threshold the gold
// reaches gives its points; none gives 0.
struct MoneyStep {
    std::int64_t gold = 0;
    std::int64_t points = 0;
};

inline constexpr std::array<MoneyStep, 7> kMoneySteps = {{
    {10000000, 5000},
    {5000000, 4000},
    {1000000, 3000},
    {500000, 2500},
    {250000, 2000},
    {100000, 1500},
    {50000, 1000},
}};

}  // namespace tavro::assets::scoring
