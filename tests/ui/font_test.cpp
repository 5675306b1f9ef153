/*
 * Tests loading, measuring, repairing and drawing of bitmap fonts, and the colours texts are drawn
 * in. The drawing tests write one small glyph table into a font file of a temporary installation,
 * load it through the game directory and draw into an indexed image. The same glyph rows are
 * plotted separately into an RGBA picture, and the two must agree byte for byte. The later tests
 * build sheets in memory to reach limits the test font does not: damaged sprites, the glyph count,
 * accents, and widths beyond 32 bits.
 */
#include "ui/font.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "halvkit/core/png.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/font_writer.h"
#include "tools/halvwrite/installation.h"

namespace ta = tavro::assets;
namespace tu = tavro::ui;
namespace hc = halvkit::core;
namespace hw = halvwrite;
namespace fs = std::filesystem;

namespace {

// A test font's glyphs as written: '.' transparent, '#' body (1), '+' edge
// (7), a digit that palette index. Codes without an entry are one empty
// column. The sheet ends at code 197, so 200 lies past it.
struct TestGlyph {
    unsigned code;
    // Rows run from top to bottom and must all be as long as the first, which sets the width.
    std::vector<std::string> rows;
};

const std::vector<TestGlyph>& test_glyphs() {
    // The list is static because rows_of hands out pointers into it. Glyphs differ in height, A
    // with three rows and B with five, so a text that is not aligned at the bottom would show.
    static const std::vector<TestGlyph> glyphs = {
        {' ', {".."}},
        {'A', {".#+", "#+#", "3#+"}},
        {'B', {"##+.", "#..#", "###+", "#..#", "###+"}},
        {'C', {"#", "+"}},
        // Kept as the game's sheets keep it: the accent below, after an empty row.
        {196, {".#+.", "#+#+", "###+", "....", ".+#."}},
    };
    return glyphs;
}
constexpr unsigned kLastCode = 197;

// How the repaired capital must look: the accent on top, the letter in its
// place, and as many empty rows below as the accent had.
const std::vector<std::string> kRepaired = {".+#.", ".#+.", "#+#+", "###+", "....", "...."};

// Null means a code without an entry; the callers put one empty column in its place.
const std::vector<std::string>* rows_of(unsigned code) {
    for (const TestGlyph& g : test_glyphs()) {
        if (g.code == code) return &g.rows;
    }
    return nullptr;
}

// A '.' leaves the pixel unset and therefore transparent.
hw::Picture picture_of(const std::vector<std::string>& rows) {
    hw::Picture p(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()));
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const char c = rows[y][x];
            if (c == '#') p.set(x, y, 1);
            if (c == '+') p.set(x, y, 7);
            if (c >= '0' && c <= '9') p.set(x, y, static_cast<std::uint8_t>(c - '0'));
        }
    }
    return p;
}

hw::Bytes test_font_file() {
    std::vector<hw::Picture> pictures;
    // A glyph's place in the sheet is its code less 32, so codes without an entry need a filler:
    // leaving one out would shift all that follow.
    for (unsigned code = 32; code <= kLastCode; ++code) {
        const auto* rows = rows_of(code);
        pictures.push_back(rows != nullptr ? picture_of(*rows) : hw::Picture(1, 1));
    }
    return hw::font_file(pictures);
}

