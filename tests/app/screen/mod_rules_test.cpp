#include "app/screen/mod_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/package_icons.h"
#include "tests/support/package_builder.h"
#include "tests/support/temp_folder.h"
#include "ui/interface_sprites.h"

namespace tavro::app {
namespace {

using Lines = std::vector<std::string>;

// Three packages in load order: "first" brings an icon and the arms and
// interface sprites that show the later package's icon; "second" brings its
// own icon, arms and sprites; "empty" has no data files at all.
struct LoaderPackages {
    tavro_test::TempFolder temp{"package_loaders"};
    tavro_test::PackageBuilder first{"first", temp.path / "first"};
    tavro_test::PackageBuilder second{"second", temp.path / "second"};
    tavro_test::PackageBuilder empty{"empty", temp.path / "empty"};

    LoaderPackages() {
        first.png("shield.png", 20, 24)
            .text("icons.toml", "[shield]\nimage = \"shield.png\"\n")
            .text(
                "arms.toml",
                "[\"halvoria:red\"]\nicon = \"second:star\"\n[\"halvoria:blue\"]\nicon = \"first:shield\"\n")
            .text("interface.toml",
                  "[\"tools:12\"]\nicon = \"second:star\"\nkeepsake = 15\n[\"symbol:2\"]\nicon = "
                  "\"tavrolan:move\"\n");
        second.png("star.png", 16, 16)
            .text("icons.toml", "[star]\nimage = \"star.png\"\ntint = true\n[broken]\nimage = \"none.png\"\n")
            .text("arms.toml", "[\"halvoria:blue\"]\nicon = \"second:star\"\n")
            .text("interface.toml", "[\"symbol:2\"]\nicon = \"first:shield\"\n");
    }

    std::vector<assets::ModPackage> packages() const {
        return {first.package(), empty.package(), second.package()};
    }
};

TEST(PackageLoaders, IconsBeginWithTheBuiltInOnesAndFollowTheLoadOrder) {
    const LoaderPackages p;
    Lines warnings;
    const std::vector<assets::PackageIcon> icons = load_package_icons(p.packages(), warnings);
    const std::vector<assets::PackageIcon> builtin = ui::builtin_icons();
    ASSERT_EQ(builtin.size(), 6u);
    ASSERT_EQ(icons.size(), 8u);
    const char* ids[] = {"tavrolan:blueprint", "tavrolan:copy",      "tavrolan:demolish", "tavrolan:move",
                         "tavrolan:native",    "tavrolan:templates", "first:shield",      "second:star"};
    for (std::size_t i = 0; i < icons.size(); ++i) {
        EXPECT_EQ(icons[i].id, ids[i]);
        EXPECT_EQ(icons[i].number, 100000 + static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(icons[6].file, p.first.folder / "shield.png");
    EXPECT_EQ(icons[6].width, 20u);
    EXPECT_EQ(icons[6].height, 24u);
    EXPECT_EQ(icons[7].file, p.second.folder / "star.png");
    EXPECT_EQ(warnings, (Lines{"second/icons.toml line 4: second:broken: none.png: cannot open file: " +
                               halvkit::core::path_to_utf8(p.second.folder / "none.png")}));
}

TEST(PackageLoaders, ArmsAndInterfaceSpritesFindTheIconsOfEveryPackage) {
    const LoaderPackages p;
    Lines warnings;
    const auto icons = load_package_icons(p.packages(), warnings);
    warnings.clear();
    EXPECT_EQ(load_package_arms(p.packages(), icons, warnings),
              (std::vector<assets::PackageArms>{{"halvoria:red", "second:star"},
                                                {"halvoria:blue", "second:star"}}));
    const std::vector<assets::InterfaceSprite> original =
        load_package_interface(p.packages(), icons, false, warnings);
    EXPECT_EQ(original, (std::vector<assets::InterfaceSprite>{{0, 12, "second:star", 15u},
                                                              {2, 2, "first:shield", std::nullopt}}));
    EXPECT_TRUE(warnings.empty());

    // The re-released edition's numbers are taken once all are read.
    const auto reissue = load_package_interface(p.packages(), icons, true, warnings);
    EXPECT_EQ(reissue, (std::vector<assets::InterfaceSprite>{{0, 15, "second:star", 15u},
                                                             {2, 2, "first:shield", std::nullopt}}));
}

TEST(PackageLoaders, WithoutPackagesOnlyTheBuiltInIcons) {
    Lines warnings;
    EXPECT_EQ(load_package_icons({}, warnings).size(), ui::builtin_icons().size());
    EXPECT_TRUE(load_package_arms({}, ui::builtin_icons(), warnings).empty());
    EXPECT_TRUE(load_package_interface({}, ui::builtin_icons(), true, warnings).empty());
    EXPECT_TRUE(warnings.empty());
}

TEST(PackageLoaders, AFolderInPlaceOfADataFileIsSkippedSilently) {
    tavro_test::TempFolder temp{"package_loaders_folder"};
    const tavro_test::PackageBuilder odd{"odd", temp.path / "odd"};
    std::filesystem::create_directories(odd.folder / "icons.toml");
    Lines warnings;
    EXPECT_EQ(load_package_icons(std::vector{odd.package()}, warnings).size(), 6u);
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace tavro::app
