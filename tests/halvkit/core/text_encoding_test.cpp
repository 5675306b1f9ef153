/*
 * Checks the conversions between Windows-1252 and UTF-8, the UTF-8 validity test, the removal of a
 * byte order mark and the writing of single code points. Decoding to Windows-1252 is lenient and
 * drops what it cannot express, while is_utf8 is strict, so a sequence such as C1 81 converts to
 * "A" yet counts as invalid. Most tests walk a table of input and expected output.
 */
#include "halvkit/core/text_encoding.h"

#include <gtest/gtest.h>

namespace hc = halvkit::core;

TEST(TextEncoding, Cp1252ToUtf8) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Bytes 81, 8D, 8F, 90 and 9D have no character and become U+FFFD, written EF BF BD. The row
    // with a NUL needs an explicit length, because a plain literal would end at it.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\x80\x81\x9F", "\xE2\x82\xAC\xEF\xBF\xBD\xC5\xB8"},
        {"\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"M\xFCller", "M\xC3\xBCller"},
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(hc::cp1252_to_utf8(c.in), c.out);
    }
}

TEST(TextEncoding, Utf8ToCp1252IsForgiving) {
    struct Case {
        std::string in;
        std::string out;
    };
    // C1 81 yields 1 << 6 | 1 = 0x41, the letter A, since the decoder does not check for the
    // shortest form.
    const Case cases[] = {
        {"", ""},
        {"\xE2\x82\xAC\xC3\xA9\xC5\x92", "\x80\xE9\x8C"},
        {"\xC2\x81", ""},            // U+0081: no byte in the code page
        {"\xE4\xB8\xAD", ""},        // U+4E2D
        {"\xEF\xBF\xBD", ""},        // the replacement character itself
        {"ab\xC3", "ab"},            // an incomplete tail is dropped
        {"\xC3\x41z", "z"},          // the lead byte takes the bad continuation along
        {"\xC1\x81", "A"},           // overlong, but assembled all the same
        {"\x80x\xF8y", "xy"},        // stray continuation and 0xF8 are skipped
        {"\xF0\x9F\x98\x80!", "!"},  // an emoji has no byte
        {"\xE2\x80\x9C\xE2\x80\x9D", "\x93\x94"},
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(hc::utf8_to_cp1252(c.in), c.out);
    }
}

TEST(TextEncoding, IsUtf8) {
    struct Case {
        std::string in;
        bool valid;
    };
    // ED 9F BF is U+D7FF, the last code point before the surrogates, and F4 8F BF BF is U+10FFFF,
    // the highest one. The neighbours just past both must fail.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xED\x9F\xBF", true},
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},  // five-byte form
        {"\x80", false},
        {"\xC1\x81", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xF0\x80\x80\xAF", false},  // overlong
        {"\xC3", false},              // cut off
        {"\xC3\x41", false},
        {"\xC3\xA9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(hc::is_utf8(c.in), c.valid);
    }
}

TEST(TextEncoding, SkipUtf8BomRemovesOneMark) {
    EXPECT_EQ(hc::skip_utf8_bom("\xEF\xBB"), "\xEF\xBB");
    EXPECT_EQ(hc::skip_utf8_bom("\xEF\xBB\xBF\xEF\xBB\xBF"), "\xEF\xBB\xBF");
    EXPECT_EQ(hc::skip_utf8_bom("\xEF\xBB\xBFx"), "x");
    EXPECT_EQ(hc::skip_utf8_bom(""), "");
}

TEST(TextEncoding, EveryByteRoundTripsExceptTheUnassignedFive) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string utf8 = hc::cp1252_to_utf8(all);
    EXPECT_TRUE(hc::is_utf8(utf8));
    const std::string back = hc::utf8_to_cp1252(utf8);
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        // These five turn into U+FFFD on the way out, which has no byte on the way back, so 251 of
        // the 256 bytes remain.
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
        expected.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(back, expected);
}

TEST(TextEncoding, AppendUtf8WritesOneToFourBytes) {
    struct Case {
        char32_t cp;
        std::string bytes;
    };
    const Case cases[] = {
        {U'A', "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, "\xED\xA0\x80"},  // a lone surrogate is written as it is
        {0x1F600, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        // The leading "x" shows that the bytes are appended and the text already there is kept.
        std::string out = "x";
        hc::append_utf8(out, c.cp);
        EXPECT_EQ(out, "x" + c.bytes) << static_cast<std::uint32_t>(c.cp);
    }
}
