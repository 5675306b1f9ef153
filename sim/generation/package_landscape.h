#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The first preset of exactly that full name, or null.
const PackageLandscape* find_package_landscape(std::span<const PackageLandscape> presets,
                                               std::string_view name);

// Appends the presets of one package's landscapes.toml to `landscapes`, the
// list all packages share in load order. It never fails: every fault is a
// warning that begins with "<package>/landscapes.toml", and only the faulty
// preset, starting point or key is passed over.
void apply_landscapes_file(std::vector<PackageLandscape>& landscapes, std::string_view package,
                           std::string_view text, std::vector<std::string>& warnings);

}  // namespace tavro::sim
