#include <cstdio>
#include <new>

#include "app/screen/map_viewer.h"
#include "app/screen/mod_rules.h"
#include "halvkit/platform/clock.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"
#include "ui/interface_sprites.h"

namespace tavro::app {

namespace {

void print_warnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) std::fprintf(stderr, "mods: %s\n", warning.c_str());
}

}  // namespace

void MapViewer::load_package_scenarios() {
    std::vector<std::string> warnings;
    package_scenarios = assets::load_package_scenarios(active_packages, warnings);
    package_campaigns = assets::load_package_campaigns(active_packages, package_scenarios, warnings);
    print_warnings(warnings);
}

void MapViewer::use_game_packages(bool force) {
    std::vector<std::string> warnings;
    const sim::World& world = state->world;

    std::vector<assets::ModPackage> candidates = active_packages;
    candidates.insert(candidates.end(), cached_packages.begin(), cached_packages.end());
    const std::vector<assets::ModPackage> in_use =
        world.packages ? assets::packages_for(candidates, *world.packages, warnings) : active_packages;

    std::vector<std::filesystem::path> folders;
    for (const assets::ModPackage& package : in_use) folders.push_back(package.folder);
    if (force || folders != package_folders) {
        package_folders = std::move(folders);
        // The language is applied here only again, never for the first time.
        if (language_applied) apply_language();
    }

    std::vector<assets::PackageIcon> icons = load_package_icons(in_use, warnings);
    ui::set_package_arms(load_package_arms(in_use, icons, warnings));
    ui::set_interface_sprites(load_package_interface(in_use, icons, directory.texts != nullptr, warnings));
    ui::set_package_icons(std::move(icons));
    // Textures made from the old icons would show under the new numbers.
    if (hud && hud->ui) hud->ui->forget_package_icons();

    messages = MessageTable();
    messages.load_mods(in_use, warnings);
    if (video) video->set_package_videos(messages.package_videos);

    ui::set_build_menu(
        ui::load_build_menu_mods(ui::original_build_menu(), in_use, buildings, warnings, own_buildings));
    // Another build menu may list other types.
    build_tool.table_replaced();

    try {
        std::vector<script::PackageScript> scripts = script::read_package_scripts(in_use, warnings);
        if (!world.package_scenario.empty()) {
            const auto scenarios = assets::load_package_scenarios(in_use, warnings);
            if (const auto scenario = assets::find_scenario(scenarios, world.package_scenario)) {
                if (auto script = script::read_scenario_script(*scenario, warnings)) {
                    scripts.push_back(std::move(*script));
                }
            } else {
                warnings.push_back(world.package_scenario +
                                   ": the game's scenario is not installed; its script does not run");
            }
        }
        if (!world.scenario_script.empty() && !state->restored) {
            scripts.push_back(script::PackageScript{"scenario", world.scenario_script, "scenario"});
        }
        state->use_scripts(std::move(scripts));
    } catch (const std::bad_alloc&) {
        warnings.push_back("not enough memory for the scripts");
    }
    print_warnings(warnings);

    if (!world.packages) return;
    const auto missing = assets::missing_packages(*world.packages, assets::content_of(candidates));
    if (missing.empty()) return;
    std::string labels;
    for (const assets::ContentPackage& package : missing) {
        if (!labels.empty()) labels += ", ";
        labels += assets::package_label(package);
    }
    presenter.notify(ui::tr("notice.packages", {labels}), "notice.packages " + labels,
                     halvkit::platform::ticks_ms());
}

}  // namespace tavro::app
