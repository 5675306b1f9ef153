#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavro::assets {

struct FigureTable;

// A land unit a package adds: four figure numbers from `figure` on.
struct OwnUnit {
    std::string id;  // "<package>:<name>"
    std::uint32_t figure = 0;
    friend bool operator==(const OwnUnit&, const OwnUnit&) = default;
};

// A ship a package adds, and its wreck at the next number.
struct OwnShip {
    std::string id;
    std::uint32_t figure = 0;
    friend bool operator==(const OwnShip&, const OwnShip&) = default;
};

// A package's picture for a figure.
struct FigureLook {
    std::uint32_t figure = 0;
    std::string image;  // the package image's id
    friend bool operator==(const FigureLook&, const FigureLook&) = default;
};

// The looks over the figure table. Packages cannot be read yet, so the list
// is always empty and the table keeps its pictures.
void apply_figure_looks(FigureTable& figures, const FigureTable& base, const std::vector<FigureLook>& looks);

// The template sprites (first, count) that the package units and ships are
// tinted from; none without package units or ships.
std::vector<std::pair<std::uint32_t, std::uint32_t>> tint_template_sprites(const std::vector<OwnUnit>& units,
                                                                           const FigureTable& figures,
                                                                           const std::vector<OwnShip>& ships);

}  // namespace tavro::assets
