#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "assets/content_package.h"
#include "sim/world/climate.h"
#include "tests/assets/sample_tables.h"

namespace ta = tavro::assets;
namespace ts = tavro::sim;

namespace climates_file_fuzz {

constexpr std::string_view kLabel = "pack/climates.toml ";

bool located(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        if (!warning.starts_with(kLabel)) return false;
    }
    return true;
}

// The list reads into: empty, and one climate short of full.
std::vector<std::vector<ts::Climate>> lists() {
    std::vector<ts::Climate> nearly_full;
    for (int i = 0; i < 31; ++i) {
        ts::Climate climate;
        climate.id = "other:c" + std::to_string(i);
        climate.crops = ts::original_climate_crops(0);
        nearly_full.push_back(climate);
    }
    return {{}, nearly_full};
}

// Whatever the text, the climates already listed stay, the list stays one a
// savegame may hold, and every warning names the file.
void check(std::string_view text, const ta::BuildingTable* buildings) {
    static const std::vector<ta::OwnBuilding> own = {{"pack:grove", 21304}, {"pack:field", 22702}};
    for (const std::vector<ts::Climate>& before : lists()) {
        std::vector<ts::Climate> climates = before;
        std::vector<std::string> warnings;
        ts::apply_climates_file(climates, "pack", text, warnings, buildings, own);
        if (!ts::valid(climates) || !located(warnings)) std::abort();
        if (climates.size() < before.size() || !std::equal(before.begin(), before.end(), climates.begin()))
            std::abort();
        for (std::size_t i = before.size(); i < climates.size(); ++i) {
            if (!climates[i].id.starts_with("pack:")) std::abort();
        }
    }
}

}  // namespace climates_file_fuzz

// Any text as a package's climates.toml, with the sample installation's
// buildings and without a building table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ta::BuildingTable buildings = tavro_test::sample_buildings();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    climates_file_fuzz::check(text, &buildings);
    climates_file_fuzz::check(text, nullptr);
    return 0;
}
