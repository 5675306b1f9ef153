#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content_package.h"

namespace tavro::assets {
struct BuildingTable;
}  // namespace tavro::assets

namespace tavro::sim {

// A package's climate: like one of Halvoria's two, with crops, trees, ground
// and shares of generated worlds of its own.
struct Climate {
    std::string id;           // "<package>:<name>"
    std::uint8_t like = 0;    // 0 north, 1 south
    std::uint32_t crops = 0;  // bit (ware - 45) for each plantation crop
    // The shown name by language code; the empty code is a name for every language.
    std::map<std::string, std::string, std::less<>> names;
    std::vector<std::uint32_t> trees;   // building ids of the trees of its own island shapes
    std::vector<std::uint32_t> ground;  // building ids of the kinds of ground of its own island shapes
    std::uint8_t share = 0;             // percent of its base climate's islands, where `shares` says nothing
    std::map<std::string, std::uint8_t, std::less<>> shares;  // percent by kind of island world

    // The name for the language, else the one for every language, else the
    // English one, else that of the smallest code, else the id.
    const std::string& name(std::string_view language) const;

    // The share in that kind of island world, else the general one.
    std::uint8_t share_in(std::string_view kind) const;

    friend bool operator==(const Climate&, const Climate&) = default;
};

// Whether climates read back from a savegame may be used: at most 32, each
// with an id of its own, built like north or south, crops among Halvoria's
// six, shares of at most 100 percent of kinds of island world that are
// landscape names, at most 16 trees, 16 kinds of ground and 32 shares.
bool valid(std::span<const Climate> climates);

// Halvoria's crops of a basic climate: north tobacco, sugar and wine, south
// spices, cotton and cocoa; nothing for any other value.
std::uint32_t original_climate_crops(std::uint8_t climate);

// Appends the climates of one package's climates.toml to `climates`, the
// list of all packages in load order. Never fails: every fault is a warning
// that starts with "<package>/climates.toml", and the faulty climate, key or
// list piece is passed over. `buildings` (or null) checks the kinds of the
// trees and the ground; `own_buildings` are the package buildings known so far.
// Defined in sim/generation/climates.cpp.
void apply_climates_file(std::vector<Climate>& climates, std::string_view package, std::string_view text,
                         std::vector<std::string>& warnings, const assets::BuildingTable* buildings,
                         std::span<const assets::OwnBuilding> own_buildings);

}  // namespace tavro::sim
