// The seed corpus of the main menu's layout fuzz target: the sample's four
// menu layouts parted by NUL bytes, and the same without the colour page's.
// TAVRO_WRITE_FUZZ_SEEDS=1 rewrites them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fuzz_seeds.h"
#include "tools/halvwrite/sample_menus.h"

namespace menu_layouts_seeds_cases {

std::string sample_menu_text(std::string_view name) {
    for (const halvwrite::SampleLayout& layout : halvwrite::sample_menu_layouts()) {
        if (layout.name == name) return layout.text;
    }
    ADD_FAILURE() << "no sample layout " << name;
    return {};
}

std::vector<std::uint8_t> parted(const std::vector<std::string_view>& names) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) bytes.push_back(0);
        const std::string text = sample_menu_text(names[i]);
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

TEST(MenuLayoutsFuzzSeeds, TheSeedsAreAsMade) {
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds = {
        {"sample", parted({"BASE.GAD", "HOST.GAD", "MISSION.GAD", "FARBWAHL.GAD"})},
        {"sample_without_colour", parted({"BASE.GAD", "HOST.GAD", "MISSION.GAD"})},
    };
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tavro_test::kept_fuzz_seed("fuzz_menu_layouts", name, bytes), bytes);
    }
}

}  // namespace menu_layouts_seeds_cases
