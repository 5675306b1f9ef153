/*
 * Checks format_text, a small printf-like formatter, with tables of formats, arguments and
 * expected texts. Integer and text results are written out, whereas reals are compared with what
 * C's snprintf gives, cut to the same length. The last test covers reals that go into integer
 * placeholders, where a plain cast would be undefined.
 */
#include "ui/format_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace tu = tavro::ui;
using namespace std::string_view_literals;

namespace {

// C's own "%.*f", cut at 63 characters: the reference for reals. The test
// program runs in the "C" locale.
std::string c_fixed(double value, int precision) {
    // The longest case, 1e308 with 999 decimals, takes 309 + 1 + 999 = 1309 characters, so nothing
    // is lost before the cut at 63.
    std::vector<char> buffer(2000);
    std::snprintf(buffer.data(), buffer.size(), "%.*f", precision, value);
    return std::string(buffer.data()).substr(0, 63);
}

}  // namespace

// Flags and widths are accepted but have no effect. An unknown or unfinished placeholder is copied
// as it stands and uses up no argument, so "%x %d" with 1 and 2 gives "%x 1". A known one without
// an argument left becomes empty, and spare arguments are ignored.
TEST(FormatText, PlaceholdersAndTheirArguments) {
    const struct {
        const char* format;
        std::vector<tu::FormatArg> args;
        std::string expected;
    } cases[] = {
        {"%d", {12LL}, "12"},
        {"%d", {2.9}, "2"},
        {"%d", {-2.9}, "-2"},
        {"%d", {}, ""},
        {"%i/%u", {-5LL, -6LL}, "-5/-6"},
        {"%.1f", {3LL}, "3.0"},
        {"%f", {1.5}, "1.500000"},
        {"%.f", {2.5}, c_fixed(2.5, 0)},
        {"%.3f", {2.0 / 3.0}, "0.667"},
        {"%f", {"text"sv}, "text"},
        {"%s", {42LL}, "42"},
        {"%s", {-7.8}, "-7"},
        {"%s", {"a\xE4z"sv}, "a\xE4z"},
        {"%d%%", {5LL}, "5%"},
        {"%%d", {5LL}, "%d"},
        {"%5d|% d|%+d|%-3d|%05d", {7LL, 7LL, 7LL, 7LL, 7LL}, "7|7|7|7|7"},
        {"%x %d", {1LL, 2LL}, "%x 1"},
        {"%c%e%g%ld", {1LL}, "%c%e%g%ld"},
        {"%5.2x!", {1LL}, "%5.2x!"},
        {"abc%", {1LL}, "abc%"},
        {"abc%5.", {1LL}, "abc%5."},
        {"%", {}, "%"},
        {"%d and %d", {1LL}, "1 and "},
        {"%d", {1LL, 2LL, 3LL}, "1"},
        {"no placeholders", {1LL}, "no placeholders"},
        {"", {1LL}, ""},
        // Arguments are put in, never read again.
        {"%s%d", {"%d"sv, 9LL}, "%d9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(tu::format_text(c.format, c.args), c.expected);
    }
    EXPECT_EQ(tu::format_text("%s has %d ships", {"Anna"sv, 3LL}), "Anna has 3 ships");
}

// 2.675 has no exact binary form and is stored slightly lower, while 0.5 and 1.5 are exact ties,
// so these cases show any rounding that differs from C's.
TEST(FormatText, RealsAsCPrintsThemWithinSixtyThreeCharacters) {
    const struct {
        const char* format;
        double value;
        int precision;
    } cases[] = {
        {"%.999f", 1.0, 999},
        {"%.99999f", 1.0, 999},  // the precision stops growing at three digits
        {"%.999f", 1e308, 999},
        {"%f", 1e300, 6},
        {"%f", -1e300, 6},
        {"%.20f", 0.1, 20},
        {"%f", std::numeric_limits<double>::quiet_NaN(), 6},
        {"%f", std::numeric_limits<double>::infinity(), 6},
        {"%f", -std::numeric_limits<double>::infinity(), 6},
        {"%.2f", 2.675, 2},
        {"%.0f", 0.5, 0},
        {"%.0f", 1.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string text = tu::format_text(c.format, {c.value});
        EXPECT_EQ(text, c_fixed(c.value, c.precision));
        EXPECT_LE(text.size(), 63u);
    }
    // The integer is turned into a double first, which rounds LLONG_MAX up to 2^63.
    EXPECT_EQ(tu::format_text("%.1f", {LLONG_MAX}), c_fixed(static_cast<double>(LLONG_MAX), 1));
}

TEST(FormatText, RealsBeyondIntegersSaturateAndNanIsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(tu::format_text("%d", {1e300}), std::to_string(LLONG_MAX));
    EXPECT_EQ(tu::format_text("%d", {-1e300}), std::to_string(LLONG_MIN));
    EXPECT_EQ(tu::format_text("%d", {inf}), std::to_string(LLONG_MAX));
    EXPECT_EQ(tu::format_text("%s", {-inf}), std::to_string(LLONG_MIN));
    EXPECT_EQ(tu::format_text("%d", {nan}), "0");
    // This literal is rounded to 2^63, one above LLONG_MAX, so the upper bound has to be tested
    // before the cast. The lower bound, −2^63, is exact and fits.
    EXPECT_EQ(tu::format_text("%d", {9223372036854775807.0}), std::to_string(LLONG_MAX));
    EXPECT_EQ(tu::format_text("%d", {-9223372036854775808.0}), std::to_string(LLONG_MIN));
    // 2^53 + 1 is no double; the literal itself already becomes 2^53.
    EXPECT_EQ(tu::format_text("%d", {9007199254740993.0}), "9007199254740992");
    EXPECT_EQ(tu::format_text("%d", {LLONG_MIN}), std::to_string(LLONG_MIN));
}
