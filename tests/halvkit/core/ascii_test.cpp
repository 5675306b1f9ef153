#include "halvkit/core/ascii.h"

#include <gtest/gtest.h>

namespace hc = halvkit::core;

TEST(Ascii, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(hc::equal_ascii_folded("Gfx/STADTFLD.bsh", "gfx/stadtfld.BSH"));
    EXPECT_FALSE(hc::equal_ascii_folded("abc", "abcd"));
    // Bytes outside A-Z keep their case: no locale, no Latin-1 folding.
    EXPECT_FALSE(hc::equal_ascii_folded("\xC4", "\xE4"));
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
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xFF'}) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(hc::hex_digit(c), -1);
    }
}
