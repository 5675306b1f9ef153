#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "assets/content_package.h"
#include "assets/figure_table.h"
#include "assets/goods.h"
#include "assets/interface_sprite.h"
#include "assets/mod_package.h"
#include "assets/package_arms.h"
#include "assets/package_figures.h"
#include "assets/package_icon.h"
#include "assets/package_images.h"
#include "assets/package_sounds.h"
#include "audio/music_track.h"
#include "sim/balance.h"
#include "sim/generation/package_islands.h"
#include "sim/generation/package_landscape.h"
#include "sim/world/faction.h"

namespace tavro::app {

// What the packages' data files declare.
struct ModRules {
    std::vector<sim::Faction> factions = sim::base_factions();
    std::vector<sim::FactionReplacement> faction_replacements;
    sim::Balance balance;
    std::vector<assets::OwnBuilding> own_buildings;
    std::vector<assets::OwnFigure> own_figures;
    std::vector<assets::OwnUnit> own_units;
    std::vector<assets::OwnShip> own_ships;
    assets::Goods goods;
    std::vector<assets::ResidentClass> classes;  // empty: the building table's
    std::vector<assets::InfraLevel> levels;      // empty: the building table's
    std::vector<assets::PackageImage> images;
    std::vector<assets::FigureLook> figure_looks;
    std::vector<assets::SpriteRedirect> building_images;
    std::vector<assets::PackageFlag> flags;
    std::vector<audio::MusicTrack> music;
    std::vector<assets::PackageSound> sounds;
};

// Reads every data file of every package, in load order, in the fixed order
// in which each file sees what it needs of the others, and adds the package
// buildings and figures to the tables. A missing or unreadable file adds
// nothing; each fault of a file is a warning.
ModRules load_mod_rules(std::span<const assets::ModPackage> packages, assets::BuildingTable& buildings,
                        assets::FigureTable& figures, std::vector<std::string>& warnings);
// Where a loading takes a package's data file from: its bytes, none when the
// package brings no such file. By default the package's folder
// (read_package_file); a caller that holds a package's files in memory hands
// them over without writing them out. Pictures and sounds a file names are
// read from the package's folder either way.
using PackageFileReader = std::function<std::optional<std::vector<std::uint8_t>>(
    const assets::ModPackage& package, std::string_view name)>;
std::optional<std::vector<std::uint8_t>> read_package_file(const assets::ModPackage& package,
                                                           std::string_view name);
ModRules load_mod_rules(std::span<const assets::ModPackage> packages, assets::BuildingTable& buildings,
                        assets::FigureTable& figures, std::vector<std::string>& warnings,
                        const PackageFileReader& read_file);
// The loaders below read one file of every package, in load order; a missing
// or unreadable file adds nothing, and each fault of a file is a warning.
// The built-in icons, then the packages' ("icons.toml").
std::vector<assets::PackageIcon> load_package_icons(std::span<const assets::ModPackage> packages,
                                                    std::vector<std::string>& warnings);
// The coats of arms ("arms.toml") drawn from `icons`.
std::vector<assets::PackageArms> load_package_arms(std::span<const assets::ModPackage> packages,
                                                   std::span<const assets::PackageIcon> icons,
                                                   std::vector<std::string>& warnings);
// The interface sprites ("interface.toml") replaced by `icons`, under the
// re-released edition's numbers when `reissue`.
std::vector<assets::InterfaceSprite> load_package_interface(std::span<const assets::ModPackage> packages,
                                                            std::span<const assets::PackageIcon> icons,
                                                            bool reissue, std::vector<std::string>& warnings);
std::vector<sim::PackageLandscape> load_package_landscapes(std::span<const assets::ModPackage> packages,
                                                           std::vector<std::string>& warnings);

// The loaders above and the packages' islands, each warning written to
// standard error as "mods: <warning>".
ModRules logged_mod_rules(std::span<const assets::ModPackage> packages, assets::BuildingTable& buildings,
                          assets::FigureTable& figures);
std::vector<sim::PackageLandscape> logged_landscapes(std::span<const assets::ModPackage> packages);
std::vector<sim::PackageIsland> logged_islands(std::span<const assets::ModPackage> packages);

}  // namespace tavro::app
