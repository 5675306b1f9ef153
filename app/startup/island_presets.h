#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sim/generation/package_landscape.h"
#include "sim/generation/world_settings.h"

// The landscape choices: 0 Halvoria's island templates, 1 to 5 the built-in
// presets, then the presets of the content packages in use.
namespace tavro::app {

// Replaces the package presets; choice numbers of the old ones lose their
// meaning.
void set_package_island_presets(std::vector<sim::PackageLandscape> presets);

std::size_t landscape_choices();

// The choice's name in the current language; a choice number above the last
// counts as the last.
std::string landscape_choice_name(std::size_t choice);

// A choice number above the last counts as the last.
void apply_landscape_choice(sim::WorldSettings& settings, std::size_t choice);

// The presets without the templates: the five built-in ones and the package
// ones.
std::size_t island_preset_count();
const sim::WorldSettings::Landscape& island_preset_landscape(std::size_t preset);

// The choice the settings show: 0 for the templates, none for mixed shapes or
// own values that no preset has.
std::optional<std::size_t> island_preset(const sim::WorldSettings& settings);

}  // namespace tavro::app
