/*
 * Builds the game's rules from the data files of the loaded packages, and reads their icons, arms,
 * interface sprites, landscapes and islands. Loading is a row of passes over the packages in load
 * order, each applying one file or a few to a shared result. The order of the passes matters: a
 * pass is handed what earlier ones gathered, so names can be resolved across packages. Problems
 * are collected as warnings rather than ending the loading, and the logged variants print them.
 * What later passes need but the result does not carry travels in a Loading.
 */
#include "app/screen/mod_rules.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/building_images.h"
#include "assets/figure_images.h"
#include "assets/own_buildings.h"
#include "assets/package_figures.h"
#include "assets/package_icons.h"
#include "assets/package_path.h"
#include "audio/music_file.h"
#include "audio/sample_table.h"
#include "halvkit/core/files.h"
#include "sim/ai/town/package_files.h"
#include "sim/building_values.h"
#include "ui/interface_sprites.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

// The bytes of a data file, read as text where they are used: the readers
// take a view, so the bytes are not copied into a string of their own.
struct FileText {
    std::vector<std::uint8_t> bytes;
    // The view points into bytes, so the FileText has to outlive every use of it; that is why the
    // callers hold it in a named variable during the call. The length comes from the vector, so no
    // closing zero is needed.
    operator std::string_view() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

using PackageList = std::span<const assets::ModPackage>;

// The packages of one loading and where their data files come from; a
// package's file is read anew for each pass that wants it.
class PackageFiles {
public:
    // Keeps only a reference to the reader and a view of the list, so both must outlive this
    // object. Passing read_package_file directly would bind to a temporary std::function that dies
    // at once; on_disk() exists for that.
    PackageFiles(PackageList list, const PackageFileReader& read) : list_(list), read_(read) {}

    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }
    std::size_t size() const { return list_.size(); }
    const assets::ModPackage& operator[](std::size_t i) const { return list_[i]; }

    // One data file of one package, whole; none when the package brings no
    // such file.
    std::optional<FileText> text(const assets::ModPackage& package, std::string_view name) const {
        auto bytes = read_(package, name);
        // No file and an empty file are different: the first gives none and the package is
        // skipped, the second gives a text of length 0 that is still applied.
        if (!bytes) return std::nullopt;
        return FileText{std::move(*bytes)};
    }

private:
    PackageList list_;
    const PackageFileReader& read_;
};

// The packages' folders, for the loaders that take no other source.
const PackageFileReader& on_disk() {
    // Static, so the reference that PackageFiles keeps stays valid after this function returns.
    static const PackageFileReader reader = read_package_file;
    return reader;
}

using Reader = std::function<void(const assets::ModPackage&, std::string_view)>;

// One pass: the file of every package, in load order, each read anew.
void read_each(const PackageFiles& packages, std::string_view name, const Reader& reader) {
    for (const assets::ModPackage& package : packages) {
        // The text lives just for this one call, so a reader must not keep the view it is given.
        if (const auto text = packages.text(package, name)) reader(package, *text);
    }
}

// What one loading works with besides its result.
struct Loading {
    std::vector<assets::PackageIcon> icons;
    // The service names from every package's own_buildings.toml, gathered before classes and
    // buildings are read because both are handed them.
    std::vector<std::string> services;
    // The building table's classes with the packages' changes on top. Unlike the list in the
    // rules, this one is filled even when no package changed anything, so later passes use it.
    std::vector<assets::ResidentClass> classes;
    std::vector<assets::InfraLevel> levels;
    // Each package's own_buildings.toml, read once for its two passes (the
    // service names first, the buildings later); none where it has none.
    std::vector<std::optional<FileText>> own_buildings;
};

// The built-in icons, then the packages'.
std::vector<assets::PackageIcon> icons_of(const PackageFiles& packages, std::vector<std::string>& warnings) {
    // Starts from the built-in ones, so the list has those even with no packages, and each
    // package's file is applied on top of what came before.
    std::vector<assets::PackageIcon> icons = ui::builtin_icons();
    for (const assets::ModPackage& package : packages) {
        if (const auto text = packages.text(package, "icons.toml"))
            assets::apply_icons_file(icons, package.id, package.folder, *text, warnings);
    }
    return icons;
}

