/*
 * Pins the rules that the package data files share: how a file is parsed into tables, which entry
 * names are valid, how warnings name file and line, and how translated names are read and chosen.
 * The helpers are called directly, while apply_graphics_file stands in for a whole reader in the
 * first two tests. Problems do not end in an error value; they are appended to a list of warnings,
 * whose exact text is compared because it is what a package's author gets to see.
 */
#include "assets/data_file_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/goods.h"
#include "assets/original_names.h"
#include "assets/package_images.h"

namespace tavro::assets {
namespace {

namespace hc = halvkit::core;
using Lines = std::vector<std::string>;

TEST(DataFileFrame, EmptyAndCommentOnlyFilesDeclareNothing) {
    for (const char* text : {"", "\n\n", "# nothing here\n   \n\t# nor here\n"}) {
        SCOPED_TRACE(text);
        std::vector<PackageImage> images;
        Lines warnings;
        // The folder need not exist: nothing is declared, so there is no image file to open.
        apply_graphics_file(images, "pk", "/nowhere", text, warnings);
        EXPECT_TRUE(images.empty());
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(DataFileFrame, KeysBeforeTheFirstHeaderBelongToATableWithoutAName) {
    std::vector<PackageImage> images;
    Lines warnings;
    apply_graphics_file(images, "pk", "/nowhere", "width = 4\nheight = 1\n[x]\nimage = 5\n", warnings);
    EXPECT_EQ(warnings,
              (Lines{
                  "pk/graphics.toml line 0: []: an image's name holds only lower case letters, digits "
                  "and '_'",
                  "pk/graphics.toml line 4: 'image' is the path of a PNG file in the package, folders "
                  "split by '/'",
              }));
}

// A parse error gives up the whole file, hence no tables and exactly one warning. It names the
// line of the second occurrence for duplicates; text that is not UTF-8 is reported without a line.
TEST(DataFileFrame, AFileThatDoesNotParseIsOneWarning) {
    const struct {
        std::string text;
        std::string warning;
    } cases[] = {
        {"[a]\nx =\n", "pk/f.toml line 2: a value is missing"},
        {"[a]\n[a]\n", "pk/f.toml line 2: the table [a] is given twice"},
        {"[a]\nk = 1\nk = 2\n", "pk/f.toml line 3: 'k' is given twice"},
        {"k = \"\xFF\"\n", "pk/f.toml the file is not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Lines warnings;
        EXPECT_FALSE(parse_package_file("pk/f.toml", c.text, warnings));
        EXPECT_EQ(warnings, Lines{c.warning});
    }
    Lines none;
    // A UTF-8 byte order mark is passed over. Were it kept, it would stand before the bracket and
    // spoil the first header.
    const auto tables = parse_package_file("pk/f.toml", "\xEF\xBB\xBF[a]\nk = 1\n", none);
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->size(), 1u);
    EXPECT_TRUE(none.empty());
}

// Names have 1 to 64 characters out of a-z, 0-9 and '_'. A colon is refused because full_id uses
// it to join package and name, as in "pk:iron_2".
TEST(DataFileFrame, TheNamesOfDeclaredEntries) {
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"iron", true},
        {"iron_2", true},
        {"0_a_9", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"Iron", false},
        {"iron-ore", false},
        {"iron ore", false},
        {"pk:iron", false},
        {"", false},
        {"\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valid_entry_name(c.name), c.valid);
        hc::DataTable table{c.name, 7, {}};
        Lines warnings;
        EXPECT_EQ(check_entry_name(table, "pk/goods.toml", "a good's", warnings), c.valid);
        if (!c.valid) {
            EXPECT_EQ(warnings, Lines{"pk/goods.toml line 7: [" + c.name +
                                      "]: a good's name holds only lower case letters, digits and '_'"});
        }
    }
    EXPECT_EQ(full_id("pk", "iron_2"), "pk:iron_2");
}

// The prefixes end in a space, and an entry's prefix includes its quoted key, so a caller appends
// the rest of the sentence, such as the text of number_message.
TEST(DataFileFrame, PrefixesOfTablesAndEntries) {
    const hc::DataTable table{"x", 3, {}};
    const hc::DataEntry entry{"name.en", std::string("Iron"), 4};
    EXPECT_EQ(file_label("pk", "goods.toml"), "pk/goods.toml");
    EXPECT_EQ(table_prefix("pk/goods.toml", table), "pk/goods.toml line 3: ");
    EXPECT_EQ(entry_prefix("pk/goods.toml", entry), "pk/goods.toml line 4: 'name.en' ");
    EXPECT_EQ(number_message(1, 1024), "is a number from 1 to 1024");
    Lines warnings;
    warn_declared_twice(table, "pk/goods.toml", "pk:x", warnings);
    EXPECT_EQ(warnings, Lines{"pk/goods.toml line 3: pk:x is declared twice; the second is passed over"});
}

// An empty result means that the key is no name key. The language has 1 to 16 characters, lower
// case letters or '-'; digits, capitals and '_' are refused, and the part before the dot must be
// exactly "name".
TEST(DataFileFrame, NameKeysAndTheirLanguages) {
    const struct {
        std::string key;
        std::string language;
    } cases[] = {
        {"name.en", "en"},
        {"name.de", "de"},
        {"name.pt-br", "pt-br"},
        {"name." + std::string(16, 'q'), std::string(16, 'q')},
        {"name." + std::string(17, 'q'), ""},
        {"name.EN", ""},
        {"name.", ""},
        {"name.en_gb", ""},
        {"name.x1", ""},
        {"names.en", ""},
        {"name", ""},
        {"Name.en", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(name_key_language(c.key), c.language);
    }
}

// The order is the wanted language, then English, then a name that is there, and at last the
// fallback id. With German and English given, French gets "Iron"; with German alone it gets
// "Eisen".
TEST(DataFileFrame, ANameIsChosenForALanguageWithFallbacks) {
    const EntryNames both = {{"de", "Eisen"}, {"en", "Iron"}};
    EXPECT_EQ(name_in(both, "de", "pk:iron"), "Eisen");
    EXPECT_EQ(name_in(both, "fr", "pk:iron"), "Iron");
    EXPECT_EQ(name_in(both, "en", "pk:iron"), "Iron");
    EXPECT_EQ(name_in({{"de", "Eisen"}}, "fr", "pk:iron"), "Eisen");
    EXPECT_EQ(name_in({}, "fr", "pk:iron"), "pk:iron");
    EXPECT_EQ(name_in({}, "fr", ""), "");
    EXPECT_EQ(name_in({{"en", "A"}, {"de", "B"}, {"de", "C"}}, "de", ""), "B") << "the first of the language";
}

// Three outcomes are told apart: a name is taken and converted, a name key with a bad value is
// refused with a warning, and any other key is left to the caller without one. The UTF-8 pair C3
// BC becomes the single byte FC. A text that turns empty in the conversion is still taken, whereas
// one that is empty in the file is refused.
TEST(DataFileFrame, NameEntriesAreTextsInWindows1252) {
    const struct {
        hc::DataEntry entry;
        NameEntry result;
        EntryNames names;
        Lines warnings;
    } cases[] = {
        {{"name.de", std::string("M\xC3\xBChle"), 2}, NameEntry::taken, {{"de", "M\xFChle"}}, {}},
        // Nothing of it lies in Windows-1252: kept, and empty.
        {{"name.ja", std::string("\xE6\x97\xA5\xE6\x9C\xAC"), 3}, NameEntry::taken, {{"ja", ""}}, {}},
        {{"name.en", std::string(""), 4},
         NameEntry::refused,
         {},
         {"pk/goods.toml line 4: 'name.en' is a text"}},
        {{"name.en", std::int64_t{5}, 5},
         NameEntry::refused,
         {},
         {"pk/goods.toml line 5: 'name.en' is a text"}},
        {{"name.en", true, 6}, NameEntry::refused, {}, {"pk/goods.toml line 6: 'name.en' is a text"}},
        {{"name.EN", std::string("Iron"), 7}, NameEntry::not_a_name, {}, {}},
        {{"price", std::int64_t{5}, 8}, NameEntry::not_a_name, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.key);
        EntryNames names;
        Lines warnings;
        EXPECT_EQ(read_name_entry(c.entry, "pk/goods.toml", names, warnings), c.result);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(warnings, c.warnings);
    }
}

}  // namespace
}  // namespace tavro::assets
