#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/figure_images.h"

namespace tavro::assets {

struct FigureTable;

// A land unit a package adds: four figure numbers from `figure` on.
struct OwnUnit {
    std::string id;  // "<package>:<name>"
    std::uint32_t figure = 0;
    std::uint32_t kind = 0;  // the first figure of the Halvoria unit kind it counts as
    std::string icon;        // a package icon's id; empty: none
    std::vector<std::pair<std::string, std::string>> names;  // (language, text)
    // Its name in the language, else English, else the first; else its id.
    std::string name(std::string_view language) const;
    friend bool operator==(const OwnUnit&, const OwnUnit&) = default;
};

// A ship a package adds, and its wreck at the next number.
struct OwnShip {
    std::string id;
    std::uint32_t figure = 0;
    std::uint8_t type = 0;  // which of Halvoria's four ship classes it is built as
    std::string icon;
    std::vector<std::pair<std::string, std::string>> names;
    std::string name(std::string_view language) const;
    friend bool operator==(const OwnShip&, const OwnShip&) = default;
};

// The package ship or unit whose first figure is that number, or null.
const OwnShip* find_own_ship(std::span<const OwnShip> ships, std::uint32_t figure);
const OwnUnit* find_own_unit(std::span<const OwnUnit> units, std::uint32_t figure);

// The template sprites (first, count) that the package units and ships are
// tinted from; none without package units or ships.
std::vector<std::pair<std::uint32_t, std::uint32_t>> tint_template_sprites(const std::vector<OwnUnit>& units,
                                                                           const FigureTable& figures,
                                                                           const std::vector<OwnShip>& ships);

}  // namespace tavro::assets