// Distinct colours everywhere; the text colours used below stand at fixed
// entries and nowhere else, so that they are the nearest by exact match.
ta::Palette test_palette() {
    ta::Palette palette;
    for (int i = 0; i < 256; ++i) {
        // Red equals the index, so no two of these colours are alike.
        palette.colours[static_cast<std::size_t>(i)] =
            ta::Rgba{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                     static_cast<std::uint8_t>((i * 7 + 100) & 255), 255};
    }
    // Recolouring to text colour 3 must therefore find 200 for the body and 201 for the edge;
    // colour 9 finds 202 and 203. Other tests name these numbers.
    palette.colours[200] = tu::kColours[3].body;
    palette.colours[201] = tu::kColours[3].edge;
    palette.colours[202] = tu::kColours[9].body;
    palette.colours[203] = tu::kColours[9].edge;
    return palette;
}

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        hw::InstallationLayout spec;
        // The name is written in mixed case and asked for in capitals, so each load also tests
        // that lookup ignores case.
        spec.files.emplace_back("ToolGfx/Test.Zei", test_font_file());
        // An offset table that ends at once: a sheet of no sprites.
        ta::ChunkWriter empty;
        empty.add("ZEI", hw::Bytes(4, 0));
        spec.files.emplace_back("ToolGfx/Empty.zei", std::move(empty.bytes));
        // A fatal failure in SetUp keeps the test body from running on an unopened directory.
        ASSERT_TRUE(hw::write_installation(folder.path, spec).ok());
        auto opened = ta::GameDirectory::open(folder.path);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        directory = std::move(opened).value();
    }

    // ASSERT needs a function that returns nothing, so a failed load is reported by EXPECT and
    // gives an empty font.
    tu::Font load() {
        auto font = tu::Font::load(directory, "TOOLGFX/TEST.ZEI");
        EXPECT_TRUE(font.ok()) << (font.ok() ? "" : font.error().message);
        return font.ok() ? std::move(font).value() : tu::Font{};
    }

    // Members are destroyed in reverse order, so the directory opened on this folder goes before
    // the folder does.
    tavro_test::TempFolder folder{"ui_font"};
    ta::GameDirectory directory;
};

// The picture a text must give, worked out from the glyph rows above: the
// pen, the bottom line, the two recoloured indices and the palette.
struct Expected {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> rgba;

    // The picture starts as transparent black, which the drawn image must also give wherever no
    // glyph pixel landed.
    Expected(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(std::size_t{w} * h * 4, 0) {}

    // Follows the rules for text without using the font: it first collects the glyphs and their
    // total width, since alignment needs the sum, and then plots them. Positions have 64 bits, so
    // an x at the edge of the 32-bit range can have widths added or taken away without overflow.
    void text(std::string_view text, std::int64_t x, std::int64_t bottom, tu::Align align, ta::Rgba body,
              ta::Rgba edge, const ta::Palette& palette, bool repaired) {
        std::vector<const std::vector<std::string>*> glyphs;
        std::int64_t width_sum = 0;
        for (unsigned char c : text) {
            // A control byte ends the text: what follows it is neither drawn nor counted in the
            // width.
            if (c < 32) break;
            if (c == 160) c = 32;
            // A code past the sheet takes no room at all, unlike a code with an empty glyph, which
            // is one column wide.
            if (c > kLastCode) continue;
            const std::vector<std::string>* rows = rows_of(c);
            static const std::vector<std::string> kEmpty = {"."};
            if (rows == nullptr) rows = &kEmpty;
            if (c == 196 && repaired) rows = &kRepaired;
            glyphs.push_back(rows);
            width_sum += static_cast<std::int64_t>((*rows)[0].size());
        }
        std::int64_t pen = x;
        // The half is rounded down: "A" is 3 wide, so centred on 4 it starts at 4 − 1 = 3 and
        // covers columns 3 to 5.
        if (align == tu::Align::centre) pen -= width_sum / 2;
        if (align == tu::Align::right) pen -= width_sum;
        for (const auto* rows : glyphs) {
            const std::int64_t h = static_cast<std::int64_t>(rows->size());
            for (std::int64_t j = 0; j < h; ++j) {
                const std::string& row = (*rows)[static_cast<std::size_t>(j)];
                for (std::int64_t i = 0; i < static_cast<std::int64_t>(row.size()); ++i) {
                    const char c = row[static_cast<std::size_t>(i)];
                    if (c == '.') continue;
                    const std::int64_t px = pen + i;
                    // The bottom line itself is not drawn on: three rows with bottom 6 fill rows
                    // 3, 4 and 5.
                    const std::int64_t py = bottom - h + j;
                    // Clipping works pixel by pixel, so a glyph cut by an edge keeps its visible
                    // part.
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    // A digit takes its palette colour unchanged. Glyph rows must not use the
                    // digits 1 or 7, since the font recolours those two indices and this picture
                    // would not.
                    const ta::Rgba colour = c == '#'   ? body
                                            : c == '+' ? edge
                                                       : palette.colours[static_cast<std::size_t>(c - '0')];
                    const std::size_t at = static_cast<std::size_t>(py * width + px) * 4;
                    rgba[at] = colour.r;
                    rgba[at + 1] = colour.g;
                    rgba[at + 2] = colour.b;
                    rgba[at + 3] = 255;
                }
            }
            pen += static_cast<std::int64_t>((*rows)[0].size());
        }
    }
};

// Compares byte for byte; on a difference both pictures are written for a
// person to look at.
void expect_picture(const Expected& expected, const std::vector<std::uint8_t>& actual,
                    const std::string& label) {
    if (expected.rgba == actual) return;
    const fs::path folder = fs::temp_directory_path() / "tavro_golden";
    fs::create_directories(folder);
    // The label becomes part of the file name, so it has to be valid there, and unique, or one
    // failure overwrites the pictures of another.
    const fs::path want = folder / ("font_" + label + "_expected.png");
    const fs::path got = folder / ("font_" + label + "_actual.png");
    (void)hc::write_png_rgba(want, expected.width, expected.height, expected.rgba);
    (void)hc::write_png_rgba(got, expected.width, expected.height, actual);
    // The failure is added whether or not the pictures could be written.
    ADD_FAILURE() << label << ": the drawn text differs; see " << want << " and " << got;
}

// Both planes get their full size here; drawing into an image without them is a case of its own
// further down.
ta::IndexedImage blank(std::uint32_t w, std::uint32_t h) {
    ta::IndexedImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(std::size_t{w} * h, 0);
    image.opaque.assign(std::size_t{w} * h, 0);
    return image;
}

}  // namespace

