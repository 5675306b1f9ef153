#include "script/game_scripts.h"

namespace tavro::script {

std::vector<PackageScript> read_package_scripts(std::span<const assets::ModPackage>,
                                                std::vector<std::string>&) {
    return {};
}

std::optional<PackageScript> read_scenario_script(const assets::PackageScenario&, std::vector<std::string>&) {
    return std::nullopt;
}

}  // namespace tavro::script
