#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavro::assets {

// A content package that a world was made with; the World keeps the record
// without looking inside.
struct ContentPackage {
    std::string id;
    std::string version;     // shown only
    std::uint64_t hash = 0;  // content hash of the package's files
    friend bool operator==(const ContentPackage&, const ContentPackage&) = default;
};

// A package building recorded in a world.
struct OwnBuilding {
    std::string id;              // "<package>:<name>"
    std::uint32_t building = 0;  // its id in the building table
    friend bool operator==(const OwnBuilding&, const OwnBuilding&) = default;
};

// A package figure recorded in a world.
struct OwnFigure {
    std::string id;            // "<package>:<name>"
    std::uint32_t number = 0;  // its figure number
    friend bool operator==(const OwnFigure&, const OwnFigure&) = default;
};

// The package building whose id is exactly `id`, or null.
inline const OwnBuilding* find_own_building(std::span<const OwnBuilding> buildings, std::string_view id) {
    for (const OwnBuilding& building : buildings) {
        if (building.id == id) return &building;
    }
    return nullptr;
}

}  // namespace tavro::assets
