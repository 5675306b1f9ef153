/*
 * Small TOML texts are fed to apply_landscapes_file, and the presets and warnings that come out
 * are compared whole. The lists in Read grow from call to call, which lets a later file build on,
 * or clash with, presets of an earlier one. Expected landscapes start from a built-in preset or
 * the default, take the changed fields and are renamed by named(). Warnings are compared as full
 * texts in order, line numbers included, so a change of wording, order or counting shows up here
 * as a failure.
 */
#include "sim/generation/package_landscape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::sim {
namespace {
namespace landscapes_test {

using Landscape = WorldSettings::Landscape;

// The outcome of one or more files read in turn. Both lists are handed to each call of file()
// without being emptied, so the order of the calls decides which presets a later 'like' can find.
struct Read {
    std::vector<PackageLandscape> presets;
    std::vector<std::string> warnings;

    void file(std::string_view package, std::string_view text) {
        apply_landscapes_file(presets, package, text, warnings);
    }
};

// Reads the text as the one file of package "pk". That is why expected full names begin with "pk:"
// and warnings with "pk/landscapes.toml".
Read read(std::string_view text) {
    Read out;
    out.file("pk", text);
    return out;
}

// Keeps the order of the list, so comparing the result checks the order of declaration as well as
// the names.
std::vector<std::string> names(const std::vector<PackageLandscape>& presets) {
    std::vector<std::string> out;
    for (const PackageLandscape& p : presets) out.push_back(p.name);
    return out;
}

// An unknown name ends the whole test program, because there is no landscape to return a reference
// to. The name must match exactly.
const Landscape& built_in(std::string_view name) {
    for (const LandscapePreset& preset : landscape_presets()) {
        if (preset.name == name) return preset.landscape;
    }
    std::abort();
}

// A landscape named like the preset it becomes.
Landscape named(Landscape landscape, std::string name) {
    // The parameter is a copy, so the caller's landscape keeps its own name and can serve as the
    // base of the next expected one.
    landscape.name = std::move(name);
    return landscape;
}

// The fallback order is the asked language, the title without a language, "en", the smallest
// language code, then the preset's full name. Each case leaves out the titles that would win
// earlier: the fourth has neither "de", "" nor "en", so "fr" wins as it sorts before "it".
TEST(PackageLandscape, TitleFallsBackInTurn) {
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> titles;
        const char* language;
        const char* title;
    };
    const Case cases[] = {
        {"the language's own", {{"", "plain"}, {"de", "Inseln"}, {"en", "Islands"}}, "de", "Inseln"},
        {"the one without a language", {{"", "plain"}, {"en", "Islands"}}, "de", "plain"},
        {"English", {{"en", "Islands"}, {"fr", "Iles"}}, "de", "Islands"},
        {"the smallest code", {{"fr", "Iles"}, {"it", "Isole"}}, "de", "Iles"},
        {"the name", {}, "de", "pack:isles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageLandscape preset;
        preset.name = "pack:isles";
        preset.titles = c.titles;
        EXPECT_EQ(preset.title(c.language), c.title);
    }
}

// The search returns a pointer into the list it was given, checked here by address, and null when
// nothing matches. Case counts in the package part and in the preset part, and a name without its
// package is not found.
TEST(PackageLandscape, FoundByItsExactFullName) {
    const Read got = read("[atolls]\n[reefs]\n");
    ASSERT_EQ(got.presets.size(), 2u);
    EXPECT_EQ(find_package_landscape(got.presets, "pk:reefs"), &got.presets[1]);
    EXPECT_EQ(find_package_landscape(got.presets, "pk:Reefs"), nullptr);
    EXPECT_EQ(find_package_landscape(got.presets, "PK:reefs"), nullptr);
    EXPECT_EQ(find_package_landscape(got.presets, "reefs"), nullptr);
    EXPECT_EQ(find_package_landscape({}, "pk:reefs"), nullptr);
}

// 'like' copies the finished landscape of an earlier preset, its own changes included. The chain
// is giants, pk:big with min 40, pk:copy with land 44 on top, and other:more with a narrow gap on
// top of that, the last step crossing from one package to another.
TEST(LandscapesFile, APresetStartsFromWhatItsLikeNames) {
    Read got = read("[big]\nlike = \"giants\"\nmin = 40\n[small]\n[copy]\nlike = \"pk:big\"\nland = 44\n");
    got.file("other", "[more]\nlike = \"pk:copy\"\ngap = \"narrow\"\n");
    EXPECT_TRUE(got.warnings.empty());
    ASSERT_EQ(names(got.presets), (std::vector<std::string>{"pk:big", "pk:small", "pk:copy", "other:more"}));

    Landscape big = built_in("giants");
    // Pins the values that giants brings along, so that min = 40 is known to be a change from 25
    // and the copied spread and gap are known.
    EXPECT_EQ(big.min_side, 25);
    EXPECT_EQ(big.max_side, 500);
    EXPECT_EQ(big.spread, Landscape::Spread::giants);
    EXPECT_EQ(big.gap, Landscape::Gap::wide);
    big.min_side = 40;
    EXPECT_EQ(got.presets[0].landscape, named(big, "pk:big"));
    EXPECT_EQ(got.presets[1].landscape, named(Landscape{}, "pk:small")) << "no like: the default";
    // Built from the changed big, not from giants: the copy must have the minimum 40 and not 25.
    Landscape copy = big;
    copy.land = 44;
    EXPECT_EQ(got.presets[2].landscape, named(copy, "pk:copy"));
    Landscape more = copy;
    more.gap = Landscape::Gap::narrow;
    EXPECT_EQ(got.presets[3].landscape, named(more, "other:more"));
    EXPECT_TRUE(got.presets[3].titles.empty());
    EXPECT_EQ(got.presets[3].title("en"), "other:more");
}

// A 'like' that cannot be followed costs one warning, and the preset stays in the list with its
// other keys. Only presets finished before the line count, so a later table and the preset's own
// name both fail. The name must be a built-in one in its exact case or a full name with its
// package.
TEST(LandscapesFile, ALikeThatNamesNoPresetKeepsTheDefault) {
    const std::string message =
        "'like' names no preset (varied, archipelago, continents, giants, even or <package>:<name>)";
    const struct {
        const char* what;
        const char* text;
        std::uint64_t line;
        const char* preset;  // the one that keeps the default
        // 15 is the default land share. The first case sets 30 before its bad 'like', and that
        // value must survive.
        std::uint8_t land;
    } cases[] = {
        {"a preset later in the file", "[early]\nland = 30\nlike = \"pk:late\"\n[late]\n", 3, "pk:early", 30},
        {"an integer", "[early]\nlike = 2\n", 2, "pk:early", 15},
        {"a boolean", "[early]\nlike = true\n", 2, "pk:early", 15},
        {"a capital", "[early]\nlike = \"Giants\"\n", 2, "pk:early", 15},
        {"a bare package name", "[early]\nlike = \"giants\"\n[x]\nlike = \"early\"\n", 4, "pk:x", 15},
        {"itself", "[early]\nlike = \"pk:early\"\n", 2, "pk:early", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read(c.text);
        EXPECT_EQ(got.warnings, (std::vector<std::string>{"pk/landscapes.toml line " +
                                                          std::to_string(c.line) + ": " + message}));
        const PackageLandscape* preset = find_package_landscape(got.presets, c.preset);
        ASSERT_NE(preset, nullptr);
        // Apart from land, the whole landscape must equal the default, so nothing of a half-read
        // 'like' may stay behind.
        Landscape expected;
        expected.land = c.land;
        EXPECT_EQ(preset->landscape, named(expected, c.preset));
    }
}

// Each value is set on a preset that is already like archipelago. A taken value must give what
// set_landscape gives for the same text, while a refused one must leave the inherited value and
// add one warning.
TEST(LandscapesFile, EachLandscapeKeyTakesItsRangesAndNames) {
    const std::string refused = "has a value out of its range or no name of its choices";
    // The pairs probe the edges: land takes 45 but not 50, a number may stand in quotes, names of
    // choices must match in case, and a spread given by number is refused. 4294967296 is 2^32,
    // which would turn into 0 if it were cut to 32 bits before the range check.
    const struct {
        const char* key;
        const char* value;  // as it stands in the file
        bool taken;
    } cases[] = {
        {"land", "50", false},
        {"land", "45", true},
        {"land", "\"20\"", true},
        {"land", "-5", false},
        {"land", "true", false},
        {"land", "\"\"", false},
        {"min", "40", true},
        {"max", "1001", false},
        {"spread", "\"giants\"", true},
        {"spread", "\"huge\"", false},
        {"spread", "2", false},
        {"gap", "\"wide\"", true},
        {"coast", "\"rugged\"", true},
        {"outline", "\"long\"", true},
        {"forest", "\"much\"", true},
        {"forest", "\"Much\"", false},
        {"mountains", "\"much\"", true},
        {"mountains", "301", false},
        {"lakes", "0", true},
        {"veins", "300", true},
        {"veins", "4294967296", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        const Read got = read(std::string("[p]\nlike = \"archipelago\"\n") + c.key + " = " + c.value + "\n");
        ASSERT_EQ(got.presets.size(), 1u);
        // Starting from archipelago and not from the default shows that a refused key keeps the
        // inherited value and does not reset it.
        Landscape expected = built_in("archipelago");
        std::string value = c.value;
        // set_landscape gets the bare text, so the file's quotes come off: "20" in quotes becomes
        // 20, and a pair of empty quotes becomes an empty text.
        if (value.starts_with('"')) value = value.substr(1, value.size() - 2);
        if (c.taken) {
            ASSERT_TRUE(set_landscape(expected, c.key, value));
            EXPECT_TRUE(got.warnings.empty());
        } else {
            EXPECT_EQ(got.warnings, (std::vector<std::string>{"pk/landscapes.toml line 3: '" +
                                                              std::string(c.key) + "' " + refused}));
        }
        EXPECT_EQ(got.presets[0].landscape, named(expected, "pk:p"));
    }
    // The table above takes its expected values from set_landscape itself, so two results are also
    // pinned as plain numbers: 'much' means 200 for mountains, and 0 is kept as a real value.
    const Read much = read("[p]\nmountains = \"much\"\nlakes = 0\n");
    EXPECT_EQ(much.presets.at(0).landscape.mountains, 200);
    EXPECT_EQ(much.presets.at(0).landscape.lakes, 0);
}

TEST(LandscapesFile, TitlesByLanguage) {
    // A C++ hex escape runs on over every hex digit that follows, so the literal is split before
    // "cifs"; otherwise its c would become part of the escape. The key "title." has an empty
    // language and so sets the same entry as plain 'title', where the later "Rings" replaces
    // "Atolls".
    const Read got = read(
        "[p]\ntitle = \"Atolls\"\ntitle.de = \"Atolle\"\ntitle.fr = \"Atolls \xc3\xa0 "
        "r\xc3\xa9"
        "cifs\"\n\"title.\" = \"Rings\"\ntitle.pt-br = \"Atóis\"\n"
        "title.it = \"\"\ntitle.es = 5\ntitle.EN = \"A\"\ntitles = \"A\"\ntitle.en.x = \"A\"\n"
        "title.sv = \"" +
        std::string(65, 'a') + "\"\ntitle.da = \"" + std::string(64, 'a') + "\"\nname = \"Atolls\"\n");
    ASSERT_EQ(got.presets.size(), 1u);
    const PackageLandscape& p = got.presets[0];
    // Titles come in as UTF-8 and are kept with one byte per character: the bytes c3 a0 become e0,
    // c3 a9 become e9, and the accented o becomes f3. The title of 64 bytes is kept, the one of 65
    // is not.
    EXPECT_EQ(p.titles, (std::map<std::string, std::string, std::less<>>{
                            {"", "Rings"},
                            {"da", std::string(64, 'a')},
                            {"de", "Atolle"},
                            {"fr",
                             "Atolls \xe0 r\xe9"
                             "cifs"},
                            {"pt-br", "At\xf3is"},
                        }));
    EXPECT_EQ(p.title("de"), "Atolle");
    // The 'title.EN' key did not count as English, so "en" falls back to the title without a
    // language.
    EXPECT_EQ(p.title("en"), "Rings");
    const std::string at = "pk/landscapes.toml line ";
    // There are two kinds of refusal. A well-formed title key with an empty, overlong or non-text
    // value is told the allowed length, while a language in capitals or with a further dot makes
    // the whole key unknown.
    EXPECT_EQ(got.warnings, (std::vector<std::string>{
                                at + "7: 'title.it' is a text of 1 to 64 bytes",
                                at + "8: 'title.es' is a text of 1 to 64 bytes",
                                at + "9: 'title.EN' is no field of a preset and is passed over",
                                at + "10: 'titles' is no field of a preset and is passed over",
                                at + "11: 'title.en.x' is no field of a preset and is passed over",
                                at + "12: 'title.sv' is a text of 1 to 64 bytes",
                                at + "14: 'name' is no field of a preset and is passed over",
                            }));
}

// A bad preset name drops that table alone, with its keys and without further warnings, and the
// tables after it still count. A text that cannot be parsed gives no presets at all, even when a
// good table came before the error, and one warning from the parser.
TEST(LandscapesFile, DeclarationsThatArePassedOver) {
    const std::string at = "pk/landscapes.toml line ";
    const std::string rule = "name holds only lower case letters, digits and '_'";
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a capital", "[Atolls]\n[reefs]\n", {"pk:reefs"}, {at + "1: [Atolls]: a preset's " + rule}},
        {"a hyphen", "[a-b]\nland = 9\n", {}, {at + "1: [a-b]: a preset's " + rule}},
        {"65 bytes",
         "[" + std::string(65, 'a') + "]\n[" + std::string(64, 'b') + "]\n",
         {"pk:" + std::string(64, 'b')},
         {at + "1: [" + std::string(65, 'a') + "]: a preset's " + rule}},
        {"a quoted name with a colon", "[\"pk:x\"]\n", {}, {at + "1: [pk:x]: a preset's " + rule}},
        {"keys before the first table", "land = 9\n[a]\n", {"pk:a"}, {at + "0: []: a preset's " + rule}},
        {"a second table of one name",
         "[a]\n[a]\n",
         {},
         {"pk/landscapes.toml line 2: the table [a] is given twice"}},
        {"no text of the format",
         "[a]\nland = [1]\n",
         {},
         {"pk/landscapes.toml line 2: arrays and inline tables are not supported"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read(c.text);
        EXPECT_EQ(names(got.presets), c.names);
        EXPECT_EQ(got.warnings, c.warnings);
    }
}

// The limit is checked per file read, not per package in total: pk has 32 presets already and may
// still add p40 with a second file.
TEST(LandscapesFile, APackageNamesAtMost32AndAFullNameOnce) {
    std::string text;
    for (int i = 0; i < 34; ++i) text += "[p" + std::to_string(i) + "]\nland = 30\n";
    Read got;
    got.file("pk", text);
    ASSERT_EQ(got.presets.size(), 32u);
    EXPECT_EQ(got.presets.back().name, "pk:p31");
    EXPECT_EQ(
        got.warnings,
        (std::vector<std::string>{
            "pk/landscapes.toml line 65: a package names at most 32 presets; the rest are passed over"}));

    // Another package may add 32 more; a name already listed is passed over
    // and does not count.
    got.warnings.clear();
    // These calls bring the list from 32 to 64 with the second package, to 65 with pk:p40 and to
    // 66 with other:p32. That last one was cut off by the limit in the earlier read, so it is new
    // here and no duplicate.
    got.file("other", text);
    got.file("pk", "[p0]\nland = 40\n[p40]\n");
    got.file("other", "[p31]\n[p32]\n");
    EXPECT_EQ(names(got.presets).size(), 66u);
    EXPECT_EQ(got.presets[63].name, "other:p31");
    EXPECT_EQ(got.presets[64].name, "pk:p40");
    EXPECT_EQ(got.presets[65].name, "other:p32");
    // The keys of a repeated table are dropped with it, so its land = 40 must not reach the first
    // preset.
    EXPECT_EQ(got.presets[0].landscape.land, 30) << "the first declaration stays";
    EXPECT_EQ(
        got.warnings,
        (std::vector<std::string>{
            "other/landscapes.toml line 65: a package names at most 32 presets; the rest are passed over",
            "pk/landscapes.toml line 1: pk:p0 is declared twice; the second is passed over",
            "other/landscapes.toml line 1: other:p31 is declared twice; the second is passed over",
        }));
}

}  // namespace landscapes_test
}  // namespace
}  // namespace tavro::sim
