#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::assets {

// The prefix of a package data file's warning about one line: the file's
// label ("<package>/<file>"), " line ", the line number and ": ".
std::string line_of(std::string_view label, std::uint64_t line);

}  // namespace tavro::assets
