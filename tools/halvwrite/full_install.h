#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "halvkit/core/result.h"
#include "tools/halvwrite/sample_game.h"

namespace halvwrite {

// The full-size installation: the sample's kinds of files at a real
// installation's size, for measuring the start-up the way a user meets it.

// The sample game scaled up to a world of 50 islands of 40 × 40 tiles in ten
// columns, 20 of them settled with a city of 500 houses (10,000 houses in all).
inline constexpr std::uint16_t kFullIslands = 50;
inline constexpr std::uint16_t kFullCities = 20;
inline constexpr std::uint16_t kFullIslandSide = 40;
inline constexpr std::uint16_t kFullHousesPerCity = 500;
SampleGame full_game();

// The sample's object table and about 960 kinds more (ground, trees and
// buildings of one to four tiles, with productions and costs) drawn with the
// full-size sheet's sprites: about 1,000 kinds.
std::string full_haeuser_text();
// The sample's walkers and the rest of the game's figures (soldiers in four
// colour blocks, ships, flags, animals, townsfolk, workers, effects, jugglers):
// over 100 figures on the full-size figure sheets.
std::string full_figuren_text();

// Everything the sample installation holds, at full size: the tables above,
// the 50-island game as the scenario and in every savegame slot, and the
// full-size sheets of all three zoom levels.
halvkit::core::Result<halvkit::core::Ok> write_full_installation(const std::filesystem::path& root);

}  // namespace halvwrite
