/*
 * Checks how sprites of the interface are named, replaced by package icons and found again. A
 * reference such as tools:12 is parsed into an index in kInterfaceSheets and a number.
 * apply_interface_file reads TOML tables keyed by such references, checks their icons against the
 * given package icons and changes a list that later calls build on, so the order of the calls
 * decides which table counts. use_edition then settles the numbers for one edition before
 * find_interface_sprite searches the list.
 */
#include "assets/interface_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::assets {
namespace {

using Lines = std::vector<std::string>;

// The icons a table may name in these tests. harbour:rope is missing here, which is what makes the
// table that asks for it fail.
std::vector<PackageIcon> sprite_icons() {
    std::vector<PackageIcon> icons(2);
    icons[0].id = "tavrolan:move";
    icons[1].id = "harbour:anchor";
    return icons;
}

TEST(InterfaceSprites, TheFiveSheets) {
    ASSERT_EQ(kInterfaceSheets.size(), 5u);
    const char* names[] = {"tools", "start", "symbol", "bauhaus", "bauship"};
    const char* files[] = {"TOOLGFX/TOOLS.BSH", "TOOLGFX/START.BSH", "TOOLGFX/SYMBOL.BSH",
                           "TOOLGFX/BAUHAUS.BSH", "TOOLGFX/BAUSHIP.BSH"};
    // The order is checked as well as the content, because a parsed reference holds the position
    // of its sheet: tools is 0 and bauship is 4.
    for (std::size_t i = 0; i < kInterfaceSheets.size(); ++i) {
        EXPECT_EQ(kInterfaceSheets[i].name, names[i]);
        EXPECT_EQ(kInterfaceSheets[i].file, files[i]);
    }
}

TEST(InterfaceSprites, ASpriteReferenceIsASheetAndANumber) {
    // Sheet names match only in lower case, and a number is digits alone, without sign, blank or
    // tail; leading zeros are allowed, so 007 is 7. The largest number is 2147483647. 4294967308
    // is 2^32 + 12 and would pass for 12 if it were cut to 32 bits.
    const struct {
        std::string text;
        std::optional<std::pair<std::int32_t, std::int32_t>> sprite;
    } cases[] = {
        {"tools:12", std::pair{0, 12}},
        {"start:0", std::pair{1, 0}},
        {"symbol:7", std::pair{2, 7}},
        {"bauhaus:65536", std::pair{3, 65536}},
        {"bauship:2147483647", std::pair{4, 2147483647}},
        {"tools:007", std::pair{0, 7}},
        {"Tools:12", std::nullopt},
        {"TOOLS:12", std::nullopt},
        {"gadgets:12", std::nullopt},
        {"tools:", std::nullopt},
        {"tools", std::nullopt},
        {"tools:+12", std::nullopt},
        {"tools:-1", std::nullopt},
        {"tools: 12", std::nullopt},
        {"tools:12 ", std::nullopt},
        {"tools:12a", std::nullopt},
        {"tools:2147483648", std::nullopt},
        {"tools:4294967308", std::nullopt},
        {"tools:1:2", std::nullopt},
        {":12", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto sprite = parse_interface_sprite(c.text);
        ASSERT_EQ(sprite.has_value(), c.sprite.has_value());
        if (!sprite) continue;
        EXPECT_EQ(sprite->sheet, c.sprite->first);
        EXPECT_EQ(sprite->number, c.sprite->second);
        // A reference gives only sheet and number; the icon and the edition number come from a
        // table, so they must still be unset here.
        EXPECT_TRUE(sprite->icon.empty());
        EXPECT_FALSE(sprite->edition_number);
    }
}

TEST(InterfaceFile, TablesReplaceSpritesByIcons) {
    const std::vector<PackageIcon> icons = sprite_icons();
    // Starts with the bracket that closes the table's name, so a case puts the path, the line and
    // the name in front of it.
    const std::string no_sprite =
        "]: names no sprite of the interface (\"tools:12\"; sheets tools, start, symbol, bauhaus, bauship)";
    const std::string keepsake = "'keepsake' is a sprite number from 0 to 65535";
    const struct {
        std::string text;
        Lines warnings;
        std::vector<InterfaceSprite> sprites;
    } cases[] = {
        {"[\"tools:12\"]\nicon = \"harbour:anchor\"\nkeepsake = 15\n", {}, {{0, 12, "harbour:anchor", 15u}}},
        {"[\"bauhaus:70000\"]\nicon = \"tavrolan:move\"\nkeepsake = 65535\n",
         {},
         {{3, 70000, "tavrolan:move", 65535u}}},
        {"[\"tools:12\"]\nicon = \"harbour:anchor\"\nkeepsake = 65536\n",
         {"pk/interface.toml line 3: " + keepsake},
         {}},
        {"[\"tools:12\"]\nicon = \"harbour:anchor\"\nkeepsake = -1\n",
         {"pk/interface.toml line 3: " + keepsake},
         {}},
        {"[\"tools:12\"]\nkeepsake = \"15\"\nicon = \"harbour:anchor\"\n",
         {"pk/interface.toml line 2: " + keepsake},
         {}},
        {"[\"tools:12\"]\nicon = \"harbour:anchor\"\nkepsake = 15\n",
         {"pk/interface.toml line 3: 'kepsake' is no field of an interface sprite and is passed over"},
         {{0, 12, "harbour:anchor", std::nullopt}}},
        {"[\"tools:12\"]\nicon = \"harbour:rope\"\n",
         {"pk/interface.toml line 2: 'icon' names no icon of a package (icons.toml, <package>:<name>)"},
         {}},
        {"[\"tools:12\"]\n", {"pk/interface.toml line 1: [tools:12] needs an 'icon'"}, {}},
        {"[\"tools:12\"]\nkeepsake = 3\n", {"pk/interface.toml line 1: [tools:12] needs an 'icon'"}, {}},
        {"[\"Tools:12\"]\nicon = 5\n", {"pk/interface.toml line 1: [Tools:12" + no_sprite}, {}},
        {"[\"tools:-3\"]\nicon = 5\n", {"pk/interface.toml line 1: [tools:-3" + no_sprite}, {}},
        {"[\"tools:+3\"]\n", {"pk/interface.toml line 1: [tools:+3" + no_sprite}, {}},
        {"[\"panel:3\"]\n", {"pk/interface.toml line 1: [panel:3" + no_sprite}, {}},
        {"[tools]\n", {"pk/interface.toml line 1: [tools" + no_sprite}, {}},
        {"icon = \"harbour:anchor\"\n", {"pk/interface.toml line 0: [" + no_sprite}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case needs its own empty lists, since apply_interface_file keeps what is already in
        // them.
        std::vector<InterfaceSprite> sprites;
        Lines warnings;
        apply_interface_file(sprites, "pk", c.text, icons, warnings);
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(sprites, c.sprites);
    }
}

TEST(InterfaceFile, TheLaterTableForASpriteWins) {
    const std::vector<PackageIcon> icons = sprite_icons();
    std::vector<InterfaceSprite> sprites;
    Lines warnings;
    // tools:13 and symbol:12 each share one half of the reference with tools:12. They must survive
    // when package b replaces tools:12.
    apply_interface_file(
        sprites, "a",
        "[\"tools:12\"]\nicon = \"tavrolan:move\"\n[\"tools:13\"]\nicon = \"tavrolan:move\"\n"
        "[\"symbol:12\"]\nicon = \"tavrolan:move\"\n",
        icons, warnings);
    apply_interface_file(sprites, "b", "[\"tools:12\"]\nicon = \"harbour:anchor\"\nkeepsake = 15\n", icons,
                         warnings);
    EXPECT_TRUE(warnings.empty());
    // The replaced entry is gone and the new one stands at the end, so tools:12 moves from first
    // to last place.
    EXPECT_EQ(sprites, (std::vector<InterfaceSprite>{{0, 13, "tavrolan:move", std::nullopt},
                                                     {2, 12, "tavrolan:move", std::nullopt},
                                                     {0, 12, "harbour:anchor", 15u}}));
    // Two names of one sprite in one file: the later table wins too.
    apply_interface_file(
        sprites, "c",
        "[\"symbol:12\"]\nicon = \"harbour:anchor\"\n[\"symbol:012\"]\nicon = \"tavrolan:move\"\n", icons,
        warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(sprites.size(), 3u);
    // symbol:12 and symbol:012 are different keys to TOML but parse to the same sheet and number,
    // so the second replaces the first and the list stays at three.
    EXPECT_EQ(sprites[2], (InterfaceSprite{2, 12, "tavrolan:move", std::nullopt}));
}

TEST(InterfaceFile, TheReReleasedEditionUsesItsOwnNumbers) {
    // Only the first sprite has a number of its own for the other edition, 15 in place of 12.
    const std::vector<InterfaceSprite> read = {{0, 12, "harbour:anchor", 15u},
                                               {0, 13, "tavrolan:move", std::nullopt}};
    std::vector<InterfaceSprite> original = read;
    use_edition(original, false);
    EXPECT_EQ(original, read);
    EXPECT_EQ(find_interface_sprite(original, 0, 12)->icon, "harbour:anchor");

    std::vector<InterfaceSprite> reissue = read;
    use_edition(reissue, true);
    // Comes before the dereferences because find_interface_sprite returns null for a sprite that
    // is not in the list.
    ASSERT_NE(find_interface_sprite(reissue, 0, 15), nullptr);
    EXPECT_EQ(find_interface_sprite(reissue, 0, 15)->icon, "harbour:anchor");
    // The sprite has moved from 12 to 15 and is not listed under both, so the old number finds
    // nothing.
    EXPECT_EQ(find_interface_sprite(reissue, 0, 12), nullptr);
    EXPECT_EQ(find_interface_sprite(reissue, 0, 13)->icon, "tavrolan:move") << "the same in both editions";
}

}  // namespace
}  // namespace tavro::assets
