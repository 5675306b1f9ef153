/*
 * Keeps one numbering over two lists of landscapes, the built-in presets followed by the package
 * presets, which live in a single vector for the whole process. A choice number is a preset index
 * plus one, because choice 0 stands for the templates. apply_landscape_choice writes a choice into
 * the world settings, and island_preset finds the choice again by comparing islands.
 */
#include "app/startup/island_presets.h"

#include <algorithm>

#include "ui/catalogue.h"

namespace tavro::app {

namespace {

std::vector<sim::PackageLandscape>& package_presets() {
    static std::vector<sim::PackageLandscape> presets;
    return presets;
}

}  // namespace

void set_package_island_presets(std::vector<sim::PackageLandscape> presets) {
    package_presets() = std::move(presets);
}

std::size_t landscape_choices() {
    return 1 + island_preset_count();
}

std::string landscape_choice_name(std::size_t choice) {
    if (choice == 0) return ui::tr("setup.island_preset.original");
    // With five built-in and two package presets, choice 6 becomes preset 5, the first package
    // entry, and choice 99 is held at 7, so it becomes preset 6.
    const std::size_t preset = std::min(choice, island_preset_count()) - 1;
    const auto& built_in = sim::landscape_presets();
    if (preset < built_in.size()) {
        return ui::tr(std::string("setup.island_preset.").append(built_in[preset].name));
    }
    return package_presets()[preset - built_in.size()].title(ui::current_language());
}

void apply_landscape_choice(sim::WorldSettings& settings, std::size_t choice) {
    if (choice == 0) {
        // Only the shape mode changes here; the landscape values in the settings stay as they
        // were.
        settings.island_shapes = sim::IslandShapes::templates;
        return;
    }
    settings.island_shapes = sim::IslandShapes::own;
    settings.landscape = island_preset_landscape(std::min(choice, island_preset_count()) - 1);
}

std::size_t island_preset_count() {
    return sim::landscape_presets().size() + package_presets().size();
}

// The reference points into the preset lists, so set_package_island_presets ends the life of one
// to a package landscape. Copy the landscape when it must last longer.
const sim::WorldSettings::Landscape& island_preset_landscape(std::size_t preset) {
    const auto& built_in = sim::landscape_presets();
    preset = std::min(preset, island_preset_count() - 1);
    if (preset < built_in.size()) return built_in[preset].landscape;
    return package_presets()[preset - built_in.size()].landscape;
}

std::optional<std::size_t> island_preset(const sim::WorldSettings& settings) {
    if (settings.island_shapes == sim::IslandShapes::templates) return 0;
    if (settings.island_shapes != sim::IslandShapes::own) return std::nullopt;
    const auto& landscape = settings.landscape;
    for (std::size_t preset = 0; preset < island_preset_count(); ++preset) {
        const auto& candidate = island_preset_landscape(preset);
        if (!sim::same_islands(candidate, landscape)) continue;
        // When several presets have the same islands, the name decides between them; settings
        // without a name take the first match.
        if (landscape.name.empty() || candidate.name == landscape.name) return preset + 1;
    }
    return std::nullopt;
}

}  // namespace tavro::app
