/*
 * Reads the player's packages, lays their rules over the installation's tables and hands the
 * results to the map, the sound, the interface and the scripts. A reload goes from packages to
 * scenarios, world presets, installation tables and rules, because later steps read what earlier
 * ones stored in the viewer. Tables pass through three stages: the installed ones are copied to
 * the base tables, which the packages extend, and the base tables are copied to the live ones,
 * which take the running world's values. Turning a mod on or off and adopting a received one
 * change the settings first and then reload, and mods_model describes the outcome for the mods
 * page.
 */
#include <algorithm>
#include <cstdio>
#include <new>

#include "app/menus/main_menu.h"
#include "app/screen/map_viewer.h"
#include "app/screen/mod_rules.h"
#include "app/startup/data_folder.h"
#include "app/startup/island_presets.h"
#include "assets/figure_images.h"
#include "assets/load_order.h"
#include "assets/received_packages.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/platform/clock.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/building_values.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"
#include "ui/interface_sprites.h"

namespace tavro::app {

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

void print_warnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) std::fprintf(stderr, "mods: %s\n", warning.c_str());
}

fs::path mods_folder() {
    return data_folder() / "mods";
}

bool switched_off(const AppSettings& settings, std::string_view id) {
    return std::find(settings.disabled_mods.begin(), settings.disabled_mods.end(), id) !=
           settings.disabled_mods.end();
}

// The package's name for the player, or its id when it has none.
std::string display_name(std::span<const assets::ModPackage> packages, std::string_view id) {
    const auto found = std::find_if(packages.begin(), packages.end(),
                                    [&](const assets::ModPackage& p) { return p.id == id; });
    // One branch is a temporary, so the result is a temporary string in both cases, and the
    // reference keeps it alive to the end of the function.
    const std::string& name = found != packages.end() && !found->name.empty() ? found->name : std::string(id);
    return hc::utf8_to_cp1252(name);
}

std::string display_names(std::span<const assets::ModPackage> packages, std::span<const std::string> ids) {
    std::string names;
    for (const std::string& id : ids) {
        if (!names.empty()) names += ", ";
        names += display_name(packages, id);
    }
    return names;
}

// --- reading the packages again, step by step ---

void load_packages_anew(MapViewer& v) {
    std::vector<std::string> warnings;
    v.active_packages = assets::load_mod_packages(mods_folder(), warnings, v.settings.disabled_mods);
    print_warnings(warnings);
}

// Works from active_packages, so it must run after load_packages_anew has replaced them.
void offer_package_worlds(MapViewer& v) {
    set_package_island_presets(logged_landscapes(v.active_packages));
    v.options.world_start.package_islands = logged_islands(v.active_packages);
}

// The installation's table loaded again with the data fixes, or the one
// loaded before when it cannot be.
template <typename Table, typename Fix>
void load_installed(Table& installed, const assets::GameDirectory& directory, bool fixes, Fix fix,
                    const char* what) {
    auto loaded = Table::load(directory);
    // A kept table also keeps the data fixes it was loaded with, or the lack of them, even if the
    // setting has changed since.
    if (!loaded.ok()) {
        std::fprintf(stderr, "mods: %s: %s; the table loaded before is kept\n", what,
                     loaded.error().message.c_str());
        return;
    }
    // The fixes run on the freshly loaded table only, so no table gets them twice.
    installed = std::move(loaded).value();
    if (fixes) {
        for (const std::string_view change : fix(installed)) {
            // A string_view need not end in a null character, so its length is passed along.
            std::fprintf(stderr, "data fix %.*s\n", static_cast<int>(change.size()), change.data());
        }
    }
}

void load_installation_tables(MapViewer& v) {
    // The option for original data wins over the player's setting: with both on, no fixes are
    // applied.
    const bool fixes = v.settings.data_fixes && !v.options.original_data;
    load_installed(v.installed_buildings, v.directory, fixes, assets::fixes::fix_buildings, "buildings");
    load_installed(v.installed_figures, v.directory, fixes, assets::fixes::fix_figures, "figures");
}

