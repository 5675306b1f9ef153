/*
 * Tables of version strings and requirements with the answers expected for them: whether each is
 * well formed, how two versions compare, and whether a version meets a requirement. The functions
 * take plain text and share no state, so the cases can stand in any order.
 */
#include "assets/package_versions.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro::assets {
namespace {

// A version is one to four numbers of at most nine digits each, within 32 bytes. Adding "3" to the
// longest one breaks nothing but the total length, as its last number is then just 123.
TEST(PackageVersions, WhatIsAVersion) {
    const std::string longest = "123456789.123456789.123456789.12";  // 32 bytes
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"1", true},           {"1.2", true},   {"01.10.0.3", true}, {longest, true}, {longest + "3", false},
        {"1..2", false},       {".1", false},   {"1.", false},       {"", false},     {"1.2.3.4.5", false},
        {"0000000001", false},  // ten digits, though the value is small
        {"000000001", true},   {"1.0a", false}, {"+1", false},       {" 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valid_version(c.text), c.valid);
    }
    EXPECT_EQ(longest.size(), 32u);
    EXPECT_EQ(compare_versions("000000001", "1"), 0);
}

// Missing parts count as zero and the parts compare as numbers, so "1.2" is below "1.10" because 2
// < 10.
TEST(PackageVersions, VersionsCompareByTheirNumbers) {
    EXPECT_EQ(compare_versions("1", "1.0.0.0"), 0);
    EXPECT_EQ(compare_versions("1.2", "1.10"), -1);
    EXPECT_EQ(compare_versions("1.10", "1.2"), 1);
    EXPECT_EQ(compare_versions("2", "1.999"), 1);
    EXPECT_EQ(compare_versions("01.00", "1"), 0);
    EXPECT_EQ(compare_versions("1.0.0.1", "1"), 1);
}

// Commas join conditions and must have one on each side; an empty text sets no condition.
TEST(PackageVersions, WhatIsARequirement) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},         {"1", true},        {">=1.2, <2", true}, {" \t>= \t1.2 \t, \t< \t2 \t", true},
        {"=1", true},       {"<=3.1,>0", true}, {">=", false},       {",", false},
        {"1.0 2.0", false}, {">=1.2,", false},  {"==1", false},      {"!1", false},
        {"=>1", false},     {"1,,2", false},    {"> 1.x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valid_version_requirement(c.text), c.valid);
    }
}

// A version without an operator means "at least": "1.2" meets "1.0". An empty requirement takes
// even a malformed version, while a malformed requirement is not met by a version that would fit
// its readable part.
TEST(PackageVersions, WhetherAVersionMeetsARequirement) {
    const struct {
        std::string version;
        std::string requirement;
        bool meets;
    } cases[] = {
        {"1.2", "", true},
        {"", "", true},
        {"", "1.0", false},
        {"1.2", "1.0", true},
        {"0.9", "1.0", false},
        {"2", ">=1.2, <2", false},
        {"1.9.9", ">=1.2, <2", true},
        {"1.0.0", "=1", true},
        {"1.0", "> 1", false},
        {"1.10", ">1.9", true},
        {"1.2", ">=1.2,", false},
        {"1.2.3.4.5", "", true},
        {"1.2.3.4.5", "1", false},
        {"1", "<=1", true},
        {"1.0.1", "<=1", false},
        {"0.1", "<1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version + " against " + c.requirement);
        EXPECT_EQ(version_meets(c.version, c.requirement), c.meets);
    }
}

}  // namespace
}  // namespace tavro::assets
