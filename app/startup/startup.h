#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup/command_line.h"
#include "assets/game_directory.h"

namespace tavro::app {

// The savegame file a name given on the command line stands for: the file of
// the last Game.dat slot of that name (letters compared without case), else
// "Savegame/<name>" with ".gam" added unless it already ends in ".gam" or
// ".GAM".
std::string savegame_file_name(std::string_view name, const assets::GameDirectory& installation);

// The game file to open: a --load path as it stands, else the game name
// looked up in the installation, else the name itself as a path.
std::filesystem::path game_file_to_open(const CommandLine& line, std::string_view game_name,
                                        const assets::GameDirectory& installation);

// A new endless game's options from the command line, the world start and the
// game id; writes the start-up's log line about it.
sim::NewGameOptions endless_game(const CommandLine& line, const sim::WorldStart& start,
                                 std::uint32_t game_id);

// The fixed clock's step: 16 ms for a run with a frame count outside
// multiplayer, else 0 for the real clock.
std::uint32_t clock_step(const ViewerOptions& options);

// Two 32-bit numbers from the system's random source, drawn in turn.
using RandomDraw = std::function<std::uint32_t()>;

class MapViewer;
// Told of the start-up's steps and of every frame shown, for measuring them;
// the game screen's milestone seam.
using Milestones = std::function<void(MapViewer*, std::string_view)>;

// The start-up from the command line to the game screen's exit code. The
// random source is the system's unless a test gives one.
int run_program(int argc, const char* const* argv, RandomDraw draw = {}, Milestones milestones = {});

}  // namespace tavro::app
