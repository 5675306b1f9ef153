#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tavro::sim {

// A package's climate: like one of Halvoria's two, with crops of its own. The
// trees, ground and shares come with the reading of climates.toml.
struct Climate {
    std::string id;           // "<package>:<name>"
    std::uint8_t like = 0;    // 0 north, 1 south
    std::uint32_t crops = 0;  // bit (ware - 45) for each plantation crop
    // The shown name by language code; the empty code is a name for every language.
    std::map<std::string, std::string, std::less<>> names;

    // The name for the language, else the one for every language, else the
    // English one, else the id.
    const std::string& name(std::string_view language) const;

    friend bool operator==(const Climate&, const Climate&) = default;
};

// Halvoria's crops of a basic climate: north tobacco, sugar and wine, south
// spices, cotton and cocoa; nothing for any other value.
std::uint32_t original_climate_crops(std::uint8_t climate);

}  // namespace tavro::sim
