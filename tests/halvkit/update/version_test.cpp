/*
 * Pins down which texts parse_version accepts and how the versions it returns print and compare. A
 * refused text gives an empty optional, so the second test may dereference only texts of the
 * accepted form.
 */
#include "halvkit/update/version.h"

#include <gtest/gtest.h>

namespace hu = halvkit::update;

TEST(Version, ParsesOnlyThreeNumbersWithAnOptionalLowerCaseV) {
    // Each number takes one to six digits, and leading zeros count as digits: "000000" passes
    // while "0000000" is refused, though both are zero.
    const struct {
        const char* text;
        std::optional<hu::Version> version;
    } cases[] = {
        {"1.2.3", hu::Version{1, 2, 3}},
        {"v1.2.3", hu::Version{1, 2, 3}},
        {"01.02.3", hu::Version{1, 2, 3}},
        {"999999.0.000000", hu::Version{999999, 0, 0}},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1234567.0.0", std::nullopt},
        {"1.0.0000000", std::nullopt},
        {"V1.2.3", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {"v", std::nullopt},
        {"", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.", std::nullopt},
        {".1.2.3", std::nullopt},
        {"vv1.2.3", std::nullopt},
        {"1.-2.3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hu::parse_version(c.text), c.version);
    }
}

TEST(Version, PrintsWithoutTheVAndOrdersNumberByNumber) {
    EXPECT_EQ(hu::to_string(*hu::parse_version("v01.20.003")), "1.20.3");
    // Compared as text, "1.10.0" would come before "1.9.9".
    EXPECT_GT(*hu::parse_version("1.10.0"), *hu::parse_version("1.9.9"));
    // The largest later numbers do not outweigh a larger first one.
    EXPECT_GT(*hu::parse_version("2.0.0"), *hu::parse_version("1.999999.999999"));
    EXPECT_LT(*hu::parse_version("1.2.3"), *hu::parse_version("1.2.4"));
    EXPECT_EQ(*hu::parse_version("v1.2.3"), *hu::parse_version("1.2.3"));
}
