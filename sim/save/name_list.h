#pragma once

// A list of (language, text) names as the package sections save them: two
// strings per name.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/save/payload.h"

namespace tavro::sim::save {

using NameList = std::vector<std::pair<std::string, std::string>>;

inline void write_names(Writer& out, const NameList& names, std::uint32_t minimum) {
    out.list(names, minimum, [&](const std::pair<std::string, std::string>& name) {
        out.string(name.first);
        out.string(name.second);
    });
}

inline void read_names(Reader& in, NameList& names, std::uint32_t minimum) {
    in.list(names, minimum, [&](std::pair<std::string, std::string>& name) {
        in.string(name.first);
        in.string(name.second);
    });
}

}  // namespace tavro::sim::save
