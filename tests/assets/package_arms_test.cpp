/*
 * Tests the rule for banner ids and the readers of a package's arms.toml and flags.toml. The case
 * tables pair a small text with the exact warnings and records it must leave. Two builders supply
 * the known icons and images, and the readers refuse a name that is not among them. The case loops
 * start from empty lists, while the last test applies two packages in a row to the same lists,
 * where the order of the calls decides which entry stays.
 */
#include "assets/package_arms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::assets {
namespace {

using Lines = std::vector<std::string>;

// Just the ids are set, as the arms cases compare nothing else of an icon. harbour:rope is left
// out on purpose: a case below needs an icon that is not known.
std::vector<PackageIcon> arms_icons() {
    std::vector<PackageIcon> icons(3);
    icons[0].id = "tavrolan:native";
    icons[1].id = "harbour:anchor";
    icons[2].id = "pk:shield";
    return icons;
}

// The counts lie around the 8 sprites a flag waves in: 7 is one too few, 8 just enough, and 16 is
// accepted without a warning.
std::vector<PackageImage> flag_images() {
    std::vector<PackageImage> images(3);
    images[0].id = "pk:pennant";
    images[0].count = 8;
    images[1].id = "pk:short";
    images[1].count = 7;
    images[2].id = "other:banner";
    images[2].count = 16;
    return images;
}

// Both parts hold 1 to 64 characters, so the 64 + 1 + 64 id passes and a part of 65 on either side
// fails. Capitals, spaces, a second colon and an empty part are refused.
TEST(BannerIds, PrefixAndNameJoinedByOneColon) {
    const struct {
        std::string id;
        bool banner;
    } cases[] = {
        {"halvoria:red", true},
        {"tavrolan:orange", true},
        {"pk:sea_green_2", true},
        {std::string(64, 'p') + ":" + std::string(64, 'n'), true},
        {std::string(65, 'p') + ":n", false},
        {"p:" + std::string(65, 'n'), false},
        {"halvoria:Red", false},
        {"Halvoria:red", false},
        {"halvoriared", false},
        {":red", false},
        {"halvoria:", false},
        {"halvoria:red:dark", false},
        {"halvoria: red", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(is_banner_id(c.id), c.banner);
    }
}

TEST(ArmsFile, TablesGiveBannersTheirCoatOfArms) {
    const std::vector<PackageIcon> icons = arms_icons();
    const std::string no_banner = "]: names no banner (\"halvoria:red\", \"tavrolan:orange\", ...)";
    // A refused value is reported at its own line, a missing icon at the header's. A table with a
    // refused header gives that one warning: the bad icon = 5 below it adds none.
    const struct {
        std::string text;
        Lines warnings;
        std::vector<PackageArms> arms;
    } cases[] = {
        {"[\"halvoria:red\"]\nicon = \"harbour:anchor\"\n", {}, {{"halvoria:red", "harbour:anchor"}}},
        {"[\"pk:sea\"]\nicon = \"tavrolan:native\"\n", {}, {{"pk:sea", "tavrolan:native"}}},
        {"[\"halvoria:red\"]\nicon = \"harbour:anchor\"\nmotto = \"x\"\n",
         {"pk/arms.toml line 3: 'motto' is no field of a coat of arms and is passed over"},
         {{"halvoria:red", "harbour:anchor"}}},
        {"[\"halvoria:red\"]\nicon = \"harbour:rope\"\n",
         {"pk/arms.toml line 2: 'icon' names no icon of a package (icons.toml, <package>:<name>)"},
         {}},
        {"[\"halvoria:red\"]\nicon = 100006\n",
         {"pk/arms.toml line 2: 'icon' names no icon of a package (icons.toml, <package>:<name>)"},
         {}},
        {"[\"halvoria:red\"]\n", {"pk/arms.toml line 1: [halvoria:red] needs an 'icon'"}, {}},
        {"[\"halvoria:Red\"]\nicon = 5\n", {"pk/arms.toml line 1: [halvoria:Red" + no_banner}, {}},
        {"[red]\nicon = 5\n", {"pk/arms.toml line 1: [red" + no_banner}, {}},
        {"[\"a:b:c\"]\n", {"pk/arms.toml line 1: [a:b:c" + no_banner}, {}},
        {"icon = 5\n", {"pk/arms.toml line 0: [" + no_banner}, {}},
        {"[\"halvoria:red\"]\nicon = \"\n",
         {"pk/arms.toml line 2: a string is not closed on its line (multi-line strings are not supported)"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<PackageArms> arms;
        Lines warnings;
        // The package id shows up in the warnings' file name. It does not limit the tables, which
        // here name banners and icons of other packages.
        apply_arms_file(arms, "pk", c.text, icons, warnings);
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(arms, c.arms);
    }
}

// A misspelt key merely warns, but a tint that is no boolean costs the whole flag, even when a
// good image follows it.
TEST(FlagsFile, TablesGiveBannersAFlagOfAPackageImage) {
    const std::vector<PackageImage> images = flag_images();
    const std::string no_image = "names no image of a package (graphics.toml, <package>:<name>)";
    const struct {
        std::string text;
        Lines warnings;
        const char* image;  // the flag's image, or none
        bool tint;
    } cases[] = {
        {"[\"halvoria:blue\"]\nimage = \"pk:pennant\"\ntint = true\n", {}, "pk:pennant", true},
        {"[\"halvoria:blue\"]\nimage = \"pk:pennant\"\n", {}, "pk:pennant", false},
        {"[\"halvoria:blue\"]\nimage = \"pk:short\"\n",
         {"pk/flags.toml line 2: 'image' names pk:short, which holds 7 sprites; a flag waves in 8"},
         nullptr,
         false},
        {"[\"halvoria:blue\"]\nimage = \"pk:pennant\"\ntint = 1\n",
         {"pk/flags.toml line 3: 'tint' is true or false"},
         nullptr,
         false},
        {"[\"halvoria:blue\"]\ntint = \"yes\"\nimage = \"pk:pennant\"\n",
         {"pk/flags.toml line 2: 'tint' is true or false"},
         nullptr,
         false},
        {"[\"halvoria:blue\"]\nimage = \"pk:pennant\"\ntnit = true\n",
         {"pk/flags.toml line 3: 'tnit' is no field of a flag and is passed over"},
         "pk:pennant",
         false},
        {"[\"halvoria:blue\"]\nimage = \"pk:none\"\n",
         {"pk/flags.toml line 2: 'image' " + no_image},
         nullptr,
         false},
        {"[\"halvoria:blue\"]\nimage = true\n",
         {"pk/flags.toml line 2: 'image' " + no_image},
         nullptr,
         false},
        {"[\"halvoria:blue\"]\ntint = true\n",
         {"pk/flags.toml line 1: [halvoria:blue] needs an 'image'"},
         nullptr,
         false},
        {"[\"halvoria:blue\"]\n", {"pk/flags.toml line 1: [halvoria:blue] needs an 'image'"}, nullptr, false},
        {"image = \"pk:pennant\"\n",
         {"pk/flags.toml line 0: []: names no banner (\"halvoria:red\", \"tavrolan:orange\", ...)"},
         nullptr,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<PackageFlag> flags;
        Lines warnings;
        apply_flags_file(flags, "pk", c.text, images, warnings);
        EXPECT_EQ(warnings, c.warnings);
        if (c.image == nullptr) {
            EXPECT_TRUE(flags.empty());
            // No flag is expected here, so flags[0] below must not be touched.
            continue;
        }
        // An ASSERT, because a wrong size would make the reads of flags[0] run out of bounds.
        ASSERT_EQ(flags.size(), 1u);
        EXPECT_EQ(flags[0].banner, "halvoria:blue");
        EXPECT_EQ(flags[0].image.id, c.image);
        EXPECT_EQ(flags[0].image.count, 8u);
        EXPECT_EQ(flags[0].tint, c.tint);
    }
}

TEST(ArmsAndFlags, TheLaterPackagesEntryForABannerWinsAtTheEnd) {
    const std::vector<PackageIcon> icons = arms_icons();
    std::vector<PackageArms> arms;
    Lines warnings;
    apply_arms_file(arms, "a",
                    "[\"halvoria:blue\"]\nicon = \"pk:shield\"\n[\"halvoria:red\"]\nicon = \"pk:shield\"\n",
                    icons, warnings);
    // Package a leaves blue, red. Package b's blue drops the older entry and goes to the end,
    // which gives red, blue.
    apply_arms_file(arms, "b", "[\"halvoria:blue\"]\nicon = \"harbour:anchor\"\n", icons, warnings);
    EXPECT_EQ(arms,
              (std::vector<PackageArms>{{"halvoria:red", "pk:shield"}, {"halvoria:blue", "harbour:anchor"}}));
    EXPECT_EQ(find_package_arms(arms, "halvoria:blue")->icon, "harbour:anchor");

    const std::vector<PackageImage> images = flag_images();
    std::vector<PackageFlag> flags;
    apply_flags_file(flags, "a",
                     "[\"halvoria:blue\"]\nimage = \"pk:pennant\"\n[\"pk:x\"]\nimage = \"pk:pennant\"\n",
                     images, warnings);
    apply_flags_file(flags, "b", "[\"halvoria:blue\"]\nimage = \"other:banner\"\ntint = true\n", images,
                     warnings);
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0].banner, "pk:x") << "a banner no one carries stays in the list";
    EXPECT_EQ(flags[1].banner, "halvoria:blue");
    EXPECT_EQ(flags[1].image.id, "other:banner");
    // Compares addresses: the lookup returns a pointer into the list, so a later change to the
    // list can invalidate it.
    EXPECT_EQ(find_package_flag(flags, "halvoria:blue"), &flags[1]);
    // The four readings above share this one list of warnings.
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace tavro::assets
