#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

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

// The first replacement of that sheet's sprite, or null.
const InterfaceSprite* find_interface_sprite(std::span<const InterfaceSprite> sprites, std::int32_t sheet,
                                             std::int32_t number);

}  // namespace tavro::assets
