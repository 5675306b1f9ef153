#include "assets/resident_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/goods.h"
#include "tests/assets/class_fixture.h"
#include "tools/halvwrite/sample_packages.h"

namespace {

namespace ta = tavro::assets;
using Lines = std::vector<std::string>;
using Masks = std::vector<std::uint64_t>;
using Names = std::vector<std::pair<std::string, std::string>>;

const std::vector<std::string> kServices = {"pk:shrine", "pk:well", "pk:bell", "market"};

ta::Goods pearl_goods() {
    ta::Goods goods;
    EXPECT_TRUE(goods.add({0, "harbour:pearls", 120, 21, "", {{"en", "Pearls"}}}).ok());
    return goods;
}

struct ClassesRead {
    std::vector<ta::ResidentClass> classes;
    Lines warnings;
    bool changed = false;
};

ClassesRead read_classes(std::string_view text,
                         std::vector<ta::ResidentClass> classes = tavro_test::installed_classes()) {
    ClassesRead read{std::move(classes), {}, false};
    read.changed = ta::apply_classes_file(read.classes, "pk", text, read.warnings, pearl_goods(), kServices);
    return read;
}

TEST(ClassOf, NamesTheGamesClassesByNameOrNumberAndPackageClassesByFullId) {
    std::vector<ta::ResidentClass> classes = tavro_test::installed_classes();
    classes.push_back(classes[4]);
    classes.back().name = "pk:sailors";
    const struct {
        const char* reference;
        std::optional<std::uint8_t> k;
    } cases[] = {
        {"halvoria:4", 4},
        {"halvoria:004", 4},
        {"halvoria:aristocrats", 4},
        {"halvoria:pioneers", 0},
        {"halvoria:0", 0},
        {"pk:sailors", 5},
        {"halvoria:5", {}},
        {"halvoria:0x4", {}},
        {"halvoria:4x", {}},
        {"halvoria:", {}},
        {"halvoria:+1", {}},
        {"halvoria:Settlers", {}},
        {"Halvoria:1", {}},
        {"halvoria:99999999999", {}},
        {"settlers", {}},
        {"", {}},
        {"pk:Sailors", {}},
        {"other:sailors", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(ta::class_of(classes, c.reference), c.k);
    }
    EXPECT_EQ(ta::class_of({}, "halvoria:0"), std::nullopt);
}

TEST(PublicNeeds, ChoicesAreSplitAtCommasAndAlternativesAtBars) {
    const struct {
        const char* text;
        std::optional<Masks> masks;
        const char* error;
    } cases[] = {
        {"", Masks{}, ""},
        {" \t ", Masks{}, ""},
        {"market, chapel | church", Masks{0x8000, 0x000C}, ""},
        {"\tkontor|gallows ,doctor", Masks{(1u << 10) | (1u << 11), 1u << 9}, ""},
        {"school, college, bathhouse, theatre, tavern", Masks{1u << 5, 1u << 8, 1u << 6, 1u << 7, 1u << 4},
         ""},
        {"pk:shrine, pk:well | pk:bell", Masks{1u << 13, (1u << 14) | (1u << 16)}, ""},
        {"market", Masks{1u << 15}, ""},
        {"market,", std::nullopt, "has an empty choice"},
        {"chapel ||church", std::nullopt, "has an empty choice"},
        {",market", std::nullopt, "has an empty choice"},
        {"market, Chapel", std::nullopt, "names no public building: \"Chapel\""},
        {"market, pk:tower ", std::nullopt, "names no public building: \"pk:tower\""},
        {"shrine", std::nullopt, "names no public building: \"shrine\""},
        {"market,market,market,market,market,market,market,market", Masks(8, 0x8000), ""},
        {"market,market,market,market,market,market,market,market,market", std::nullopt,
         "names more than 8 choices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(ta::public_needs_of(c.text, error, kServices), c.masks);
        EXPECT_EQ(error, c.error);
    }
}

TEST(PublicNeeds, ServiceNamesTakeTheBitsTheWordsLeave) {
    EXPECT_EQ(ta::service_bit(0), std::uint64_t{1} << 13);
    EXPECT_EQ(ta::service_bit(1), std::uint64_t{1} << 14);
    EXPECT_EQ(ta::service_bit(2), std::uint64_t{1} << 16);
    EXPECT_EQ(ta::service_bit(49), std::uint64_t{1} << 63);
    EXPECT_EQ(ta::service_bit(50), std::nullopt);

    std::vector<std::string> many;
    for (int i = 0; i < 51; ++i) many.push_back("pk:s" + std::to_string(i));
    std::string error;
    EXPECT_EQ(ta::public_needs_of("pk:s49", error, many), Masks{std::uint64_t{1} << 63});
    EXPECT_EQ(ta::public_needs_of("pk:s50", error, many), std::nullopt);
    EXPECT_EQ(error, "names no public building: \"pk:s50\"");
}

TEST(ClassesFile, ChangingTablesApplyEveryValueConverted) {
    const ClassesRead read = read_classes(
        "[\"halvoria:settlers\"]\nname.en = \"Colonists\"\ntax = 19\nshare = 100\nmax_per_house = 255\n"
        "hiscore = 10000\npublic = \"market, chapel | church\"\nneed.\"halvoria:cloth\" = 74\n"
        "need.\"halvoria:swords\" = 100000\nneed.\"harbour:pearls\" = 73\n"
        "[\"halvoria:citizens\"]\ntax = 18\nshare = 0\nneed.\"halvoria:jewellery\" = 73\n"
        "need.\"halvoria:iron\" = 0\npublic = \" \"\nname.en = \"A\"\nname.de = \"B\"\n"
        "[\"halvoria:2\"]\nname.en = \"C\"\n");
    EXPECT_EQ(read.warnings, Lines{});
    EXPECT_TRUE(read.changed);
    const ta::ResidentClass& settlers = read.classes[1];
    EXPECT_EQ(settlers.tax, 1u);
    EXPECT_EQ(settlers.share, 128u);
    EXPECT_EQ(settlers.max_per_house, 255u);
    EXPECT_EQ(settlers.hiscore_weight, 10000u);
    EXPECT_EQ(settlers.public_buildings, (Masks{0x8000, 0x000C}));
    EXPECT_EQ(settlers.needs, (std::vector<ta::ResidentClass::Need>{{14, 4}, {20, 3}, {19, 1}, {11, 1365}}));
    EXPECT_EQ(settlers.names, (Names{{"en", "Colonists"}}));
    EXPECT_EQ(ta::class_name(settlers, "de"), "Colonists");
    EXPECT_TRUE(settlers.name.empty());

    const ta::ResidentClass& citizens = read.classes[2];
    EXPECT_EQ(citizens.tax, 0u);
    EXPECT_EQ(citizens.share, 0u);
    EXPECT_EQ(citizens.needs, (std::vector<ta::ResidentClass::Need>{{14, 4}}));
    EXPECT_EQ(citizens.public_buildings, Masks{});
    EXPECT_EQ(citizens.names, (Names{{"en", "C"}, {"de", "B"}}));
    EXPECT_EQ(read.classes[3], tavro_test::installed_classes()[3]);
}

TEST(ClassesFile, ANewClassCopiesItsModelOrTheLastClass) {
    std::vector<ta::ResidentClass> classes = tavro_test::installed_classes();
    classes[4].public_buildings = Masks{1u << 3};
    const ClassesRead read = read_classes(
        "[sailors]\nname.en = \"Sailors\"\ntax = 300\n"
        "[mates]\nname.en = \"Mates\"\n"
        "[cooks]\nlike = \"halvoria:settlers\"\nname.de = \"Koeche\"\npublic = \"market\"\n"
        "need.\"harbour:pearls\" = 500\n",
        classes);
    EXPECT_EQ(read.warnings, Lines{});
    ASSERT_EQ(read.classes.size(), 8u);
    ta::ResidentClass sailors = classes[4];
    sailors.name = "pk:sailors";
    sailors.names = {{"en", "Sailors"}};
    sailors.tax = 16;
    EXPECT_EQ(read.classes[5], sailors);
    EXPECT_EQ(read.classes[6].tax, 16u) << "the second new class copies the first";
    EXPECT_EQ(read.classes[6].service_class, 4);
    EXPECT_EQ(read.classes[6].number, 4) << "saved as the class whose built-in needs apply";
    EXPECT_EQ(read.classes[6].names, (Names{{"en", "Mates"}}));
    const ta::ResidentClass& cooks = read.classes[7];
    EXPECT_EQ(cooks.service_class, 1);
    EXPECT_EQ(cooks.share, classes[1].share);
    EXPECT_EQ(cooks.public_buildings, Masks{0x8000});
    EXPECT_EQ(cooks.needs, (std::vector<ta::ResidentClass::Need>{{14, 4}, {20, 3}, {59, 6}}));
    EXPECT_EQ(ta::class_of(read.classes, "pk:cooks"), 7);
    EXPECT_EQ(ta::class_of(read.classes, "halvoria:7"), std::nullopt);
}

TEST(ClassesFile, AGameHasAtMostEightClassesAndChangesStillApply) {
    const ClassesRead read = read_classes(
        "[a]\nname.en = \"A\"\n[b]\nname.en = \"B\"\n[c]\nname.en = \"C\"\n[d]\nname.en = \"D\"\n"
        "[\"halvoria:0\"]\nmax_per_house = 9\n[\"pk:a\"]\nmax_per_house = 7\n");
    EXPECT_EQ(read.warnings,
              Lines{"pk/classes.toml line 7: pk:d: a game has at most 8 classes of inhabitants"});
    ASSERT_EQ(read.classes.size(), 8u);
    EXPECT_EQ(read.classes[0].max_per_house, 9u);
    EXPECT_EQ(read.classes[5].max_per_house, 7u);
}

// A bad value costs the whole table, so that a class is never changed
// half-way; a misplaced 'like' or an unknown key costs only itself.
TEST(ClassesFile, EachEntryTakesOnlyItsValues) {
    const struct {
        const char* entry;
        const char* warning;  // after "pk/classes.toml line 3: "; null for none
        bool applied;
    } cases[] = {
        {"need.\"halvoria:food\" = 10",
         "'need.halvoria:food' names food, which every class eats as haeuser.cod says", false},
        {"need.\"halvoria:14\" = 10",
         "'need.halvoria:14' names food, which every class eats as haeuser.cod says", false},
        {"need.\"halvoria:fish\" = 10",
         "'need.halvoria:fish' names no good (need.\"halvoria:<name>\" or need.\"<package>:<name>\")", false},
        {"need.\"halvoria:cloth\" = 100001", "'need.halvoria:cloth' is a number from 0 to 100000", false},
        {"need.\"halvoria:cloth\" = -1", "'need.halvoria:cloth' is a number from 0 to 100000", false},
        {"max_per_house = 0", "'max_per_house' is a number from 1 to 255", false},
        {"max_per_house = 256", "'max_per_house' is a number from 1 to 255", false},
        {"tax = 10001", "'tax' is a number from 0 to 10000", false},
        {"tax = \"5\"", "'tax' is a number from 0 to 10000", false},
        {"share = 101", "'share' is a number from 0 to 100", false},
        {"hiscore = -1", "'hiscore' is a number from 0 to 10000", false},
        {"public = 5", "'public' is a text, as \"market, chapel | church\"", false},
        {"public = \"market,\"", "'public' has an empty choice", false},
        {"public = \"chapel ||church\"", "'public' has an empty choice", false},
        {"public = \"a,b,c,d,e,f,g,h,i\"", "'public' names no public building: \"a\"", false},
        {"public = \"market,market,market,market,market,market,market,market,market\"",
         "'public' names more than 8 choices", false},
        {"name.en = \"\"", "'name.en' is a text", false},
        {"like = \"halvoria:0\"", "'like' is for a new class only and is passed over", true},
        {"colour = 1", "'colour' is no field of a class and is passed over", true},
        {"need.\"halvoria:cloth\" = 600", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string entry = c.entry;
        const std::string other = entry.starts_with("max_per_house") ? "hiscore = 40" : "max_per_house = 40";
        const ClassesRead read = read_classes("[\"halvoria:1\"]\n" + other + "\n" + entry + "\n");
        EXPECT_EQ(read.warnings,
                  c.warning ? Lines{"pk/classes.toml line 3: " + std::string(c.warning)} : Lines{});
        EXPECT_EQ(read.changed, c.applied);
        EXPECT_EQ(read.classes == tavro_test::installed_classes(), !c.applied);
    }
}

TEST(ClassesFile, TablesThatNameNoClassOrNoNewOneArePassedOver) {
    std::vector<ta::ResidentClass> earlier = tavro_test::installed_classes();
    earlier.push_back(earlier[4]);
    earlier.back().name = "pk:old";
    const struct {
        std::string text;
        Lines warnings;
        bool changed;
        std::size_t classes;
    } cases[] = {
        {"", {}, false, 6},
        {"[\"halvoria:settlers\"]\n", {}, true, 6},
        {"[\"halvoria:5\"]\ntax = 1\n",
         {"pk/classes.toml line 1: [halvoria:5]: names none of the original's classes (halvoria:<name or "
          "number>) and none a package added"},
         false,
         6},
        {"[\"halvoria:0x4\"]\n",
         {"pk/classes.toml line 1: [halvoria:0x4]: names none of the original's classes (halvoria:<name or "
          "number>) and none a package added"},
         false,
         6},
        {"[\"halvoria:4x\"]\n",
         {"pk/classes.toml line 1: [halvoria:4x]: names none of the original's classes (halvoria:<name or "
          "number>) and none a package added"},
         false,
         6},
        {"[\"pk:old\"]\ntax = 300\n", {}, true, 6},
        {"[old]\nname.en = \"x\"\n",
         {"pk/classes.toml line 1: pk:old is declared twice; the second is passed over"},
         false,
         6},
        {"[Sailors]\nname.en = \"x\"\n",
         {"pk/classes.toml line 1: [Sailors]: a class's name holds only lower case letters, digits and '_'"},
         false,
         6},
        {"tax = 3\n",
         {"pk/classes.toml line 0: []: a class's name holds only lower case letters, digits and '_'"},
         false,
         6},
        {"[sailors]\ntax = 300\nlike = \"halvoria:1\"\n",
         {"pk/classes.toml line 1: pk:sailors needs a name ('name.en')"},
         false,
         6},
        {"[sailors]\nname.en = \"x\"\nlike = \"halvoria:9\"\n",
         {"pk/classes.toml line 3: 'like' names no class (halvoria:<name or number> or <package>:<name>)"},
         false,
         6},
        {"[sailors]\nname.en = \"x\"\nlike = 1\n",
         {"pk/classes.toml line 3: 'like' names no class (halvoria:<name or number> or <package>:<name>)"},
         false,
         6},
        {"[sailors]\nname.en = \"x\"\nlike = \"pk:old\"\n", {}, true, 7},
        {"[a\n", {"pk/classes.toml line 1: a table header must end with ']'"}, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ClassesRead read = read_classes(c.text, earlier);
        EXPECT_EQ(read.warnings, c.warnings);
        EXPECT_EQ(read.changed, c.changed);
        EXPECT_EQ(read.classes.size(), c.classes);
    }
}

// The game's words always mean the game's buildings, whatever a package
// calls its own.
TEST(ClassesFile, AWordOfTheGameWinsOverAServiceName) {
    const ClassesRead read = read_classes("[\"halvoria:0\"]\npublic = \"market | pk:shrine\"\n");
    EXPECT_EQ(read.warnings, Lines{});
    EXPECT_EQ(read.classes[0].public_buildings, Masks{(1u << 15) | (1u << 13)});
}

TEST(ClassesFile, TheSampleHarbourRenamesTheSettlersAndAddsSailors) {
    std::vector<ta::ResidentClass> classes = tavro_test::installed_classes();
    Lines warnings;
    EXPECT_TRUE(
        ta::apply_classes_file(classes, "harbour", halvwrite::kHarbourClasses, warnings, pearl_goods(), {}));
    EXPECT_EQ(warnings, Lines{});
    ASSERT_EQ(classes.size(), 6u);
    EXPECT_EQ(ta::class_name(classes[1], "de"), "Colonists");
    ta::ResidentClass sailors = classes[1];
    sailors.name = "harbour:sailors";
    sailors.names = {{"en", "Sailors"}};
    sailors.public_buildings = Masks{1u << 15, (1u << 2) | (1u << 4)};
    sailors.needs.push_back({59, 6});
    EXPECT_EQ(classes[5], sailors);
}

}  // namespace