// The icons' warnings are the game screen's to report, from its own call.
void read_icons(const PackageFiles& packages, Loading& loading) {
    std::vector<std::string> ignored;
    loading.icons = icons_of(packages, ignored);
}

// All packages write to the one list of goods, in load order. The file is checked against the
// icons, so read_icons() has to come first.
void read_goods(const PackageFiles& packages, ModRules& rules, const Loading& loading,
                std::vector<std::string>& warnings) {
    read_each(packages, "goods.toml", [&](const assets::ModPackage& package, std::string_view text) {
        assets::apply_goods_file(rules.goods, package.id, text, warnings, loading.icons);
    });
}

void read_service_names(const PackageFiles& packages, Loading& loading, std::vector<std::string>& warnings) {
    loading.own_buildings.reserve(packages.size());
    for (const assets::ModPackage& package : packages) {
        // One entry for each package, also when it has no file: read_own_buildings() finds a
        // package's text by its position, and leaving out the empty ones would shift all that
        // follow.
        loading.own_buildings.push_back(packages.text(package, "own_buildings.toml"));
        if (const auto& text = loading.own_buildings.back())
            assets::own_services(loading.services, package.id, *text, warnings);
    }
}

// The classes (levels) become the result only once a package changed them:
// an empty list leaves the building table's.
void read_classes(const PackageFiles& packages, const assets::BuildingTable& buildings, ModRules& rules,
                  Loading& loading, std::vector<std::string>& warnings) {
    // Works on a copy, so the building table keeps its own classes whatever the packages say.
    loading.classes = buildings.classes;
    bool changed = false;
    read_each(packages, "classes.toml", [&](const assets::ModPackage& package, std::string_view text) {
        // The call must stand to the right of |=, which always evaluates it. With "changed ||
        // apply" the second package's file would no longer be read once the first had changed
        // something.
        changed |= assets::apply_classes_file(loading.classes, package.id, text, warnings, rules.goods,
                                              loading.services);
    });
    if (changed) rules.classes = loading.classes;
}

void read_levels(const PackageFiles& packages, const assets::BuildingTable& buildings, ModRules& rules,
                 Loading& loading, std::vector<std::string>& warnings) {
    // The same scheme as for the classes. The levels are handed the finished class list, so a
    // level can refer to a class from any package, even one loaded later.
    loading.levels = buildings.levels;
    bool changed = false;
    read_each(packages, "levels.toml", [&](const assets::ModPackage& package, std::string_view text) {
        changed |= assets::apply_levels_file(loading.levels, package.id, text, warnings, loading.classes);
    });
    if (changed) rules.levels = loading.levels;
}

// A sound may stand in only for a sound the game has; one that names none
// stays a package sound of its own.
void check_samples(std::span<assets::PackageSound> added, std::vector<std::string>& warnings) {
    for (assets::PackageSound& sound : added) {
        // Passes over sounds that replace nothing and those whose target the sample table knows;
        // only an unknown target goes on to the warning.
        if (sound.replaces.empty() || !audio::samples_named(sound.replaces).empty()) continue;
        warnings.push_back(sound.id + ": SAMPLES has no sound \"" + sound.replaces +
                           "\" to replace; it plays only where it is named");
        // Clearing the target after the warning, which still quotes it, is what turns the entry
        // into a sound of its own.
        sound.replaces.clear();
    }
}

