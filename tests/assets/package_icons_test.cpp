#include "assets/package_icons.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "assets/goods.h"
#include "assets/interface_sprite.h"
#include "assets/package_arms.h"

namespace ta = tavro::assets;

TEST(PackageIcons, FoundByIdAndByNumber) {
    std::vector<ta::PackageIcon> icons;
    for (const char* id : {"tavrolan:blueprint", "tavrolan:copy", "tavrolan:demolish", "tavrolan:move",
                           "tavrolan:native", "tavrolan:templates", "fish:salmon", "fish:arms"}) {
        ta::PackageIcon icon;
        icon.id = id;
        icon.number = ta::kFirstIconNumber + static_cast<std::int32_t>(icons.size());
        icons.push_back(icon);
    }
    const std::span<const ta::PackageIcon> list(icons);
    EXPECT_EQ(ta::find_package_icon(list, "tavrolan:native"), &icons[4]);
    EXPECT_EQ(ta::find_package_icon(list, "fish:arms"), &icons[7]);
    EXPECT_EQ(ta::find_package_icon(list, "tavrolan:"), nullptr);
    EXPECT_EQ(ta::find_package_icon({}, "fish:arms"), nullptr);

    EXPECT_EQ(ta::package_icon_at(list, 100006), &icons[6]);
    EXPECT_EQ(ta::package_icon_at(list, 100000), &icons[0]);
    EXPECT_EQ(ta::package_icon_at(list, 99999), nullptr);
    EXPECT_EQ(ta::package_icon_at(list, 100000 + static_cast<std::int32_t>(icons.size())), nullptr);
    EXPECT_EQ(ta::package_icon_at(list, INT32_MIN), nullptr);
    EXPECT_EQ(ta::package_icon_at(list, INT32_MAX), nullptr);
    // The icon at that place must carry the number: no search for it.
    icons[6].number = 100042;
    EXPECT_EQ(ta::package_icon_at(list, 100006), nullptr);
}

TEST(PackageIcons, ArmsAndInterfaceSpritesFindTheFirstMatch) {
    const std::vector<ta::PackageArms> arms = {{"halvoria:red", "a:x"}, {"halvoria:red", "a:y"}};
    EXPECT_EQ(ta::find_package_arms(arms, "halvoria:red"), &arms[0]);
    EXPECT_EQ(ta::find_package_arms(arms, "halvoria:Red"), nullptr);
    const std::vector<ta::InterfaceSprite> sprites = {
        {0, 12, "a:x", 15u}, {0, 12, "a:y", std::nullopt}, {3, 12, "a:z", std::nullopt}};
    EXPECT_EQ(ta::find_interface_sprite(sprites, 0, 12), &sprites[0]);
    EXPECT_EQ(ta::find_interface_sprite(sprites, 3, 12), &sprites[2]);
    EXPECT_EQ(ta::find_interface_sprite(sprites, 0, 15), nullptr);
}

TEST(PackageIcons, GoodsIconAndPicture) {
    ta::Goods goods;
    EXPECT_EQ(goods.icon(7), 7);
    EXPECT_EQ(goods.icon(300), 300 & 0xFF);
    EXPECT_TRUE(goods.picture(7).empty());
    goods.own_goods.push_back(ta::OwnGood{59, "p:tea", 100, 17, "p:tea_icon", {}});
    EXPECT_EQ(goods.icon(59), 17);
    EXPECT_EQ(goods.picture(59), "p:tea_icon");
    EXPECT_TRUE(goods.picture(60).empty());
    EXPECT_EQ(goods.icon(0), 0);
}