// One draw per case, into an empty image, compared with the picture worked
// out from the glyph rows.
TEST_F(FontFiles, DrawnTextMatchesTheGlyphBitmaps) {
    const ta::Palette palette = test_palette();
    tu::Font font = load();
    // One glyph for each code from 32 to 197, 166 in all.
    ASSERT_EQ(font.glyphs.size(), kLastCode - 31);
    const ta::Rgba body3 = tu::kColours[3].body;
    const ta::Rgba edge3 = tu::kColours[3].edge;

    struct Draw {
        std::string text;
        std::int32_t x;
        std::int32_t bottom;
        tu::Align align;
    };
    struct Case {
        const char* label;
        std::uint32_t width;
        std::uint32_t height;
        std::vector<Draw> draws;
    };
    // Draws within a case share one image. In "byte_past_the_sheet" C8 and FF take no width, so A
    // starts at 1, B at 4 and C at 8. "far_outside" places text at the ends of the 32-bit range,
    // where the image must stay empty.
    const Case cases[] = {
        {"left", 20, 7, {{"ABC A", 1, 6, tu::Align::left}}},
        // Widths 7, 3 and 7: odd, so centring halves with the remainder dropped.
        {"centre", 20, 6, {{"AC", 10, 5, tu::Align::centre}, {"A", 4, 3, tu::Align::centre}}},
        {"right", 20, 6, {{"ABA", 19, 6, tu::Align::right}, {"AC", 7, 3, tu::Align::right}}},
        {"leading_control_byte",
         12,
         6,
         {{"\nAB", 1, 6, tu::Align::left},
          {"\x01"
           "A",
           1, 3, tu::Align::right}}},
        {"stops_at_control_byte", 12, 6, {{"AB\rCA", 1, 6, tu::Align::left}}},
        {"byte_160_is_a_space",
         14,
         6,
         {{"A\xA0"
           "B",
           1, 6, tu::Align::left}}},
        {"byte_past_the_sheet",
         14,
         6,
         {{"A\xC8"
           "B\xFF"
           "C",
           1, 6, tu::Align::left}}},
        {"clipped_left_and_negative_x", 6, 6, {{"BAB", -3, 6, tu::Align::left}}},
        {"clipped_top", 12, 3, {{"BAB", 0, 2, tu::Align::left}}},
        {"clipped_right", 6, 6, {{"BAB", 3, 6, tu::Align::left}}},
        {"clipped_bottom", 12, 4, {{"BAB", 0, 6, tu::Align::left}}},
        {"far_outside",
         8,
         6,
         {{"BAB", INT32_MIN, 5, tu::Align::right},
          {"BAB", INT32_MAX, 5, tu::Align::left},
          {"BAB", 0, INT32_MIN, tu::Align::left},
          {"BAB", 0, INT32_MAX, tu::Align::left}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Expected expected(c.width, c.height);
        ta::IndexedImage image = blank(c.width, c.height);
        for (const Draw& d : c.draws) {
            expected.text(d.text, d.x, d.bottom, d.align, body3, edge3, palette, false);
            const std::uint32_t advance =
                tu::draw_text(image, font, d.text, d.x, d.bottom, tu::text_recolour(palette, 3), d.align);
            // The advance is that of the whole text, however much of it was clipped.
            EXPECT_EQ(advance, font.width(d.text));
        }
        expect_picture(expected, image.to_rgba(palette), c.label);
    }
}

TEST_F(FontFiles, TwoColoursAndABodyOverride) {
    const ta::Palette palette = test_palette();
    const tu::Font font = load();
    // The three lines touch without overlapping: B is five rows tall and fills rows 0 to 4, 5 to 9
    // and 10 to 14.
    Expected expected(24, 16);
    expected.text("ABC", 1, 5, tu::Align::left, tu::kColours[3].body, tu::kColours[3].edge, palette, false);
    expected.text("ABC", 1, 10, tu::Align::left, tu::kColours[9].body, tu::kColours[9].edge, palette, false);
    expected.text("ABC", 1, 15, tu::Align::left, palette.colours[42], tu::kColours[9].edge, palette, false);
    ta::IndexedImage image = blank(24, 16);
    font.draw(image, "ABC", 1, 5, tu::text_recolour(palette, 3));
    font.draw(image, "ABC", 1, 10, tu::text_recolour(palette, 9));
    // The override replaces only the body, with palette entry 42; the edge remains that of colour
    // 9.
    font.draw(image, "ABC", 1, 15, tu::text_recolour(palette, 9, 42));
    expect_picture(expected, image.to_rgba(palette), "two_colours_and_override");
}

TEST_F(FontFiles, RepairedCapitalCarriesItsAccentAboveTheCell) {
    const ta::Palette palette = test_palette();
    tu::Font font = load();
    EXPECT_EQ(font.cell_height, 5u);
    EXPECT_EQ(font.extra_height, 0u);
    // Only code 196 qualifies. Its accent, one row, moves to the top, the letter follows, and two
    // empty rows end the glyph, making six rows of five. Counted from the bottom, the letter
    // stands where it stood before.
    EXPECT_EQ(font.fix_accents(), 1u);
    EXPECT_EQ(font.extra_height, 1u);
    EXPECT_EQ(font.glyphs[196 - 32].image.height, 6u);
    EXPECT_EQ(font.fix_accents(), 0u);  // its bottom row is empty now

    // As the renderer sizes a text: the cell and the extra rows above it.
    const std::uint32_t height = font.cell_height + font.extra_height;
    Expected expected(12, height);
    // With the bottom at 6 the accent lands in row 0, and A and B keep the same foot as the
    // repaired letter.
    expected.text(
        "A\xC4"
        "B",
        1, static_cast<std::int64_t>(height), tu::Align::left, tu::kColours[3].body, tu::kColours[3].edge,
        palette, true);
    ta::IndexedImage image = blank(12, height);
    font.draw(image,
              "A\xC4"
              "B",
              1, static_cast<std::int32_t>(height), tu::text_recolour(palette, 3));
    expect_picture(expected, image.to_rgba(palette), "repaired_capital");
}

TEST_F(FontFiles, WidthSumsAdvancesUpToTheFirstControlByte) {
    const tu::Font font = load();
    // Some literals are split because B is a hex digit and would be taken into the escape before
    // it. "A B" is 3 + 2 + 4 = 9, and "!" has no entry, so it is one empty column.
    const struct {
        const char* text;
        std::uint32_t width;
    } cases[] = {
        {"", 0},
        {"A", 3},
        {"AB", 7},
        {"A B", 9},
        {"A\nB", 3},
        {"\nAB", 0},
        {"A\xA0", 5},
        {"A\xC8"
         "B",
         7},
        {"\xFF\xC8", 0},
        {"\xC4", 4},
        {"A\x1F"
         "B",
         3},
        {"!", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font.width(c.text), c.width);
    }
}

TEST_F(FontFiles, MissingFileAndEmptySheetAreErrorsOfTheirKinds) {
    auto missing = tu::Font::load(directory, "TOOLGFX/NONE.ZEI");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, hc::ErrorKind::not_found);
    // The message repeats the name as it was asked for.
    EXPECT_EQ(missing.error().message, "TOOLGFX/NONE.ZEI not found");

    // This file is found and holds a readable sheet; what makes it an error is that the sheet has
    // no sprites.
    auto empty = tu::Font::load(directory, "toolgfx/empty.zei");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(empty.error().message, "font without glyphs");
}

namespace {

// Turns file bytes into a sheet without an installation. If the sheet cannot be read, the failure
// is reported and an empty sheet returned.
ta::SpriteSheet sheet_of(const hw::Bytes& file) {
    auto chunks = ta::ChunkFile::from_bytes(file);
    EXPECT_TRUE(chunks.ok());
    auto sheet = ta::SpriteSheet::from_chunk_file(std::move(chunks).value());
    EXPECT_TRUE(sheet.ok()) << (sheet.ok() ? "" : sheet.error().message);
    return sheet.ok() ? std::move(sheet).value() : ta::SpriteSheet{};
}

// A sprite whose run-length data never ends: decoding it fails.
hw::SpriteRecord unterminated() {
    hw::SpriteRecord record = hw::encode_rle8(hw::Picture(2, 2));
    // Only the data is replaced. The sheet itself still loads, and the error appears when this
    // sprite is decoded.
    record.data = {0, 1, 5};
    return record;
}

}  // namespace

TEST(FontSheet, OnlyTheFirst224SpritesAreGlyphs) {
    // 224 sprites cover the codes 32 to 255.
    std::vector<hw::SpriteRecord> records(224, hw::encode_rle8(hw::glyph_from_rows({"#+"})));
    // The sprite after the last glyph cannot be decoded, so the load succeeds only if it is never
    // tried.
    records.push_back(unterminated());
    // The lambda lets the font be const and still report a failed load.
    const tu::Font font = [&] {
        auto made = tu::Font::from_sheet(sheet_of(hw::sprite_sheet_file(records, "ZEI")));
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
        return made.ok() ? std::move(made).value() : tu::Font{};
    }();
    EXPECT_EQ(font.glyphs.size(), 224u);
    // Byte 255 uses the last glyph, number 223.
    EXPECT_EQ(font.width("\xFF"), 2u);

    // Within the first 224 the damaged sprite's error ends the load.
    records[10] = unterminated();
    auto broken = tu::Font::from_sheet(sheet_of(hw::sprite_sheet_file(records, "ZEI")));
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, hc::ErrorKind::damaged);
    // The message names the sprite by its place in the sheet, counted from zero.
    EXPECT_NE(broken.error().message.find("sprite 10"), std::string::npos) << broken.error().message;
}

