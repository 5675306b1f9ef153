#pragma once

#include <cstdint>
#include <utility>

#include "tools/halvwrite/sample_game.h"

namespace halvwrite {

// What the skirmish adds for commanding the land forces: Halvstad's castle
// holds 1 t of swords and nothing in its queue, the town's store 4 t of
// swords; the person's empty ship lies off the town island's east coast; and
// Bertram's Westhafen on the second island keeps a watch tower. The ship's
// tile is the world's, the tower's the second island's own.
inline constexpr std::uint16_t kSkirmishCastleSwords = 32;
inline constexpr std::uint16_t kSkirmishStoreSwords = 4 * 32;
inline constexpr std::pair<std::uint16_t, std::uint16_t> kSkirmishShipAt{33, 23};
inline constexpr std::uint16_t kSkirmishShipId = 13;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kSkirmishRivalTower{6, 5};
inline constexpr std::uint8_t kSkirmishRival = 1;

void arm_skirmish(SampleGame& game);

}  // namespace halvwrite
