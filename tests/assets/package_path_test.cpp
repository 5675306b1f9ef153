/*
 * Checks which texts may name a package and which paths inside a package are accepted, with
 * examples at the edges of the rules.
 */
#include "assets/package_path.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro::assets {
namespace {

TEST(PackagePath, WhatMayNameAPackage) {
    // 64 letters pass and 65 don't. The names "." and ".." are refused while "..." passes, and
    // letters outside ASCII are allowed.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {std::string(64, 'x'), true},
        {std::string(65, 'x'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"...", true},
        {".hidden", true},
        {"roads-2", true},
        {"\xC3\xA9t\xC3\xA9", true},
        {"a:b", false},
        {"a/b", false},
        {"a\tb", false},
        {"a\x7F", false},
        {"a\\b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valid_package_id(c.text), c.valid);
    }
    for (const char bad : {'"', '*', '<', '>', '?', '|'}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(valid_package_id(std::string("a") + bad));
    }
    EXPECT_TRUE(safe_package_path("images/.../roads.png"));
    EXPECT_FALSE(safe_package_path("images/./roads.png"));
}

}  // namespace
}  // namespace tavro::assets
