#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tavro::assets {

// A small interface picture: a package's icon, read from its PNG file, or a
// built-in one compiled into the program.
struct PackageIcon {
    std::string id;              // "<package>:<name>", or "tavrolan:<name>" when built in
    std::int32_t number = 0;     // 100000 + its place in the icon list
    std::filesystem::path file;  // empty for a built-in icon
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool tint = false;                       // may be recoloured in a player colour
    std::span<const std::uint8_t> embedded;  // the PNG bytes of a built-in icon
};

}  // namespace tavro::assets
