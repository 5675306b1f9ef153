/*
 * Checks the text helpers that work on plain ASCII bytes: folded comparison, digit values, bounded
 * number parsing and splitting. The tests share no state, and the number and split tests each walk
 * a local table of cases. Inside the loops SCOPED_TRACE attaches the current input to a failure,
 * which would otherwise show only the line of the shared EXPECT.
 */
#include "halvkit/core/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hc = halvkit::core;

TEST(Ascii, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(hc::equal_ascii_folded("Gfx/STADTFLD.bsh", "gfx/stadtfld.BSH"));
    EXPECT_FALSE(hc::equal_ascii_folded("abc", "abcd"));
    // Bytes outside A-Z keep their case: no locale, no Latin-1 folding.
    EXPECT_FALSE(hc::equal_ascii_folded("\xC4", "\xE4"));
    // '@' (0x40) and '`' (0x60) differ only in bit 0x20, just as 'A' and 'a' do, so folding by
    // setting that bit without a range check would wrongly match them. '[' and '{' probe the other
    // side of 'Z'.
    EXPECT_FALSE(hc::equal_ascii_folded("@", "`"));
    EXPECT_FALSE(hc::equal_ascii_folded("[", "{"));
    EXPECT_EQ(hc::ascii_lower('Z'), 'z');
    EXPECT_EQ(hc::ascii_lower('z'), 'z');
    EXPECT_EQ(hc::ascii_lower('_'), '_');
}

TEST(Ascii, HexDigits) {
    const std::string_view lower = "0123456789abcdef";
    const std::string_view upper = "0123456789ABCDEF";
    for (std::size_t v = 0; v < 16; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(hc::hex_digit(lower[v]), static_cast<int>(v));
        EXPECT_EQ(hc::hex_digit(upper[v]), static_cast<int>(v));
    }
    // Mostly the direct neighbours of the three valid ranges, such as '/' and ':' around '0' to
    // '9'. '\xFF' is negative where char is signed, so it must not be used as a table index
    // unconverted.
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xFF'}) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(hc::hex_digit(c), -1);
    }
}

// The limit is inclusive: 2147483648 passes with itself as limit, 2147483649 does not.
// 18446744073709551616 is 2^64 and would wrap to 0 in 64 bits, so overflow has to be caught while
// accumulating. A parsed 0 stays distinct from nullopt.
TEST(Ascii, DecimalNumbersFillTheTextAndStayWithinTheirLimit) {
    struct Case {
        std::string_view text;
        std::uint64_t most;
        std::optional<std::uint64_t> value;
    };
    // clang-format off
    const Case cases[] = {
        {"0",                    9,          0},
        {"007",                  9,          7},
        {"4294967295",           0xFFFFFFFF, 0xFFFFFFFFu},
        {"4294967296",           0xFFFFFFFF, std::nullopt},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, std::nullopt},
        {"99999999999999999999", UINT64_MAX, std::nullopt},
        {"2147483648",           2147483648, 2147483648u},
        {"2147483649",           2147483648, std::nullopt},
        {"5",                    4,          std::nullopt},
        {"0",                    0,          0},
        {"",                     9,          std::nullopt},
        {"-1",                   9,          std::nullopt},
        {"+1",                   9,          std::nullopt},
        {" 1",                   9,          std::nullopt},
        {"1x",                   99,         std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " within " + std::to_string(c.most));
        EXPECT_EQ(hc::decimal_number(c.text, c.most), c.value);
    }
}

// n separators give n + 1 pieces, so "" yields one empty piece and "," yields two. Spaces are
// kept.
TEST(Ascii, SplitKeepsEveryPieceBetweenSeparators) {
    struct Case {
        std::string_view text;
        std::vector<std::string_view> pieces;
    };
    const Case cases[] = {
        {"", {""}},        {"a", {"a"}},    {"a,b", {"a", "b"}},         {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}}, {",", {"", ""}}, {" a , b ", {" a ", " b "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(hc::split(c.text, ','), c.pieces);
    }
}
