#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_icons.h"
#include "fuzz/package_folder.h"
#include "ui/interface_sprites.h"

namespace ta = tavro::assets;

// Any text over the package folder, after the built-in icons: every icon is
// found at its number, package icons are at most 256 a side and name files
// inside the folder, the list stays within 4096, and reading the same text
// again adds nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_icons_file");
    static const std::vector<ta::PackageIcon> builtin = tavro::ui::builtin_icons();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::PackageIcon> icons = builtin;
    std::vector<std::string> warnings;
    ta::apply_icons_file(icons, "pack", package.folder, text, warnings);
    if (!tavro_fuzz::labelled(warnings, "pack/icons.toml")) std::abort();
    if (icons.size() > ta::kMostIcons) std::abort();
    std::set<std::string> ids;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const ta::PackageIcon& icon = icons[i];
        if (ta::package_icon_at(icons, ta::kFirstIconNumber + static_cast<std::int32_t>(i)) != &icon)
            std::abort();
        if (!ids.insert(icon.id).second) std::abort();
        if (i < builtin.size()) continue;
        if (icon.width < 1 || icon.width > 256 || icon.height < 1 || icon.height > 256) std::abort();
        if (!package.holds(icon.file) || !icon.embedded.empty()) std::abort();
    }

    const std::size_t kept = icons.size();
    std::vector<std::string> again;
    ta::apply_icons_file(icons, "pack", package.folder, text, again);
    if (icons.size() != kept) std::abort();
    return 0;
}
