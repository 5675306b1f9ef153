#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "assets/package_icon.h"

namespace tavro::assets {

// Icon numbers share the interface's sprite numbers: from this one on, a
// number names the icon at (number − 100000) of the icon list.
inline constexpr std::int32_t kFirstIconNumber = 100000;

// The first icon whose id is exactly `id`, or null.
const PackageIcon* find_package_icon(std::span<const PackageIcon> icons, std::string_view id);

// The icon of an icon number, found by its place in the list without a
// search; null below 100000, past the list, or when the icon there carries
// another number.
const PackageIcon* package_icon_at(std::span<const PackageIcon> icons, std::int32_t number);

}  // namespace tavro::assets
