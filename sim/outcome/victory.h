#pragma once

#include <cstdint>

#include "sim/rules.h"

namespace tavro::sim {

// The bits of the conditions in force: 0 inhabitants, 1 class inhabitants,
// 2 money, 3 balance, 4 eliminate, 5 islands, 6 score, 7 monument. The time
// limit is no condition of its own.
std::uint32_t victory_required(const VictoryConditions& conditions);

}  // namespace tavro::sim
