#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content_package.h"
#include "sim/balance.h"
#include "sim/building_values.h"

namespace ts = tavro::sim;
namespace ta = tavro::assets;

namespace buildings_file_fuzz {

constexpr std::string_view kLabel = "harbour/buildings.toml";

// The sample's package buildings, after the game's.
const std::vector<ta::OwnBuilding> kOwnBuildings = {{"harbour:pearl_diver", 23001},
                                                    {"harbour:harbour_chapel", 23002}};

}  // namespace buildings_file_fuzz

// Any text on the default balance: the building values stay strictly sorted
// and in their ranges, and every warning names the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ts::Balance balance;
    std::vector<std::string> warnings;
    ts::apply_buildings_file(balance, "harbour", text, warnings, buildings_file_fuzz::kOwnBuildings);
    if (!ts::valid(balance) || !ts::original_numbers(balance)) std::abort();
    for (const std::string& warning : warnings) {
        if (!warning.starts_with(buildings_file_fuzz::kLabel)) std::abort();
    }
    return 0;
}