// One package's images and what draws from them, then its music and sounds,
// before the next package's: images see only those of the packages so far.
void read_images_and_sounds(const PackageFiles& packages, const assets::BuildingTable& buildings,
                            const assets::FigureTable& figures, ModRules& rules,
                            std::vector<std::string>& warnings) {
    for (const assets::ModPackage& package : packages) {
        // Comes first within the package, since the next three files are handed rules.images and
        // may name pictures this one has just added.
        if (const auto text = packages.text(package, "graphics.toml"))
            assets::apply_graphics_file(rules.images, package.id, package.folder, *text, warnings);
        if (const auto text = packages.text(package, "figure_images.toml"))
            assets::apply_figure_images_file(rules.figure_looks, package.id, *text, rules.images, figures,
                                             warnings);
        if (const auto text = packages.text(package, "building_images.toml"))
            assets::apply_building_images_file(rules.building_images, package.id, *text, rules.images,
                                               buildings, warnings);
        if (const auto text = packages.text(package, "flags.toml"))
            assets::apply_flags_file(rules.flags, package.id, *text, rules.images, warnings);
        if (const auto text = packages.text(package, "music.toml"))
            audio::apply_music_file(rules.music, package.id, package.folder, *text, warnings);
        if (const auto text = packages.text(package, "sounds.toml")) {
            // Notes where this package's sounds begin, so that only they are checked. With 5
            // sounds before and 7 after, the span covers positions 5 and 6. This relies on new
            // sounds being appended at the end.
            const std::size_t before = rules.sounds.size();
            assets::apply_sounds_file(rules.sounds, package.id, package.folder, *text, warnings);
            check_samples(std::span(rules.sounds).subspan(before), warnings);
        }
    }
}

// The package figures see the images and sounds of every package.
void read_own_figures(const PackageFiles& packages, assets::FigureTable& figures, ModRules& rules,
                      std::vector<std::string>& warnings) {
    // One file fills several places: the figure table itself, the list of package figures, and the
    // units and ships made from them, which check_unit_icons() looks through afterwards.
    read_each(packages, "own_figures.toml", [&](const assets::ModPackage& package, std::string_view text) {
        assets::apply_own_figures_file(figures, rules.own_figures, package.id, text, warnings, rules.images,
                                       rules.sounds, &rules.own_units, &rules.own_ships);
    });
}

// The second pass over own_buildings.toml: the buildings themselves, which
// see every good, class, level, image, figure and sound.
void read_own_buildings(const PackageFiles& packages, assets::BuildingTable& buildings,
                        const assets::FigureTable& figures, ModRules& rules, const Loading& loading,
                        std::vector<std::string>& warnings) {
    // Counts positions instead of walking the packages, because the text kept by
    // read_service_names() and the package's id are matched by index.
    for (std::size_t p = 0; p < packages.size(); ++p) {
        const auto& text = loading.own_buildings[p];
        if (!text) continue;
        // Takes classes and levels from loading and not from rules, where both lists stay empty as
        // long as no package changed them.
        assets::apply_own_buildings_file(buildings, rules.own_buildings, packages[p].id, *text, warnings,
                                         rules.goods, loading.classes, loading.levels, rules.images, &figures,
                                         rules.own_figures, rules.sounds, loading.services);
    }
}

// The castle and the shipyard show a package icon only when there is one.
void check_unit_icons(const ModRules& rules, const Loading& loading, std::vector<std::string>& warnings) {
    for (const assets::OwnUnit& unit : rules.own_units) {
        // An empty icon is allowed and needs no warning. A wrong one is only reported; the name
        // stays in the rules as it was written.
        if (unit.icon.empty() || assets::find_package_icon(loading.icons, unit.icon) != nullptr) continue;
        warnings.push_back(unit.id + ": its icon " + unit.icon +
                           " is no icon of a package (icons.toml); the castle shows the unit it copies");
    }
    for (const assets::OwnShip& ship : rules.own_ships) {
        if (ship.icon.empty() || assets::find_package_icon(loading.icons, ship.icon) != nullptr) continue;
        warnings.push_back(ship.id + ": its icon " + ship.icon +
                           " is no icon of a package (icons.toml); the shipyard shows the ship it copies");
    }
}

