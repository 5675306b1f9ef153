// The seed corpus of the main menu's layout fuzz target: the sample's four
// menu layouts parted by NUL bytes, and the same without the colour page's.
// The layouts are written with only the keys whose values are not 0: the
// sample's own files spell out every key of every gadget, 38 KB that each
// input read again, a third of its time. The test checks that both texts
// read as the same layouts. TAVRO_WRITE_FUZZ_SEEDS=1 rewrites the seeds.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/gadget_layout.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/gad_writer.h"
#include "tools/halvwrite/sample_menus.h"

namespace menu_layouts_seeds_cases {

namespace ta = tavro::assets;

const halvwrite::SampleLayout* sample_menu(const std::vector<halvwrite::SampleLayout>& layouts,
                                           std::string_view name) {
    for (const halvwrite::SampleLayout& layout : layouts) {
        if (layout.name == name) return &layout;
    }
    ADD_FAILURE() << "no sample layout " << name;
    return nullptr;
}

std::string compact_text(const halvwrite::SampleLayout& layout) {
    halvwrite::CodBuilder b;
    for (const auto& [constant, value] : layout.constants) halvwrite::gad_constant(b, constant, value);
    for (const auto& [number, g] : layout.gadgets) halvwrite::gad_gadget(b, number, g, true);
    return b.text;
}

ta::GadgetLayout read(std::string_view text) {
    return ta::parse_gad(text, [](std::string_view) { return std::optional<std::string>(); });
}

std::vector<std::uint8_t> parted(const std::vector<std::string_view>& names) {
    const std::vector<halvwrite::SampleLayout> layouts = halvwrite::sample_menu_layouts();
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) bytes.push_back(0);
        const halvwrite::SampleLayout* layout = sample_menu(layouts, names[i]);
        if (layout == nullptr) continue;
        const std::string text = compact_text(*layout);
        const ta::GadgetLayout full = read(layout->text);
        const ta::GadgetLayout compact = read(text);
        EXPECT_FALSE(full.gadgets.empty()) << names[i];
        EXPECT_EQ(compact.gadgets, full.gadgets) << names[i];
        for (const auto& [constant, value] : layout->constants) {
            EXPECT_EQ(compact.constant(constant), full.constant(constant)) << names[i] << " " << constant;
            EXPECT_EQ(compact.constant(constant), value) << names[i] << " " << constant;
        }
        EXPECT_TRUE(compact.warnings.empty()) << names[i];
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
