#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"
#include "tools/halvwrite/sample_game.h"

namespace halvwrite {

// The endless games new games start from, one for each level (0 to 3) and
// variant (0 to 2), for one player (".szs") and for several (".szm"): mission
// number 1; seven players (the person, three computer players, the free
// traders, the pirates and the natives), each of the first four with a small
// ship at sea; TIMERS; a plan of kEndlessPlanIslands islands over the default
// 500 x 350 world (mostly left to the roll: climate decided by position, no
// template; sizes 0 to 3; one native village in each climate; two class-2
// islands fixed to templates that have native variants), its resources as a
// world plan lists them with the level's counts, and a random table. The
// variant-2 games also store their first two islands.
inline constexpr std::uint8_t kEndlessLevels = 4;
inline constexpr std::uint8_t kEndlessVariants = 3;
inline constexpr std::size_t kEndlessPlanIslands = 14;
inline constexpr std::uint8_t kEndlessStoredIslands = 2;  // in the variant-2 games
// The one game whose TIMERS chunk is short, and its length.
inline constexpr std::uint8_t kShortTimersLevel = 3;
inline constexpr std::uint8_t kShortTimersVariant = 1;
inline constexpr std::size_t kShortTimersBytes = 100;
// The buildings the plan's resource entries name: the ore mine (large and
// small ore), the gold mine, the six plantation crops (goods 46 to 51, in
// that order) and the goldsmith (the treasures, good 21).
inline constexpr std::uint32_t kEndlessOreMine = 22401;
inline constexpr std::uint32_t kEndlessGoldMine = 22405;
inline constexpr std::uint32_t kEndlessCrops[6] = {21336, 21342, 21340, 21332, 21344, 21338};
inline constexpr std::uint32_t kEndlessTreasures = 20533;

SampleGame endless_game(std::uint8_t level, std::uint8_t variant, bool multiplayer);
Bytes endless_scenario(std::uint8_t level, std::uint8_t variant, bool multiplayer);
// "Szenes/Endlosspiel<level><variant>.szs" (".szm"), relative to the root.
std::string endless_scenario_path(std::uint8_t level, std::uint8_t variant, bool multiplayer);

// All 24 of them below the installation's root.
halvkit::core::Result<halvkit::core::Ok> write_endless_games(const std::filesystem::path& root);

}  // namespace halvwrite