// Each package's factions and balance numbers, then its values, which see
// every package building and figure.
void read_factions_and_values(const PackageFiles& packages, ModRules& rules,
                              std::vector<std::string>& warnings) {
    // One package's files are all applied before the next package's, so a later package's numbers
    // come on top of everything an earlier one set.
    for (const assets::ModPackage& package : packages) {
        if (const auto text = packages.text(package, "factions.toml"))
            sim::apply_faction_file(rules.factions, package.id, *text, warnings, &rules.faction_replacements);
        if (const auto text = packages.text(package, "balance.toml"))
            sim::apply_balance_file(rules.balance, package.id, *text, warnings);
        // This file and figures.toml write into the same balance as balance.toml, so within one
        // package theirs are applied after its general numbers. Both are handed the package's own
        // kinds, which earlier passes must have gathered.
        if (const auto text = packages.text(package, "buildings.toml"))
            sim::apply_buildings_file(rules.balance, package.id, *text, warnings, rules.own_buildings);
        if (const auto text = packages.text(package, "figures.toml"))
            sim::apply_figures_file(rules.balance, package.id, *text, warnings, rules.own_figures);
    }
}

void read_computer_plans(const PackageFiles& packages, const assets::BuildingTable& buildings,
                         ModRules& rules, std::vector<std::string>& warnings) {
    sim::Balance& balance = rules.balance;
    // Slots are read for all packages before any computers.toml, since the orders are handed the
    // slot list: a package may then use a slot that a later package brings.
    read_each(packages, "slots.toml", [&](const assets::ModPackage& package, std::string_view text) {
        sim::apply_slots_file(balance.computer_slots, package.id, text, warnings, rules.goods,
                              rules.own_buildings, &buildings);
    });
    read_each(packages, "computers.toml", [&](const assets::ModPackage& package, std::string_view text) {
        sim::apply_computers_file(balance.computer_orders, package.id, text, warnings, rules.goods,
                                  &balance.computer_producers, rules.own_buildings, balance.computer_slots);
    });
}

