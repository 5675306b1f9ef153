#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/goods.h"
#include "assets/interface_sprite.h"
#include "assets/package_arms.h"
#include "assets/package_icon.h"
#include "ui/embedded_file.h"

namespace tavro::ui {

namespace icons {
// The program's own icons as PNG files, in their fixed order: "blueprint",
// "copy", "demolish", "move", "native", "templates".
inline constexpr std::size_t kEmbeddedFileCount = 6;
extern const std::array<EmbeddedFile, kEmbeddedFileCount> kEmbeddedFiles;
}  // namespace icons

// The built-in icons whose PNG header reads, in table order, as
// "tavrolan:<name>" numbered from 100000 on; an unreadable one is left out
// and the icons after it take the next numbers.
std::vector<assets::PackageIcon> builtin_icons();
std::vector<assets::PackageIcon> builtin_icons(std::span<const EmbeddedFile> files);

// The three tables the interface draws package pictures from; each is
// replaced whole. The main thread alone reads and replaces them.
void set_package_icons(std::vector<assets::PackageIcon> icons);
void set_package_arms(std::vector<assets::PackageArms> arms);
void set_interface_sprites(std::vector<assets::InterfaceSprite> sprites);

std::span<const assets::PackageIcon> package_icons();

// The sprite number of the package icon with that id.
std::optional<std::int32_t> package_icon_sprite(std::string_view id);
// The sprite number of the icon that shows that banner's coat of arms.
std::optional<std::int32_t> package_arms_sprite(std::string_view banner);
// The package icon drawn in place of a sheet's sprite, or null.
const assets::PackageIcon* interface_icon(std::int32_t sheet, std::int32_t number);

// The sprite of a ware: its package picture when that icon exists, else the
// ware icon `base` + its icon offset.
std::int32_t ware_sprite(std::int32_t base, const assets::Goods& goods, std::uint32_t ware);

// What to draw for a sprite number of a sheet: the package icon of that
// number, else the package icon that replaces the sprite; null means
// Halvoria's own sprite.
const assets::PackageIcon* package_sprite(std::int32_t sheet, std::int32_t number);

}  // namespace tavro::ui
