#include "sim/generation/package_landscape.h"

namespace tavro::sim {

const std::string& PackageLandscape::title(std::string_view language) const {
    for (const std::string_view code : {language, std::string_view(), std::string_view("en")}) {
        if (const auto found = titles.find(code); found != titles.end()) return found->second;
    }
    if (!titles.empty()) return titles.begin()->second;
    return name;
}

void apply_landscapes_file(std::vector<PackageLandscape>&, std::string_view, std::string_view,
                           std::vector<std::string>&) {}

}  // namespace tavro::sim
