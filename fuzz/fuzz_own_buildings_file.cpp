#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/own_buildings.h"

namespace ta = tavro::assets;

namespace own_buildings_fuzz {

// At most 50 service names, each a full id, once each.
void check(const std::vector<std::string>& services) {
    if (services.size() > ta::kMostOwnServices) std::abort();
    std::set<std::string> seen;
    for (const std::string& name : services) {
        if (name.find(':') == std::string::npos || !seen.insert(name).second) std::abort();
    }
}

}  // namespace own_buildings_fuzz

// Any text, read for its service names into an empty list and into one that
// is nearly full: the list stays one a game can hold, and reading the same
// text again adds no name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> nearly_full;
    for (int i = 0; i < 48; ++i) nearly_full.push_back("other:s" + std::to_string(i));
    for (std::vector<std::string> services : {std::vector<std::string>{}, nearly_full}) {
        std::vector<std::string> warnings;
        ta::own_services(services, "pack", text, warnings);
        for (const std::string& warning : warnings) {
            if (!warning.starts_with("pack/own_buildings.toml line ")) std::abort();
        }
        own_buildings_fuzz::check(services);
        const std::vector<std::string> once = services;
        ta::own_services(services, "pack", text, warnings);
        if (services != once) std::abort();
    }
    return 0;
}
