#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::audio {

// The installation's effect files by effect number 0 to 92: the relative
// path "SAMPLES/" + name + ".wav", or none for numbers above 92 and for the
// numbers that have no file.
std::optional<std::string> sample_file(std::uint16_t effect);

// Every effect number whose file name equals `name` in any case, ascending.
std::vector<std::uint16_t> samples_named(std::string_view name);

}  // namespace tavro::audio
