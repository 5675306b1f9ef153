#pragma once

#include <string>
#include <string_view>

#include "app/startup/endless_setup.h"

// A setup as text, one "key = value" line a setting, under a key prefix
// ("endless.", "scenario.", "multiplayer.") or none (the lobby's text).
namespace tavro::app {

std::string write_setup(const EndlessSetup& setup, std::string_view prefix);

// One line whose prefix was removed. True when the key is a setup key,
// whether or not its value could be taken.
bool read_setup_line(EndlessSetup& setup, std::string_view key, std::string_view value);

// Every line of the text whose key begins with the prefix.
void read_setup(EndlessSetup& setup, std::string_view text, std::string_view prefix);

}  // namespace tavro::app
