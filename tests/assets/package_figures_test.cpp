/*
 * Checks how names become figure and unit family numbers, which images serve as templates for
 * tinting, and how a package's own_figures.toml copies figures into the game's table. New figures
 * take the highest free numbers below 1024: four in a row for a unit, two for a ship with its
 * wreck, one for a plain figure. The expected numbers therefore hang on the order of the tables in
 * a text and of the readings. Reading keeps the table and the record lists together, so that a
 * later reading builds on an earlier one.
 */
#include "assets/package_figures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/figure_table.h"

namespace package_figures_test {

namespace ta = tavro::assets;

// Figures 0 to 39, all there but 22.
ta::FigureTable forty_figures() {
    ta::FigureTable table;
    table.types.resize(40);
    for (std::size_t k = 0; k < table.types.size(); ++k) {
        // The gap at 22 gives a number that lies within the table and still names no figure.
        table.types[k].present = k != 22;
        table.types[k].number = static_cast<std::int32_t>(k);
    }
    return table;
}

TEST(PackageFigureNames, NameFiguresAndUnitFamilies) {
    const ta::FigureTable figures = forty_figures();
    // Both numbers lie beyond the 40 figures of the table: a package's own figure is found through
    // this list alone.
    const std::vector<ta::OwnFigure> own = {{"pack:marines", 1000}, {"pack:clipper", 1004}};
    struct Case {
        const char* name;
        std::optional<std::uint32_t> figure;
        std::optional<std::uint32_t> family;
    };
    // A unit's name such as cavalry gives a family (5) and no single figure, while the number 5
    // gives the figure and no family. 0x15 is 16 + 5 = 21, with a small x only. 40 is one past the
    // last figure, and 4294967296 is 2^32, which would wrap to the existing figure 0 if it were
    // cut to 32 bits. The ship pack:clipper has a family number too, since that lookup sees just
    // the list of own figures and no unit records.
    const Case cases[] = {
        {"pack:marines", 1000, 1000},
        {"pack:clipper", 1004, 1004},
        {"pack:Marines", std::nullopt, std::nullopt},
        {"halvoria:cavalry", std::nullopt, 5},
        {"halvoria:spearman", std::nullopt, 33},
        {"halvoria:small_merchant_ship", 21, std::nullopt},
        {"halvoria:21", 21, std::nullopt},
        {"halvoria:0x15", 21, std::nullopt},
        {"halvoria:0X15", std::nullopt, std::nullopt},
        {"halvoria:0x", std::nullopt, std::nullopt},
        {"halvoria:", std::nullopt, std::nullopt},
        {"halvoria:+5", std::nullopt, std::nullopt},
        {"halvoria:5", 5, std::nullopt},
        {"halvoria:22", std::nullopt, std::nullopt},
        {"halvoria:40", std::nullopt, std::nullopt},
        {"halvoria:4294967296", std::nullopt, std::nullopt},
        {"halvoria:fisherman", std::nullopt, std::nullopt},  // 90, beyond the table
        {"harbour:21", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ta::figure_number(own, figures, c.name), c.figure);
        EXPECT_EQ(ta::unit_family_number(own, c.name), c.family);
    }
}

TEST(PackageFigureRecords, AreFoundByTheirFirstNumber) {
    const std::vector<ta::OwnUnit> units = {{"pack:marines", 1000, 5, "", {}, false}};
    const std::vector<ta::OwnShip> ships = {{"pack:clipper", 1004, 0, "", {}, false}};
    // The finders return pointers into the caller's list, hence the comparison with addresses.
    // They match the first number of a record, not the further numbers that its unit or ship takes
    // up.
    EXPECT_EQ(ta::find_own_unit(units, 1000), &units[0]);
    EXPECT_EQ(ta::find_own_unit(units, 1001), nullptr);  // the second colour
    EXPECT_EQ(ta::find_own_ship(ships, 1004), &ships[0]);
    EXPECT_EQ(ta::find_own_ship(ships, 1005), nullptr);  // the wreck
    // With two entries of one id the first one wins.
    const std::vector<ta::OwnFigure> own = {{"pack:a", 7}, {"pack:a", 8}};
    EXPECT_EQ(ta::find_own_figure(own, "pack:a"), &own[0]);
    EXPECT_EQ(ta::find_own_figure(own, "pack:A"), nullptr);
}

// An image is listed when its unit or ship is tinted, draws from block 0 and draws sprites of a
// package. The ships 23, 25 and 27 each break one of these conditions.
TEST(TintTemplateSprites, ListsEachTintedPackageImageOnce) {
    ta::FigureTable figures = forty_figures();
    // Captures the table by reference, so the calls below change the very table that is passed on.
    const auto draw = [&](std::size_t k, std::uint32_t gfx, std::uint8_t block, std::uint32_t rotations) {
        figures.types[k].gfx = gfx;
        figures.types[k].block = block;
        figures.types[k].rotations = rotations;
    };
    for (std::size_t k = 1; k <= 8; ++k) draw(k, 40000, 0, 1);  // two tinted units on one image
    draw(21, 40100, 0, 2);                                      // a tinted ship
    draw(22, 40200, 0, 2);                                      // its wreck, never listed
    draw(23, 40300, 0, 1);                                      // a ship without tint
    draw(25, 300, 0, 1);                                        // drawing the game's sprites
    draw(27, 40400, 2, 1);                                      // from another sheet
    const std::vector<ta::OwnUnit> units = {{"p:a", 1, 1, "", {}, true},
                                            {"p:b", 5, 1, "", {}, true},
                                            {"p:c", 36, 1, "", {}, true}};  // 40 and up are beyond the table
    const std::vector<ta::OwnShip> ships = {{"p:s", 21, 0, "", {}, true},
                                            {"p:t", 23, 1, "", {}, false},
                                            {"p:u", 25, 2, "", {}, true},
                                            {"p:v", 27, 3, "", {}, true}};
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Units a and b share 40000 and give one pair. The second number is how many sprites the
    // figure draws, which here fits 7 * rotations + 1: 8 for one rotation and 15 for two.
    EXPECT_EQ(ta::tint_template_sprites(units, figures, ships), (Pairs{{40000, 8}, {40100, 15}}));
    // Without records there is nothing to list, although the table still draws package images.
    EXPECT_EQ(ta::tint_template_sprites({}, figures, {}), Pairs{});
}

// The sound counts 3 and 2 differ from the 1 that a package's sound sets, so a test can tell a
// copied sound from a replaced one.
ta::FigureAnim one_anim(std::uint32_t frames) {
    ta::FigureAnim anim;
    anim.present = true;
    anim.count = frames;
    anim.add = 1;
    anim.rotations = 1;
    anim.sound = 5;
    anim.sound_count = 3;
    anim.sound_count2 = 2;
    return anim;
}

// Figures 0 to 40 of the game, each drawing 8 sprites from 1000 + its
// number on sheet 2 with shadow 7 and one animation; the soldiers (1 to 16
// and the spearmen 33 to 36) draw 9, and 38 more than 32 bits count.
ta::FigureTable game_figures() {
    // With 41 figures in the table the numbers 41 to 1023 are free, which is why the first plain
    // copy gets 1023, the first unit 1020 and the first ship 1022.
    ta::FigureTable table;
    table.types.resize(41);
    for (std::size_t k = 0; k < table.types.size(); ++k) {
        ta::FigureType& type = table.types[k];
        type.present = true;
        type.number = static_cast<std::int32_t>(k);
        // The sprite tells which figure was copied: a copy of 22 that keeps its picture still
        // draws 1022.
        type.gfx = 1000 + static_cast<std::uint32_t>(k);
        type.block = 2;
        type.shadow = 7;
        type.rotations = 1;
        type.shot_sound = 4;
        type.shot_sound_count = 4;
        type.hit_sound = 6;
        type.hit_sound_count = 5;
        // The second frame adds one sprite to the 8, so one set of a soldier's sprites is 9 and
        // four colours need 36.
        const bool soldier = (k >= 1 && k <= 16) || (k >= 33 && k <= 36);
        type.anims = {one_anim(soldier ? 2 : 1)};
    }
    // Frame steps so large that the sprites it draws pass 2^32.
    table.types[38].anims[0].count = 3;
    // The third frame lies 2 * 2^31 = 2^32 sprites on, which is 0 in 32 bits and would make the
    // figure look small enough for any image. The test of this figure expects the count to stop at
    // 4294967295.
    table.types[38].anims[0].add = 0x80000000u;
    return table;
}

// For the soldiers' 9 sprites: two sets, four sets and too few; a ship's 8.
const std::vector<ta::PackageImage> kImages = {{"pack:two", 40000, 18, 8, 8, {}},
                                               {"pack:four", 40018, 36, 8, 8, {}},
                                               {"pack:few", 40054, 8, 8, 8, {}},
                                               {"pack:sail", 40062, 8, 8, 8, {}}};
// The numbers 1000 and 1001 lie well apart from the game's sounds 4, 5 and 6 set above, so a
// replaced sound shows at once.
const std::vector<ta::PackageSound> kSounds = {{"pack:bell", 1000, {}, ""}, {"pack:horn", 1001, {}, ""}};

// One game table with the lists that the readings fill. Tests that read several texts with one
// object see the figures, taken numbers and warnings of the earlier ones.
struct Reading {
    ta::FigureTable figures = game_figures();
    std::vector<ta::OwnFigure> own;
    std::vector<ta::OwnUnit> units;
    std::vector<ta::OwnShip> ships;
    std::vector<std::string> warnings;

