/*
 * Finds icons in a caller's list, by walking it for an exact id or by turning the number into an
 * index; the returned pointer points into that list.
 */
#include "assets/package_icons.h"

namespace tavro::assets {

const PackageIcon* find_package_icon(std::span<const PackageIcon> icons, std::string_view id) {
    for (const PackageIcon& icon : icons) {
        if (icon.id == id) return &icon;
    }
    return nullptr;
}

const PackageIcon* package_icon_at(std::span<const PackageIcon> icons, std::int32_t number) {
    if (number < kFirstIconNumber) return nullptr;
    const std::size_t at = static_cast<std::size_t>(number - kFirstIconNumber);
    if (at >= icons.size() || icons[at].number != number) return nullptr;
    return &icons[at];
}

}  // namespace tavro::assets