// The packages' rules over the base tables become the screen's; the music
// and sounds are left in `rules` for the sound.
void take_rules(MapViewer& v, ModRules& rules) {
    v.factions = std::move(rules.factions);
    v.faction_replacements = std::move(rules.faction_replacements);
    v.balance = std::move(rules.balance);
    v.own_buildings = std::move(rules.own_buildings);
    v.own_figures = std::move(rules.own_figures);
    v.own_units = std::move(rules.own_units);
    v.own_ships = std::move(rules.own_ships);
    // An interface that already exists holds its own lists of ships and units, so it gets copies
    // here; without one there is nothing to update.
    if (v.hud) {
        v.hud->package_ships = v.own_ships;
        v.hud->package_units = v.own_units;
    }
    v.goods = std::move(rules.goods);
    v.resident_classes = std::move(rules.classes);
    v.infra_levels = std::move(rules.levels);
    v.figure_looks = std::move(rules.figure_looks);
    // Read from v.balance, because rules.balance was moved from further up.
    v.options.world_start.climates = v.balance.climates;
}

// The packages add to the tables they are read over, so every reading starts
// from the installation's own.
ModRules read_package_rules(MapViewer& v) {
    v.base_buildings = v.installed_buildings;
    v.base_figures = v.installed_figures;
    ModRules rules = logged_mod_rules(v.rule_packages(), v.base_buildings, v.base_figures);
    take_rules(v, rules);
    // After take_rules only the images, building images, flags, music and sounds in the returned
    // rules still hold what was read; the other fields have been moved into the viewer.
    return rules;
}

void give_sound(MapViewer& v, ModRules& rules) {
    // Without sound the music and sounds just stay in the rules and go away with them.
    if (!v.sound) return;
    v.sound->set_package_music(std::move(rules.music));
    v.sound->set_package_sounds(rules.sounds);
}

// Starts from a whole copy of the base table, so nothing from an earlier rebuild adds up. The
// values come from the running world's balance, not from v.balance, which holds what the packages
// say now. Needs a loaded state.
void rebuild_live_figures(MapViewer& v) {
    v.figures = v.base_figures;
    sim::apply_figure_values(v.figures, v.base_figures, v.state->world.balance);
    assets::apply_figure_looks(v.figures, v.base_figures, v.figure_looks);
}

// The new graphics inputs replace the old ones, and the map's graphics are
// prepared anew, when asked or when they differ.
void renew_graphics(MapViewer& v, ModRules& rules, bool always) {
    const bool same = rules.images == v.package_images && rules.building_images == v.sprite_redirects &&
                      rules.flags == v.package_flags;
    // When nothing differs and nobody insists, the costly reload of the graphics is skipped and
    // the old inputs stay.
    if (!always && same) return;
    // The three inputs are stored before the reload, so that the graphics are prepared from the
    // new ones.
    v.package_images = std::move(rules.images);
    v.sprite_redirects = std::move(rules.building_images);
    v.package_flags = std::move(rules.flags);
    v.reload_graphics();
}

void rebuild_live_buildings(MapViewer& v) {
    const sim::World& world = v.state->world;
    // The live table is overwritten as a whole, then balance, resident classes and infrastructure
    // levels are applied in turn, each with the unchanged base table beside it to work from. All
    // three come from the running world, not from the viewer's copies of the package rules.
    v.buildings = v.base_buildings;
    sim::apply_building_values(v.buildings, v.base_buildings, world.balance);
    sim::apply_resident_classes(v.buildings, v.base_buildings, world.resident_classes);
    sim::apply_infra_levels(v.buildings, v.base_buildings, world.levels);
    // What pointed into the old table is made again from the new one.
    v.build_tool.table_replaced();
    v.state->simulation.table_replaced();
    // The editor's game put aside for a test game plays on with this table.
    if (v.test_play && v.test_play->state) v.test_play->state->simulation.table_replaced();
    // The cached catchment belongs to the old table, so it is marked for working out again.
    v.catchment_cache.valid = false;
}

// --- the mods page's model ---

ModsModel::Entry entry_of(const assets::ModPackage& package) {
    // Fills in only what the package itself tells; the state, the switch, the problem texts and
    // whether it can be adopted are left to mods_model.
    ModsModel::Entry entry;
    entry.id = package.id;
    // A package read from an archive shows the archive's path, any other its folder. The path
    // stays UTF-8, while the texts below become cp1252.
    entry.path = hc::path_to_utf8(package.archive.empty() ? package.folder : package.archive);
    entry.name = hc::utf8_to_cp1252(package.name.empty() ? package.id : package.name);
    entry.version = hc::utf8_to_cp1252(package.version);
    entry.description = hc::utf8_to_cp1252(package.description);
    return entry;
}

