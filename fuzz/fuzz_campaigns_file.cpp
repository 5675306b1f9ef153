/*
 * Feeds arbitrary text to the campaign reader and aborts when a warning lacks the file's label or
 * a campaign breaks its limits. The package and scenario list are built once per process and stay
 * constant, while campaigns and warnings start empty on each run.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_scenarios.h"
#include "fuzz/package_folder.h"

namespace ta = tavro::assets;

// Any text over the package folder and the sample's scenarios: every
// campaign has one to five parts, each a scenario of its own package.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder folder("fuzz_campaigns_file");
    static const ta::ModPackage package = [] {
        ta::ModPackage p;
        p.id = "harbour";
        p.folder = folder.folder;
        return p;
    }();
    // Its initialiser reads `package`, so it has to stay below that static.
    static const std::vector<ta::PackageScenario> scenarios = [] {
        std::vector<std::string> ignored;
        std::vector<ta::PackageScenario> list = ta::load_package_scenarios({&package, 1}, ignored);
        // A listed scenario of a second package: a part "other:isle" would be found below, so only
        // the package comparison there catches a campaign that took it.
        ta::PackageScenario other;
        other.id = "other:isle";
        other.package = "other";
        list.push_back(other);
        return list;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::PackageCampaign> campaigns;
    std::vector<std::string> warnings;
    ta::read_campaigns_file(campaigns, package, scenarios, text, warnings);
    if (!tavro_fuzz::labelled(warnings, "harbour/campaigns.toml")) std::abort();
    for (const ta::PackageCampaign& c : campaigns) {
        if (c.package != "harbour" || c.parts.empty() || c.parts.size() > 5 || c.stars > 5) std::abort();
        for (const std::string& part : c.parts) {
            const auto scenario = ta::find_scenario(scenarios, part);
            if (!scenario || scenario->package != "harbour") std::abort();
        }
    }
    return 0;
}
