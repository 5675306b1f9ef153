#pragma once

#include <cstdint>
#include <string>

namespace tavro::assets {

// A content package that a world was made with; the World keeps the record
// without looking inside.
struct ContentPackage {
    std::string id;
    std::string version;
    friend bool operator==(const ContentPackage&, const ContentPackage&) = default;
};

// A package building recorded in a world.
struct OwnBuilding {
    std::string id;
    std::uint32_t building = 0;  // its id in the building table
    friend bool operator==(const OwnBuilding&, const OwnBuilding&) = default;
};

// A package figure recorded in a world.
struct OwnFigure {
    std::string id;
    std::uint32_t figure = 0;  // its number in the figure table
    friend bool operator==(const OwnFigure&, const OwnFigure&) = default;
};

}  // namespace tavro::assets
