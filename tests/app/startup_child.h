#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace tavro_test {

// Runs a scenario of app_startup_child (startup_child.cpp) with exactly the
// variables given, besides SDL's dummy drivers and the sanitizers' settings.
inline ChildResult run_startup(std::vector<std::string> arguments, std::vector<std::string> environment,
                               ChildError error_kind = ChildError::pipe,
                               const std::filesystem::path& error_file = {}) {
    arguments.insert(arguments.begin(), TAVRO_STARTUP_CHILD);
    environment.push_back("SDL_VIDEO_DRIVER=dummy");
    environment.push_back("SDL_AUDIO_DRIVER=dummy");
    for (std::string& variable : sanitizer_environment()) environment.push_back(std::move(variable));
    return run_child(arguments, environment, error_kind, error_file);
}

}  // namespace tavro_test
