#pragma once

#include <string>

namespace tavro::app {

// The syntax error of a map script with its line, from a compile in a
// sandbox of its own; empty when it compiles or is empty.
std::string script_problem(const std::string& script);

}  // namespace tavro::app
