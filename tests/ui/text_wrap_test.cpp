/*
 * Checks how text is wrapped, shortened and placed, using fonts built in memory whose advances are
 * known, so the expected lines can be worked out by hand. A null font exercises the measure used
 * without a font. Tables of labelled cases pin down exact results, while two tests draw random
 * texts from a fixed seed and check rules instead: lines fit, and a cut leaves no room for one
 * byte more.
 */
#include "ui/text_wrap.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace tu = tavro::ui;
namespace ta = tavro::assets;

namespace {

using Lines = std::vector<std::string>;

// Every glyph advances the pen by `advance` pixels.
tu::Font fixed_font(std::uint32_t advance, double scale = 1.0) {
    tu::Font font;
    // Glyph k belongs to byte k + 32, so the table starts at the space; a test that shortens it
    // leaves the high bytes without a glyph.
    font.glyphs.resize(tu::Font::kMaxGlyphs);
    for (tu::Font::Glyph& glyph : font.glyphs) glyph.advance = advance;
    font.cell_height = 10;
    font.ink_centre = 4.5;
    font.scale = scale;
    return font;
}

}  // namespace

TEST(WrapText, EdgeCasesOnAFixedAdvanceFont) {
    // With an advance of 1 a width is a number of bytes. The pair in "abc--def" is a soft hyphen:
    // the word shows as six bytes, so at width 5 it splits after "abc-", four wide, while at 6 it
    // stays whole and the pair vanishes.
    const tu::Font font = fixed_font(1);
    const struct {
        const char* label;
        std::string text;
        std::uint32_t width;
        Lines lines;
    } cases[] = {
        {"empty", "", 10, {}},
        {"unlimited keeps lines whole",
         "one two three four five six seven\nx",
         10000,
         {"one two three four five six seven", "x"}},
        {"unlimited keeps soft hyphens out", "ab--cd", 10000, {"abcd"}},
        {"fits", "ab cd", 5, {"ab cd"}},
        {"breaks at a space", "ab cd", 4, {"ab", "cd"}},
        {"trailing break adds no line", "abc\n", 10, {"abc"}},
        {"run of breaks is one break", "abc\n\r\n\ndef", 10, {"abc", "def"}},
        {"leading break is an empty line", "\nabc", 10, {"", "abc"}},
        {"two spaces stay inside a line", "ab  cd", 10, {"ab  cd"}},
        {"three spaces stay too", "ab   cd", 10, {"ab   cd"}},
        {"spaces at a line start vanish", "  ab", 10, {"ab"}},
        {"spaces after a break vanish", "ab\n  cd", 10, {"ab", "cd"}},
        {"a space that does not fit ends the line", "abcd  ef", 4, {"abcd", "ef"}},
        {"soft hyphen breaks with one hyphen", "abc--def", 5, {"abc-", "def"}},
        {"soft hyphen unused when the word fits", "abc--def", 6, {"abcdef"}},
        {"soft hyphen after words", "x abc--def", 6, {"x abc-", "def"}},
        {"last fitting soft hyphen", "aa--bb--cc", 5, {"aabb-", "cc"}},
        {"first soft hyphen when only it fits", "aa--bb--cc", 4, {"aa-", "bbcc"}},
        {"soft hyphen in a word that never fits", "aa--bbbbbb", 3, {"aa-", "bbb", "bbb"}},
        {"no soft hyphen fits: next line", "xx aa--bb", 4, {"xx", "aabb"}},
        {"three hyphens show one", "a---b", 10, {"a-b"}},
        {"hyphen joins the next word", "ab- cd", 10, {"ab-cd"}},
        {"long word is cut", "abcdefgh", 3, {"abc", "def", "gh"}},
        {"width 0 cuts single bytes", "ab c", 0, {"a", "b", "c"}},
        {"control byte inside a word",
         "ab\x01"
         "cd",
         10,
         {"ab", "cd"}},
        {"byte 160 is part of a word",
         "a\xA0"
         "b c",
         3,
         {"a\xA0"
          "b",
          "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tu::wrap_text(font, c.text, c.width), c.lines);
    }
}

TEST(WrapText, MeasuresWithTheFontsAdvances) {
    tu::Font font = fixed_font(2);
    font.glyphs[' ' - 32].advance = 1;
    font.glyphs['-' - 32].advance = 3;
    font.glyphs.resize('z' - 32 + 1);  // bytes past 'z' have no glyph and no width
    // Four letters of 2 and a space of 1 make 9, so a limit of 8 forces the break.
    EXPECT_EQ(tu::wrap_text(font, "ab cd", 9), (Lines{"ab cd"}));
    EXPECT_EQ(tu::wrap_text(font, "ab cd", 8), (Lines{"ab", "cd"}));
    EXPECT_EQ(tu::wrap_text(font, "ab--cd", 7), (Lines{"ab-", "cd"}));
    // "ab-" is 7 wide: the raw bytes are cut before the pair, which then
    // opens a word that shows as "cd".
    EXPECT_EQ(tu::wrap_text(font, "ab--cd", 6), (Lines{"ab", "cd"}));
    // Only a and b count, 2 + 2 = 4, which just fits; if the three high bytes had a width, the
    // text would be split.
    EXPECT_EQ(tu::wrap_text(font,
                            "a\xFF\xFF\xFF"
                            "b",
                            4),
              (Lines{"a\xFF\xFF\xFF"
                     "b"}));
}

// Whatever the text and the width, wrapping ends, every line fits unless it
// is a single byte, and no line holds a line break.
TEST(WrapText, AlwaysEndsAndEveryLineFits) {
    std::mt19937 random(1719);
    // The space and the hyphen are listed twice, which makes runs of them likelier. The array has
    // no terminating zero, so sizeof gives exactly the number of choices.
    const char alphabet[] = {'a', 'b', 'W', ' ', ' ', '-', '-', '\n', '\x01', '\xA0', '\xE4', '\xFF'};
    tu::Font uneven = fixed_font(1);
    for (std::size_t k = 0; k < uneven.glyphs.size(); ++k)
        uneven.glyphs[k].advance = static_cast<std::uint32_t>(k % 7);
    // Bytes from 232 on lose their glyph: 0xFF has none, while 0xE4, at index 196, keeps one.
    uneven.glyphs.resize(200);
    const tu::Font fonts[] = {fixed_font(1), fixed_font(5), uneven};
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 60, ' ');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        const std::uint32_t width = round % 10 == 0 ? 10000 : static_cast<std::uint32_t>(random() % 61);
        for (const tu::Font& font : fonts) {
            const Lines lines = tu::wrap_text(font, text, width);
            for (const std::string& line : lines) {
                // Where char is signed, bytes such as 0xA0 are negative and would fail the
                // comparison without the cast.
                for (const char c : line) ASSERT_GE(static_cast<unsigned char>(c), 32) << text;
                // A single byte may be wider than the limit, because a line has to take at least
                // one byte for the wrapping to move on.
                if (width < tu::kUnlimitedWidth && line.size() > 1) {
                    ASSERT_LE(font.width(line), width) << "text '" << text << "' line '" << line << "'";
                }
            }
        }
    }
}

