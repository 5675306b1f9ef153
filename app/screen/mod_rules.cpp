#include "app/screen/mod_rules.h"

#include <optional>

#include "assets/package_icons.h"
#include "assets/package_path.h"
#include "halvkit/core/files.h"
#include "ui/interface_sprites.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

// One data file of one package, read whole; none when it is missing or cannot
// be read, which is no fault: the package brings nothing of that kind.
std::optional<std::string> package_file_text(const assets::ModPackage& package, std::string_view name) {
    if (!assets::safe_package_path(name)) return std::nullopt;
    auto bytes = hc::read_file(package.folder / hc::path_from_utf8(name));
    if (!bytes.ok()) return std::nullopt;
    return std::string(bytes.value().begin(), bytes.value().end());
}

}  // namespace

ModRules load_mod_rules(std::span<const assets::ModPackage>, assets::BuildingTable&, assets::FigureTable&,
                        std::vector<std::string>&) {
    return ModRules{};
}

std::vector<assets::PackageIcon> load_package_icons(std::span<const assets::ModPackage> packages,
                                                    std::vector<std::string>& warnings) {
    std::vector<assets::PackageIcon> icons = ui::builtin_icons();
    for (const assets::ModPackage& package : packages) {
        if (const auto text = package_file_text(package, "icons.toml"))
            assets::apply_icons_file(icons, package.id, package.folder, *text, warnings);
    }
    return icons;
}

std::vector<assets::PackageArms> load_package_arms(std::span<const assets::ModPackage> packages,
                                                   std::span<const assets::PackageIcon> icons,
                                                   std::vector<std::string>& warnings) {
    std::vector<assets::PackageArms> arms;
    for (const assets::ModPackage& package : packages) {
        if (const auto text = package_file_text(package, "arms.toml"))
            assets::apply_arms_file(arms, package.id, *text, icons, warnings);
    }
    return arms;
}

std::vector<assets::InterfaceSprite> load_package_interface(std::span<const assets::ModPackage> packages,
                                                            std::span<const assets::PackageIcon> icons,
                                                            bool reissue,
                                                            std::vector<std::string>& warnings) {
    std::vector<assets::InterfaceSprite> sprites;
    for (const assets::ModPackage& package : packages) {
        if (const auto text = package_file_text(package, "interface.toml"))
            assets::apply_interface_file(sprites, package.id, *text, icons, warnings);
    }
    // The tables replace one another by the numbers they give, so the
    // edition's numbers are taken only once all are read.
    assets::use_edition(sprites, reissue);
    return sprites;
}

std::vector<sim::PackageLandscape> load_package_landscapes(std::span<const assets::ModPackage>,
                                                           std::vector<std::string>&) {
    return {};
}

}  // namespace tavro::app
