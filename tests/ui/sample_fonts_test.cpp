#include <gtest/gtest.h>

#include <string>

#include "assets/game_directory.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/font_writer.h"
#include "tools/halvwrite/sample_install.h"
#include "ui/font.h"
#include "ui/text_wrap.h"

namespace ta = tavro::assets;
namespace tu = tavro::ui;
namespace hw = halvwrite;

namespace {

// The rows [first, first + count) of a glyph: its palette indices, with 0
// where it is transparent.
std::vector<std::uint8_t> rows_of(const ta::IndexedImage& image, std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = first; y < first + count; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::size_t at = std::size_t{y} * image.width + x;
            out.push_back(image.opaque[at] != 0 ? image.pixels[at] : 0);
        }
    }
    return out;
}

}  // namespace

// The sample installation's fonts as the interface will load them: found by
// the game's names, at the heights those names give, with digits to centre
// on and accented capitals that the repair puts right.
TEST(SampleFonts, LoadAtTheirHeightsAndRepairTheirCapitals) {
    const tavro_test::TempFolder folder("sample_fonts");
    ASSERT_TRUE(hw::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok());

    const struct {
        const char* name;
        std::uint32_t height;
    } fonts[] = {
        {"TOOLGFX/ZEI9A.ZEI", 9},   {"TOOLGFX/ZEI11A.ZEI", 11}, {"TOOLGFX/ZEI14A.ZEI", 14},
        {"TOOLGFX/ZEI14V.ZEI", 14}, {"TOOLGFX/ZEI16V.ZEI", 16}, {"TOOLGFX/ZEI20V.ZEI", 20},
        {"TOOLGFX/ZEI24V.ZEI", 24}, {"TOOLGFX/ZEI28V.ZEI", 28},
    };
    std::size_t short_sheets = 0;
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        auto loaded = tu::Font::load(directory.value(), f.name);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        tu::Font font = std::move(loaded).value();
        EXPECT_EQ(font.cell_height, f.height);
        if (font.glyphs.size() < tu::Font::kMaxGlyphs) ++short_sheets;
        EXPECT_GT(font.glyphs.size(), static_cast<std::size_t>(0xDD - 32));  // up to 'Ý' at least
        EXPECT_GT(font.ink_centre, 0.0);
        EXPECT_LT(font.ink_centre, f.height);
        EXPECT_GT(font.width("0123456789"), 10u);
        EXPECT_EQ(font.width(" "), font.width("\xA0"));

        const ta::IndexedImage plain_a = font.glyphs['A' - 32].image;
        EXPECT_EQ(font.fix_accents(), 25u);
        EXPECT_GT(font.extra_height, 0u);
        for (unsigned code : {192u, 193u, 196u, 197u}) {
            const ta::IndexedImage& repaired = font.glyphs[code - 32].image;
            ASSERT_EQ(repaired.width, plain_a.width);
            const std::uint32_t moved = repaired.height - f.height;
            ASSERT_GT(moved, 0u);
            // The accent on top, the letter exactly where a plain A stands.
            EXPECT_NE(rows_of(repaired, 0, 1), std::vector<std::uint8_t>(repaired.width, 0)) << code;
            EXPECT_EQ(rows_of(repaired, moved, f.height), rows_of(plain_a, 0, f.height)) << code;
        }
        EXPECT_EQ(tu::wrap_text(font, "Halvoria 1719", font.width("Halvoria")),
                  (std::vector<std::string>{"Halvoria", "1719"}));
    }
    EXPECT_EQ(short_sheets, 1u);
}

TEST(SampleFonts, WriterKeepsAccentsBelowAfterAnEmptyRow) {
    const hw::Picture cell = hw::glyph_from_rows({"#+", "#+", "..", "..", ".."});
    const hw::Picture accent = hw::glyph_from_rows({"#..", ".+#"});
    const hw::Picture stored = hw::accent_below(cell, accent);
    const hw::Picture expected = hw::glyph_from_rows({"#+.", "#+.", "...", "#..", ".+#"});
    EXPECT_EQ(stored.pixels, expected.pixels);
    EXPECT_EQ(stored.opaque, expected.opaque);
    // No room for the whole accent: its top row goes.
    const hw::Picture tight = hw::accent_below(hw::glyph_from_rows({"#+", "#+", "..", ".."}), accent);
    EXPECT_EQ(tight.opaque, hw::glyph_from_rows({"#+.", "#+.", "...", ".++"}).opaque);
}