TEST(WrapLines, EdgeCasesInUiUnits) {
    // Without a font a byte counts 9 units, so "ab cd" fills 45 exactly and 27 holds three bytes.
    // Unlike wrap_text, wrap_lines gives one empty line for an empty text, and at a width of 0 or
    // less it ends with an empty line after the single bytes.
    const struct {
        const char* label;
        std::string text;
        double width;
        Lines lines;
    } cases[] = {
        {"empty", "", 100, {""}},
        {"two spaces", "  ", 100, {"  "}},
        {"fits exactly", "ab cd", 45, {"ab cd"}},
        {"breaks at the space", "ab cd", 27, {"ab", "cd"}},
        {"long word alone is cut", "abcdefgh", 27, {"abc", "def", "gh"}},
        {"long word fills the line first", "ab cdefgh", 45, {"ab cd", "efgh"}},
        {"nothing of the word fits behind", "abcd efghijkl", 45, {"abcd", "efghi", "jkl"}},
        {"empty word between two spaces", "ab  cd", 36, {"ab ", "cd"}},
        {"width 0", "ab", 0, {"a", "b", ""}},
        {"negative width", "ab", -5, {"a", "b", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tu::wrap_lines(nullptr, c.text, c.width), c.lines);
    }
    // With a font a byte is its advance divided by the font's scale.
    const tu::Font font = fixed_font(4, 0.5);
    // Each byte takes 4 / 0.5 = 8 units, so the five bytes need 40.
    EXPECT_EQ(tu::wrap_lines(&font, "ab cd", 40), (Lines{"ab cd"}));
    EXPECT_EQ(tu::wrap_lines(&font, "ab cd", 39), (Lines{"ab", "cd"}));
}

TEST(FitText, CutsTheEndOrTheFront) {
    // At 9 units a byte the three dots take 27 of the 54, leaving room for three letters. The dots
    // come whole even where they do not fit, whereas a kept end has no dots and may be empty. In
    // "def\nxy" only the letters before the control byte count towards the 27.
    const struct {
        const char* label;
        std::string text;
        double width;
        bool keep_end;
        std::string result;
    } cases[] = {
        {"fits", "abcdef", 54, false, "abcdef"},
        {"thirteen letters, room for three", "abcdefghijklm", 54, false, "abc..."},
        {"narrower than the dots", "abcdef", 20, false, "..."},
        {"negative width", "abcdef", -1, false, "..."},
        {"end kept", "abcdefgh", 27, true, "fgh"},
        {"end kept up to a control byte", "abcdef\nxy", 27, true, "def\nxy"},
        {"end fits whole", "abc", 27, true, "abc"},
        {"end kept, negative width", "abcdef", -1, true, ""},
        {"end kept, zero width", "abcdef", 0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tu::fit_text(nullptr, c.text, c.width, c.keep_end), c.result);
    }
}

// The result fits, and one byte more would not: the search finds the
// longest prefix or the longest end.
TEST(FitText, BoundsAreTight) {
    tu::Font font = fixed_font(3, 0.75);
    // Advances of 1 to 5 replace the constant 3. None is 0, so one byte more makes a text wider,
    // which the strict comparisons below rely on.
    for (std::size_t k = 0; k < font.glyphs.size(); ++k)
        font.glyphs[k].advance = static_cast<std::uint32_t>(1 + k % 5);
    std::mt19937 random(27);
    const auto units = [&](const std::string& s) { return font.width(s) / font.scale; };
    for (int round = 0; round < 500; ++round) {
        std::string text(random() % 40, 'a');
        for (char& c : text) c = static_cast<char>('a' + random() % 26);
        const double width = static_cast<double>(random() % 120);
        const std::string cut = tu::fit_text(&font, text, width, false);
        if (cut == text) {
            EXPECT_LE(units(text), width);
        } else {
            ASSERT_GE(cut.size(), 3u);
            const std::string kept = cut.substr(0, cut.size() - 3);
            EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
            // The dots take 15 pixels, 20 units at this scale, so at smaller widths they overflow
            // with nothing kept.
            EXPECT_TRUE(units(cut) <= width || kept.empty()) << text << " " << width;
            EXPECT_GT(units(text.substr(0, kept.size() + 1) + "..."), width);
        }
        const std::string end = tu::fit_text(&font, text, width, true);
        // This has to stop the test first: an end longer than the text would make the unsigned
        // difference in the next line wrap around.
        ASSERT_LE(end.size(), text.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
        EXPECT_LE(units(end), width);
        if (end.size() < text.size()) {
            EXPECT_GT(units(text.substr(text.size() - end.size() - 1)), width);
        }
    }
}

TEST(TextBottom, CentresOnTheInkOrOnANominalLine) {
    // Without a font the result is top + height / 2 + 9, the half cut towards zero: 21 / 2 gives
    // 10 and so 119, -21 / 2 gives -10 and so -1.
    EXPECT_EQ(tu::text_bottom(nullptr, 100, 20), 119);
    EXPECT_EQ(tu::text_bottom(nullptr, 100, 21), 119);
    EXPECT_EQ(tu::text_bottom(nullptr, 0, -19), 0);
    EXPECT_EQ(tu::text_bottom(nullptr, 0, -21), -1);
    const tu::Font font = fixed_font(1, 0.5);  // ink centre 4.5 font pixels = 9 units
    EXPECT_EQ(tu::text_bottom(&font, 100, 20), 119);
    EXPECT_EQ(tu::text_bottom(&font, 100, 21), 120);  // 19.5 rounds away from zero
    EXPECT_EQ(tu::text_bottom(&font, -100, -40), -111);
    // Sums beyond 32 bits stop at the limits instead of wrapping.
    EXPECT_EQ(tu::text_bottom(nullptr, INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_EQ(tu::text_bottom(&font, INT32_MIN, INT32_MIN), INT32_MIN);
    // The ink centre cannot be divided by a scale of 0; the top then comes back unchanged.
    tu::Font broken = fixed_font(1, 0.0);
    EXPECT_EQ(tu::text_bottom(&broken, 7, 10), 7);
}
