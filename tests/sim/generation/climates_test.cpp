/*
 * Feeds short climates texts to apply_climates_file and compares the resulting climates, and in
 * most tests the exact warnings, with what is expected. Most tests go through read(), which starts
 * from empty lists under the package name "pk", so ids come out as "pk:warm" and messages begin
 * with "pk/climates.toml". The test of several packages calls the function directly, because there
 * the climate list has to carry over from one call to the next. Warnings quote the line within the
 * text, counted from 1, so adding or moving a line in an input changes the expected messages.
 */
#include "sim/generation/climates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/world/climate.h"
#include "tests/assets/sample_tables.h"

namespace tavro::sim {
namespace {

namespace ta = tavro::assets;

constexpr std::uint32_t kMixedForest = 21304;  // a tree of the sample installation
constexpr std::uint32_t kMeadow = 22702;       // a kind of ground of it

// Holds both results of one call, so a test can check that a refused entry left its warning and
// that the entries around it still arrived.
struct Read {
    std::vector<Climate> climates;
    std::vector<std::string> warnings;
};

// With buildings left null, the kinds of trees and ground are not checked, so tests can use ids
// that no table holds. Pass a table, and own names where needed, to have them checked.
Read read(std::string_view text, const ta::BuildingTable* buildings = nullptr,
          std::span<const ta::OwnBuilding> own = {}) {
    Read out;
    apply_climates_file(out.climates, "pk", text, out.warnings, buildings, own);
    return out;
}

// Keeps the order of the list, so a comparison also checks the order in which climates were added.
std::vector<std::string> ids(const std::vector<Climate>& climates) {
    std::vector<std::string> out;
    for (const Climate& c : climates) out.push_back(c.id);
    return out;
}

// The table is built on the first call and kept until the program ends, so its address can be
// handed to read() and the pointers from by_id() stay usable between lines.
const ta::BuildingTable& buildings() {
    static const ta::BuildingTable table = tavro_test::sample_buildings();
    return table;
}

// crop_bit matches the whole name: a capital or a trailing blank gives no bit. Trimming is left to
// the reader of the 'crops' list, which accepts " wine".
TEST(Crops, BitsByNameExactly) {
    EXPECT_EQ(crop_bit("tobacco"), 0x02u);
    EXPECT_EQ(crop_bit("cocoa"), 0x40u);
    EXPECT_EQ(crop_bit("Cocoa"), std::nullopt);
    EXPECT_EQ(crop_bit("wine "), std::nullopt);
    // The bit follows from the ware number: tobacco's 0x02 is 1 << 1, so its ware is 46, and
    // cocoa's 0x40 is 1 << 6, so its ware is 51.
    for (const CropName& crop : kCrops) EXPECT_EQ(crop.bit, 1u << (crop.ware - 45));
    // The two base climates share no crop: 0x2A and 0x54 have no bit in common and together make
    // 0x7E, bits 1 to 6. An index past them gives no crops rather than an error.
    EXPECT_EQ(original_climate_crops(0), 0x2Au);
    EXPECT_EQ(original_climate_crops(1), 0x54u);
    EXPECT_EQ(original_climate_crops(2), 0u);
}

TEST(ClimatesFile, DeclarationsThatArePassedOver) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> ids;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a capital",
         "[Warm]\nlike = \"south\"\n",
         {},
         {"pk/climates.toml line 1: [Warm]: a climate's name holds only lower case letters, digits and '_'"}},
        {"a hyphen",
         "[warm-wet]\nlike = \"south\"\n",
         {},
         {"pk/climates.toml line 1: [warm-wet]: a climate's name holds only lower case letters, digits and "
          "'_'"}},
        {"65 bytes",
         "[" + std::string(65, 'a') + "]\nlike = \"south\"\n[" + std::string(64, 'b') +
             "]\nlike = \"north\"\n",
         {"pk:" + std::string(64, 'b')},
         {"pk/climates.toml line 1: [" + std::string(65, 'a') +
          "]: a climate's name holds only lower case letters, digits and '_'"}},
        {"keys before the first table",
         "like = \"north\"\n[warm]\nlike = \"south\"\n",
         {"pk:warm"},
         {"pk/climates.toml line 0: []: a climate's name holds only lower case letters, digits and '_'"}},
        {"a second table of one name",
         "[warm]\nlike = \"south\"\n[warm]\nlike = \"north\"\n",
         {},
         {"pk/climates.toml line 3: the table [warm] is given twice"}},
        {"no like",
         "[warm]\nname = \"Warm\"\n",
         {},
         {"pk/climates.toml line 1: pk:warm: 'like' must be \"north\" or \"south\"; the climate is passed "
          "over"}},
        {"an integer like",
         "[warm]\nname = \"Warm\"\nlike = 1\n",
         {},
         {"pk/climates.toml line 3: pk:warm: 'like' must be \"north\" or \"south\"; the climate is passed "
          "over"}},
        {"a capitalised like",
         "[warm]\nlike = \"South\"\n[cold]\nlike = \"north\"\n",
         {"pk:cold"},
         {"pk/climates.toml line 2: pk:warm: 'like' must be \"north\" or \"south\"; the climate is passed "
          "over"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read(c.text);
        EXPECT_EQ(ids(got.climates), c.ids);
        EXPECT_EQ(got.warnings, c.warnings);
    }
}

// 'like' selects the base: "south" gives like 1 and crops 0x54, "north" gives like 0 and crops
// 0x2A. Comparing the whole Climate also shows that the fields not set here keep their defaults.
TEST(ClimatesFile, AClimateStartsFromItsBaseClimate) {
    const Read got = read("[warm]\nlike = \"south\"\n[cold]\nlike = \"north\"\n");
    EXPECT_TRUE(got.warnings.empty());
    ASSERT_EQ(got.climates.size(), 2u);
    Climate warm;
    warm.id = "pk:warm";
    warm.like = 1;
    warm.crops = 0x54;
    EXPECT_EQ(got.climates[0], warm);
    EXPECT_EQ(got.climates[1].like, 0);
    EXPECT_EQ(got.climates[1].crops, 0x2Au);
}

// The list and the warnings are passed on from call to call, so the steps depend on their order:
// two climates after the first two calls, three after the third, then the limit. The package name
// is part of the id, which is why "warm" can exist in both "one" and "two".
TEST(ClimatesFile, PackagesShareOneListOfAtMost32) {
    std::vector<Climate> climates;
    std::vector<std::string> warnings;
    apply_climates_file(climates, "one", "[warm]\nlike = \"south\"\n", warnings, nullptr, {});
    apply_climates_file(climates, "two", "[warm]\nlike = \"north\"\n", warnings, nullptr, {});
    EXPECT_EQ(ids(climates), (std::vector<std::string>{"one:warm", "two:warm"}));
    EXPECT_TRUE(warnings.empty());
    // two:warm is already in the list from the call before, so this declaration is the duplicate
    // although the text itself holds the name once. The earlier entry keeps its place, and
    // two:cold is added at the end.
    apply_climates_file(climates, "two", "[cold]\nlike = \"north\"\n\n[warm]\nlike = \"north\"\n", warnings,
                        nullptr, {});
    EXPECT_EQ(ids(climates), (std::vector<std::string>{"one:warm", "two:warm", "two:cold"}));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "two/climates.toml line 4: two:warm is declared twice; the second is passed over"}));
    warnings.clear();

    std::string many;
    for (int i = 0; i < 30; ++i) many += "[c" + std::to_string(i) + "]\nlike = \"north\"\n";
    apply_climates_file(climates, "three", many, warnings, nullptr, {});
    EXPECT_EQ(climates.size(), 32u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "three/climates.toml line 59: the packages name at most 32 climates; the rest are passed over");
    apply_climates_file(climates, "four", "[a]\nlike = \"north\"\n[b]\nlike = \"north\"\n", warnings, nullptr,
                        {});
    EXPECT_EQ(climates.size(), 32u);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1],
              "four/climates.toml line 1: the packages name at most 32 climates; the rest are passed over");
    EXPECT_TRUE(valid(climates));
}

