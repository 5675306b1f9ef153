#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "assets/game_directory.h"
#include "halvkit/core/result.h"

// Finding the Halvoria installation at start-up, and asking the player for
// its folder when it is nowhere to be found.
namespace tavro::app {

struct GameFolderSearch {
    std::optional<assets::GameDirectory> directory;  // the installation, when one opened
    // Why none opened; meaningful only without a directory.
    halvkit::core::Error problem{halvkit::core::ErrorKind::not_found, ""};
    // The search went through the remembered folder and the usual places in
    // vain, so the player may be asked.
    bool ask = false;
    std::filesystem::path remembered;  // the remembered folder when it failed to open
};

// The installation named by --game-dir, else by HALVORIA_DIR (either is final,
// good or bad), else the remembered folder, else the first of the usual
// places. Writes one log line when the remembered folder fails; shows nothing.
GameFolderSearch find_game_folder(std::string_view game_dir, std::string_view remembered,
                                  const std::optional<std::string>& environment);

// The language of the start-up texts: the command line's, else the settings'
// unless "auto", else the first of the system's languages that has a built-in
// catalogue, else "en".
std::string startup_language(std::string_view wish, std::string_view setting);

// Asks the player in a message box to choose the installation folder with the
// folder dialog, until a good folder is chosen or the player quits. The chosen
// folder is remembered in `settings_file`. None when the player quit or no
// dialog could be shown (reported as fatal).
std::optional<assets::GameDirectory> ask_for_game_folder(const GameFolderSearch& search,
                                                         const std::filesystem::path& settings_file);

// The folder as an installation, or the one installation among its
// subfolders named with the game's number.
halvkit::core::Result<assets::GameDirectory> open_chosen_folder(const std::filesystem::path& folder);

// Why the folder is no installation, for the player (UTF-8); empty when
// nothing is missing.
std::string folder_problem(const std::filesystem::path& folder);

// The catalogue text in UTF-8 with "{1}", "{2}", ... filled by the
// arguments (UTF-8 already), for the system's dialogs.
std::string tr_utf8(std::string_view key, std::initializer_list<std::string_view> arguments = {});

// The text with its lines broken at blanks to at most `columns` characters.
std::string wrap_message(std::string_view text, std::size_t columns = 72);

// Sets the game_folder line of the settings file, keeping every other line;
// logs and leaves the file as it was when that cannot be done.
void remember_game_folder(const std::filesystem::path& settings_file, const std::filesystem::path& folder);

}  // namespace tavro::app
