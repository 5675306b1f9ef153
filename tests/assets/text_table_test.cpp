/*
 * Checks how text with bracketed headers becomes named lists of lines. The first tests call parse
 * on literal strings. The fixture's tests go through load: they encode a text as TEXT.COD, write
 * it to a temporary folder, with or without an archive of numbered texts, open that folder and
 * load the table from it. References such as [[1001]] are dropped or filled before the split into
 * sections, and one that stays is then read as a header. The last test loads the complete sample
 * installation.
 */
#include "assets/text_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "assets/cod.h"
#include "assets/game_directory.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/installation.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/text_cod_writer.h"
#include "tools/halvwrite/texts_xml.h"

namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;

using Sections = std::map<std::string, std::vector<std::string>>;

// Copies into an ordered map, so that whole tables can be compared with a literal in one step and
// gtest can print both sides.
Sections sections_of(const ta::TextTable& table) {
    return Sections(table.sections.begin(), table.sections.end());
}

TEST(TextTable, SplitsTextsIntoSections) {
    struct Case {
        const char* what;
        std::string text;
        Sections expected;
    };
    // In the first case y follows [END] and precedes [B], so it lands in no section. In the
    // trimming case the line of blanks and tabs becomes an empty line but stays in the list, while
    // the two blanks in front of x survive.
    const Case cases[] = {
        {"END closes a section", "[A]\nx\n[END]\ny\n[B]\nz", {{"A", {"x"}}, {"B", {"z"}}}},
        {"a last newline adds an empty line", "[A]\nx\n", {{"A", {"x", ""}}}},
        {"a repeated name continues its section",
         "[A]\n1\n[B]\n2\n[A]\n3",
         {{"A", {"1", "3"}}, {"B", {"2"}}}},
        {"a blank before the bracket makes a text line", "[A]\n [B]", {{"A", {" [B]"}}}},
        {"two brackets name the empty section, one bracket is text", "[]\nx\n[", {{"", {"x", "["}}}},
        {"headers and lines are trimmed at the end only",
         "[A] \t\r\n  x \t\r\n \t \r\ny",
         {{"A", {"  x", "", "y"}}}},
        {"only END in capitals ends a section", "[A]\n[end]\nq", {{"A", {}}, {"end", {"q"}}}},
        {"lines before the first header are in no section", "pre\n\n[A]\nx", {{"A", {"x"}}}},
        {"an unexpanded reference is a header", "[A]\n[[1234]]\nx", {{"A", {}}, {"[1234]", {"x"}}}},
        {"a line that only starts with a bracket is text", "[A]\n[x] y", {{"A", {"[x] y"}}}},
        {"no header, no section", "x\ny\n", {}},
        {"the empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sections_of(ta::TextTable::parse(c.text)), c.expected);
    }
}

TEST(TextTable, UnknownSectionsShareOneEmptyList) {
    const ta::TextTable table = ta::TextTable::parse("[A]\nx\n");
    const std::vector<std::string>& missing = table.section("B");
    EXPECT_TRUE(missing.empty());
    // Comparing addresses shows that the empty list belongs to no table: a missing name gives the
    // same object even from a second, temporary table. Callers may thus keep the reference without
    // a copy made for them.
    EXPECT_EQ(&missing, &table.section("NONE"));
    EXPECT_EQ(&missing, &ta::TextTable{}.section("A"));
    EXPECT_EQ(table.section("A"), (std::vector<std::string>{"x", ""}));
}

class TextTableLoad : public ::testing::Test {
protected:
    tavro_test::TempFolder folder_{"text_table"};

    // Text numbers 1001 and 1002 in English; 1002 holds letters beyond ASCII.
    static hw::Bytes keepsake() {
        // The byte string is split before its last letter because a hex escape takes in as many
        // hex digits as follow, and that letter would count as one. The text is UTF-8 here; the
        // loaded table holds the same letters as single bytes, F6 and DF.
        return hw::keepsake_archive(hw::texts_xml({{1, "en"}}, {{1001, {{1, "Harbour master"}}},
                                                                {1002,
                                                                 {{1,
                                                                   "Gr\xC3\xB6\xC3\x9F"
                                                                   "e"}}}}));
    }

    // Uses EXPECT and falls back to an empty directory, because gtest's ASSERT macros need a
    // function that returns void. A failed setup is reported here, and the test body still runs
    // on.
    ta::GameDirectory install(const std::string& text_cod, bool with_keepsake) {
        hw::InstallationLayout spec;
        const hw::Bytes stored = ta::encode_cod(text_cod);
        spec.files.emplace_back("TEXT.COD", stored);
        if (with_keepsake) spec.archive = keepsake();
        EXPECT_TRUE(hw::write_installation(folder_.path, spec).ok());
        auto opened = ta::GameDirectory::open(folder_.path);
        EXPECT_TRUE(opened.ok());
        return opened.ok() ? std::move(opened).value() : ta::GameDirectory{};
    }
};

// LEISTE comes twice, so dropping has to work again after another section. The reference followed
// by blanks and a carriage return still counts as bare, the one followed by "ok" does not.
const std::string kWithReferences =
    "[LEISTE]\na\n[[1001]]\n  [[1001]]\nb\n[[1002]] ok\n[[1001]]  \r\n[END]\n"
    "[GAME]\n[[1001]]\nc\n[[9999]]\nd\n"
    "[LEISTE]\n[[1002]]\ne\n";

// The order is what counts: were the references filled first, a bare [[1001]] in LEISTE would
// already read "Harbour master" and could no longer be told from an ordinary line.
TEST_F(TextTableLoad, DropsBareReferencesOfLeisteBeforeFillingTheOthers) {
    const ta::GameDirectory directory = install(kWithReferences, true);
    ASSERT_NE(directory.texts, nullptr);
    auto table = ta::TextTable::load(directory);
    ASSERT_TRUE(table.ok()) << table.error().message;
    // Inside LEISTE the bare references go; a blank in front makes a text
    // line; elsewhere a reference with a text is filled and one without stays
    // and is then a header.
    const Sections expected = {
        {"LEISTE",
         {"a", "  Harbour master", "b",
          "Gr\xF6\xDF"
          "e ok",
          "e", ""}},
        {"GAME", {"Harbour master", "c"}},
        {"[9999]", {"d"}},
    };
    EXPECT_EQ(sections_of(table.value()), expected);
}

TEST_F(TextTableLoad, LeavesTheTextAsStoredWithoutTheKeepsakeTexts) {
    const ta::GameDirectory directory = install(kWithReferences, false);
    auto table = ta::TextTable::load(directory);
    ASSERT_TRUE(table.ok()) << table.error().message;
    EXPECT_EQ(sections_of(table.value()), sections_of(ta::TextTable::parse(kWithReferences)));
    // Every reference is a header now, LEISTE keeps only its first line.
    EXPECT_EQ(table.value().section("LEISTE"), std::vector<std::string>{"a"});
    // Three bare [[1001]] lines open this section: the first brings three lines, the second is
    // followed at once by [END], and the third, inside GAME, brings "c".
    EXPECT_EQ(table.value().section("[1001]"),
              (std::vector<std::string>{"  [[1001]]", "b", "[[1002]] ok", "c"}));
    EXPECT_EQ(table.value().section("[1002]"), (std::vector<std::string>{"e", ""}));
}

TEST_F(TextTableLoad, FailsWhenTextCodIsMissing) {
    hw::InstallationLayout spec;
    ASSERT_TRUE(hw::write_installation(folder_.path, spec).ok());
    auto directory = ta::GameDirectory::open(folder_.path);
    // The folder opens without the file, so its absence shows up as an error of load and not of
    // open.
    ASSERT_TRUE(directory.ok());
    auto table = ta::TextTable::load(directory.value());
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().kind, halvkit::core::ErrorKind::not_found);
    EXPECT_EQ(table.error().message, "Text.cod not found");
}

