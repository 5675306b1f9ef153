/*
 * Checks the program-wide tables that map icon ids, arms and sprite positions to the pictures a
 * package supplies, and the fallbacks for when no picture is there. A test fills the tables
 * through the set_ functions and then asks the look-ups, which answer with an empty optional, a
 * null pointer or the game's own sprite number when nothing matches. The built-in icons take the
 * first numbers from 100000, and a package's icons continue after them. Arms, replaced sprites and
 * own goods refer to icons by id, so their look-ups depend on the icon table being set as well.
 */
#include "ui/interface_sprites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/package_icons.h"
#include "halvkit/core/png.h"

namespace ta = tavro::assets;
namespace tu = tavro::ui;
namespace hc = halvkit::core;

namespace {

// Every test starts and ends with the empty tables of a fresh program.
class InterfaceSprites : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // The tables outlive a fixture object, so one test's entries would still be found by the next.
    // Clearing in TearDown as well keeps them from other tests in the same program.
    static void clear() {
        tu::set_package_icons({});
        tu::set_package_arms({});
        tu::set_interface_sprites({});
    }
};

ta::PackageIcon icon(std::string id, std::int32_t number) {
    ta::PackageIcon made;
    made.id = std::move(id);
    made.number = number;
    made.width = 16;
    made.height = 16;
    return made;
}

// The built-in icons followed by two of a package, numbered as the game
// screen numbers them.
std::vector<ta::PackageIcon> icon_list() {
    std::vector<ta::PackageIcon> icons = tu::builtin_icons();
    // The size is read before the push, so an icon's number is the first number plus its index:
    // with six built-in icons the salmon becomes 100006 and the arms 100007.
    icons.push_back(icon("fish:salmon", ta::kFirstIconNumber + static_cast<std::int32_t>(icons.size())));
    icons.push_back(icon("fish:arms", ta::kFirstIconNumber + static_cast<std::int32_t>(icons.size())));
    return icons;
}

}  // namespace

TEST_F(InterfaceSprites, EmptyTablesFindNothing) {
    EXPECT_TRUE(tu::package_icons().empty());
    EXPECT_FALSE(tu::package_icon_sprite("tavrolan:blueprint").has_value());
    EXPECT_FALSE(tu::package_arms_sprite("halvoria:red").has_value());
    EXPECT_EQ(tu::interface_icon(0, 12), nullptr);
    EXPECT_EQ(tu::package_sprite(0, 100000), nullptr);
    // A ware that is not among the own goods is drawn at the base plus its number, here 500 + 7.
    EXPECT_EQ(tu::ware_sprite(500, ta::Goods{}, 7), 507);
}

TEST_F(InterfaceSprites, BuiltInIconsAreTheSixEmbeddedPictures) {
    const std::vector<ta::PackageIcon> icons = tu::builtin_icons();
    const struct {
        const char* id;
        std::uint32_t width;
        std::uint32_t height;
    } expected[] = {{"tavrolan:blueprint", 53, 50}, {"tavrolan:copy", 53, 50},
                    {"tavrolan:demolish", 53, 50},  {"tavrolan:move", 53, 50},
                    {"tavrolan:native", 30, 30},    {"tavrolan:templates", 53, 50}};
    // Stops the test on a mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(icons.size(), std::size(expected));
    for (std::size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(icons[i].id, expected[i].id);
        EXPECT_EQ(icons[i].number, 100000 + static_cast<std::int32_t>(i));
        EXPECT_EQ(icons[i].width, expected[i].width);
        EXPECT_EQ(icons[i].height, expected[i].height);
        EXPECT_TRUE(icons[i].file.empty());
        EXPECT_FALSE(icons[i].tint);
        // The data is the embedded file itself, whole and decodable.
        EXPECT_EQ(icons[i].embedded.data(), tu::icons::kEmbeddedFiles[i].data);
        auto decoded = hc::decode_png(icons[i].embedded);
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        EXPECT_EQ(decoded.value().width, expected[i].width);
    }
}