    // The order of the calls matters: a text can copy figures of an earlier reading, and the
    // numbers taken by then are gone.
    void read(std::string_view text, std::string_view package = "pack") {
        ta::apply_own_figures_file(figures, own, package, text, warnings, kImages, kSounds, &units, &ships);
    }
};

using Names = std::vector<std::pair<std::string, std::string>>;

TEST(OwnFiguresFile, MakesPlainFiguresUnitsAndShips) {
    // The number that follows is the line within the case's text, counted from 1, with 0 for keys
    // above the first header.
    const std::string label = "pack/own_figures.toml line ";
    // Ends a warning that does not fail the table: the plain figure is still made, without the
    // field.
    const std::string unit_only =
        "is a field of a unit or a ship only (a figure whose 'like' names a unit or a ship that shipyards "
        "build) "
        "and is passed over";
    const std::string no_figure =
        "names no figure (halvoria:<name or number>, a unit's name for a unit of the package's own, or "
        "<package>:<name>)";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> warnings;
        std::vector<ta::OwnFigure> own;
        std::vector<ta::OwnUnit> units;
        std::vector<ta::OwnShip> ships;
    };
    // A misspelt or unsuitable key just warns, while a refused value costs the whole table, and a
    // failed table takes no number: the riders after the refused spears still get 1020. All bad
    // values of one table are reported, each at its line. Faults that concern the table as a
    // whole, such as a small image or a tint without an image, are reported at its header. The
    // spearman has a family number, 33, but cannot be copied as a unit. A table may copy an
    // earlier table of its file, not a later one.
    const std::vector<Case> cases = {
        {"a plain copy under the highest free number",
         "[walker]\nlike = \"halvoria:37\"\n",
         {},
         {{"pack:walker", 1023}},
         {},
         {}},
        {"a family by name becomes four numbers in a row",
         "[riders]\nlike = \"halvoria:cavalry\"\nicon = \"pack:horse\"\nname.en = \"Riders\"\n"
         "name.de = \"Reiter\"\n",
         {},
         {{"pack:riders", 1020}},
         {{"pack:riders", 1020, 5, "pack:horse", Names{{"en", "Riders"}, {"de", "Reiter"}}, false}},
         {}},
        {"a figure number of a family copies one figure",
         "[rider]\nlike = \"halvoria:5\"\n",
         {},
         {{"pack:rider", 1023}},
         {},
         {}},
        {"the fields of a unit on a plain figure",
         "[walker]\nlike = \"halvoria:37\"\nicon = \"pack:a\"\ntint = true\nname.en = \"Walker\"\n",
         {label + "3: 'icon' " + unit_only, label + "4: 'tint' " + unit_only,
          label + "5: 'name.en' " + unit_only},
         {{"pack:walker", 1023}},
         {},
         {}},
        {"tint without an image",
         "[guards]\nlike = \"halvoria:swordsman\"\ntint = true\n",
         {label + "1: pack:guards: 'tint' needs the figure's own 'image', the template; it is passed over"},
         {{"pack:guards", 1020}},
         {{"pack:guards", 1020, 1, "", {}, false}},
         {}},
        {"an image too small for a unit",
         "[guards]\nlike = \"halvoria:swordsman\"\nimage = \"pack:few\"\n",
         {label + "1: pack:guards: its image pack:few holds 8 sprites, the figure draws 9"},
         {},
         {},
         {}},
        {"a figure that draws more sprites than 32 bits count",
         "[giant]\nlike = \"halvoria:38\"\nimage = \"pack:sail\"\n",
         {label + "1: pack:giant: its image pack:sail holds 8 sprites, the figure draws 4294967295"},
         {},
         {},
         {}},
        {"a shadow as a number fails the table with its warning alone",
         "[guards]\nlike = \"halvoria:swordsman\"\nshadow = 0\n",
         {label + "3: 'shadow' is true or false"},
         {},
         {},
         {}},
        {"a misspelt key only warns",
         "[walker]\nlike = \"halvoria:37\"\nsond = \"pack:bell\"\n",
         {label + "3: 'sond' is no field of a figure of a package and is passed over"},
         {{"pack:walker", 1023}},
         {},
         {}},
        {"the free trader is plain",
         "[trader]\nlike = \"halvoria:free_trader\"\nname.en = \"Trader\"\n",
         {label + "3: 'name.en' " + unit_only},
         {{"pack:trader", 1023}},
         {},
         {}},
        {"the small warship is a ship of class 2",
         "[frigate]\nlike = \"halvoria:small_warship\"\nname.en = \"\"\n",
         {},
         {{"pack:frigate", 1022}},
         {},
         {{"pack:frigate", 1022, 2, "", Names{{"en", ""}}, false}}},
        {"the spearman is no unit family, the cavalry is",
         "[spears]\nlike = \"halvoria:spearman\"\n[riders]\nlike = \"halvoria:cavalry\"\n",
         {label + "2: 'like' " + no_figure},
         {{"pack:riders", 1020}},
         {{"pack:riders", 1020, 5, "", {}, false}},
         {}},
        {"keys before the first header",
         "like = \"halvoria:37\"\n[walker]\nlike = \"halvoria:37\"\n",
         {label + "0: []: a figure's name holds only lower case letters, digits and '_'"},
         {{"pack:walker", 1023}},
         {},
         {}},
        {"no like, a like of the wrong kind, a figure not there",
         "[a]\nshadow = false\n[b]\nlike = 21\n[c]\nlike = \"halvoria:41\"\n[d]\nlike = \"pack:e\"\n"
         "[e]\nlike = \"halvoria:37\"\n",
         {label + "1: pack:a names no figure to copy ('like')", label + "4: 'like' " + no_figure,
          label + "6: 'like' " + no_figure, label + "8: 'like' " + no_figure},
         {{"pack:e", 1023}},
         {},
         {}},
        {"refused values of every key",
         "[a]\nlike = \"halvoria:cavalry\"\nicon = \"horse\"\nname.en = 5\ntint = \"yes\"\n"
         "image = \"pack:none\"\nsound = \"pack:none\"\nhit_sound = 1\nshot_sound = \"bell\"\n",
         {label + "3: 'icon' names an icon of a package (icons.toml, <package>:<name>)",
          label + "4: 'name.en' is a text", label + "5: 'tint' is true or false",
          label + "6: 'image' names no image of a package (graphics.toml, <package>:<name>)",
          label + "7: 'sound' names no sound of a package (sounds.toml, <package>:<name>)",
          label + "8: 'hit_sound' names no sound of a package (sounds.toml, <package>:<name>)",
          label + "9: 'shot_sound' names no sound of a package (sounds.toml, <package>:<name>)"},
         {},
         {},
         {}},
        {"a name the rule refuses, a later table not yet known",
         "[Guards]\nlike = \"halvoria:37\"\n[a]\nlike = \"pack:b\"\n[b]\nlike = \"halvoria:37\"\n",
         {label + "1: [Guards]: a figure's name holds only lower case letters, digits and '_'",
          label + "4: 'like' " + no_figure},
         {{"pack:b", 1023}},
         {},
         {}},
        {"an earlier table's figure is copied by its full id",
         "[a]\nlike = \"halvoria:37\"\n[b]\nlike = \"pack:a\"\n[a2]\nlike = \"halvoria:37\"\n",
         {},
         {{"pack:a", 1023}, {"pack:b", 1022}, {"pack:a2", 1021}},
         {},
         {}},
        {"a file that does not parse",
         "[a]\nlike = ",
         {"pack/own_figures.toml line 2: a value is missing"},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that the numbers start again from the top.
        Reading reading;
        reading.read(c.text);
        EXPECT_EQ(reading.warnings, c.warnings);
        EXPECT_EQ(reading.own, c.own);
        EXPECT_EQ(reading.units, c.units);
        EXPECT_EQ(reading.ships, c.ships);
    }
}

TEST(OwnFiguresFile, TheCopiesDrawTheirImagesAndPlayTheirSounds) {
    Reading reading;
    // The first three tables copy units of four figures and the last a ship of two. Counting down
    // from 1023 they start at 1020, 1016, 1012 and 1010.
    reading.read(
        "[two]\nlike = \"halvoria:swordsman\"\nimage = \"pack:two\"\nshadow = false\n"
        "[four]\nlike = \"halvoria:musketeer\"\nimage = \"pack:four\"\nsound = \"pack:bell\"\n"
        "[tinted]\nlike = \"halvoria:cannoneer\"\nimage = \"pack:four\"\ntint = true\n"
        "[sloop]\nlike = \"halvoria:small_merchant_ship\"\nimage = \"pack:sail\"\n"
        "hit_sound = \"pack:horn\"\nshot_sound = \"pack:bell\"\n");
    // An ASSERT, since a refused table would shift or remove the figures that are read by number
    // below.
    ASSERT_EQ(reading.warnings, std::vector<std::string>{});
    const std::vector<ta::OwnFigure> own = {
        {"pack:two", 1020}, {"pack:four", 1016}, {"pack:tinted", 1012}, {"pack:sloop", 1010}};
    ASSERT_EQ(reading.own, own);
    const auto& types = reading.figures.types;
    for (std::uint32_t colour = 0; colour < 4; ++colour) {
        SCOPED_TRACE(colour);
        // Two sets are too few for four colours: every colour draws the first.
        EXPECT_EQ(types[1020 + colour].gfx, 40000u);
        // The copied figure had block 2. A package's image brings its own block, 0, along with its
        // sprites.
        EXPECT_EQ(types[1020 + colour].block, 0);
        // shadow = false clears the copied shadow 7, while the next unit, which does not mention
        // it, keeps the 7.
        EXPECT_EQ(types[1020 + colour].shadow, 0u);
        // No sound was named in this table, so the copy keeps the game's.
        EXPECT_EQ(types[1020 + colour].anims[0].sound, 5);
        // pack:four holds 36 = 4 * 9 sprites, one set per colour. Colour 3 starts at 40018 + 27 =
        // 40045 and ends with the image's last sprite, 40053.
        EXPECT_EQ(types[1016 + colour].gfx, 40018 + 9 * colour);
        EXPECT_EQ(types[1016 + colour].shadow, 7u);
        EXPECT_EQ(types[1016 + colour].anims[0].sound, 1000);
        // A package's sound is a single one, so the copied counts 3 and 2 must both become 1. Left
        // as they were, they would span sounds beyond it.
        EXPECT_EQ(types[1016 + colour].anims[0].sound_count, 1);
        EXPECT_EQ(types[1016 + colour].anims[0].sound_count2, 1);
        // The key 'sound' reaches the animations alone and leaves the sounds for hits and shots as
        // copied.
        EXPECT_EQ(types[1016 + colour].hit_sound, 6);
        // A template to tint is one set for every colour.
        EXPECT_EQ(types[1012 + colour].gfx, 40018u);
        EXPECT_EQ(types[1012 + colour].number, static_cast<std::int32_t>(1012 + colour));
    }
    // The families 1, 5, 9 and 13 are there without any table of a file. Package units follow in
    // the order of their tables, not by number, and the ship adds none.
    EXPECT_EQ(reading.figures.unit_families, (std::vector<std::uint32_t>{1, 5, 9, 13, 1020, 1016, 1012}));
    EXPECT_EQ(reading.units[2].tint, true);
    EXPECT_EQ(reading.units[1].tint, false);
    const ta::FigureType& sloop = types[1010];
    EXPECT_EQ(sloop.gfx, 40062u);
    EXPECT_EQ(sloop.hit_sound, 1001);
    EXPECT_EQ(sloop.hit_sound_count, 1);
    EXPECT_EQ(sloop.shot_sound, 1000);
    EXPECT_EQ(sloop.shot_sound_count, 1);
    // hit_sound and shot_sound in turn leave the sound of the animations alone.
    EXPECT_EQ(sloop.anims[0].sound, 5);
    // The wreck is the game's, unchanged but for its number.
    const ta::FigureType& wreck = types[1011];
    // 1000 + 22: the ship's own image does not pass to its wreck.
    EXPECT_EQ(wreck.gfx, 1022u);
    EXPECT_EQ(wreck.block, 2);
    EXPECT_EQ(wreck.number, 1011);
    EXPECT_EQ(reading.figures.ship_type_of(1010), 0);
}

TEST(OwnFiguresFile, CopiesOfPackageUnitsAndShipsFollowThemBack) {
    Reading reading;
    // Takes 1020 to 1023 for the guards and 1018 to 1019 for the frigate with its wreck. The
    // second reading goes on below these.
    reading.read(
        "[guards]\nlike = \"halvoria:cavalry\"\nimage = \"pack:four\"\ntint = true\n"
        "[frigate]\nlike = \"halvoria:large_warship\"\nimage = \"pack:sail\"\ntint = true\n",
        "first");
    ASSERT_EQ(reading.warnings, std::vector<std::string>{});
    // 0x3FB is 1019, the wreck of first:frigate, so a number after halvoria: also reaches figures
    // that a package added.
    reading.read(
        "[watch]\nlike = \"first:guards\"\n[night_watch]\nlike = \"second:watch\"\n"
        "[painted]\nlike = \"first:guards\"\nimage = \"pack:four\"\n"
        "[corvette]\nlike = \"first:frigate\"\n[\"wreck\"]\nlike = \"halvoria:0x3FB\"\n",
        "second");
    ASSERT_EQ(reading.warnings, std::vector<std::string>{});
    // A copy of a package's unit keeps the game family at the root of the chain: night_watch
    // copies watch, which copies guards, and still has 5. The tint is inherited with the image, so
    // painted, with an image of its own and no tint key, is not tinted.
    const std::vector<ta::OwnUnit> units = {{"first:guards", 1020, 5, "", {}, true},
                                            {"second:watch", 1014, 5, "", {}, true},
                                            {"second:night_watch", 1010, 5, "", {}, true},
                                            {"second:painted", 1006, 5, "", {}, false}};
    EXPECT_EQ(reading.units, units);
    // The copied ship keeps class 3 in the same way, and inherits the tint because it has no image
    // of its own.
    const std::vector<ta::OwnShip> ships = {{"first:frigate", 1018, 3, "", {}, true},
                                            {"second:corvette", 1004, 3, "", {}, true}};
    EXPECT_EQ(reading.ships, ships);
    // A package ship's wreck is a plain figure of its own.
    EXPECT_EQ(reading.own.back(), (ta::OwnFigure{"second:wreck", 1003}));
    EXPECT_EQ(ta::unit_family_number(reading.own, "second:night_watch"), 1010u);
    EXPECT_EQ(ta::figure_number(reading.own, reading.figures, "second:corvette"), 1004u);

    // Without record lists the figures are still made.
    ta::FigureTable figures = game_figures();
    std::vector<ta::OwnFigure> own;
    std::vector<std::string> warnings;
    ta::apply_own_figures_file(figures, own, "pack",
                               "[a]\nlike = \"halvoria:cavalry\"\n[b]\nlike = \"halvoria:small_warship\"\n",
                               warnings, kImages, kSounds);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    // The unit still takes four numbers and the ship two, though no list receives their records.
    EXPECT_EQ(own, (std::vector<ta::OwnFigure>{{"pack:a", 1020}, {"pack:b", 1018}}));
    // The class of a ship is kept in the table itself, so it is known without a ship record.
    EXPECT_EQ(figures.ship_type_of(1018), 2);
}

TEST(OwnFiguresFile, APackageDeclaresAtMost64Figures) {
    // A table declared twice, one that fails and a name the rule refuses
    // count for nothing.
    std::string text =
        "[dup]\nlike = \"halvoria:37\"\n[bad_like]\nlike = \"halvoria:99\"\n[Bad]\n"
        "like = \"halvoria:37\"\n";
    // These fill the limit exactly: f0 gets 1023, and f63 gets 1023 - 63 = 960.
    for (int k = 0; k < 64; ++k) text += "[f" + std::to_string(k) + "]\nlike = \"halvoria:37\"\n";
    text += "[f0x]\nlike = \"halvoria:37\"\n";
    Reading reading;
    // Stands for a figure declared earlier. It makes the first table a duplicate, and does not
    // count towards the 64 itself.
    reading.own.push_back({"pack:dup", 500});
    reading.read(text);
    // Another package has a count of its own and may reuse the name f63, as the ids differ in
    // their first part.
    reading.read("[f63]\nlike = \"halvoria:37\"\n[late]\nlike = \"halvoria:37\"\n", "other");
    reading.read("[late]\nlike = \"halvoria:37\"\n", "other");
    // The entry put in beforehand, 64 of pack and 2 of other. The second late adds nothing.
    ASSERT_EQ(reading.own.size(), 67u);
    EXPECT_EQ(reading.own[64], (ta::OwnFigure{"pack:f63", 1023 - 63}));
    EXPECT_EQ(reading.own[65].id, "other:f63");
    EXPECT_EQ(reading.own[66].id, "other:late");
    const std::vector<std::string> warnings = {
        "pack/own_figures.toml line 1: pack:dup is declared twice; the second is passed over",
        "pack/own_figures.toml line 4: 'like' names no figure (halvoria:<name or number>, a unit's name for "
        "a "
        "unit of the package's own, or <package>:<name>)",
        "pack/own_figures.toml line 5: [Bad]: a figure's name holds only lower case letters, digits and '_'",
        "pack/own_figures.toml line 135: a package declares at most 64 figures; the rest are passed over",
        "other/own_figures.toml line 1: other:late is declared twice; the second is passed over"};
    EXPECT_EQ(reading.warnings, warnings);
}

TEST(OwnFiguresFile, TheFigureTableRefusesWhenFull) {
    Reading reading;
    reading.figures.types.resize(1024);
    // Leaves single gaps at 41, 45 and so on up to 1021. No two free numbers are neighbours, so
    // neither a unit nor a ship fits, while a plain figure does.
    for (std::size_t k = 41; k < 1024; ++k) reading.figures.types[k].present = k % 4 != 1;
    // No ship of the game without its wreck.
    reading.figures.types[28].present = false;
    reading.read(
        "[guards]\nlike = \"halvoria:swordsman\"\n[frigate]\nlike = \"halvoria:small_warship\"\n"
        "[frigate2]\nlike = \"halvoria:large_warship\"\n[a]\nlike = \"halvoria:37\"\n");
    const std::vector<std::string> warnings = {
        "pack/own_figures.toml line 1: pack:guards: figuren.cod has no 4 numbers in a row free below 1024 "
        "for "
        "another unit",
        "pack/own_figures.toml line 3: pack:frigate: figuren.cod has no 2 numbers in a row free below 1024 "
        "for "
        "another ship",
        "pack/own_figures.toml line 5: pack:frigate2: the ship it copies has no wreck after it"};
    EXPECT_EQ(reading.warnings, warnings);
    // The three refused tables leave nothing behind, and the plain figure gets the highest gap.
    EXPECT_EQ(reading.own, (std::vector<ta::OwnFigure>{{"pack:a", 1021}}));
    EXPECT_TRUE(reading.units.empty());
    EXPECT_TRUE(reading.ships.empty());
    // A unit that found no room must not leave its family in the table.
    EXPECT_EQ(reading.figures.unit_families, (std::vector<std::uint32_t>{1, 5, 9, 13}));
}

}  // namespace package_figures_test
