#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_icon.h"

namespace tavro::assets {

// A package icon drawn in place of one sprite of the five interface sheets
// (0 tools, 1 start, 2 symbol, 3 bauhaus, 4 bauship).
struct InterfaceSprite {
    std::int32_t sheet = 0;
    std::int32_t number = 0;
    std::string icon;  // "<package>:<name>"
    // The same sprite's number in the re-released edition's sheet, when it differs.
    std::optional<std::uint32_t> edition_number;
    friend bool operator==(const InterfaceSprite&, const InterfaceSprite&) = default;
};

// An interface sheet: the name a package calls it by and its file in the
// installation (the art sizes' variants have 6 or 8 before the dot).
struct InterfaceSheet {
    std::string_view name;
    std::string_view file;
};

inline constexpr std::array<InterfaceSheet, 5> kInterfaceSheets = {{
    {"tools", "TOOLGFX/TOOLS.BSH"},
    {"start", "TOOLGFX/START.BSH"},
    {"symbol", "TOOLGFX/SYMBOL.BSH"},
    {"bauhaus", "TOOLGFX/BAUHAUS.BSH"},
    {"bauship", "TOOLGFX/BAUSHIP.BSH"},
}};

// The sheet and number of a sprite reference "<sheet>:<number>" ("tools:12";
// the number decimal, 0 or more, within 32 bits with sign), with no icon and
// no edition number; none for any other text.
std::optional<InterfaceSprite> parse_interface_sprite(std::string_view text);

// The first replacement of that sheet's sprite, or null.
const InterfaceSprite* find_interface_sprite(std::span<const InterfaceSprite> sprites, std::int32_t sheet,
                                             std::int32_t number);

// For the re-released edition, every replacement that gives the sprite's
// number there takes it; otherwise nothing changes.
void use_edition(std::vector<InterfaceSprite>& sprites, bool reissue);

// Reads a package's "interface.toml": each table names a sprite of a sheet
// and the package icon drawn in its place, replacing what an earlier table
// set for that sprite. Never fails; each fault is a warning and leaves the
// list as it was.
void apply_interface_file(std::vector<InterfaceSprite>& sprites, std::string_view package,
                          std::string_view text, std::span<const PackageIcon> icons,
                          std::vector<std::string>& warnings);

}  // namespace tavro::assets
