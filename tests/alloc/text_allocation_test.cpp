/*
 * Counts the allocations of two text paths, looking up interface texts by key and drawing a string
 * with a bitmap font, and expects none. The lookups go through the language set for the whole
 * program, so that test switches back to English at its end. The font is built in memory: written
 * bytes become a chunk file, then a sprite sheet, then the font.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/chunk_file.h"
#include "tests/alloc/allocation_counter.h"
#include "tools/halvwrite/font_writer.h"
#include "ui/catalogue.h"
#include "ui/font.h"

namespace ta = tavro::assets;
namespace tu = tavro::ui;
namespace hw = halvwrite;

// A lookup searches with the key as given: a known key, and a missing one
// once it is stored, cost no allocation.
TEST(TextAllocations, CatalogueLookupsAfterWarmUp) {
    ASSERT_TRUE(tu::set_language("de", {}, {}));
    std::size_t length = 0;
    (void)tu::tr("not.in.any.catalogue");
    const auto stats = tavro_test::count_allocations([&] {
        for (int i = 0; i < 100; ++i) {
            length += tu::tr("error.io").size();
            length += tu::tr("language.name").size();
            length += tu::tr("not.in.any.catalogue").size();
        }
    });
    EXPECT_EQ(stats.count, 0u);
    EXPECT_GT(length, 0u);
    ASSERT_TRUE(tu::set_language("en", {}, {}));
}

// No draw comes before the count, so even the first one has to manage with what the font and the
// image already hold.
TEST(TextAllocations, DrawingAText) {
    auto file = ta::ChunkFile::from_bytes(hw::font_file(hw::sample_font_glyphs(hw::kSampleFonts[5])));
    ASSERT_TRUE(file.ok());
    auto sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value());
    ASSERT_TRUE(sheet.ok());
    auto font = tu::Font::from_sheet(sheet.value());
    ASSERT_TRUE(font.ok());
    font.value().fix_accents();

    // \xC4 is a single Latin-1 byte, the capital A with two dots. The escape ends there because p
    // is no hex digit; a letter from a to f after it would be read as part of the number.
    const std::string text = "Cloth 24 t, \xC4pfel 13 t, tobacco 5 t: ok";
    ta::IndexedImage image;
    image.width = 200;
    image.height = 30;
    // Both planes get their full 200 * 30 = 6000 entries here, outside the count.
    image.pixels.assign(std::size_t{image.width} * image.height, 0);
    image.opaque.assign(image.pixels.size(), 0);
    const tu::RecolourTable table{};
    std::uint64_t advance = 0;
    const auto stats = tavro_test::count_allocations([&] {
        advance += font.value().draw(image, text, 3, 25, table);
        advance += tu::draw_text(image, font.value(), text, 100, 25, table, tu::Align::centre);
        advance += font.value().width(text);
    });
    EXPECT_EQ(stats.count, 0u);
    // Both draws return the advance of the text, wherever it is placed, so with the plain
    // measurement the sum is three widths.
    EXPECT_EQ(advance, 3u * font.value().width(text));
}
