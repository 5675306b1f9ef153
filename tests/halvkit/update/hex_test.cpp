/*
 * Checks that hex text is read into a fixed number of bytes, or refused, and that writing those
 * bytes back gives lower-case digits.
 */
#include "halvkit/update/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace hu = halvkit::update;

namespace {

// 64 digits for 32 bytes, so byte i sits at characters 2i and 2i+1: byte 3 is the "a5" at
// characters 6 and 7.
const std::string kHexDigest =
    "00ff10a5c3e7d8b9"
    "0123456789abcdef"
    "fedcba9876543210"
    "5a5a5a5a00000001";

}  // namespace

TEST(Hex, ReadsExactlyTwoDigitsPerByteBetweenBlanks) {
    std::string mixed = kHexDigest;
    // Digits stay as they are under toupper, so the text becomes a mix that starts with
    // "00fF10A5".
    for (std::size_t i = 0; i < mixed.size(); i += 3) mixed[i] = static_cast<char>(std::toupper(mixed[i]));
    std::string inner = kHexDigest;
    // The blank falls between bytes 15 and 16, so a reader that skipped blanks would still find 64
    // digits.
    inner.insert(32, " ");
    const struct {
        std::string what;
        std::string text;
        bool accepted;
    } cases[] = {
        {"64 digits", kHexDigest, true},
        {"mixed case", mixed, true},
        {"outer blanks", " \t\r\n" + kHexDigest + "\r\n \t", true},
        {"63 digits", kHexDigest.substr(1), false},
        {"65 digits", kHexDigest + "0", false},
        {"an inner blank", inner, false},
        {"a letter past f", "g" + kHexDigest.substr(1), false},
        {"a form feed outside", "\f" + kHexDigest, false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = hu::from_hex<32>(c.text);
        ASSERT_EQ(bytes.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(hu::to_hex(*bytes), kHexDigest);
        }
    }
    const auto bytes = hu::from_hex<32>(kHexDigest);
    EXPECT_EQ((*bytes)[0], 0x00);
    EXPECT_EQ((*bytes)[1], 0xFF);
    EXPECT_EQ((*bytes)[3], 0xA5);
    EXPECT_EQ((*bytes)[31], 0x01);
}

TEST(Hex, WritesLowerCaseHighNibbleFirst) {
    const std::uint8_t bytes[] = {0x00, 0x0F, 0xF0, 0xAB, 0xFF};
    EXPECT_EQ(hu::to_hex(bytes), "000ff0abff");
    EXPECT_EQ(hu::to_hex({}), "");
    EXPECT_EQ(hu::to_hex(*hu::from_hex<5>("000FF0ABFF")), "000ff0abff");
}
