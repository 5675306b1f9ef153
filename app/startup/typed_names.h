#pragma once

#include <string>
#include <string_view>

// Names the player types (the player's name, remembered hosts, savegame
// names) are held in Windows-1252 like the game's own texts.
namespace tavro::app {

// A name as a file or the command line gives it: UTF-8 is converted to
// Windows-1252 (other bytes are taken as they are), then cleaned.
std::string from_file(std::string_view text);

// Without control bytes, byte 127 and the five bytes Windows-1252 leaves
// undefined, trimmed of blanks.
std::string clean_name(std::string_view text);

}  // namespace tavro::app
