#pragma once

#include <filesystem>
#include <optional>

namespace tavro::app {

// SDL's preference folder of the program, which SDL creates; none when SDL
// can give none (SDL_GetError says why).
std::optional<std::filesystem::path> preference_folder();

// The folder of the program's own files: settings, keys, saves, logs. It is
// the preference folder; without one it is a private folder in the system's
// temporary folder, chosen once per process and named in a warning. Never
// fails.
std::filesystem::path data_folder();

}  // namespace tavro::app