TEST(FontSheet, GlyphsKeepTwoEmptyColumnsAndTheSpriteWidthAsAdvance) {
    const std::vector<hw::Picture> glyphs = {hw::glyph_from_rows({"#+.", "+#."}), hw::glyph_from_rows({"#"})};
    auto font = tu::Font::from_sheet(sheet_of(hw::font_file(glyphs)));
    ASSERT_TRUE(font.ok());
    const tu::Font::Glyph& first = font.value().glyphs[0];
    EXPECT_EQ(first.advance, 3u);
    // Three columns of the sprite and two empty ones, while the advance stays 3, so the added
    // columns do not push letters apart.
    EXPECT_EQ(first.image.width, 5u);
    EXPECT_EQ(first.image.opaque, (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 1, 1, 0, 0, 0}));
    // The cell takes the height of the tallest glyph: two rows, though the second glyph has one.
    EXPECT_EQ(font.value().cell_height, 2u);
    EXPECT_EQ(font.value().scale, 1.0);
}

TEST(FontSheet, InkCentreAveragesTheDigitsOrTakesHalfTheCell) {
    // 26 glyphs reach from the space to '9', the last digit.
    std::vector<hw::Picture> glyphs(26, hw::glyph_from_rows({"."}));
    glyphs[0] = hw::glyph_from_rows({".", ".", ".", ".", ".", "."});  // a space six rows tall
    auto without = tu::Font::from_sheet(sheet_of(hw::font_file(glyphs)));
    ASSERT_TRUE(without.ok());
    // No digit has ink yet, so the centre is half the cell of six rows.
    EXPECT_EQ(without.value().ink_centre, 3.0);

    // '0': ink in rows 1 to 3 of 5 → 5 − (1 + 4) ÷ 2 = 2.5; '7': rows 0 to 4
    // of 6 → 6 − 2.5 = 3.5; the empty digits do not count.
    glyphs['0' - 32] = hw::glyph_from_rows({"..", "#.", "+#", "#.", ".."});
    glyphs['7' - 32] = hw::glyph_from_rows({"#", "#", "#", "#", "#", "."});
    auto with = tu::Font::from_sheet(sheet_of(hw::font_file(glyphs)));
    ASSERT_TRUE(with.ok());
    // The average of 2.5 and 3.5 happens to equal half the cell, so this alone does not tell the
    // two rules apart; the next sheet does.
    EXPECT_EQ(with.value().ink_centre, 3.0);
    glyphs['7' - 32] = hw::glyph_from_rows({"#", ".", ".", ".", ".", "."});
    auto single_row = tu::Font::from_sheet(sheet_of(hw::font_file(glyphs)));
    ASSERT_TRUE(single_row.ok());
    // Ink in row 0 alone of 6 gives 6 − (0 + 1) ÷ 2 = 5.5, and the average becomes 4.
    EXPECT_EQ(single_row.value().ink_centre, (2.5 + 5.5) / 2);
}

