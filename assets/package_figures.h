#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/content_package.h"
#include "assets/figure_images.h"
#include "assets/package_images.h"
#include "assets/package_sounds.h"

namespace tavro::assets {

struct FigureTable;

// A land unit a package adds: four figure numbers from `number` on, one per
// player colour.
struct OwnUnit {
    std::string id;  // "<package>:<name>"
    std::uint32_t number = 0;
    std::uint32_t copies = 0;  // the first figure of the game's unit family it copies, through any chain
    std::string icon;          // a package icon's id; empty: none
    std::vector<std::pair<std::string, std::string>> names;  // (language, text)
    bool tint = false;  // its sprites are a template drawn in each player's colour
    // Its name in the language, else English, else the first; else its id.
    std::string name(std::string_view language) const;
    friend bool operator==(const OwnUnit&, const OwnUnit&) = default;
};

// A ship a package adds, and its wreck at the next number.
struct OwnShip {
    std::string id;
    std::uint32_t number = 0;
    std::uint8_t ship_class = 0;  // which of the game's four ships that shipyards build it counts as
    std::string icon;
    std::vector<std::pair<std::string, std::string>> names;
    bool tint = false;
    std::string name(std::string_view language) const;
    friend bool operator==(const OwnShip&, const OwnShip&) = default;
};

// The most figures one package declares.
inline constexpr std::size_t kMostOwnFigures = 64;

// Reads a package's "own_figures.toml": each table copies a figure of the
// game, a unit family, a ship that shipyards build or a figure of a package
// read before, perhaps with an image, sounds and no shadow of its own, and
// adds the copy to the figure table: a unit as four figures in a row, a ship
// with its wreck after it. Every figure added is appended to `own_figures`;
// units and ships get their records in `units` and `ships` when those are
// given. Never fails; each fault is a warning and costs its table.
void apply_own_figures_file(FigureTable& figures, std::vector<OwnFigure>& own_figures,
                            std::string_view package, std::string_view text,
                            std::vector<std::string>& warnings, std::span<const PackageImage> images,
                            std::span<const PackageSound> sounds, std::vector<OwnUnit>* units = nullptr,
                            std::vector<OwnShip>* ships = nullptr);

// The package ship or unit whose first figure is that number (not a wreck's
// or another colour's), or null.
const OwnShip* find_own_ship(std::span<const OwnShip> ships, std::uint32_t number);
const OwnUnit* find_own_unit(std::span<const OwnUnit> units, std::uint32_t number);

// The first package figure whose id is exactly `id`, or null.
const OwnFigure* find_own_figure(std::span<const OwnFigure> own_figures, std::string_view id);

// The first figure number of the unit family a name stands for: a package
// figure's id, or "halvoria:" and the name of one of the game's soldier
// families. Not checked against the figure table.
std::optional<std::uint32_t> unit_family_number(std::span<const OwnFigure> own_figures,
                                                std::string_view name);

// The one figure a name stands for: a package figure's id, or "halvoria:" and
// a name of the game's that stands for one figure, or a number (decimal, or
// hexadecimal after "0x"), which the figure table must have.
std::optional<std::uint32_t> figure_number(std::span<const OwnFigure> own_figures, const FigureTable& figures,
                                           std::string_view name);

// The template sprites (first, count) that the package units and ships are
// tinted from; none without package units or ships.
std::vector<std::pair<std::uint32_t, std::uint32_t>> tint_template_sprites(const std::vector<OwnUnit>& units,
                                                                           const FigureTable& figures,
                                                                           const std::vector<OwnShip>& ships);

}  // namespace tavro::assets
