#pragma once

#include <cstdint>
#include <string>

namespace tavro::sim {

// A package's climate: like one of Halvoria's two, with crops of its own. The
// names, trees, ground and shares come with the reading of climates.toml.
struct Climate {
    std::string id;           // "<package>:<name>"
    std::uint8_t like = 0;    // 0 north, 1 south
    std::uint32_t crops = 0;  // bit (ware - 45) for each plantation crop

    friend bool operator==(const Climate&, const Climate&) = default;
};

// Halvoria's crops of a basic climate: north tobacco, sugar and wine, south
// spices, cotton and cocoa; nothing for any other value.
std::uint32_t original_climate_crops(std::uint8_t climate);

}  // namespace tavro::sim
