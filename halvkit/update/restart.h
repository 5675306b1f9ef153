#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::update {

// The canonical path of the running program's file (links resolved).
core::Result<std::filesystem::path> executable_path();

// Starts the program file (used as given, never searched for) with the
// arguments after its name, in a session of its own and with this process's
// environment, and returns at once: the child is never waited for.
core::Result<core::Ok> start_program(const std::filesystem::path& path,
                                     const std::vector<std::string>& arguments);

}  // namespace halvkit::update