// A package can occupy its id as a folder or as a zip file, so both names are looked up.
// symlink_status does not follow links, so a link whose target is gone still counts as taking the
// name.
bool mods_folder_has(const fs::path& mods, const std::string& id) {
    std::error_code ignored;
    const fs::path name = hc::path_from_utf8(id);
    return fs::exists(fs::symlink_status(mods / name, ignored)) ||
           fs::exists(fs::symlink_status(mods / hc::path_from_utf8(id + ".zip"), ignored));
}

// Whether a package of the mods folder is the received package itself.
bool installed_alike(std::span<const assets::ModPackage> read, const assets::ModPackage& received) {
    // The hash comes last in the condition, so a folder is hashed only when id and version already
    // agree. A mod of the same version with changed files therefore does not count as the received
    // package.
    return std::any_of(read.begin(), read.end(), [&](const assets::ModPackage& package) {
        return package.id == received.id && package.version == received.version &&
               assets::package_hash(package.folder) == received.hash;
    });
}

}  // namespace

void MapViewer::load_package_scenarios() {
    std::vector<std::string> warnings;
    // The campaigns are read with the scenarios as input, so the scenarios must be loaded first.
    package_scenarios = assets::load_package_scenarios(active_packages, warnings);
    package_campaigns = assets::load_package_campaigns(active_packages, package_scenarios, warnings);
    print_warnings(warnings);
}

