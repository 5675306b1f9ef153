// The seed corpus of the main menu's layout fuzz target: a byte choosing the
// page an input opens, a byte saying which of the four layouts follow and
// how the page is clicked, then those of the sample's menu layouts parted by
// NUL bytes. Each page has a seed with the layout it is drawn from, clicked
// at its gadgets and (the pages of layouts) at a grid; the main page also
// has one over the sample's layouts alone, and the colour page one without
// a layout of its own. The layouts
// are written with only the keys whose values are not 0, all gadgets in one
// block: the sample's own files spell out every key of every gadget, 38 KB
// that each input read again, a third of its time. The test checks that both
// texts read as the same layouts. TAVRO_WRITE_FUZZ_SEEDS=1 rewrites the seeds.

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/gadget_layout.h"
#include "tests/app/menus/menu_layouts_input.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/gad_writer.h"
#include "tools/halvwrite/sample_menus.h"

namespace menu_layouts_seeds_cases {

namespace ta = tavro::assets;
namespace input_bits = tavro_test::menu_layouts_input;

const halvwrite::SampleLayout* sample_menu(const std::vector<halvwrite::SampleLayout>& layouts,
                                           std::string_view name) {
    for (const halvwrite::SampleLayout& layout : layouts) {
        if (layout.name == name) return &layout;
    }
    ADD_FAILURE() << "no sample layout " << name;
    return nullptr;
}

// The gadgets in one GADGET block, each begun by its Nummer line: the reader
// files a key under the number last set, and the two lines of a block of its
// own were a fifth of the lines an input reads.
std::string compact_text(const halvwrite::SampleLayout& layout) {
    halvwrite::CodBuilder b;
    for (const auto& [constant, value] : layout.constants) halvwrite::gad_constant(b, constant, value);
    for (const auto& [number, g] : layout.gadgets) halvwrite::gad_gadget(b, number, g, true);
    std::string text = std::move(b.text);
    constexpr std::string_view kBetween = "EndObj\nObjekt: GADGET\n";
    for (std::size_t at = text.find(kBetween); at != std::string::npos; at = text.find(kBetween, at))
        text.erase(at, kBetween.size());
    return text;
}

ta::GadgetLayout read(std::string_view text) {
    return ta::parse_gad(text, [](std::string_view) { return std::optional<std::string>(); });
}

constexpr std::uint8_t base = input_bits::carries(0);
constexpr std::uint8_t host = input_bits::carries(1);
constexpr std::uint8_t mission = input_bits::carries(2);
constexpr std::uint8_t colour = input_bits::carries(3);

// `names` are the layouts of the bits set in `own`, in their order; an
// empty name stands for a layout that could not be read.
std::vector<std::uint8_t> parted(std::uint8_t page, std::uint8_t own,
                                 const std::vector<std::string_view>& names) {
    const std::vector<halvwrite::SampleLayout> layouts = halvwrite::sample_menu_layouts();
    std::vector<std::uint8_t> bytes = {page, own};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) bytes.push_back(static_cast<std::uint8_t>(input_bits::kLayoutEnd));
        if (names[i].empty()) continue;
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
    // The pages in the target's order, with the layout each is drawn from;
    // the last four are made of forms, which click the same either way.
    const std::array<std::pair<std::string, std::uint8_t>, 14> pages = {{{"main", base},
                                                                         {"scenarios", host},
                                                                         {"savegames", host},
                                                                         {"mission_tutorial", mission},
                                                                         {"mission_endless", mission},
                                                                         {"mission_campaign", mission},
                                                                         {"mission_scenario", mission},
                                                                         {"mission_own", mission},
                                                                         {"colour", colour},
                                                                         {"colour_editing", colour},
                                                                         {"endless_settings", colour},
                                                                         {"scenario_settings", mission},
                                                                         {"mods", base},
                                                                         {"updates", base}}};
    const std::array<std::string_view, 4>& names = input_bits::kMenuLayoutNames;
    // The main page over the sample's layouts, and the colour page without its own.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds = {
        {"sample_layouts", parted(0, 0, {})},
        {"without_colour", parted(8, colour, {""})},
    };
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const auto& [name, own] = pages[page];
        const std::string_view layout = names[static_cast<std::size_t>(std::countr_zero(unsigned{own}))];
        const auto number = static_cast<std::uint8_t>(page);
        seeds.emplace_back("page_" + name, parted(number, own, {layout}));
        if (page < 10) {
            const auto gridded = static_cast<std::uint8_t>(own | input_bits::kGridClicks);
            seeds.emplace_back("page_" + name + "_grid", parted(number, gridded, {layout}));
        }
    }
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tavro_test::kept_fuzz_seed("fuzz_menu_layouts", name, bytes), bytes);
    }
}

}  // namespace menu_layouts_seeds_cases
