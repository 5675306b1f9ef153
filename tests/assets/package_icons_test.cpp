/*
 * Checks the list of icons that packages extend, along with the lookups beside it for arms,
 * interface sprites and goods. A number lookup relies on position: the icon at index i carries
 * kFirstIconNumber + i, and a mismatch gives null. The first tests search lists built by hand.
 * Those in icons_file_test write small images to a temporary folder, pass TOML text to
 * apply_icons_file, and compare both the warnings and the list it has extended in place.
 */
#include "assets/package_icons.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "assets/goods.h"
#include "assets/interface_sprite.h"
#include "assets/package_arms.h"
#include "halvkit/core/files.h"
#include "tests/support/package_builder.h"
#include "tests/support/temp_folder.h"

namespace ta = tavro::assets;

TEST(PackageIcons, FoundByIdAndByNumber) {
    std::vector<ta::PackageIcon> icons;
    for (const char* id : {"tavrolan:blueprint", "tavrolan:copy", "tavrolan:demolish", "tavrolan:move",
                           "tavrolan:native", "tavrolan:templates", "fish:salmon", "fish:arms"}) {
        ta::PackageIcon icon;
        icon.id = id;
        // The size before the push is the index the icon will get, so "tavrolan:blueprint" gets
        // 100000 and "fish:arms" 100007.
        icon.number = ta::kFirstIconNumber + static_cast<std::int32_t>(icons.size());
        icons.push_back(icon);
    }
    // The span looks into the vector itself, so results can be compared with element addresses,
    // and the later change to icons[6] shows through it. Growing the vector after this point could
    // leave the span dangling.
    const std::span<const ta::PackageIcon> list(icons);
    EXPECT_EQ(ta::find_package_icon(list, "tavrolan:native"), &icons[4]);
    EXPECT_EQ(ta::find_package_icon(list, "fish:arms"), &icons[7]);
    // A bare prefix must not match the ids that begin with it.
    EXPECT_EQ(ta::find_package_icon(list, "tavrolan:"), nullptr);
    EXPECT_EQ(ta::find_package_icon({}, "fish:arms"), nullptr);

    EXPECT_EQ(ta::package_icon_at(list, 100006), &icons[6]);
    EXPECT_EQ(ta::package_icon_at(list, 100000), &icons[0]);
    EXPECT_EQ(ta::package_icon_at(list, 99999), nullptr);
    // One past the end: with eight icons this asks for 100008, while 100007 is the last number
    // held.
    EXPECT_EQ(ta::package_icon_at(list, 100000 + static_cast<std::int32_t>(icons.size())), nullptr);
    // The extremes matter because taking 100000 from INT32_MIN does not fit in 32 bits; a lookup
    // must give null here without relying on that difference.
    EXPECT_EQ(ta::package_icon_at(list, INT32_MIN), nullptr);
    EXPECT_EQ(ta::package_icon_at(list, INT32_MAX), nullptr);
    // The icon at that place must carry the number: no search for it.
    icons[6].number = 100042;
    EXPECT_EQ(ta::package_icon_at(list, 100006), nullptr);
}

TEST(PackageIcons, ArmsAndInterfaceSpritesFindTheFirstMatch) {
    // Both entries share an id, so the address shows which one wins: the first. The lookup also
    // tells upper from lower case.
    const std::vector<ta::PackageArms> arms = {{"halvoria:red", "a:x"}, {"halvoria:red", "a:y"}};
    EXPECT_EQ(ta::find_package_arms(arms, "halvoria:red"), &arms[0]);
    EXPECT_EQ(ta::find_package_arms(arms, "halvoria:Red"), nullptr);
    const std::vector<ta::InterfaceSprite> sprites = {
        {0, 12, "a:x", 15u}, {0, 12, "a:y", std::nullopt}, {3, 12, "a:z", std::nullopt}};
    EXPECT_EQ(ta::find_interface_sprite(sprites, 0, 12), &sprites[0]);
    EXPECT_EQ(ta::find_interface_sprite(sprites, 3, 12), &sprites[2]);
    // 15 is the last value of the first sprite, not part of its key, so it must find nothing.
    EXPECT_EQ(ta::find_interface_sprite(sprites, 0, 15), nullptr);
}