// Fits the interface, messages, build menu and scripts to the packages the current game uses. A
// world with a package list of its own picks from the active and the cached packages; a world
// without one uses the active packages alone. With force set, the language is applied again even
// if the folders are the same, which matters when only their contents changed.
void MapViewer::use_game_packages(bool force) {
    std::vector<std::string> warnings;
    const sim::World& world = state->world;

    std::vector<assets::ModPackage> candidates = active_packages;
    candidates.insert(candidates.end(), cached_packages.begin(), cached_packages.end());
    const std::vector<assets::ModPackage> in_use =
        world.packages ? assets::packages_for(candidates, *world.packages, warnings) : active_packages;

    std::vector<std::filesystem::path> folders;
    for (const assets::ModPackage& package : in_use) folders.push_back(package.folder);
    // The order counts in this comparison too: the same folders in another order are treated as a
    // change.
    if (force || folders != package_folders) {
        package_folders = std::move(folders);
        // The language is applied here only again, never for the first time.
        if (language_applied) apply_language();
    }

    // The arms and the interface sprites are loaded with this list as an argument, so it is moved
    // to the interface only after both.
    std::vector<assets::PackageIcon> icons = load_package_icons(in_use, warnings);
    ui::set_package_arms(load_package_arms(in_use, icons, warnings));
    ui::set_interface_sprites(load_package_interface(in_use, icons, directory.texts != nullptr, warnings));
    ui::set_package_icons(std::move(icons));
    // Textures made from the old icons would show under the new numbers.
    if (hud && hud->ui) hud->ui->forget_package_icons();

    // Begins with an empty table, so messages of packages no longer in use do not linger.
    messages = MessageTable();
    messages.load_mods(in_use, warnings);
    // Must follow load_mods, which has just filled the table these videos come from.
    if (video) video->set_package_videos(messages.package_videos);

    // The menu is built from the original one each time, not from the current one, so the entries
    // of earlier packages do not pile up.
    ui::set_build_menu(
        ui::load_build_menu_mods(ui::original_build_menu(), in_use, buildings, warnings, own_buildings));
    // Another build menu may list other types.
    build_tool.table_replaced();

    // Running out of memory here becomes a warning, and the rest of the method still runs; other
    // exceptions pass through.
    try {
        std::vector<script::PackageScript> scripts = script::read_package_scripts(in_use, warnings);
        // The scenario is looked for only among the packages in use. If it is not there, the game
        // goes on without its script and the warning says so.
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
        // The script held in the world itself is added only for a game that was not restored.
        if (!world.scenario_script.empty() && !state->restored) {
            scripts.push_back(script::PackageScript{"scenario", world.scenario_script, "scenario"});
        }
        // Package scripts come first in the list, then the package scenario's, then the world's
        // own.
        state->use_scripts(std::move(scripts));
    } catch (const std::bad_alloc&) {
        warnings.push_back("not enough memory for the scripts");
    }
    print_warnings(warnings);

    if (!world.packages) return;
    // Compared with all candidates rather than with those in use, so a package that is merely
    // cached is not reported as missing.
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

// The active packages come first and the cached ones after them. Nothing is merged, so a package
// in both lists appears twice.
std::vector<assets::ModPackage> MapViewer::known_packages() const {
    std::vector<assets::ModPackage> known = active_packages;
    known.insert(known.end(), cached_packages.begin(), cached_packages.end());
    return known;
}

// Reads the packages and everything made from them again. The flag forces new graphics; without it
// they are prepared anew only if the packages' images or flags differ. The interface, messages and
// scripts are not renewed by this method itself; reload_packages calls use_game_packages for that.
void MapViewer::reload_mods(bool graphics) {
    load_packages_anew(*this);
    load_package_scenarios();
    // An open main menu has its own copies of the lists, which would otherwise still show the old
    // packages.
    if (hud && hud->main_menu) {
        hud->main_menu->package_scenarios = package_scenarios;
        hud->main_menu->package_campaigns = package_campaigns;
    }
    offer_package_worlds(*this);
    load_installation_tables(*this);
    apply_package_rules(graphics);
}

// A received package takes the place of the active one with the same id, at the same position;
// others go to the end. Active a, b, c with received b and d gives a, received b, c, d.
std::vector<assets::ModPackage> MapViewer::rule_packages() const {
    std::vector<assets::ModPackage> packages = active_packages;
    for (const assets::ModPackage& received : session_packages) {
        const auto same_id = std::find_if(packages.begin(), packages.end(),
                                          [&](const assets::ModPackage& p) { return p.id == received.id; });
        if (same_id != packages.end()) {
            *same_id = received;
        } else {
            packages.push_back(received);
        }
    }
    return packages;
}

// Makes the package rules take effect at once, in the live tables as well as the base ones. The
// same rules object passes through the steps, and each moves its own share out, so no step may
// read what an earlier one took.
void MapViewer::apply_package_rules(bool graphics) {
    package_rules_staged = false;
    ModRules rules = read_package_rules(*this);
    give_sound(*this, rules);
    rebuild_live_figures(*this);
    renew_graphics(*this, rules, graphics);
    rebuild_live_buildings(*this);
}

// Replaces the base tables and the viewer's rules but leaves the live tables, the sound and the
// graphics alone. The returned rules with their music and images are dropped, so
// apply_package_rules reads everything again when it clears the flag.
void MapViewer::stage_package_rules() {
    read_package_rules(*this);
    package_rules_staged = true;
}

void MapViewer::reload_packages() {
    // The others play with the packages as they were read.
    if (net_session) {
        notify(ui::tr("notice.reload_multiplayer"), "notice.reload_multiplayer");
        return;
    }
    std::fputs("mods: reading the packages again\n", stderr);
    // Comes before use_game_packages, which works from the active packages and the building table
    // renewed here.
    reload_mods(true);
    use_game_packages(true);
    notify(ui::tr("notice.packages_reloaded"), "notice.packages_reloaded");
}

std::string MapViewer::toggle_mod(const std::string& id) {
    std::vector<std::string> warnings;
    // Read without the list of disabled mods, since the mod to switch and those it depends on may
    // be off and then missing from the active packages.
    const std::vector<assets::ModPackage> packages = assets::read_mod_packages(mods_folder(), warnings);
    const std::string name = display_name(packages, id);
    std::vector<std::string>& off = settings.disabled_mods;
    std::string message;
    if (switched_off(settings, id)) {
        // Worked out before anything is erased, because the list of disabled mods is one of its
        // inputs.
        const std::vector<std::string> needed = assets::dependencies_to_turn_on(packages, id, off);
        std::erase(off, id);
        for (const std::string& other : needed) std::erase(off, other);
        if (!needed.empty()) {
            std::fprintf(stderr, "mods: %s turned on with what it needs\n", id.c_str());
            message = ui::tr("mods.turned_on_with", {name, display_names(packages, needed)});
        } else {
            // Turning off is told when the packages are read again; turning on is not.
            std::fprintf(stderr, "mods: %s turned on\n", id.c_str());
        }
    } else {
        off.push_back(id);
        std::vector<std::string> added;
        for (const std::string& other : assets::packages_needing(packages, id)) {
            // Mods already off are passed over, so none is listed twice and the message names only
            // what this call turned off. If b and c need a and c is off already, turning a off
            // adds a and b, and the message names b.
            if (switched_off(settings, other)) continue;
            off.push_back(other);
            added.push_back(other);
        }
        if (!added.empty()) message = ui::tr("mods.turned_off_with", {name, display_names(packages, added)});
    }
    // The settings must hold the new list before the reload, which reads the packages by it. An
    // empty message means that no other mod was switched along with this one.
    save_settings();
    reload_mods(false);
    return message;
}

std::string MapViewer::adopt_mod(const fs::path& folder) {
    const auto found = std::find_if(cached_packages.begin(), cached_packages.end(),
                                    [&](const assets::ModPackage& p) { return p.folder == folder; });
    // A folder that is not among the cached packages yields an empty text and changes nothing.
    if (found == cached_packages.end()) return {};
    // A copy, so that the steps below do not depend on the entry in the cached list.
    const assets::ModPackage package = *found;
    const std::string name = display_name(std::span(&package, 1), package.id);
    const auto adopted = assets::adopt_package(mods_folder(), package);
    if (!adopted.ok()) return ui::tr("mods.adopt_failed", {name, ui::error_text(adopted.error(), "mods")});
    std::fprintf(stderr, "mods: %s added to the mods folder\n", package.id.c_str());
    // A mod with this id may have been turned off before; dropping it from the list lets the
    // adopted package load in the reload below.
    std::erase(settings.disabled_mods, package.id);
    save_settings();
    reload_mods(false);
    return ui::tr("mods.adopted", {name});
}

ModsModel MapViewer::mods_model() const {
    const fs::path mods = mods_folder();
    std::vector<std::string> warnings;
    std::vector<assets::PackageProblem> problems;
    // Both calls add to the same list of problems, so an entry can be explained by a fault in
    // reading as well as by one in ordering.
    const std::vector<assets::ModPackage> read = assets::read_mod_packages(mods, warnings, &problems);
    const std::vector<assets::ModPackage> ordered =
        assets::order_packages(read, warnings, settings.disabled_mods, &problems);

    ModsModel model;
    // Goes through what lies in the folder, not through what could be read, so an unreadable
    // package still gets an entry, made from the little that is known of it.
    for (const assets::ModPackage& found : assets::mod_packages(mods)) {
        const auto same = [&](const assets::ModPackage& p) { return p.id == found.id; };
        const auto known = std::find_if(read.begin(), read.end(), same);
        ModsModel::Entry entry = entry_of(known != read.end() ? *known : found);
        entry.turned_on = !switched_off(settings, found.id);
        // Being in the load order makes a mod on. One that is switched on but missing from the
        // order is broken, and what remains is off.
        if (std::any_of(ordered.begin(), ordered.end(), same)) {
            entry.state = ModsModel::Entry::on;
        } else if (entry.turned_on) {
            entry.state = ModsModel::Entry::broken;
            const auto problem =
                std::find_if(problems.begin(), problems.end(),
                             [&](const assets::PackageProblem& p) { return p.package == found.id; });
            // Only the first problem of the package is shown, and a broken entry without a
            // recorded problem stays without a text.
            if (problem != problems.end()) {
                entry.short_problem = ModsMenu::short_problem_text(*problem);
                entry.problem = ModsMenu::problem_text(*problem);
            }
        } else {
            entry.state = ModsModel::Entry::off;
        }
        model.entries.push_back(std::move(entry));
    }
    for (const assets::ModPackage& received : cached_packages) {
        if (installed_alike(read, received)) continue;
        ModsModel::Entry entry = entry_of(received);
        entry.state = ModsModel::Entry::received;
        entry.turned_on = !switched_off(settings, received.id);
        // An id whose name is taken in the mods folder cannot be adopted, even when what lies
        // there differs from the received package.
        entry.adoptable = !mods_folder_has(mods, received.id);
        model.entries.push_back(std::move(entry));
    }
    return model;
}

}  // namespace tavro::app
