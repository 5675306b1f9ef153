#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_scenarios.h"
#include "fuzz/package_folder.h"

namespace ta = tavro::assets;

// Any text over the package folder: every warning carries the file's label,
// every scenario has its package's id, a map and a script inside the folder,
// at most five stars and two goods goals, and reading again gives the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder folder("fuzz_scenarios_file");
    ta::ModPackage package;
    package.id = "pack";
    package.folder = folder.folder;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::PackageScenario> scenarios;
    std::vector<std::string> warnings;
    ta::read_scenarios_file(scenarios, package, text, warnings);
    if (!tavro_fuzz::labelled(warnings, "pack/scenarios.toml")) std::abort();
    for (const ta::PackageScenario& s : scenarios) {
        if (s.package != "pack" || s.id.rfind("pack:", 0) != 0) std::abort();
        if (s.map.empty() || !folder.holds(s.map)) std::abort();
        if (!s.script.empty() && !folder.holds(s.script)) std::abort();
        if (s.stars > 5 || s.goals.goods.size() > 2) std::abort();
    }
    std::vector<ta::PackageScenario> again;
    std::vector<std::string> more;
    ta::read_scenarios_file(again, package, text, more);
    if (again != scenarios || more != warnings) std::abort();
    return 0;
}
