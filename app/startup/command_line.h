#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup/viewer_options.h"
#include "halvkit/core/result.h"
#include "sim/generation/new_game.h"

namespace tavro::app {

// The program's arguments: the game screen's options and what main settles
// before the game screen exists.
struct CommandLine {
    ViewerOptions options;
    std::string game_dir;
    std::string scenario = "Szenes/Das Atoll.szs";  // relative to the installation
    std::string savegame;                           // a name in the installation's Game.dat
    std::string load;                               // a path, never looked up in the installation
    std::string editor_file;
    std::optional<sim::NewGameOptions> new_game;
    std::optional<std::uint8_t> layout;  // which of an endless level's three maps
    std::optional<std::uint64_t> seed;
    bool dialogs = true;  // message boxes and the game-folder question
};

// Reads the arguments after the program's path. The first bad one ends the
// reading with an error of kind 2 that names it. Reads no file, prints
// nothing.
halvkit::core::Result<CommandLine> parse_command_line(int argc, const char* const* argv);

// Appends the events of an --input text ("move X,Y@F;key K+ctrl@F;..."),
// each as soon as it is read; false at the first bad one.
bool parse_input(std::string_view events, std::vector<ViewerOptions::ScriptedInput>& out);

// What main prints after a command-line error.
extern const std::string_view kUsage;

}  // namespace tavro::app