TEST(PackageIcons, GoodsIconAndPicture) {
    ta::Goods goods;
    EXPECT_EQ(goods.icon(7), 7);
    // Without an own good the icon is the low byte of the number: 300 & 0xFF is 44.
    EXPECT_EQ(goods.icon(300), 300 & 0xFF);
    EXPECT_TRUE(goods.picture(7).empty());
    // Own good 59 brings icon 17 and a picture id, which replace the plain low byte 59. Numbers
    // without an entry, such as 60 and 0, keep the default behaviour.
    goods.own_goods.push_back(ta::OwnGood{59, "p:tea", 100, 17, "p:tea_icon", {}});
    EXPECT_EQ(goods.icon(59), 17);
    EXPECT_EQ(goods.picture(59), "p:tea_icon");
    EXPECT_TRUE(goods.picture(60).empty());
    EXPECT_EQ(goods.icon(0), 0);
}

namespace icons_file_test {

using Lines = std::vector<std::string>;

// The six built-in icons as the interface lists them.
std::vector<ta::PackageIcon> builtin_like() {
    std::vector<ta::PackageIcon> icons;
    for (const char* name : {"blueprint", "copy", "demolish", "move", "native", "templates"}) {
        ta::PackageIcon icon;
        icon.id = std::string("tavrolan:") + name;
        icon.number = ta::kFirstIconNumber + static_cast<std::int32_t>(icons.size());
        icons.push_back(icon);
    }
    return icons;
}

// The order of the members matters: pk is built from temp.path, so temp must be declared first. It
// is also destroyed last.
struct Folder {
    tavro_test::TempFolder temp{"package_icons"};
    tavro_test::PackageBuilder pk{"pk", temp.path / "pk"};

    Folder() {
        // The sizes sit around the limit of 256 a side: big.png just fits, wide.png is one pixel
        // too wide, and tall.png is too high though narrow.
        pk.png("i/anchor.png", 24, 24)
            .png("i/big.png", 256, 256)
            .png("i/wide.png", 257, 10)
            .png("i/tall.png", 3, 300);
        pk.text("i/notes.txt", "no picture");
    }

