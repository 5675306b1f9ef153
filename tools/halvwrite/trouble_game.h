#pragma once

#include <cstdint>
#include <utility>

#include "tools/halvwrite/sample_game.h"

namespace halvwrite {

// The town in trouble: the sample game whose home island reaches eight rows
// further south, where Halvstad has a clinic, a lodge by a forest of ripe
// trees and grass with two deer spots, and a crater; its fire well stands
// east of the farm. Tiles are the home island's own.
inline constexpr std::uint16_t kSampleCrater = 1108;  // 21108, the crater the game knows by id
inline constexpr std::uint16_t kSampleFireWell = 2312;
inline constexpr std::uint16_t kSampleLodge = 1501;
inline constexpr std::uint16_t kSampleTreeRipe = 1402;
inline constexpr std::uint16_t kSampleMeadow = 1403;  // ripe grass
inline constexpr std::uint16_t kTroubleHeight = 20;
inline constexpr std::pair<std::uint8_t, std::uint8_t> kTroubleFireWell{9, 8};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kTroubleClinic{2, 12};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kTroubleLodge{6, 13};
inline constexpr std::pair<std::uint8_t, std::uint8_t> kTroubleCrater{1, 14};  // 4 x 4
inline constexpr std::pair<std::uint8_t, std::uint8_t> kTroubleDeerSpots[2] = {{8, 15}, {9, 17}};
SampleGame trouble_game();
Bytes trouble_scenario();

// Where the sample installation keeps it, relative to its root.
inline constexpr const char* kTroubleScenarioPath = "Szenes/Trouble.szs";

}  // namespace halvwrite
