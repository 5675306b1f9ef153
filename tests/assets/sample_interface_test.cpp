#include "tools/halvwrite/sample_interface.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "assets/gadget_layout.h"
#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_menus.h"

namespace ta = tavro::assets;
namespace hw = halvwrite;
namespace si = halvwrite::sample_interface;

// The interface sheets as the renderer asks for them, by their upper-case
// names: every art size of the 800 and 1024 art, of the 640 art only TOOLS6
// and SYMBOL; every sprite decodes.
TEST(SampleInterface, SheetsAtTheirArtSizes) {
    const tavro_test::TempFolder temp("sample_interface");
    ASSERT_TRUE(hw::write_sample_installation(temp.path).ok());
    const ta::GameDirectory directory = ta::GameDirectory::open(temp.path).value();
    const struct {
        const char* name;
        std::size_t count;  // 0: not in the sample
    } sheets[] = {
        {"TOOLGFX/TOOLS6.BSH", si::kToolsCount},
        {"TOOLGFX/TOOLS8.BSH", si::kToolsCount},
        {"TOOLGFX/TOOLS.BSH", si::kToolsCount},
        {"TOOLGFX/START6.BSH", 0},
        {"TOOLGFX/START8.BSH", si::kStartCount},
        {"TOOLGFX/START.BSH", si::kStartCount},
        {"TOOLGFX/SYMBOL.BSH", si::kSymbolCount},
        {"TOOLGFX/BAUHAUS6.BSH", 0},
        {"TOOLGFX/BAUHAUS8.BSH", si::kBauhausCount},
        {"TOOLGFX/BAUHAUS.BSH", si::kBauhausCount},
        {"TOOLGFX/BAUSHIP6.BSH", 0},
        {"TOOLGFX/BAUSHIP8.BSH", si::kBaushipCount},
        {"TOOLGFX/BAUSHIP.BSH", si::kBaushipCount},
    };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name);
        const auto path = directory.resolve(s.name);
        ASSERT_EQ(path.has_value(), s.count != 0);
        if (!path) continue;
        const ta::SpriteSheet sheet = ta::SpriteSheet::load(*path).value();
        ASSERT_EQ(sheet.sprites.size(), s.count);
        for (std::size_t i = 0; i < sheet.sprites.size(); ++i) ASSERT_TRUE(sheet.decode(i, 0).ok()) << i;
    }
    // The sample BAU.GAD draws its categories from BAUHAUS, after the build icons.
    const ta::GadgetLayout bau = ta::load_gad(directory, "BAU.GAD").value();
    EXPECT_EQ(bau.constant("GFXBAUHAUS"), si::kBuildIconBase);
    const ta::Gadget* first = bau.find(31001);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->block, 3);
    EXPECT_EQ(first->graphic, static_cast<std::int32_t>(si::kCategoryPictures.first));
}

// No two interface sprites share a palette entry, so a picture tells which
// sprite was drawn; the smaller arts draw the same pictures smaller. The end
// screen's pictures share theirs only with the build pictures, which are
// never on the screen with them.
TEST(SampleInterface, EverySpriteHasColoursOfItsOwn) {
    std::map<std::uint8_t, std::pair<unsigned, std::size_t>> owner;
    std::map<std::uint8_t, std::pair<unsigned, std::size_t>> end_owner;
    const auto end_picture = [](unsigned slot, std::size_t i) {
        return slot == 1 && i >= si::kEndBanners.first;
    };
    for (unsigned slot = 0; slot < 5; ++slot) {
        const auto records = hw::sample_interface_sheet(slot, 2);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const ta::SpriteSheet sheet = [&] {
                std::vector<hw::SpriteRecord> one = {records[i]};
                auto file = ta::ChunkFile::from_bytes(hw::sprite_sheet_file(one));
                return ta::SpriteSheet::from_chunk_file(std::move(file).value()).value();
            }();
            const ta::IndexedImage image = sheet.decode(0, 0).value();
            std::set<std::uint8_t> used;
            for (std::size_t p = 0; p < image.pixels.size(); ++p) {
                if (image.opaque[p] != 0) used.insert(image.pixels[p]);
            }
            for (const std::uint8_t c : used) {
                for (auto* owners : {&owner, &end_owner}) {
                    if (owners == &owner ? end_picture(slot, i) : slot == 3) continue;
                    const auto [it, fresh] = owners->emplace(c, std::pair{slot, i});
                    EXPECT_TRUE(fresh)
                        << "entry " << int{c} << " in sheet " << slot << " sprite " << i << " and sheet "
                        << it->second.first << " sprite " << it->second.second;
                }
            }
        }
    }
    EXPECT_GT(owner.size(), 150u);
    const auto width = [](unsigned art, std::uint32_t index) {
        return hw::sample_interface_sheet(0, art)[index].width;
    };
    EXPECT_EQ(width(2, si::kBar24), 24u);
    EXPECT_EQ(width(1, si::kBar24), 19u);
    EXPECT_EQ(width(0, si::kBar24), 15u);
    EXPECT_EQ(hw::sample_interface_sheet(2, 0)[0].width, 20u) << "SYMBOL is one sheet for all";
    EXPECT_TRUE(hw::sample_interface_sheet(3, 0).empty());
}

// The main menu's layouts draw their pictures from START, within the sheet:
// every picture and its pressed form, the ranking marks from HOST's first
// mark on, and the own swatches FARBWAHL's GFXFARB names.
TEST(SampleInterface, TheMenuPicturesLieOnTheStartSheet) {
    std::size_t pictures = 0;
    for (const hw::SampleLayout& layout : hw::sample_menu_layouts()) {
        SCOPED_TRACE(layout.name);
        for (const auto& [number, g] : layout.gadgets) {
            if (g.kind != 2) continue;
            ++pictures;
            EXPECT_EQ(g.block, 1) << g.id;
            EXPECT_LT(static_cast<std::uint32_t>(g.graphic + g.press_step), si::kStartCount) << g.id;
        }
        for (const auto& [name, value] : layout.constants) {
            if (name == "GFXFARB") {
                EXPECT_EQ(static_cast<std::uint32_t>(value + 25), si::kMenuSwatches.first);
                EXPECT_EQ(si::kMenuSwatches.first + si::kMenuSwatches.count, si::kStartCount);
            }
            if (name == "BLK_START") {
                EXPECT_EQ(value, 1);
            }
        }
    }
    EXPECT_EQ(pictures, 6u + 21u + 16u + 9u);  // BASE, HOST, MISSION, FARBWAHL
    EXPECT_EQ(hw::sample_interface_sheet(1, 2).size(), si::kStartCount);
}