TEST(SampleTexts, NameTheSampleGoodsAndBuildings) {
    tavro_test::TempFolder folder("sample_texts");
    ASSERT_TRUE(hw::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok());
    auto table = ta::TextTable::load(directory.value());
    ASSERT_TRUE(table.ok()) << table.error().message;
    // Every written section reads back whole; [END] closes each, so no empty
    // last line is added.
    for (const hw::TextSection& s : hw::sample_text_sections()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(table.value().section(s.name), s.lines);
    }
    const ta::TextTable& t = table.value();
    // at() throws on an index past the end, so a list that is too short fails the test instead of
    // reading beyond it.
    EXPECT_EQ(t.section("WARE").at(halvwrite::kSampleFood), "Food");
    EXPECT_EQ(t.section("WARE").at(halvwrite::kSampleCloth), "Cloth");
    EXPECT_EQ(t.section("WARE").at(8), "Grain");
    EXPECT_EQ(t.section("HAFEN").at(0), "Warehouse");
    EXPECT_EQ(t.section("FARM").at(4), "Grain field");
    EXPECT_EQ(t.section("WOHNHAUS").at(0), "House");
    // Lower bounds, so the sample may grow: index 227 of LEISTE and index 63 of GAME have to
    // exist.
    EXPECT_GE(t.section("LEISTE").size(), 228u);
    EXPECT_GE(t.section("GAME").size(), 64u);
    EXPECT_EQ(t.section("PLAYCOL").at(0), "Red player");
}

}  // namespace
