#pragma once

#include <map>
#include <string>
#include <string_view>

#include "sim/generation/world_settings.h"

namespace tavro::sim {

// A landscape preset that a content package brings.
struct PackageLandscape {
    std::string name;  // "<package>:<name>"
    // Titles in Windows-1252 by language code; the empty code holds the title
    // given without a language.
    std::map<std::string, std::string, std::less<>> titles;
    WorldSettings::Landscape landscape;  // named like the preset

    // The title for that language, else the one without a language, else the
    // English one, else that of the smallest code, else the name.
    const std::string& title(std::string_view language) const;
};

}  // namespace tavro::sim
