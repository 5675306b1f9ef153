#pragma once

#include <filesystem>
#include <string>

#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"

namespace halvwrite {

// Where the sample installation keeps its games, relative to its root.
inline constexpr const char* kSampleScenarioPath = "Szenes/Sample.szs";
inline constexpr const char* kSampleSavegamePath = "Savegame/game00.gam";

// The object table of the sample game: every kind its islands and records
// name, drawn with the sample sprites.
std::string sample_haeuser_text();
Bytes sample_haeuser_cod();

// "Text.cod": the sections the interface reads first, the names of the goods
// and buildings.
std::string sample_text_text();
Bytes sample_text_cod();

// "Game.dat": slot 0 holds the sample savegame.
std::string sample_game_dat();

// The complete sample installation below `root`: key files, Text.cod, fonts,
// Game.dat, the sprites, the scenario and the savegame of the sample game.
halvkit::core::Result<halvkit::core::Ok> write_sample_installation(const std::filesystem::path& root);

}  // namespace halvwrite