TEST_F(InterfaceSprites, AnIconWhosePngHeaderDoesNotReadIsLeftOut) {
    const auto& embedded = tu::icons::kEmbeddedFiles;
    // These bytes open like a PNG but hold no size to read. The table also has an entry of length
    // zero, whose pointer is valid, so the length alone has to rule it out.
    static const std::uint8_t broken[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    const tu::EmbeddedFile table[] = {
        embedded[0], {"broken", broken, sizeof broken}, {"empty", broken, 0}, embedded[4]};
    const std::vector<ta::PackageIcon> icons = tu::builtin_icons(table);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].id, "tavrolan:blueprint");
    EXPECT_EQ(icons[1].id, "tavrolan:native");
    // Numbers count the icons that are kept, not the rows of the table: the native icon has index
    // 4 among the embedded files but follows one kept icon here, giving 100001.
    EXPECT_EQ(icons[1].number, 100001);
    EXPECT_EQ(icons[1].width, 30u);
}

TEST_F(InterfaceSprites, IconsArmsAndReplacedSprites) {
    tu::set_package_icons(icon_list());
    // An entry may name an icon that does not exist. Setting the table accepts it, and the look-up
    // of halvoria:red then finds nothing.
    tu::set_package_arms({{"halvoria:blue", "fish:arms"}, {"halvoria:red", "fish:missing"}});
    tu::set_interface_sprites({{0, 12, "fish:salmon", std::nullopt}, {2, 5, "fish:missing", std::nullopt}});

    EXPECT_EQ(tu::package_icons().size(), 8u);
    EXPECT_EQ(tu::package_icon_sprite("tavrolan:blueprint"), 100000);
    EXPECT_EQ(tu::package_icon_sprite("fish:salmon"), 100006);
    // Ids are compared with their case.
    EXPECT_FALSE(tu::package_icon_sprite("fish:Salmon").has_value());
    EXPECT_EQ(tu::package_arms_sprite("halvoria:blue"), 100007);
    EXPECT_FALSE(tu::package_arms_sprite("halvoria:red").has_value());  // its icon is missing
    EXPECT_FALSE(tu::package_arms_sprite("halvoria:white").has_value());

    ASSERT_NE(tu::interface_icon(0, 12), nullptr);
    EXPECT_EQ(tu::interface_icon(0, 12)->id, "fish:salmon");
    // The sheet is part of the key: sprite 12 is replaced in sheet 0, which leaves sheet 1 alone.
    EXPECT_EQ(tu::interface_icon(1, 12), nullptr);
    EXPECT_EQ(tu::interface_icon(2, 5), nullptr);

    // Drawing: an icon number in any sheet, then a replacement, then the game's own.
    EXPECT_EQ(tu::package_sprite(4, 100001)->id, "tavrolan:copy");
    EXPECT_EQ(tu::package_sprite(0, 12)->id, "fish:salmon");
    EXPECT_EQ(tu::package_sprite(0, 13), nullptr);
    // The eight icons end at 100007, so this is the first number past them.
    EXPECT_EQ(tu::package_sprite(0, 100008), nullptr);

    // Setting a table replaces it whole.
    tu::set_interface_sprites({});
    EXPECT_EQ(tu::interface_icon(0, 12), nullptr);
}

TEST_F(InterfaceSprites, WareSpriteUsesAPackagePictureWhenItsIconExists) {
    tu::set_package_icons(icon_list());
    ta::Goods goods;
    // The fourth value is the sprite offset used when the picture named after it has no icon. Here
    // the icon exists, so 14 is ignored and the result is 100006; ware 61 falls back to 400 + 19,
    // and ware 62, with no picture, to 400 + 8.
    goods.own_goods.push_back(ta::OwnGood{60, "fish:salmon", 120, 14, "fish:salmon", {}});
    goods.own_goods.push_back(ta::OwnGood{61, "fish:eel", 90, 19, "fish:gone", {}});
    goods.own_goods.push_back(ta::OwnGood{62, "fish:carp", 80, 8, "", {}});
    EXPECT_EQ(tu::ware_sprite(400, goods, 60), 100006);
    EXPECT_EQ(tu::ware_sprite(400, goods, 61), 419);  // the picture names no icon
    EXPECT_EQ(tu::ware_sprite(400, goods, 62), 408);
    EXPECT_EQ(tu::ware_sprite(400, goods, 7), 407);
    EXPECT_EQ(tu::ware_sprite(400, goods, 0x107), 407);  // the ware's low byte
    // The sum stops at the largest value instead of overflowing.
    EXPECT_EQ(tu::ware_sprite(INT32_MAX, goods, 9), INT32_MAX);
}
