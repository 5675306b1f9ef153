#include "app/screen/mod_rules.h"

#include "ui/interface_sprites.h"

namespace tavro::app {

ModRules load_mod_rules(std::span<const assets::ModPackage>, assets::BuildingTable&, assets::FigureTable&,
                        std::vector<std::string>&) {
    return ModRules{};
}

std::vector<assets::PackageIcon> load_package_icons(std::span<const assets::ModPackage>,
                                                    std::vector<std::string>&) {
    return ui::builtin_icons();
}

std::vector<assets::PackageArms> load_package_arms(std::span<const assets::ModPackage>,
                                                   std::span<const assets::PackageIcon>,
                                                   std::vector<std::string>&) {
    return {};
}

std::vector<assets::InterfaceSprite> load_package_interface(std::span<const assets::ModPackage>,
                                                            std::span<const assets::PackageIcon>, bool,
                                                            std::vector<std::string>&) {
    return {};
}

std::vector<sim::PackageLandscape> load_package_landscapes(std::span<const assets::ModPackage>,
                                                           std::vector<std::string>&) {
    return {};
}

}  // namespace tavro::app
