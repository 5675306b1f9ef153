/*
 * Tests how the TOML texts of packages change the build menu: adding, moving and removing
 * buildings, the warnings for faulty tables, and several packages in a row. Many tests pass a text
 * through apply, which changes its own copy of a menu with a small building table and one package
 * icon, and then look at rows, buttons and warnings. The menu in use and the package icons outlive
 * a single test, so code here that changes them puts them back. Rows and positions count from 1 in
 * the texts but from 0 in the vectors.
 */
#include "ui/build_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "ui/interface_sprites.h"

namespace tavro::ui {
namespace {

constexpr std::uint32_t kMill = 23001;   // a package building, not in the menu
constexpr std::uint32_t kHouse = 20605;  // DIVERS, row 1, first
constexpr const char* kLabel = "pk/build_menu.toml";

// Every building of Halvoria's menu and one package building.
assets::BuildingTable table() {
    assets::BuildingTable buildings;
    // -1 stands for an id without a building; the ids collected below are the ones that get a real
    // index.
    buildings.id_index.assign(assets::id::kLast - assets::id::kFirst + 1, -1);
    std::vector<std::uint32_t> ids = {kMill};
    for (const BuildCategory& category : original_build_menu().categories) {
        for (const auto& row : category.rows) {
            for (const BuildButton& button : row) ids.push_back(button.building);
        }
    }
    for (const std::uint32_t id : ids) {
        // The size is read before the push, so it is the place the new type is about to take; the
        // mill, first in the list, gets 0.
        buildings.id_index[id - assets::id::kFirst] = static_cast<std::int32_t>(buildings.types.size());
        buildings.types.push_back(assets::BuildingType{.id = id});
    }
    return buildings;
}

// Lets a text name the mill as "pk:mill" instead of by its number 23001.
const std::vector<assets::OwnBuilding> kOwn = {{"pk:mill", kMill}};

// The package icons for the tests, and the table as it was afterwards.
struct Icons {
    // Members are initialised before the constructor's body runs, so the old icons are copied
    // before the new table replaces them.
    std::vector<assets::PackageIcon> before{package_icons().begin(), package_icons().end()};
    Icons() {
        assets::PackageIcon icon;
        icon.id = "pk:mill";
        icon.number = 100000;
        set_package_icons({icon});
    }
    ~Icons() { set_package_icons(before); }
};

struct Applied {
    BuildMenuDefinition menu;
    std::vector<std::string> warnings;
};

// Starts from Halvoria's menu unless a test hands over the result of an earlier package. The icon
// table is in place just for the call and is put back on return. A faulty table in the text must
// still give an ok result, since faults are told by warnings alone.
Applied apply(const std::string& text, BuildMenuDefinition menu = original_build_menu()) {
    const Icons icons;
    Applied applied{std::move(menu), {}};
    const auto result = apply_build_menu_package(applied.menu, "pk", text, table(), applied.warnings, kOwn);
    EXPECT_TRUE(result.ok());
    return applied;
}

// Row 1 of a text is row 0 here. The category has to exist, and a row past the end throws.
std::vector<std::uint32_t> row_of(const BuildMenuDefinition& menu, std::int32_t category, std::size_t row) {
    std::vector<std::uint32_t> ids;
    for (const BuildButton& button : menu.category(category)->rows.at(row)) ids.push_back(button.building);
    return ids;
}

std::string at(std::uint64_t line) {
    return std::string(kLabel) + " line " + std::to_string(line) + ": ";
}

TEST(BuildMenu, HalvoriasMenu) {
    const BuildMenuDefinition& menu = original_build_menu();
    EXPECT_EQ(menu.first_category, 31006);
    EXPECT_EQ(menu.locked_sprite, 43);
    const std::vector<std::string> sections = {"MILITAR",  "STRASSE", "BERGWERK", "ABRISS",
                                               "HANDWERK", "FARM",    "HAFEN",    "DIVERS"};
    const std::vector<std::size_t> sizes = {10, 8, 4, 0, 16, 19, 8, 16};
    // The loop below indexes eight categories and would read past a shorter list, so the test has
    // to stop here.
    ASSERT_EQ(menu.categories.size(), 8u);
    std::vector<std::uint32_t> pictures;
    for (std::size_t c = 0; c < 8; ++c) {
        const BuildCategory& category = menu.categories[c];
        SCOPED_TRACE(category.section);
        EXPECT_EQ(category.id, 31001 + c);
        EXPECT_EQ(category.section, sections[c]);
        EXPECT_EQ(category.tools, c == 3);
        EXPECT_EQ(category.size(), sizes[c]);
        for (std::size_t i = 0; i < category.size(); ++i) {
            const BuildButton& button = *category.button_at(i);
            // Name lines count on through the whole category and do not start again with each row.
            EXPECT_EQ(button.name_index, static_cast<std::int32_t>(i));
            EXPECT_TRUE(button.name.empty());
            EXPECT_TRUE(button.icon.empty());
            EXPECT_EQ(category.index_of(button.building), i);
            pictures.push_back(button.sprite_offset);
        }
        EXPECT_EQ(category.button_at(category.size()), nullptr);
        EXPECT_FALSE(category.at(category.size()).has_value());
    }
    // The pictures run from 5 to 86 without a gap but for the locked one.
    std::vector<std::uint32_t> expected;
    // 5 to 86 are 82 numbers; without 43 that leaves 81, the sum of the eight sizes above.
    for (std::uint32_t p = 5; p <= 86; ++p) {
        if (p != 43) expected.push_back(p);
    }
    EXPECT_EQ(pictures, expected);
    EXPECT_EQ(row_of(menu, 31006, 0), (std::vector<std::uint32_t>{22003, 22001, 21303}));
    // Places run on across the rows: FARM's first row holds places 0 to 2, so place 3 is the first
    // building of its second row.
    EXPECT_EQ(menu.category(31006)->at(3), 21503u);
    EXPECT_EQ(menu.category_of(20311)->id, 31001u);
    EXPECT_EQ(menu.category_of(99), nullptr);
    EXPECT_EQ(menu.category(31009), nullptr);

    const std::vector<std::string> texts = {"Jaeger", "Foerster"};
    EXPECT_EQ(menu.category(31006)->name(1, texts), "Foerster");
    EXPECT_EQ(menu.category(31006)->name(2, texts), "") << "a section too short";
    EXPECT_EQ(menu.category(31006)->name(99, texts), "");
    // Holds because the test that sets another menu puts this one back at its end.
    EXPECT_EQ(build_menu(), menu);
}

TEST(BuildMenu, EachFaultHasItsWarningAndChangesNothing) {
    const std::string over = "; [b] is passed over";
    const struct {
        const char* text;
        std::string warning;
    } cases[] = {
        {"[b]\nid = \"20605\"\ncategory = 31006\n", at(2) + "'id' is a number from 0" + over},
        {"[b]\nid = -1\n", at(2) + "'id' is a number from 0" + over},
        {"[b]\nid = 2147483648\n", at(2) + "'id' is a number from 0" + over},
        {"[b]\nid = 20605\ncategory = true\n", at(3) + "'category' is a number from 0" + over},
        {"[b]\nid = 20605\ncategory = 31006\nrow = \"1\"\n", at(4) + "'row' is a number from 0" + over},
        {"[b]\nid = 20605\ncategory = 31006\nposition = -4\n",
         at(4) + "'position' is a number from 0" + over},
        {"[b]\nbuilding = 20605\n", at(2) + "'building' is a string, the id of a building" + over},
        {"[b]\nbuilding = \"halvoria:nothing\"\n",
         at(2) + "'building' names no building (halvoria:<number or name> or <package>:<name>)" + over},
        {"[b]\nbuilding = \"mill\"\n",
         at(2) + "'building' names no building (halvoria:<number or name> or <package>:<name>)" + over},
        {"[b]\nid = 20605\ncategory = 31006\nicon = \"pk:none\"\n",
         at(4) + "'icon' names no icon of a package (icons.toml, <package>:<name>)" + over},
        {"[b]\nid = 20605\ncategory = 31006\nicon = false\n", at(4) + "'icon' is a number from 0" + over},
        {"[b]\nid = 20605\ncategory = 31006\nname = 4\n", at(4) + "'name' is a string" + over},
        {"[b]\nid = 20605\nremove = 1\n", at(3) + "'remove' is true or false" + over},
        {"[b]\ncategory = 31006\n", at(1) + "names no building ('id')" + over},
        {"[b]\nid = 29999\ncategory = 31006\n", at(1) + "haeuser.cod has no HAUS with Id 29999" + over},
        {"[b]\nid = 20605\n", at(1) + "names no category ('category', the button of BAU.GAD)" + over},
        {"[b]\nid = 20605\ncategory = 31004\n", at(1) + "there is no category 31004 with buildings" + over},
        {"[b]\nid = 20605\ncategory = 31099\n", at(1) + "there is no category 31099 with buildings" + over},
        {"[b]\nid = 23001\ncategory = 31008\nname = \"Mill\"\n",
         at(1) + "a building new to the menu needs an 'icon'" + over},
        {"[b]\nbuilding = \"pk:mill\"\ncategory = 31008\nicon = 90\n",
         at(1) + "a building new to the menu needs a 'name'" + over},
        {"[b]\nid = 20605\ncategory = 31006\nrow = 0\n",
         at(1) + "row 0: the category has 5 rows, one past the last starts a new one, at most 6" + over},
        {"[b]\nid = 20605\ncategory = 31006\nrow = 7\n",
         at(1) + "row 7: the category has 5 rows, one past the last starts a new one, at most 6" + over},
        {"[b]\nid = 20605\ncategory = 31003\nrow = 3\n",
         at(1) + "row 3: the category has 1 rows, one past the last starts a new one, at most 6" + over},
        {"[b]\nid = 20605\ncategory = 31006\nrow = 2\n", at(1) + "row 2 is full (4 buildings)" + over},
        {"[b]\nid = 20605\ncategory = 31006\nrow = 1\nposition = 5\n",
         at(1) + "position 5: the row has 3 buildings" + over},
        {"[b]\nid = 20605\ncategory = 31006\nrow = 1\nposition = 0\n",
         at(1) + "position 0: the row has 3 buildings" + over},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Applied applied = apply(c.text);
        // Exactly one warning, so the first fault ends the table: the text with id = -1 names no
        // category either, and that is not reported as well.
        EXPECT_EQ(applied.warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(applied.menu, original_build_menu());
    }
}

TEST(BuildMenu, FieldsBeforeTheFirstTableAndUnknownKeysAreOnlyWarnedAbout) {
    const Applied applied = apply("id = 20605\nrow = 2\n[b]\nid = 20605\ncategory = 31003\ncolour = 3\n");
    EXPECT_EQ(applied.warnings,
              (std::vector<std::string>{
                  at(1) + "fields before the first [building] belong to none and are passed over",
                  at(6) + "'colour' is no field of the build menu and is passed over"}));
    EXPECT_EQ(row_of(applied.menu, 31003, 1), (std::vector<std::uint32_t>{kHouse}))
        << "the rest of the table applies; row 2 of a category of one row starts a new row";
}

TEST(BuildMenu, AFileThatCannotBeParsedFailsWithItsLabel) {
    BuildMenuDefinition menu = original_build_menu();
    std::vector<std::string> warnings;
    const auto result = apply_build_menu_package(menu, "pk", "[b\nid = 1\n", table(), warnings, kOwn);
    // The error is read next, which needs a failed result, so the test must not go on without one.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, halvkit::core::ErrorKind::damaged);
    // Searching backwards from position 0 can match at the very start only, so this checks the
    // label and the line and leaves the parser's own wording open.
    EXPECT_EQ(result.error().message.rfind(std::string(kLabel) + " line 1: ", 0), 0u)
        << result.error().message;
    // A broken file is reported through the result alone, and the menu passed in stays as it was.
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(menu, original_build_menu());
}

TEST(BuildMenu, RemovingDropsEveryButtonOfTheBuildingAndEmptyRows) {
    // The hunter's hut and the forester leave FARM's first row to the forest
    // alone, whose removal empties it; a building the menu lacks, even one
    // haeuser.cod lacks, changes nothing more.
    const Applied applied = apply(
        "[a]\nid = 22003\nremove = true\n[b]\nbuilding = \"halvoria:forester\"\nremove = true\n"
        "[c]\nid = 29999\nremove = true\n");
    // Removing the unknown 29999 is silent, although adding it is a fault in the cases above.
    EXPECT_TRUE(applied.warnings.empty());
    EXPECT_EQ(row_of(applied.menu, 31006, 0), (std::vector<std::uint32_t>{21303}));
    // Goes on from the menu the first text left, in which 21303 is alone in its row.
    const Applied emptied = apply("[a]\nid = 21303\nremove = true\n", applied.menu);
    EXPECT_EQ(emptied.menu.category(31006)->rows.size(), 4u);
    // The rows below an emptied one move up, so the former second row is now at index 0.
    EXPECT_EQ(row_of(emptied.menu, 31006, 0), (std::vector<std::uint32_t>{21503, 21301, 21515, 21513}));
    EXPECT_FALSE(emptied.menu.category_of(21303));
}

TEST(BuildMenu, AMovedBuildingKeepsItsPictureAndNameLine) {
    // Remove the hunter's hut and the forester, then move the forest to
    // DIVERS: its old row disappears, and it keeps offset and name line.
    const Applied applied = apply(
        "[a]\nid = 22003\nremove = true\n[b]\nid = 22001\nremove = true\n"
        "[c]\nid = 21303\ncategory = 31008\n");
    EXPECT_TRUE(applied.warnings.empty());
    EXPECT_EQ(applied.menu.category(31006)->rows.size(), 4u);
    const BuildCategory& divers = *applied.menu.category(31008);
    // DIVERS had four rows of four buildings; without a 'row' the building goes behind them.
    ASSERT_EQ(divers.rows.size(), 5u) << "the last row was full, so a new one starts";
    const BuildButton moved = divers.rows[4].at(0);
    EXPECT_EQ(moved.building, 21303u);
    // The 38 buttons before FARM and the two before it in its row make the forest number 40 from
    // 0. Its offset is 5 + 40 = 45, and one more because 43 is left out.
    EXPECT_EQ(moved.sprite_offset, 46u);
    // Still the line from FARM's names, not its place in DIVERS.
    EXPECT_EQ(moved.name_index, 2);
}

TEST(BuildMenu, PositionsInARow) {
    const Applied first = apply("[b]\nid = 20605\ncategory = 31006\nrow = 1\nposition = 1\n");
    EXPECT_EQ(row_of(first.menu, 31006, 0), (std::vector<std::uint32_t>{kHouse, 22003, 22001, 21303}));
    // The house is taken out of its old row, whose other three buildings close up.
    EXPECT_EQ(row_of(first.menu, 31008, 0), (std::vector<std::uint32_t>{20809, 20803, 20805}));
    // The row has 3 buildings, so position 4 appends and is the highest one accepted.
    const Applied last = apply("[b]\nid = 20605\ncategory = 31006\nrow = 1\nposition = 4\n");
    EXPECT_EQ(row_of(last.menu, 31006, 0), (std::vector<std::uint32_t>{22003, 22001, 21303, kHouse}));
    // Without a 'row' a building joins the last row if there is room; the one row of 31003 already
    // has four.
    const Applied automatic = apply("[b]\nid = 20605\ncategory = 31003\n");
    EXPECT_EQ(automatic.menu.category(31003)->rows.size(), 2u) << "the last row is full";
}

TEST(BuildMenu, ANewPackageBuildingWithItsIconAndName) {
    // apply sets its icons for the length of the call and then restores these, so the table is
    // still filled when sprite() looks up the icon further down.
    const Icons icons;
    const Applied by_number = apply(
        "[mill]\nbuilding = \"pk:mill\"\ncategory = 31005\nrow = 5\nicon = 90\nname = \"M\xc3\xbchle\"\n");
    EXPECT_TRUE(by_number.warnings.empty());
    const BuildCategory& craft = *by_number.menu.category(31005);
    // The category had four full rows, so row 5 is one past the last and starts a new one.
    ASSERT_EQ(craft.rows.size(), 5u);
    const BuildButton& mill = craft.rows[4].at(0);
    // The file's UTF-8 name is kept in a single-byte encoding: the two bytes c3 bc become fc. The
    // name line is -1 because the building has none in the game's texts.
    EXPECT_EQ(mill, (BuildButton{kMill, 90, -1, "M\xfchle", ""}));
    EXPECT_EQ(mill.sprite(1000), 1090);
    // An empty list of texts is enough here, since the button's own name is used.
    EXPECT_EQ(craft.name(craft.size() - 1, {}), "M\xfchle");

    const Applied by_icon =
        apply("[mill]\nid = 23001\ncategory = 31005\nicon = \"pk:mill\"\nname = \"Mill\"\n");
    const BuildButton& pictured = by_icon.menu.category(31005)->rows[4].at(0);
    EXPECT_EQ(pictured.icon, "pk:mill");
    EXPECT_EQ(pictured.sprite_offset, 0u);
    // The icon's number is taken as it is, without adding the base of 1000.
    EXPECT_EQ(pictured.sprite(1000), 100000) << "the package icon wins over the offset";
    // Applied to the menu that already has the mill, so the missing 'name' is no fault and the
    // earlier one is kept.
    const Applied renumbered = apply("[mill]\nid = 23001\ncategory = 31005\nicon = 91\n", by_icon.menu);
    const BuildButton& again = renumbered.menu.category(31005)->rows[4].at(0);
    EXPECT_EQ(again.icon, "") << "a number clears the package icon";
    EXPECT_EQ(again.sprite_offset, 91u);
    EXPECT_EQ(again.name, "Mill");
}

TEST(BuildMenu, PackagesAreAppliedInOrderAndAPackageWithoutAFileIsPassedOver) {
    const tavro_test::TempFolder temp("build_menu");
    // Makes the folder of a package and returns its entry for the list; an empty text leaves the
    // folder without a build_menu.toml.
    const auto write = [&](const std::string& id, const std::string& text) {
        assets::ModPackage package;
        package.id = id;
        package.folder = temp.path / id;
        std::filesystem::create_directories(package.folder);
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before the menu is loaded.
        if (!text.empty()) std::ofstream(package.folder / "build_menu.toml") << text;
        return package;
    };
    // The broken package stands before the second one to show that loading goes on behind it.
    const std::vector<assets::ModPackage> packages = {
        write("first", "[b]\nid = 20605\ncategory = 31003\n"), write("none", ""), write("broken", "[b\n"),
        write("second", "[b]\nid = 20605\ncategory = 31002\nrow = 3\n")};
    std::vector<std::string> warnings;
    const BuildMenuDefinition menu =
        load_build_menu_mods(original_build_menu(), packages, table(), warnings, kOwn);
    // The warning comes from the broken file alone; the package without a file gives none.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("broken/build_menu.toml line 1: ", 0), 0u) << warnings[0];
    // 31002 has two full rows, so row 3 is new and holds the house alone.
    EXPECT_EQ(row_of(menu, 31002, 2), (std::vector<std::uint32_t>{kHouse}))
        << "the second package moves it on";
    EXPECT_EQ(menu.category(31003)->rows.size(), 1u) << "the row the first package made is empty again";
}

TEST(BuildMenu, SettingTheMenuReplacesTheOneInUse) {
    BuildMenuDefinition menu = original_build_menu();
    // Any value other than 31006 would do; it only has to tell the two menus apart.
    menu.first_category = 31001;
    set_build_menu(menu);
    EXPECT_EQ(build_menu().first_category, 31001);
    // The menu in use is shared with the other tests of the program, which expect Halvoria's menu.
    set_build_menu(original_build_menu());
    EXPECT_EQ(build_menu(), original_build_menu());
}

}  // namespace
}  // namespace tavro::ui