// 'name' and the quoted key 'name.' both fill the entry with the empty language, and "Any", given
// second, is what remains. A text of 64 bytes is kept and one of 65 is refused; an empty text or a
// number is refused too, and a refused name leaves no entry in the map.
TEST(ClimatesFile, Names) {
    const Read got = read(
        "[warm]\nlike = \"south\"\nname = \"Warm\"\nname.de = \"Warm\"\n"
        "\"name.\" = \"Any\"\nname.fr = \"\"\nname.en = 5\nname.it = \"" +
        std::string(65, 'x') + "\"\nname.es = \"" + std::string(64, 'y') + "\"\n");
    ASSERT_EQ(got.climates.size(), 1u);
    const std::map<std::string, std::string, std::less<>> names = {
        {"", "Any"}, {"de", "Warm"}, {"es", std::string(64, 'y')}};
    EXPECT_EQ(got.climates[0].names, names);
    EXPECT_EQ(got.warnings, (std::vector<std::string>{
                                "pk/climates.toml line 6: 'name.fr' is a text of 1 to 64 bytes",
                                "pk/climates.toml line 7: 'name.en' is a text of 1 to 64 bytes",
                                "pk/climates.toml line 8: 'name.it' is a text of 1 to 64 bytes",
                            }));
    // The two UTF-8 bytes C3 A4 are stored as the single byte E4. The hex escapes end correctly
    // because 'r' is no hex digit; a letter from a to f in its place would be read as part of the
    // escape.
    const Read converted = read("[warm]\nlike = \"south\"\nname = \"W\xc3\xa4rmer\"\n");
    EXPECT_EQ(converted.climates.at(0).names.at(""), "W\xe4rmer");
}

