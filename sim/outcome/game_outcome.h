#pragma once

#include <cstdint>

namespace tavro::sim {

// How a game ended for the player who looks at its end screen.
using GameOutcome = std::uint8_t;
inline constexpr GameOutcome kGameWon = 0;
inline constexpr GameOutcome kGameLost = 1;
inline constexpr GameOutcome kGameOpen = 2;  // the end screen is looked at while the game goes on

}  // namespace tavro::sim
