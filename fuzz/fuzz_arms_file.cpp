#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_arms.h"
#include "assets/package_icons.h"
#include "fuzz/package_folder.h"
#include "ui/interface_sprites.h"

namespace ta = tavro::assets;

namespace arms_file_fuzz {

// The built-in icons and harbour's.
std::vector<ta::PackageIcon> known_icons(const tavro_fuzz::PackageFolder& package) {
    std::vector<ta::PackageIcon> icons = tavro::ui::builtin_icons();
    std::vector<std::string> warnings;
    ta::apply_icons_file(icons, "harbour", package.folder, halvwrite::kHarbourIcons, warnings);
    if (!warnings.empty()) std::abort();
    return icons;
}

}  // namespace arms_file_fuzz

// Any text: one coat of arms per banner id, each drawn from a known icon,
// and reading the same text again leaves the list as it is.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_arms_file");
    static const std::vector<ta::PackageIcon> icons = arms_file_fuzz::known_icons(package);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::PackageArms> arms;
    std::vector<std::string> warnings;
    ta::apply_arms_file(arms, "pack", text, icons, warnings);
    if (!tavro_fuzz::labelled(warnings, "pack/arms.toml")) std::abort();
    std::set<std::string> banners;
    for (const ta::PackageArms& entry : arms) {
        if (!ta::is_banner_id(entry.banner) || !banners.insert(entry.banner).second) std::abort();
        if (ta::find_package_icon(icons, entry.icon) == nullptr) std::abort();
    }

    const std::vector<ta::PackageArms> first = arms;
    std::vector<std::string> again;
    ta::apply_arms_file(arms, "pack", text, icons, again);
    if (arms != first || again != warnings) std::abort();
    return 0;
}