// A list replaces the crops of the base climate instead of adding to them: three known crops give
// 0x68, with nothing left of the south's 0x54. An empty text, or a list whose only crop is
// unknown, therefore gives 0. A value that is no text is not taken as a list at all, so 0x54
// stays.
TEST(ClimatesFile, Crops) {
    const struct {
        const char* what;
        std::string value;
        std::uint32_t crops;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a list with blanks and an empty piece", "\" wine,\tsugar , , cocoa \"", 0x68, {}},
        {"an unknown crop",
         "\"rice\"",
         0,
         {"pk/climates.toml line 3: 'crops' names no crop 'rice' (tobacco, spices, sugar, cotton, wine, "
          "cocoa); "
          "it is passed over"}},
        {"an empty text", "\"\"", 0, {}},
        {"no text",
         "7",
         0x54,
         {"pk/climates.toml line 3: 'crops' is a list of crops, such as \"tobacco, wine\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read("[warm]\nlike = \"south\"\ncrops = " + c.value + "\n");
        ASSERT_EQ(got.climates.size(), 1u);
        EXPECT_EQ(got.climates[0].crops, c.crops);
        EXPECT_EQ(got.warnings, c.warnings);
    }
}

// A refused percent leaves the general share at 0 and adds no entry for a world. An accepted 0 for
// a kind of world is stored, which keeps it distinct from a world not named. The colon in
// "reefs:atolls" needs a quoted key, and the doubled backslash lets the TOML reader turn \t into
// the tab that the warning then shows.
TEST(ClimatesFile, Shares) {
    const std::string percent = "is a percent from 0 to 100";
    const std::string world =
        "names no kind of island world (share.archipelago or share.\"<package>:<name>\")";
    const struct {
        const char* what;
        std::string key;
        std::string value;
        std::uint8_t share;
        std::map<std::string, std::uint8_t, std::less<>> shares;
        std::string warning;
    } cases[] = {
        {"40", "share", "40", 40, {}, ""},
        {"101", "share", "101", 0, {}, "'share' " + percent},
        {"negative", "share", "-1", 0, {}, "'share' " + percent},
        {"a text", "share", "\"5\"", 0, {}, "'share' " + percent},
        {"a kind of world", "share.giants", "10", 0, {{"giants", 10}}, ""},
        {"a package's kind of world", "share.\"reefs:atolls\"", "0", 0, {{"reefs:atolls", 0}}, ""},
        {"101 in a kind of world", "share.isles", "101", 0, {}, "'share.isles' " + percent},
        {"no world name", "\"share.\"", "5", 0, {}, "'share.' " + world},
        {"a control character", "\"share.a\\tb\"", "5", 0, {}, "'share.a\tb' " + world},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read("[warm]\nlike = \"south\"\n" + c.key + " = " + c.value + "\n");
        ASSERT_EQ(got.climates.size(), 1u);
        EXPECT_EQ(got.climates[0].share, c.share);
        EXPECT_EQ(got.climates[0].shares, c.shares);
        if (c.warning.empty()) {
            EXPECT_TRUE(got.warnings.empty());
        } else {
            EXPECT_EQ(got.warnings, (std::vector<std::string>{"pk/climates.toml line 3: " + c.warning}));
        }
    }
    // A share for a named kind of world goes before the general one: giants gets 20, while
    // continents, which has no entry, falls back to 10.
    const Read both = read("[warm]\nlike = \"south\"\nshare = 10\nshare.giants = 20\n");
    ASSERT_EQ(both.climates.size(), 1u);
    EXPECT_EQ(both.climates[0].share_in("giants"), 20);
    EXPECT_EQ(both.climates[0].share_in("continents"), 10);
}

