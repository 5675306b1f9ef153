/*
 * Keeps the tables of package icons, coats of arms and replaced sprites for the whole process and
 * answers which icon stands for an id, a banner, a ware or a sprite number. Arms and sprite
 * entries name their icon by id, so those look-ups take a second step through the icon table. The
 * setters swap a table whole, which ends the life of spans and pointers taken from it before.
 */
#include "ui/interface_sprites.h"

#include <limits>
#include <string>
#include <utility>

#include "assets/package_icons.h"
#include "halvkit/core/png.h"

namespace tavro::ui {

namespace {

// Built at the first call, so a setter may run before this file's other statics exist.
std::vector<assets::PackageIcon>& icon_table() {
    static std::vector<assets::PackageIcon> table;
    return table;
}

std::vector<assets::PackageArms>& arms_table() {
    static std::vector<assets::PackageArms> table;
    return table;
}

std::vector<assets::InterfaceSprite>& sprite_table() {
    static std::vector<assets::InterfaceSprite> table;
    return table;
}

}  // namespace

std::vector<assets::PackageIcon> builtin_icons() {
    // The embedded files are the program's own: their sizes are read once,
    // not at every loading of the packages.
    static const std::vector<assets::PackageIcon> kBuiltin = builtin_icons(icons::kEmbeddedFiles);
    return kBuiltin;
}

std::vector<assets::PackageIcon> builtin_icons(std::span<const EmbeddedFile> files) {
    std::vector<assets::PackageIcon> result;
    for (const EmbeddedFile& file : files) {
        auto size = halvkit::core::png_size(file.bytes());
        if (!size.ok()) continue;
        assets::PackageIcon icon;
        icon.id = std::string("tavrolan:") + file.name;
        // Counts the icons kept, not the files seen: if the first file is unreadable, the second
        // takes kFirstIconNumber itself.
        icon.number = assets::kFirstIconNumber + static_cast<std::int32_t>(result.size());
        icon.width = size.value().width;
        icon.height = size.value().height;
        icon.embedded = file.bytes();
        result.push_back(std::move(icon));
    }
    return result;
}

void set_package_icons(std::vector<assets::PackageIcon> icons) {
    icon_table() = std::move(icons);
}

void set_package_arms(std::vector<assets::PackageArms> arms) {
    arms_table() = std::move(arms);
}

void set_interface_sprites(std::vector<assets::InterfaceSprite> sprites) {
    sprite_table() = std::move(sprites);
}

std::span<const assets::PackageIcon> package_icons() {
    return icon_table();
}

std::optional<std::int32_t> package_icon_sprite(std::string_view id) {
    const assets::PackageIcon* icon = assets::find_package_icon(icon_table(), id);
    if (icon == nullptr) return std::nullopt;
    return icon->number;
}

std::optional<std::int32_t> package_arms_sprite(std::string_view banner) {
    const assets::PackageArms* arms = assets::find_package_arms(arms_table(), banner);
    if (arms == nullptr) return std::nullopt;
    // Also empty when the arms entry names an icon that the icon table lacks.
    return package_icon_sprite(arms->icon);
}

const assets::PackageIcon* interface_icon(std::int32_t sheet, std::int32_t number) {
    if (sprite_table().empty()) return nullptr;
    const assets::InterfaceSprite* sprite = assets::find_interface_sprite(sprite_table(), sheet, number);
    if (sprite == nullptr) return nullptr;
    return assets::find_package_icon(icon_table(), sprite->icon);
}

std::int32_t ware_sprite(std::int32_t base, const assets::Goods& goods, std::uint32_t ware) {
    const std::string_view picture = goods.picture(ware);
    // A picture id without an icon falls through to the ware icon below.
    if (!picture.empty()) {
        if (const auto number = package_icon_sprite(picture)) return *number;
    }
    // A base near the top of the range must not overflow.
    const std::int64_t sprite = std::int64_t{base} + goods.icon(ware);
    // Only the upper end is capped: base 2147483647 with offset 5 sums to 2147483652 and gives
    // 2147483647.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(sprite, std::numeric_limits<std::int32_t>::max()));
}

const assets::PackageIcon* package_sprite(std::int32_t sheet, std::int32_t number) {
    // The number is tried first and without regard to the sheet, so an icon's number means that
    // icon on every sheet.
    if (const assets::PackageIcon* icon = assets::package_icon_at(icon_table(), number)) return icon;
    return interface_icon(sheet, number);
}

}  // namespace tavro::ui
