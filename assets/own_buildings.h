#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content_package.h"
#include "assets/infra_levels.h"
#include "assets/package_images.h"
#include "assets/package_sounds.h"
#include "assets/resident_classes.h"
#include "halvkit/core/data_file.h"

namespace tavro::assets {

struct BuildingTable;
struct FigureTable;
struct Goods;

// The most public buildings of a kind of their own that a game has, over all
// its packages.
inline constexpr std::size_t kMostOwnServices = 50;

// The first reading of a package's "own_buildings.toml": the full ids of the
// buildings that are public buildings of a kind of their own ("service =
// true"), appended to `services` once each, for the classes that want them
// before any building exists. A name past the 50th is warned about; its
// building counts as the one it copies. A file that does not parse is passed
// over silently: the second reading reports it.
void own_services(std::vector<std::string>& services, std::string_view package, std::string_view text,
                  std::vector<std::string>& warnings);
// The same over the file's tables as parse_data_file gives them, for a
// caller that holds them already.
void own_services(std::vector<std::string>& services, std::string_view package,
                  std::span<const halvkit::core::DataTable> tables, std::vector<std::string>& warnings);

// The most buildings one package adds.
inline constexpr std::size_t kMostOwnBuildings = 256;

// The second reading of a package's "own_buildings.toml": each table copies
// a building of the game (or, named by an earlier package's full id, that
// package's building, which it replaces) with its own sprites, size,
// production, class, level, working figure, sound and service bit, and puts
// the copy into the building table; a new building is appended to
// `own_buildings`. Empty `classes` or `levels` mean the building table's
// own; without `figures` no working figure can be named. `services` is what
// the first reading collected. Never fails; each fault is a warning and costs
// its table.
void apply_own_buildings_file(BuildingTable& buildings, std::vector<OwnBuilding>& own_buildings,
                              std::string_view package, std::string_view text,
                              std::vector<std::string>& warnings, const Goods& goods,
                              std::span<const ResidentClass> classes, std::span<const InfraLevel> levels,
                              std::span<const PackageImage> images, const FigureTable* figures,
                              std::span<const OwnFigure> own_figures, std::span<const PackageSound> sounds,
                              std::span<const std::string> services);

}  // namespace tavro::assets