TEST(ClimatesFile, AtMost32WorldShares) {
    std::string text = "[warm]\nlike = \"south\"\n";
    for (int i = 0; i < 33; ++i) text += "share.w" + std::to_string(i) + " = 1\n";
    const Read got = read(text);
    ASSERT_EQ(got.climates.size(), 1u);
    EXPECT_EQ(got.climates[0].shares.size(), 32u);
    EXPECT_EQ(got.climates[0].shares.count("w32"), 0u);
    EXPECT_EQ(got.warnings,
              (std::vector<std::string>{
                  "pk/climates.toml line 35: 'share.w32' is one share more than 32; it is passed over"}));
}

// The list names mixed forest three ways: by name, through the own building harbour:grove, and by
// number. All three resolve to 21304, which is kept once and without a warning about the repeats.
TEST(ClimatesFile, TreesAndGround) {
    // These checks guard the test's own assumptions: the sample table must hold both ids, with
    // kind 10 for the tree and 11 for the ground. Without them a changed table would show up as
    // puzzling warnings, or as a null pointer at ->kind.
    ASSERT_NE(buildings().by_id(kMixedForest), nullptr);
    ASSERT_EQ(buildings().by_id(kMixedForest)->kind, 10);
    ASSERT_NE(buildings().by_id(kMeadow), nullptr);
    ASSERT_EQ(buildings().by_id(kMeadow)->kind, 11);
    const std::vector<ta::OwnBuilding> own = {{"harbour:grove", kMixedForest}};
    const std::string text =
        "[warm]\nlike = \"south\"\nforest = \"halvoria:mixed_forest, harbour:grove, halvoria:22702, "
        "halvoria:21304, pk:none\"\nground = \"halvoria:22702\"\n";
    const Read checked = read(text, &buildings(), own);
    ASSERT_EQ(checked.climates.size(), 1u);
    EXPECT_EQ(checked.climates[0].trees, (std::vector<std::uint32_t>{kMixedForest}));
    EXPECT_EQ(checked.climates[0].ground, (std::vector<std::uint32_t>{kMeadow}));
    EXPECT_EQ(checked.warnings,
              (std::vector<std::string>{
                  "pk/climates.toml line 3: 'forest' 'halvoria:22702' is no tree; it is passed over",
                  "pk/climates.toml line 3: 'forest' 'pk:none' is no tree; it is passed over",
              }));
    // Without a table the kind can't be checked, so the meadow's id is accepted as a tree.
    // 'pk:none' is still refused, because it resolves to no id at all.
    const Read unchecked = read(text, nullptr, own);
    ASSERT_EQ(unchecked.climates.size(), 1u);
    EXPECT_EQ(unchecked.climates[0].trees, (std::vector<std::uint32_t>{kMixedForest, kMeadow}));
    EXPECT_EQ(unchecked.warnings,
              (std::vector<std::string>{
                  "pk/climates.toml line 3: 'forest' 'pk:none' is no tree; it is passed over"}));

    // Wrong values and unknown fields cost only themselves, so both climates survive. A value of
    // the wrong type is reported once for the whole key, whereas a wrong piece of a list is
    // reported by its name.
    const Read wrong = read(
        "[warm]\nlike = \"south\"\nforest = 1\nground = \"halvoria:mixed_forest\"\n"
        "[cold]\nlike = \"north\"\nground = true\ncolour = 1\n",
        &buildings());
    ASSERT_EQ(wrong.climates.size(), 2u);
    EXPECT_EQ(wrong.warnings,
              (std::vector<std::string>{
                  "pk/climates.toml line 3: 'forest' is a list of trees, such as \"halvoria:mixed_forest\"",
                  "pk/climates.toml line 4: 'ground' 'halvoria:mixed_forest' is no ground; it is passed over",
                  "pk/climates.toml line 7: 'ground' is a list of kinds of ground (halvoria:<number>)",
                  "pk/climates.toml line 8: 'colour' is no field of a climate and is passed over",
              }));
}

