#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sim/generation/package_landscape.h"

namespace ts = tavro::sim;

namespace landscapes_file_fuzz {

constexpr std::string_view kLabel = "pack/landscapes.toml ";

bool located(const std::vector<std::string>& warnings) {
    return std::all_of(warnings.begin(), warnings.end(),
                       [](const std::string& warning) { return warning.starts_with(kLabel); });
}

// The lists read into: empty, and one with presets of an earlier package
// that a "like" may name.
std::vector<std::vector<ts::PackageLandscape>> lists() {
    std::vector<ts::PackageLandscape> earlier;
    for (const char* name : {"other:big", "other:wet", "pack:taken"}) {
        ts::PackageLandscape preset;
        preset.name = name;
        preset.landscape.name = name;
        preset.landscape.max_side = 900;
        preset.titles[""] = "Earlier";
        earlier.push_back(preset);
    }
    return {{}, earlier};
}

bool valid_preset(const ts::PackageLandscape& preset) {
    if (!preset.name.starts_with("pack:") || preset.landscape.name != preset.name) return false;
    const ts::WorldSettings::Landscape& l = preset.landscape;
    if (l.land < 5 || l.land > 45 || l.min_side < 16 || l.min_side > l.max_side || l.max_side > 1000)
        return false;
    return std::all_of(preset.titles.begin(), preset.titles.end(),
                       [](const auto& title) { return !title.second.empty() && title.second.size() <= 64; });
}

// Whatever the text, the presets already listed stay, at most 32 new ones
// of the package follow with names of their own and values in range, and
// every warning names the file.
void check(std::string_view text) {
    for (const std::vector<ts::PackageLandscape>& before : lists()) {
        std::vector<ts::PackageLandscape> presets = before;
        std::vector<std::string> warnings;
        ts::apply_landscapes_file(presets, "pack", text, warnings);
        if (!located(warnings) || presets.size() < before.size() || presets.size() > before.size() + 32)
            std::abort();
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (presets[i].name != before[i].name || presets[i].landscape != before[i].landscape ||
                presets[i].titles != before[i].titles)
                std::abort();
        }
        for (std::size_t i = before.size(); i < presets.size(); ++i) {
            if (!valid_preset(presets[i])) std::abort();
            if (ts::find_package_landscape(presets, presets[i].name) != &presets[i]) std::abort();
        }
    }
}

}  // namespace landscapes_file_fuzz

// Any text as a package's landscapes.toml.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    landscapes_file_fuzz::check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