void read_climates(const PackageFiles& packages, const assets::BuildingTable& buildings, ModRules& rules,
                   std::vector<std::string>& warnings) {
    // The climates are part of the balance too. They are handed the building table and the package
    // buildings, so this pass belongs after read_own_buildings().
    read_each(packages, "climates.toml", [&](const assets::ModPackage& package, std::string_view text) {
        sim::apply_climates_file(rules.balance.climates, package.id, text, warnings, &buildings,
                                 rules.own_buildings);
    });
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_package_file(const assets::ModPackage& package,
                                                           std::string_view name) {
    // A name that fails the path check gives the same answer as a missing file, so the caller
    // simply treats the package as not having it.
    if (!assets::safe_package_path(name)) return std::nullopt;
    return hc::read_file_if_there(package.folder, name);
}

ModRules load_mod_rules(std::span<const assets::ModPackage> packages, assets::BuildingTable& buildings,
                        assets::FigureTable& figures, std::vector<std::string>& warnings) {
    // Chooses the folders on disk as the source; the overload below does the work and takes any
    // other reader.
    return load_mod_rules(packages, buildings, figures, warnings, on_disk());
}

// Besides returning the rules this changes the caller's tables: package figures go into figures
// and package buildings into buildings. Callers must therefore use those same tables with the
// returned rules.
ModRules load_mod_rules(std::span<const assets::ModPackage> list, assets::BuildingTable& buildings,
                        assets::FigureTable& figures, std::vector<std::string>& warnings,
                        const PackageFileReader& read_file) {
    const PackageFiles packages(list, read_file);
    ModRules rules;
    Loading loading;
    read_icons(packages, loading);
    read_goods(packages, rules, loading, warnings);
    // Classes are handed the service names, and buildings are handed the classes, yet services and
    // buildings share one file. Reading that file in two passes, here and in read_own_buildings(),
    // breaks the circle.
    read_service_names(packages, loading, warnings);
    read_classes(packages, buildings, rules, loading, warnings);
    read_levels(packages, buildings, rules, loading, warnings);
    read_images_and_sounds(packages, buildings, figures, rules, warnings);
    // After the images and sounds of all packages and before the buildings, which are handed the
    // figures.
    read_own_figures(packages, figures, rules, warnings);
    // Needs the units and ships that the pass before has just gathered; nothing after it depends
    // on it.
    check_unit_icons(rules, loading, warnings);
    read_own_buildings(packages, buildings, figures, rules, loading, warnings);
    read_factions_and_values(packages, rules, warnings);
    read_computer_plans(packages, buildings, rules, warnings);
    read_climates(packages, buildings, rules, warnings);
    // Last, because only now are the tables complete and every pass that writes to the balance
    // done. Any earlier, an entry for a building of a later package would count as unknown.
    sim::drop_unknown_buildings(rules.balance, buildings, warnings);
    sim::drop_unknown_figures(rules.balance, figures, warnings);
    return rules;
}

std::vector<assets::PackageIcon> load_package_icons(std::span<const assets::ModPackage> packages,
                                                    std::vector<std::string>& warnings) {
    // The temporary PackageFiles lives until the call has returned, and the list that comes back
    // is independent of it.
    return icons_of(PackageFiles(packages, on_disk()), warnings);
}

// Each package's file is applied to one shared list, which stays empty when no package brings an
// arms.toml. The icons are the caller's, so they have to be loaded beforehand.
std::vector<assets::PackageArms> load_package_arms(std::span<const assets::ModPackage> list,
                                                   std::span<const assets::PackageIcon> icons,
                                                   std::vector<std::string>& warnings) {
    const PackageFiles packages(list, on_disk());
    std::vector<assets::PackageArms> arms;
    read_each(packages, "arms.toml", [&](const assets::ModPackage& package, std::string_view text) {
        assets::apply_arms_file(arms, package.id, text, icons, warnings);
    });
    return arms;
}

std::vector<assets::InterfaceSprite> load_package_interface(std::span<const assets::ModPackage> list,
                                                            std::span<const assets::PackageIcon> icons,
                                                            bool reissue,
                                                            std::vector<std::string>& warnings) {
    const PackageFiles packages(list, on_disk());
    std::vector<assets::InterfaceSprite> sprites;
    // Later packages see the sprites gathered so far, so one package's entry can take the place of
    // another's.
    read_each(packages, "interface.toml", [&](const assets::ModPackage& package, std::string_view text) {
        assets::apply_interface_file(sprites, package.id, text, icons, warnings);
    });
    // The tables replace one another by the numbers they give, so the
    // edition's numbers are taken only once all are read.
    assets::use_edition(sprites, reissue);
    return sprites;
}

// Needs neither icons nor rules, so it can be called on its own before or after the other loaders.
std::vector<sim::PackageLandscape> load_package_landscapes(std::span<const assets::ModPackage> list,
                                                           std::vector<std::string>& warnings) {
    const PackageFiles packages(list, on_disk());
    std::vector<sim::PackageLandscape> landscapes;
    read_each(packages, "landscapes.toml", [&](const assets::ModPackage& package, std::string_view text) {
        sim::apply_landscapes_file(landscapes, package.id, text, warnings);
    });
    return landscapes;
}

namespace {

void print_mods(const std::vector<std::string>& warnings) {
    // Each warning gets a line of its own on the error stream; with none, nothing is printed.
    for (const std::string& warning : warnings) std::fprintf(stderr, "mods: %s\n", warning.c_str());
}

}  // namespace

// For callers that do not want to handle warnings themselves. It reads from the folders on disk,
// and the messages appear together once the whole loading is done.
ModRules logged_mod_rules(std::span<const assets::ModPackage> packages, assets::BuildingTable& buildings,
                          assets::FigureTable& figures) {
    std::vector<std::string> warnings;
    ModRules rules = load_mod_rules(packages, buildings, figures, warnings);
    print_mods(warnings);
    return rules;
}

std::vector<sim::PackageLandscape> logged_landscapes(std::span<const assets::ModPackage> packages) {
    std::vector<std::string> warnings;
    std::vector<sim::PackageLandscape> landscapes = load_package_landscapes(packages, warnings);
    print_mods(warnings);
    return landscapes;
}

std::vector<sim::PackageIsland> logged_islands(std::span<const assets::ModPackage> packages) {
    std::vector<std::string> warnings;
    // The islands have a loader of their own in sim, which is given the packages directly and not
    // through PackageFiles; only the printing is shared.
    std::vector<sim::PackageIsland> islands = sim::load_package_islands(packages, warnings);
    print_mods(warnings);
    return islands;
}

}  // namespace tavro::app
