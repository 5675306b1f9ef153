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

namespace figures_file_fuzz {

constexpr std::string_view kLabel = "harbour/figures.toml";

// The sample's package figures: a unit's first colour and a ship.
const std::vector<ta::OwnFigure> kOwnFigures = {{"harbour:marines", 200}, {"harbour:clipper", 204}};

}  // namespace figures_file_fuzz

// Any text on the default balance: the figure values stay strictly sorted
// and in their ranges, and every warning names the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ts::Balance balance;
    std::vector<std::string> warnings;
    ts::apply_figures_file(balance, "harbour", text, warnings, figures_file_fuzz::kOwnFigures);
    if (!ts::valid(balance) || !ts::original_numbers(balance) || !balance.building_values.empty())
        std::abort();
    for (const std::string& warning : warnings) {
        if (!warning.starts_with(figures_file_fuzz::kLabel)) std::abort();
    }
    return 0;
}
