#include "assets/mod_package.h"

#include <algorithm>

namespace tavro::assets {

namespace {

std::string label_of(std::string_view id, std::string_view version) {
    std::string label(id);
    if (!version.empty()) {
        label += ' ';
        label += version;
    }
    return label;
}

}  // namespace

std::vector<ContentPackage> content_of(std::span<const ModPackage> packages) {
    std::vector<ContentPackage> list;
    list.reserve(packages.size());
    for (const ModPackage& package : packages) {
        list.push_back(ContentPackage{package.id, package.version, package.hash});
    }
    return list;
}

std::string package_label(const ContentPackage& package) {
    return label_of(package.id, package.version);
}

std::vector<ModPackage> packages_for(std::span<const ModPackage> at_hand,
                                     std::span<const ContentPackage> wanted,
                                     std::vector<std::string>& messages) {
    std::vector<ModPackage> used;
    for (const ContentPackage& want : wanted) {
        const auto same = std::find_if(at_hand.begin(), at_hand.end(), [&](const ModPackage& p) {
            return p.id == want.id && p.hash == want.hash;
        });
        if (same != at_hand.end()) {
            used.push_back(*same);
            continue;
        }
        const auto named = std::find_if(at_hand.begin(), at_hand.end(),
                                        [&](const ModPackage& p) { return p.id == want.id; });
        if (named != at_hand.end()) {
            messages.push_back("the game uses the package " + package_label(want) + "; the installed one (" +
                               label_of(named->id, named->version) + ") has other files and is used instead");
            used.push_back(*named);
        } else {
            messages.push_back("the game uses the package " + package_label(want) +
                               ", which is not installed");
        }
    }
    return used;
}

std::vector<ContentPackage> missing_packages(std::span<const ContentPackage> first,
                                             std::span<const ContentPackage> second) {
    std::vector<ContentPackage> missing;
    for (const ContentPackage& package : first) {
        const bool there = std::any_of(second.begin(), second.end(), [&](const ContentPackage& other) {
            return other.id == package.id && other.hash == package.hash;
        });
        if (!there) missing.push_back(package);
    }
    return missing;
}

std::vector<ModPackage> load_mod_packages(const std::filesystem::path&, std::vector<std::string>&,
                                          std::span<const std::string>) {
    return {};
}

std::vector<ModPackage> cached_packages(const std::filesystem::path&, std::vector<std::string>&) {
    return {};
}

std::vector<PackageScenario> load_package_scenarios(std::span<const ModPackage>, std::vector<std::string>&) {
    return {};
}

std::vector<PackageCampaign> load_package_campaigns(std::span<const ModPackage>,
                                                    std::span<const PackageScenario>,
                                                    std::vector<std::string>&) {
    return {};
}

std::optional<PackageScenario> find_scenario(std::span<const PackageScenario> scenarios,
                                             std::string_view id) {
    for (const PackageScenario& scenario : scenarios) {
        if (scenario.id == id) return scenario;
    }
    return std::nullopt;
}

}  // namespace tavro::assets

namespace tavro::assets {

std::string PackageScenario::briefing(std::string_view language) const {
    for (const std::string_view wanted : {language, std::string_view("en")}) {
        for (const auto& [lang, text] : briefings) {
            if (lang == wanted) return text;
        }
    }
    return briefings.empty() ? std::string() : briefings.front().second;
}

}  // namespace tavro::assets
