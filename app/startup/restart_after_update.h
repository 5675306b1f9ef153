#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavro::app {

// The program that an installed update asks to be started once the game
// screen is gone, and its arguments. Fixed at start-up, so it starts the new
// version at the old place although the running file has moved aside.
struct UpdateRestart {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    friend bool operator==(const UpdateRestart&, const UpdateRestart&) = default;
};

// Starts the program of the request; false, told through the fatal report,
// when it could not be started.
bool restart_after_update(const UpdateRestart& restart);

}  // namespace tavro::app
