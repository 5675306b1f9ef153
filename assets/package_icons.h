#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_icon.h"

namespace tavro::assets {

// Icon numbers share the interface's sprite numbers: from this one on, a
// number names the icon at (number − 100000) of the icon list.
inline constexpr std::int32_t kFirstIconNumber = 100000;

// The most icons of the icon list, the built-in ones included, and the
// largest side of a package icon.
inline constexpr std::size_t kMostIcons = 4096;
inline constexpr std::uint32_t kMostIconSide = 256;

// Reads a package's "icons.toml": each table declares an icon, checked
// against the header of its PNG file and appended under the next icon
// number. Never fails; each fault is a warning and costs its table.
void apply_icons_file(std::vector<PackageIcon>& icons, std::string_view package,
                      const std::filesystem::path& folder, std::string_view text,
                      std::vector<std::string>& warnings);

// The first icon whose id is exactly `id`, or null.
const PackageIcon* find_package_icon(std::span<const PackageIcon> icons, std::string_view id);

// The icon of an icon number, found by its place in the list without a
// search; null below 100000, past the list, or when the icon there carries
// another number.
const PackageIcon* package_icon_at(std::span<const PackageIcon> icons, std::int32_t number);

}  // namespace tavro::assets
