/*
 * Checks how a package's levels file changes the list of unlock levels and how references to
 * levels are resolved. Most tests feed TOML text through read_levels, which runs apply_levels_file
 * on a copy of the installed levels and returns the resulting list, the warnings and the changed
 * flag together. A level's index in the list is its number: 0 is a placeholder that cannot be
 * named, 1 to 32 are the game's own and package levels follow. Classes must be known before levels
 * are read, because levels refer to them by index.
 */
#include "assets/infra_levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/goods.h"
#include "assets/resident_classes.h"
#include "tests/assets/class_fixture.h"
#include "tools/halvwrite/sample_packages.h"

namespace {

namespace ta = tavro::assets;
using Lines = std::vector<std::string>;

// The installed classes and one that a package later in the load order
// adds: every classes file is read before the first levels file.
std::vector<ta::ResidentClass> known_classes() {
    std::vector<ta::ResidentClass> classes = tavro_test::installed_classes();
    // Five classes are installed, so the copy gets index 5. That is the class number expected
    // wherever a level below uses later:sailors.
    classes.push_back(classes[4]);
    classes.back().name = "later:sailors";
    return classes;
}

struct LevelsRead {
    std::vector<ta::InfraLevel> levels;
    Lines warnings;
    bool changed = false;
};

// The text is read as package "pk", which gives new levels their "pk:" prefix and warnings their
// "pk/levels.toml" start. The list is taken by value, so each call starts from its own copy.
LevelsRead read_levels(std::string_view text,
                       std::vector<ta::InfraLevel> levels = tavro_test::installed_levels()) {
    LevelsRead read{std::move(levels), {}, false};
    read.changed = ta::apply_levels_file(read.levels, "pk", text, read.warnings, known_classes());
    return read;
}

TEST(LevelOf, NamesTheGamesLevelsFromOneAndPackageLevelsByFullId) {
    std::vector<ta::InfraLevel> levels = tavro_test::installed_levels();
    levels.push_back({2, 50, "pk:docks", std::nullopt});
    // Numbers are plain decimal, with leading zeros allowed, and names are case-sensitive.
    // halvoria:33 finds nothing although index 33 exists, because that place belongs to pk:docks,
    // which answers only to its full id. 4294967297 is 2^32 + 1 and would pass for level 1 if the
    // number wrapped at 32 bits.
    const struct {
        const char* reference;
        std::optional<std::uint8_t> k;
    } cases[] = {
        {"halvoria:market", 1},    {"halvoria:1", 1},   {"halvoria:001", 1},
        {"halvoria:level_5b", 32}, {"halvoria:32", 32}, {"halvoria:level_3a", 22},
        {"pk:docks", 33},          {"halvoria:0", {}},  {"halvoria:33", {}},
        {"halvoria:0x1", {}},      {"halvoria:", {}},   {"halvoria:-1", {}},
        {"halvoria:Market", {}},   {"market", {}},      {"", {}},
        {"pk:Docks", {}},          {"Halvoria:1", {}},  {"halvoria:4294967297", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(ta::level_of(levels, c.reference), c.k);
    }
    // Giving the placeholder a name that would match shows that the search leaves out index 0
    // itself, not merely levels without a name.
    levels[0].name = "pk:zero";
    EXPECT_EQ(ta::level_of(levels, "pk:zero"), std::nullopt) << "level 0 is never named";
}

TEST(LevelsFile, TablesChangeALevelOrAddOne) {
    // A quoted full id changes an existing level, while a bare name adds one to this package.
    // [docks] is added with 50 and then changed to 60 by its full id in the same text, so tables
    // take effect in order.
    const LevelsRead read = read_levels(
        "[\"halvoria:market\"]\nmessage = \"harbour:market_open\"\n"
        "[\"halvoria:chapel\"]\nclass = \"halvoria:citizens\"\nmin_inhabitants = 0\nmessage = \"\"\n"
        "[\"halvoria:3\"]\n"
        "[docks]\nclass = \"later:sailors\"\nmin_inhabitants = 50\n"
        "[yard]\nmin_inhabitants = 10000000\nclass = \"halvoria:0\"\nmessage = \"halvoria:12\"\n"
        "[\"pk:docks\"]\nmin_inhabitants = 60\n");
    EXPECT_EQ(read.warnings, Lines{});
    EXPECT_TRUE(read.changed);
    // 33 installed entries, counting level 0, plus docks and yard.
    ASSERT_EQ(read.levels.size(), 35u);
    const std::vector<ta::InfraLevel> before = tavro_test::installed_levels();
    EXPECT_EQ(read.levels[1],
              (ta::InfraLevel{before[1].resident_class, before[1].min_residents, "", "harbour:market_open"}));
    // An empty message is stored as a present but empty string, which differs from nullopt, the
    // state of a level whose table gives no message.
    EXPECT_EQ(read.levels[2], (ta::InfraLevel{2, 0, "", std::string()}));
    // The table for level 3 has no keys, so its values stay as they were.
    EXPECT_EQ(read.levels[3], before[3]);
    EXPECT_EQ(read.levels[33], (ta::InfraLevel{5, 60, "pk:docks", std::nullopt}));
    EXPECT_EQ(read.levels[34], (ta::InfraLevel{0, 10000000, "pk:yard", "halvoria:12"}));
    EXPECT_EQ(ta::level_of(read.levels, "halvoria:33"), std::nullopt);
}

TEST(LevelsFile, AnEmptyChangingTableChangesNothingButCounts) {
    const LevelsRead read = read_levels("[\"halvoria:market\"]\n");
    EXPECT_EQ(read.warnings, Lines{});
    EXPECT_TRUE(read.changed);
    EXPECT_EQ(read.levels, tavro_test::installed_levels());
    // The flag follows from a table being accepted, not from values differing: text with only a
    // comment has no table and leaves it false.
    EXPECT_FALSE(read_levels("# nothing\n").changed);
}

// A bad value costs the whole table, so that a level is never changed
// half-way; an unknown key costs only itself.
TEST(LevelsFile, EachEntryTakesOnlyItsValues) {
    // Sits exactly on the length limit: these 130 characters are accepted, and the same text with
    // one more "x" is refused.
    const std::string long_message = "pk:" + std::string(127, 'm');
    // The number range includes both ends. "halvoria:5" is refused although index 5 is filled,
    // because that place holds later:sailors and numbers reach only the game's own classes.
    const struct {
        std::string entry;
        const char* warning;  // after "pk/levels.toml line 3: "; null for none
        bool applied;
    } cases[] = {
        {"min_inhabitants = -1", "'min_inhabitants' is a number from 0 to 10000000", false},
        {"min_inhabitants = 10000001", "'min_inhabitants' is a number from 0 to 10000000", false},
        {"min_inhabitants = \"5\"", "'min_inhabitants' is a number from 0 to 10000000", false},
        {"min_inhabitants = 0", nullptr, true},
        {"min_inhabitants = 10000000", nullptr, true},
        {"class = \"halvoria:5\"", "'class' names no class (halvoria:<name or number> or <package>:<name>)",
         false},
        {"class = 1", "'class' names no class (halvoria:<name or number> or <package>:<name>)", false},
        {"class = \"later:sailors\"", nullptr, true},
        {"message = \"market_open\"",
         "'message' names no message (<package>:<name> or halvoria:<number>, \"\" for none)", false},
        {"message = \"" + long_message + "x\"",
         "'message' names no message (<package>:<name> or halvoria:<number>, \"\" for none)", false},
        {"message = \"" + long_message + "\"", nullptr, true},
        {"message = true",
         "'message' names no message (<package>:<name> or halvoria:<number>, \"\" for none)", false},
        {"message = \"\"", nullptr, true},
        {"colour = 1", "'colour' is no field of an unlock level and is passed over", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string other =
            c.entry.starts_with("class") ? "min_inhabitants = 77" : "class = \"halvoria:4\"";
        const LevelsRead read = read_levels("[\"halvoria:1\"]\n" + other + "\n" + c.entry + "\n");
        EXPECT_EQ(read.warnings,
                  c.warning ? Lines{"pk/levels.toml line 3: " + std::string(c.warning)} : Lines{});
        EXPECT_EQ(read.changed, c.applied);
        // The valid neighbour differs from the installed level, so an accepted table always alters
        // the list, even when the tested entry is only an unknown key.
        EXPECT_EQ(read.levels == tavro_test::installed_levels(), !c.applied);
    }
    EXPECT_EQ(read_levels("[\"halvoria:1\"]\nmessage = \"\"\n").levels[1].message, std::string());
}

TEST(LevelsFile, TablesThatNameNoLevelOrNoNewOneArePassedOver) {
    std::vector<ta::InfraLevel> earlier = tavro_test::installed_levels();
    // An earlier level of the same package, at index 33. It lets the cases tell changing it with
    // ["pk:old"] from declaring it again with [old].
    earlier.push_back({1, 5, "pk:old", std::nullopt});
    const std::string none =
        "]: names none of the original's unlock levels (halvoria:<name or number>) and none a "
        "package added";
    const struct {
        std::string text;
        Lines warnings;
        bool changed;
    } cases[] = {
        {"[\"halvoria:0\"]\n", {"pk/levels.toml line 1: [halvoria:0" + none}, false},
        {"[\"halvoria:33\"]\n", {"pk/levels.toml line 1: [halvoria:33" + none}, false},
        {"[\"halvoria:0x1\"]\n", {"pk/levels.toml line 1: [halvoria:0x1" + none}, false},
        {"[\"other:old\"]\n", {"pk/levels.toml line 1: [other:old" + none}, false},
        {"[\"pk:old\"]\nmin_inhabitants = 9\n", {}, true},
        {"[old]\nclass = \"halvoria:0\"\nmin_inhabitants = 1\n",
         {"pk/levels.toml line 1: pk:old is declared twice; the second is passed over"},
         false},
        {"[Docks]\n",
         {"pk/levels.toml line 1: [Docks]: a level's name holds only lower case letters, digits and '_'"},
         false},
        {"class = \"halvoria:0\"\n",
         {"pk/levels.toml line 0: []: a level's name holds only lower case letters, digits and '_'"},
         false},
        {"[docks]\nclass = \"halvoria:0\"\n",
         {"pk/levels.toml line 1: pk:docks needs a 'class' and 'min_inhabitants'"},
         false},
        {"[docks]\nmin_inhabitants = 3\n",
         {"pk/levels.toml line 1: pk:docks needs a 'class' and 'min_inhabitants'"},
         false},
        {"[docks]\nclass = \"halvoria:0\"\nmin_inhabitants = 3\nmin_inhabitants = 4\n",
         {"pk/levels.toml line 4: 'min_inhabitants' is given twice"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const LevelsRead read = read_levels(c.text, earlier);
        EXPECT_EQ(read.warnings, c.warnings);
        EXPECT_EQ(read.changed, c.changed);
        // Holds for the accepted case too, since ["pk:old"] changes a level without adding one.
        EXPECT_EQ(read.levels.size(), earlier.size());
    }
}

TEST(LevelsFile, AGameHasAtMost255LevelsAndChangesStillApply) {
    std::string text;
    // l0 to l222 fill indexes 33 to 255, and l223 is one too many. Level numbers are held in a
    // std::uint8_t, so 255 is the highest that can be returned.
    for (int i = 0; i < 224; ++i)
        text += "[l" + std::to_string(i) + "]\nclass = \"halvoria:0\"\nmin_inhabitants = 1\n";
    // These tables come after the refused one and change existing levels, which shows that a full
    // list stops additions only.
    text += "[\"halvoria:32\"]\nmin_inhabitants = 7\n[\"pk:l222\"]\nmin_inhabitants = 8\n";
    const LevelsRead read = read_levels(text);
    EXPECT_EQ(read.warnings, Lines{"pk/levels.toml line " + std::to_string(223 * 3 + 1) +
                                   ": pk:l223: a game has at most 255 unlock levels"});
    ASSERT_EQ(read.levels.size(), 256u);
    EXPECT_EQ(read.levels[32].min_residents, 7u);
    EXPECT_EQ(read.levels[255], (ta::InfraLevel{0, 8, "pk:l222", std::nullopt}));
    EXPECT_EQ(ta::level_of(read.levels, "pk:l222"), 255);
}

TEST(LevelsFile, AnEmptyListGetsLevelZeroFirst) {
    const LevelsRead read = read_levels("[first]\nclass = \"halvoria:0\"\nmin_inhabitants = 5\n", {});
    EXPECT_EQ(read.warnings, Lines{});
    // A default entry is put in at index 0 first, so the package's level becomes number 1 and can
    // be named.
    EXPECT_EQ(read.levels, (std::vector<ta::InfraLevel>{{}, {0, 5, "pk:first", std::nullopt}}));
    // Text that fails to parse must leave the list untouched: not even the placeholder for level 0
    // is added.
    const LevelsRead unparsed = read_levels("[first\n", {});
    EXPECT_FALSE(unparsed.changed);
    EXPECT_TRUE(unparsed.levels.empty());
    EXPECT_EQ(unparsed.warnings, Lines{"pk/levels.toml line 1: a table header must end with ']'"});
}

// The sample harbour's docks want its sailors, a class of the same package.
TEST(LevelsFile, TheSampleHarbourGivesTheMarketAMessageAndAddsDocks) {
    ta::Goods goods;
    ASSERT_TRUE(goods.add({0, "harbour:pearls", 120, 21, "", {{"en", "Pearls"}}}).ok());
    std::vector<ta::ResidentClass> classes = tavro_test::installed_classes();
    // Both calls add to this one list, so the check for no warnings covers the classes file as
    // well as the levels file.
    Lines warnings;
    // Must run before the levels are applied: it adds the sailors to classes, and without them the
    // class of the docks would not be found.
    ta::apply_classes_file(classes, "harbour", halvwrite::kHarbourClasses, warnings, goods, {});
    std::vector<ta::InfraLevel> levels = tavro_test::installed_levels();
    EXPECT_TRUE(ta::apply_levels_file(levels, "harbour", halvwrite::kHarbourLevels, warnings, classes));
    EXPECT_EQ(warnings, Lines{});
    ASSERT_EQ(levels.size(), 34u);
    EXPECT_EQ(levels[1].message, "harbour:market_open");
    // Index 5 is the class just added behind the five installed ones, and level 33 is the first
    // place after the game's own levels.
    EXPECT_EQ(levels[33], (ta::InfraLevel{5, 50, "harbour:docks", std::nullopt}));
}

}  // namespace
