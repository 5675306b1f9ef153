#include "assets/package_images.h"

#include <gtest/gtest.h>

#include <vector>

namespace ta = tavro::assets;

TEST(PackageImages, SpriteSizesPerZoomRoundUp) {
    struct Case {
        std::uint32_t side;
        std::uint32_t at[4];  // zoom 0, 1, 2 and a shift beyond any size
    };
    const Case cases[] = {
        {33, {33, 17, 9, 1}},        {64, {64, 32, 16, 1}},
        {1, {1, 1, 1, 1}},           {0, {0, 0, 0, 0}},
        {1024, {1024, 512, 256, 1}}, {0xFFFFFFFF, {0xFFFFFFFF, 0x80000000, 0x40000000, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        ta::PackageImage image;
        image.width = c.side;
        image.height = c.side;
        for (std::size_t zoom = 0; zoom < 3; ++zoom) {
            EXPECT_EQ(ta::package_sprite_width(image, zoom), c.at[zoom]);
            EXPECT_EQ(ta::package_sprite_height(image, zoom), c.at[zoom]);
        }
        EXPECT_EQ(ta::package_sprite_width(image, 40), c.at[3]);
    }
    ta::PackageImage wide;
    wide.width = 33;
    wide.height = 7;
    EXPECT_EQ(ta::package_sprite_width(wide, 2), 9u);
    EXPECT_EQ(ta::package_sprite_height(wide, 2), 2u);
}

TEST(PackageImages, TheFirstFlagOfExactlyThatBanner) {
    std::vector<ta::PackageFlag> flags(4);
    flags[0].banner = "halvoria:red";
    flags[1].banner = "halvoria:blue";
    flags[2].banner = "halvoria:red";
    flags[3].banner = "halvoria:Red";
    EXPECT_EQ(ta::find_package_flag(flags, "halvoria:red"), &flags[0]);
    EXPECT_EQ(ta::find_package_flag(flags, "halvoria:blue"), &flags[1]);
    EXPECT_EQ(ta::find_package_flag(flags, "halvoria:Red"), &flags[3]);
    EXPECT_EQ(ta::find_package_flag(flags, "halvoria:re"), nullptr);
    EXPECT_EQ(ta::find_package_flag({}, "halvoria:red"), nullptr);
}