// The text repeats 21000 ahead of the 17 ids 21000 to 21016. A repeat takes no room, so the 16
// kept trees end at 21015 and only 21016 is left out; if the repeat counted, the last would be
// 21014. The comma that ends the list makes an empty piece, which is skipped silently.
TEST(ClimatesFile, AtMost16OfEachAndTheLastListHolds) {
    std::string trees;
    for (std::uint32_t id = 21000; id < 21017; ++id) trees += "halvoria:" + std::to_string(id) + ",";
    const Read got = read(
        "[warm]\nlike = \"south\"\nground = \"halvoria:1, halvoria:1, halvoria:2\"\n"
        "forest = \"halvoria:21000," +
        trees + "\"\n[cold]\nlike = \"north\"\nground = \"halvoria:" + std::string(3, 'x') + "\"\n");
    ASSERT_EQ(got.climates.size(), 2u);
    const Climate& warm = got.climates[0];
    ASSERT_EQ(warm.trees.size(), 16u);
    EXPECT_EQ(warm.trees.front(), 21000u);
    EXPECT_EQ(warm.trees.back(), 21015u);
    EXPECT_EQ(warm.ground, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(got.climates[1].ground.empty());
    EXPECT_EQ(got.warnings,
              (std::vector<std::string>{
                  "pk/climates.toml line 4: 'forest' names more than 16 trees; the rest are passed over",
                  "pk/climates.toml line 7: 'ground' 'halvoria:xxx' is no ground; it is passed over",
              }));
    const Read ground = read("[warm]\nlike = \"south\"\nground = \"" + trees + "\"\n");
    EXPECT_EQ(ground.warnings, (std::vector<std::string>{"pk/climates.toml line 3: 'ground' names more than "
                                                         "16 kinds of ground; the rest are passed over"}));
    EXPECT_TRUE(valid(got.climates));
}

}  // namespace
}  // namespace tavro::sim