TEST(FontSheet, FixAccentsTouchesOnlyFullHeightAccentedCapitals) {
    // The shape that gets repaired: the letter, an empty row, then the accent in the bottom row,
    // as tall as the cell.
    const hw::Picture stored = hw::glyph_from_rows({"#.", "#.", "..", "+#"});
    const hw::Picture full = hw::glyph_from_rows({"#.", "#.", "#.", "+#"});      // no empty row
    const hw::Picture floating = hw::glyph_from_rows({"#.", "..", "#.", ".."});  // bottom row empty
    const hw::Picture short_glyph = hw::glyph_from_rows({"#.", "..", "+#"});     // below the cell
    // All codes get the same shape, so only the code can decide which glyphs are changed.
    std::vector<hw::Picture> glyphs(224, stored);

    auto font = tu::Font::from_sheet(sheet_of(hw::font_file(glyphs)));
    ASSERT_TRUE(font.ok());
    // À–Å, È–Ï, Ñ–Ö and Ù–Ý; Æ, Ç, Ð, ×, Ø and the small letters stay.
    EXPECT_EQ(font.value().fix_accents(), 6u + 8u + 6u + 5u);
    for (unsigned code = 32; code < 256; ++code) {
        const bool capital = (code >= 192 && code <= 197) || (code >= 200 && code <= 207) ||
                             (code >= 209 && code <= 214) || (code >= 217 && code <= 221);
        EXPECT_EQ(font.value().glyphs[code - 32].image.height, capital ? 5u : 4u) << code;
    }
    const ta::IndexedImage& a = font.value().glyphs[192 - 32].image;
    // Rows are four wide, two columns and two empty ones. The accent comes first, then the two
    // letter rows, then two empty rows.
    EXPECT_EQ(a.opaque,
              (std::vector<std::uint8_t>{1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The '+' of the accent, index 7, is now the first pixel.
    EXPECT_EQ(a.pixels[0], 7);
    EXPECT_EQ(font.value().extra_height, 1u);

    // Three accented capitals each miss one condition: no empty row, an empty bottom row, fewer
    // rows than the cell. The codes below 192 keep the repairable shape but are no accented
    // capitals, and they hold the cell at four rows.
    glyphs[192 - 32] = full;
    glyphs[193 - 32] = floating;
    glyphs[194 - 32] = short_glyph;
    std::fill(glyphs.begin() + (195 - 32), glyphs.end(), hw::glyph_from_rows({"#"}));
    auto others = tu::Font::from_sheet(sheet_of(hw::font_file(glyphs)));
    ASSERT_TRUE(others.ok());
    EXPECT_EQ(others.value().fix_accents(), 0u);
    EXPECT_EQ(others.value().extra_height, 0u);
}

TEST(TextColours, TableAndRecolouring) {
    EXPECT_EQ(tu::text_colour(9).body, (ta::Rgba{235, 0, 0, 255}));
    EXPECT_EQ(tu::text_colour(2).edge, (ta::Rgba{221, 218, 181, 255}));
    // Addresses are compared: a number past the table gives entry 0 itself, where
    // text_colour_number would clamp it to 15.
    EXPECT_EQ(&tu::text_colour(16), &tu::kColours[0]);
    EXPECT_EQ(&tu::text_colour(UINT32_MAX), &tu::kColours[0]);

    const ta::Palette palette = test_palette();
    const tu::RecolourTable table = tu::text_recolour(palette, 3);
    for (int i = 0; i < 256; ++i) {
        // Only the body index 1 and the edge index 7 may change; the rest of the table maps to
        // itself.
        if (i == 1 || i == 7) continue;
        EXPECT_EQ(table[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(table[1], 200);
    EXPECT_EQ(table[7], 201);
    const tu::RecolourTable body = tu::text_recolour(palette, 9, 17);
    // The override is used as an index directly, without a search for the nearest colour.
    EXPECT_EQ(body[1], 17);
    EXPECT_EQ(body[7], 203);
    EXPECT_EQ(tu::text_recolour(palette, 99), tu::text_recolour(palette, 0));
}

TEST(TextColours, NearestColourPrefersTheLowerIndexOnATie) {
    ta::Palette palette;
    palette.colours.fill(ta::Rgba{255, 255, 255, 255});
    palette.colours[0] = ta::Rgba{0, 0, 0, 255};
    // Black is nearer to this dark grey than the white that fills the other entries.
    EXPECT_EQ(tu::nearest_colour(palette, 10, 10, 10), 0);
    palette.colours[9] = ta::Rgba{10, 20, 30, 255};
    palette.colours[5] = ta::Rgba{10, 20, 30, 255};
    EXPECT_EQ(tu::nearest_colour(palette, 10, 20, 30), 5);
    // Equally far on either side.
    palette.colours[5] = ta::Rgba{11, 20, 30, 255};
    palette.colours[9] = ta::Rgba{9, 20, 30, 255};
    EXPECT_EQ(tu::nearest_colour(palette, 10, 20, 30), 5);
    // Here red is 1 away from entry 5 and 3 away from entry 9; the next line has it the other way
    // round. The lower index wins only when the distances are equal.
    EXPECT_EQ(tu::nearest_colour(palette, 12, 20, 30), 5);
    EXPECT_EQ(tu::nearest_colour(palette, 8, 20, 30), 9);
}

TEST(TextColours, ContrastAndLegibility) {
    const ta::Rgba white{255, 255, 255, 255};
    const ta::Rgba black{0, 0, 0, 255};
    // The ratio is the lighter luminance plus 0.05 over the darker plus 0.05, so white and black
    // give 1.05 ÷ 0.05 = 21. The order of the arguments does not matter.
    EXPECT_DOUBLE_EQ(tu::contrast(white, black), 21.0);
    EXPECT_DOUBLE_EQ(tu::contrast(black, white), 21.0);
    EXPECT_DOUBLE_EQ(tu::contrast(white, white), 1.0);

    // The first colour is moved towards white only, so white on white stays as it is and the low
    // contrast is reported, not an error.
    const tu::Legible same = tu::legible_on(white, white, 4.5);
    EXPECT_EQ(same.colour, white);
    EXPECT_DOUBLE_EQ(same.contrast, 1.0);

    const tu::Legible already = tu::legible_on(black, white, 4.5);
    EXPECT_EQ(already.colour, black);
    EXPECT_DOUBLE_EQ(already.contrast, 21.0);

    // Grey 115 (step 9) reaches 4.43 on black, grey 128 (step 10, 127.5
    // rounded away from zero) 5.32.
    const tu::Legible lifted = tu::legible_on(ta::Rgba{0, 0, 0, 77}, black, 4.5);
    EXPECT_EQ(lifted.colour, (ta::Rgba{128, 128, 128, 77}));
    EXPECT_NEAR(lifted.contrast, 5.32, 0.01);

    // No step can reach 22, so the last one, white, is returned with the 21 it does reach.
    const tu::Legible unreachable = tu::legible_on(ta::Rgba{0, 0, 0, 9}, black, 22.0);
    EXPECT_EQ(unreachable.colour, (ta::Rgba{255, 255, 255, 9}));
    EXPECT_DOUBLE_EQ(unreachable.contrast, 21.0);
}

TEST(FontDraw, WidthAndAdvanceSaturateAt32Bits) {
    // The space is 4096 pixels wide with ink in its first column alone, so each drawn glyph leaves
    // a single mark.
    std::vector<hw::Picture> glyphs = {hw::Picture(4096, 1)};
    glyphs[0].set(0, 0, 1);
    auto font = tu::Font::from_sheet(sheet_of(hw::font_file(glyphs)));
    ASSERT_TRUE(font.ok());
    // 2^20 + 1 glyphs of 2^12 pixels make 2^32 + 4096, just past what 32 bits hold.
    const std::string text((std::size_t{1} << 20) + 1, ' ');
    EXPECT_EQ(font.value().width(text), UINT32_MAX);
    // Right-aligned at 0, the pen starts at 1 − 2^32: the last glyph, 2^32
    // pixels on, lands on column 1.
    ta::IndexedImage image = blank(3, 1);
    EXPECT_EQ(tu::draw_text(image, font.value(), text, 0, 1, tu::RecolourTable{}, tu::Align::right),
              UINT32_MAX);
    EXPECT_EQ(image.opaque, (std::vector<std::uint8_t>{0, 1, 0}));
    // Drawn from the left, the first glyph marks column 2, and the pen then runs on past 32 bits
    // without wrapping back into the image.
    EXPECT_EQ(font.value().draw(image, text, 2, 1, tu::RecolourTable{}), UINT32_MAX);
    EXPECT_EQ(image.opaque, (std::vector<std::uint8_t>{0, 1, 1}));
}

TEST(FontDraw, AnImageWithoutItsPixelsIsLeftAlone) {
    std::vector<hw::Picture> glyphs = {hw::glyph_from_rows({"##"})};
    auto font = tu::Font::from_sheet(sheet_of(hw::font_file(glyphs)));
    ASSERT_TRUE(font.ok());
    // The size is set but the pixel planes stay empty, so drawing must check the planes and not
    // trust width and height.
    ta::IndexedImage image;
    image.width = 100;
    image.height = 100;
    // The advance is still returned: two spaces of two columns each.
    EXPECT_EQ(font.value().draw(image, "  ", 0, 1, tu::RecolourTable{}), 4u);
    EXPECT_TRUE(image.pixels.empty());
}