    // Extends icons in place and returns only this call's warnings. The package name is separate
    // from the folder, so a test can read the same images under another name.
    Lines read(std::vector<ta::PackageIcon>& icons, std::string_view text,
               std::string_view package = "pk") const {
        Lines warnings;
        ta::apply_icons_file(icons, package, pk.folder, text, warnings);
        return warnings;
    }
};

TEST(IconsFile, IconsFollowTheBuiltInOnes) {
    const Folder folder;
    std::vector<ta::PackageIcon> icons = builtin_like();
    EXPECT_EQ(
        folder.read(icons, "[anchor]\nimage = \"i/anchor.png\"\ntint = true\n[big]\nimage = \"i/big.png\"\n"),
        Lines{});
    // ASSERT stops the test here, since icons[6] and icons[7] below would be out of range in a
    // shorter list.
    ASSERT_EQ(icons.size(), 8u);
    // Taken only after the read, because appending may move the elements and leave an earlier
    // reference dangling.
    const ta::PackageIcon& anchor = icons[6];
    EXPECT_EQ(anchor.id, "pk:anchor");
    EXPECT_EQ(anchor.number, 100006);
    EXPECT_EQ(anchor.file, folder.pk.folder / "i/anchor.png");
    EXPECT_EQ(anchor.width, 24u);
    EXPECT_EQ(anchor.height, 24u);
    EXPECT_TRUE(anchor.tint);
    EXPECT_TRUE(anchor.embedded.empty());
    EXPECT_FALSE(icons[7].tint) << "untinted unless asked";
    EXPECT_EQ(icons[7].width, 256u);
    EXPECT_EQ(ta::package_icon_at(icons, 100006), &anchor);
    EXPECT_EQ(ta::package_icon_at(icons, 99999), nullptr);
    EXPECT_EQ(ta::package_icon_at(icons, 100000 + static_cast<std::int32_t>(icons.size())), nullptr);
    EXPECT_EQ(ta::find_package_icon(icons, "tavrolan:move"), &icons[3]);
}

// A warning about a field names that field's line, while one about the icon as a whole, such as a
// missing or oversized image, names the line of its table header. An unknown field only warns and
// the icon is kept. A repeated table costs even the first [a], so nothing is added.
TEST(IconsFile, RefusedIcons) {
    const Folder folder;
    const std::string path_message = "is the path of a PNG file in the package, folders split by '/'";
    const struct {
        std::string text;
        Lines warnings;
        bool taken;
    } cases[] = {
        {"[a]\nimage = \"i/wide.png\"\n",
         {"pk/icons.toml line 1: pk:a: i/wide.png: 257 x 10 pixels, an icon has at most 256 a side"},
         false},
        {"[a]\nimage = \"i/tall.png\"\n",
         {"pk/icons.toml line 1: pk:a: i/tall.png: 3 x 300 pixels, an icon has at most 256 a side"},
         false},
        {"[a]\nimage = \"i/anchor.png\"\ntint = 1\n",
         {"pk/icons.toml line 3: 'tint' is true or false"},
         false},
        {"[a]\ntint = \"yes\"\nimage = \"i/anchor.png\"\n",
         {"pk/icons.toml line 2: 'tint' is true or false"},
         false},
        {"[a]\nimage = \"i/anchor.png\"\nsize = 3\n",
         {"pk/icons.toml line 3: 'size' is no field of an icon and is passed over"},
         true},
        {"[a]\ntint = false\n", {"pk/icons.toml line 1: pk:a needs an 'image'"}, false},
        {"[a]\nimage = \"../a.png\"\n", {"pk/icons.toml line 2: 'image' " + path_message}, false},
        {"[a]\nimage = \"i/notes.txt\"\n",
         {"pk/icons.toml line 1: pk:a: i/notes.txt: PNG: not a PNG file"},
         false},
        {"[a]\nimage = \"i/none.png\"\n",
         {"pk/icons.toml line 1: pk:a: i/none.png: cannot open file: " +
          halvkit::core::path_to_utf8(folder.pk.folder / "i/none.png")},
         false},
        {"[a-b]\nimage = \"i/anchor.png\"\n",
         {"pk/icons.toml line 1: [a-b]: an icon's name holds only lower case letters, digits and '_'"},
         false},
        {"[a]\nimage = \"i/anchor.png\"\n[a]\n",
         {"pk/icons.toml line 3: the table [a] is given twice"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh list for each case keeps the count at six built-in icons plus at most one.
        std::vector<ta::PackageIcon> icons = builtin_like();
        EXPECT_EQ(folder.read(icons, c.text), c.warnings);
        EXPECT_EQ(icons.size(), c.taken ? 7u : 6u);
    }
}

// Ids are the package name, a colon and the table name, so only a package called "tavrolan" can
// collide with a built-in id. The clash drops that one table; [plan] after it is still read and
// takes index 6.
TEST(IconsFile, ThePackageTavrolanCannotRedeclareABuiltInIcon) {
    const Folder folder;
    std::vector<ta::PackageIcon> icons = builtin_like();
    EXPECT_EQ(
        folder.read(icons, "[blueprint]\nimage = \"i/anchor.png\"\n[plan]\nimage = \"i/anchor.png\"\n",
                    "tavrolan"),
        Lines{"tavrolan/icons.toml line 1: tavrolan:blueprint is declared twice; the second is passed over"});
    ASSERT_EQ(icons.size(), 7u);
    EXPECT_EQ(icons[6].id, "tavrolan:plan");
}

TEST(IconsFile, TheListHoldsAtMost4096Icons) {
    const Folder folder;
    std::vector<ta::PackageIcon> icons = builtin_like();
    std::string text;
    // Six built-in icons and 4090 new ones make exactly 4096, which must pass without a warning.
    // The names differ because a repeated table is refused, but sharing one image is fine.
    for (int i = 0; i < 4090; ++i) text += "[i" + std::to_string(i) + "]\nimage = \"i/anchor.png\"\n";
    EXPECT_EQ(folder.read(icons, text), Lines{});
    ASSERT_EQ(icons.size(), 4096u);
    EXPECT_EQ(icons.back().number, 100000 + 4095);
    // The full list does not stop the reading: each later table gets its own warning. [bad] is
    // reported for its width rather than for the limit, so a faulty image is still named when
    // there is no room. The parentheses around the expected Lines keep the preprocessor from
    // splitting the macro's arguments at the commas inside the braces.
    EXPECT_EQ(
        folder.read(icons,
                    "[full]\nimage = \"i/anchor.png\"\n[bad]\nimage = \"i/wide.png\"\n[more]\nimage = "
                    "\"i/anchor.png\"\n",
                    "late"),
        (Lines{
            "late/icons.toml line 1: late:full: the packages have at most 4096 icons in all; it is passed "
            "over",
            "late/icons.toml line 3: late:bad: i/wide.png: 257 x 10 pixels, an icon has at most 256 a side",
            "late/icons.toml line 5: late:more: the packages have at most 4096 icons in all; it is passed "
            "over"}));
    EXPECT_EQ(icons.size(), 4096u);
}

}  // namespace icons_file_test
