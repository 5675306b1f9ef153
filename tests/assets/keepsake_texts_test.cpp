/*
 * Checks the reading of texts.xml and the use made of its texts. Parsing builds two maps, from the
 * primary name of a language to its number and from a line number to its translations, and the
 * lookups work on both. A text is found by line and language with English as the fallback, line
 * numbers are found from a text in the other direction, and references within a text are filled in
 * by the same lookup. When the XML sits in an archive, load fetches it from there first.
 */
#include "assets/keepsake_texts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/rda_writer.h"
#include "tools/halvwrite/texts_xml.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
namespace hw = halvwrite;

namespace {

// A failed parse is recorded with its message and gives empty texts, so the calling test goes on.
ta::KeepsakeTexts parsed(std::string_view xml) {
    auto r = ta::KeepsakeTexts::parse(xml);
    EXPECT_TRUE(r.ok()) << (!r.ok() ? r.error().message : "");
    return r.ok() ? std::move(r).value() : ta::KeepsakeTexts{};
}

// Takes the attribute as raw text, so that a case can pass one that is misspelt, unquoted or out
// of range.
std::string line(std::string_view id_attribute, std::string_view translations) {
    return "<line " + std::string(id_attribute) + ">" + std::string(translations) + "</line>";
}

// Puts the text in without escaping it, unlike the writer's texts_xml. Cases with references or
// tags rely on reaching the parser unchanged.
std::string translation(int language, std::string_view text) {
    return "<translation languageID=\"" + std::to_string(language) + "\">" + std::string(text) +
           "</translation>";
}

// English 1, German 2, French 3.
const std::vector<hw::TextsXmlLanguage> kLanguages = {{1, "en"}, {2, "de-DE"}, {3, "FR"}};

}  // namespace

TEST(KeepsakeTexts, ParsesWhatTheWriterWrites) {
    const std::string xml = hw::texts_xml(
        {{1, "en-US"}, {2, "de_DE"}},
        {{1001, {{1, "The Atoll"}, {2, "Das Atoll"}}}, {1002, {{1, "Line one\nline two & <more>"}}}});
    const ta::KeepsakeTexts texts = parsed(xml);
    // Languages are kept under their primary names: en-US becomes en and de_DE becomes de. The
    // name asked for is shortened the same way, which is why de-AT finds the German text.
    EXPECT_EQ(texts.languages, (std::map<std::string, std::int32_t>{{"en", 1}, {"de", 2}}));
    EXPECT_EQ(texts.text(1001, "de"), "Das Atoll");
    EXPECT_EQ(texts.text(1001, "de-AT"), "Das Atoll");
    EXPECT_EQ(texts.text(1001, "en"), "The Atoll");
    // The writer stores line feeds as CR LF; carriage returns are dropped.
    EXPECT_EQ(texts.text(1002, "en"), "Line one\nline two & <more>");
    // An unknown line gives no value, which differs from a line with an empty text.
    EXPECT_EQ(texts.text(9999, "en"), std::nullopt);
}

TEST(KeepsakeTexts, FallsBackToEnglish) {
    const ta::KeepsakeTexts texts = parsed(
        hw::texts_xml({{1, "en-GB"}, {2, "de"}}, {{5, {{1, "only English"}}}, {6, {{2, "nur Deutsch"}}}}));
    EXPECT_EQ(texts.text(5, "de"), "only English");
    EXPECT_EQ(texts.text(5, "fr"), "only English");
    EXPECT_EQ(texts.text(6, "de"), "nur Deutsch");
    // The fallback goes to English and no further: the German text is not offered to someone who
    // asked for French.
    EXPECT_EQ(texts.text(6, "fr"), std::nullopt);
    EXPECT_EQ(texts.text(6, "en"), std::nullopt);

    // Without language elements, English is number 1 and everything else matches nothing.
    const ta::KeepsakeTexts bare =
        parsed(line("lineID=\"7\"", translation(1, "one") + translation(2, "two")));
    EXPECT_TRUE(bare.languages.empty());
    EXPECT_EQ(bare.text(7, "en"), "one");
    // The text of language 2 stays out of reach, because no element ties de to that number.
    EXPECT_EQ(bare.text(7, "de"), "one");
}

TEST(KeepsakeTexts, TheFirstLanguageOfAPrimaryNameWins) {
    // en is declared three times in different spellings, and number 4 from the first stays. The
    // first fr has no valid number and does not count, so 7 is taken.
    const ta::KeepsakeTexts texts = parsed(
        "<language languageID=\"4\">EN-gb</language><language languageID=\"5\">en_US</language>"
        "<language languageID=\"6\">en</language><language languageID=\"x\">fr</language>"
        "<language languageID=\"7\">fr</language><language languageID=\"8\">de" +
        line("lineID=\"1\"", translation(4, "British") + translation(1, "one") + translation(7, "French")));
    EXPECT_EQ(texts.languages.at("en"), 4);
    EXPECT_EQ(texts.languages.at("fr"), 7);
    EXPECT_EQ(texts.languages.count("de"), 0u);  // no end tag
    // English is number 4 here, so the translation numbered 1 is not used; 1 means English only
    // when no element declares it.
    EXPECT_EQ(texts.text(1, "en-US"), "British");
    EXPECT_EQ(texts.text(1, "FR_ca"), "French");
    // The name is cut at the first hyphen or underscore and put into lower case. A dot does not
    // end it, so de.UTF-8@euro is cut at its hyphen and leaves de.utf.
    EXPECT_EQ(ta::KeepsakeTexts::primary_language("Pt_BR.UTF-8"), "pt");
    EXPECT_EQ(ta::KeepsakeTexts::primary_language("de.UTF-8@euro"), "de.utf");
}

TEST(KeepsakeTexts, TheLaterTranslationOfAPairWins) {
    const ta::KeepsakeTexts texts =
        parsed(line("lineID=\"3\"", translation(1, "first") + translation(1, "second")) +
               line("lineID=\"3\"", translation(2, "zweite")));
    EXPECT_EQ(texts.text(3, "en"), "second");
    EXPECT_EQ(texts.lines.at(3).size(), 2u);
}

TEST(KeepsakeTexts, DecodesReferences) {
    struct Case {
        const char* raw;
        const char* text;
    };
    // Decoding is a single pass, so &amp;lt; ends as &lt; and not as <. What cannot be decoded
    // stays as written: unknown names, number 0 and anything above 1114111, which is 0x10FFFF. A
    // reference may have nine characters between & and ;, so # with eight digits is decoded and #
    // with nine is not. After a stray & the search goes on, and later references still count.
    // Carriage returns are dropped, even those written as &#13;.
    const Case cases[] = {
        {"&lt;b&gt;", "<b>"},
        {"&quot;&apos;&amp;", "\"'&"},
        {"&amp;lt;", "&lt;"},
        {"&#228;", "\xC3\xA4"},
        {"&#xE4;&#Xe4;", "\xC3\xA4\xC3\xA4"},
        {"&#65;&#x1F600;", "A\xF0\x9F\x98\x80"},
        {"&#xD800;", "\xED\xA0\x80"},
        {"&#0;", "&#0;"},
        {"&#x110000;", "&#x110000;"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        {"&#2a8;", "&#2a8;"},
        {"&#;&#x;", "&#;&#x;"},
        {"&unknown;", "&unknown;"},
        {"&abcdefghi;", "&abcdefghi;"},
        {"&#00000065;", "A"},
        {"&#000000065;", "&#000000065;"},
        {"&abcdefghij;&lt;", "&abcdefghij;<"},
        {"a & b; &lt;", "a & b; <"},
        {"a\r\nb&#13;c", "a\nbc"},
        {"<b>tag</b>", "<b>tag</b>"},
        {"trailing &", "trailing &"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const ta::KeepsakeTexts texts = parsed(line("lineID=\"1\"", translation(1, c.raw)));
        EXPECT_EQ(texts.text(1, "en"), std::string(c.text));
    }
}

TEST(KeepsakeTexts, ReadsOnlyWellFormedNumbers) {
    struct Case {
        const char* label;
        std::string xml;
        std::optional<int> line;  // the line number that holds "text", if any
    };
    // The number may be negative and must fit 32 bits. The attribute is found by the end of its
    // name, so XlineID serves as well. The smallest value is written as a difference because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        {"plain", line("lineID=\"12\"", translation(1, "text")), 12},
        {"negative", line("lineID=\"-12\"", translation(1, "text")), -12},
        {"among other attributes", line("id=\"1\" lineID=\"13\" x=\"2\"", translation(1, "text")), 13},
        {"longer name ending alike", line("XlineID=\"14\"", translation(1, "text")), 14},
        {"largest 32-bit", line("lineID=\"2147483647\"", translation(1, "text")), 2147483647},
        {"smallest 32-bit", line("lineID=\"-2147483648\"", translation(1, "text")), -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ta::KeepsakeTexts texts = parsed(c.xml + line("lineID=\"99\"", translation(1, "keep")));
        EXPECT_EQ(texts.text(*c.line, "en"), "text");
    }
    const std::string unread[] = {
        line("lineID=12", translation(1, "text")),
        line("lineID=\"12 \"", translation(1, "text")),
        line("lineID=\"\"", translation(1, "text")),
        line("lineID=\"-\"", translation(1, "text")),
        line("lineID=\"2147483648\"", translation(1, "text")),
        line("lineID=\"4294967297\"", translation(1, "text")),
        line("lineID=\"12\"", "<translation languageID=\"99999999999\">text</translation>"),
        line("lineID=\"12\"", "<translation>text</translation>"),
        "<line>" + translation(1, "text") + "</line>",
        "<lines lineID=\"12\">" + translation(1, "text") + "</lines>",
    };
    for (const std::string& xml : unread) {
        SCOPED_TRACE(xml);
        const ta::KeepsakeTexts texts = parsed(xml + line("lineID=\"99\"", translation(1, "keep")));
        ASSERT_EQ(texts.lines.size(), 1u);
        EXPECT_EQ(texts.lines.begin()->first, 99);
    }
}

TEST(KeepsakeTexts, SkipsTranslationsWithoutTheirEnd) {
    const ta::KeepsakeTexts texts =
        parsed(line("lineID=\"1\"", translation(1, "one") + "<translation languageID=\"2\">open") +
               line("lineID=\"2\"", translation(1, "two")));
    EXPECT_EQ(texts.text(1, "en"), "one");
    EXPECT_EQ(texts.lines.at(1).size(), 1u);
    EXPECT_EQ(texts.text(2, "en"), "two");
}

TEST(KeepsakeTexts, RefusesFilesWithoutLinesOrWithAnOpenLine) {
    struct Case {
        const char* label;
        std::string xml;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "texts.xml has no lines"},
        {"only languages", "<language languageID=\"1\">en</language>", "texts.xml has no lines"},
        {"lines without numbers",
         line("lineID=\"a\"", translation(1, "x")) + line("id=\"1\"", translation(1, "y")),
         "texts.xml has no lines"},
        {"line without translations", line("lineID=\"1\"", "text"), "texts.xml has no lines"},
        {"line tag without >", line("lineID=\"1\"", translation(1, "x")) + "<line lineID=\"2\"",
         "texts.xml: a line without its end"},
        {"line without </line>",
         line("lineID=\"1\"", translation(1, "x")) + "<line lineID=\"2\">" + translation(1, "y"),
         "texts.xml: a line without its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = ta::KeepsakeTexts::parse(c.xml);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(KeepsakeTexts, FindAllListsAskedLanguageThenEnglishThenAny) {
    const ta::KeepsakeTexts texts = parsed(
        hw::texts_xml(kLanguages, {
                                      {5, {{1, "Atoll"}, {2, "Insel"}}},    // English only
                                      {10, {{1, "Reef"}, {2, "atoll"}}},    // German
                                      {20, {{1, "ATOLL"}}},                 // German falls back to English
                                      {30, {{1, "Island"}, {3, "Atoll"}}},  // French only
                                      {40, {{2, "Atoll island"}}},          // more than the sought text
                                      {50, {{2, "Atoll"}, {1, "atoll"}}},   // German and English, listed once
                                  }));
    // Matches in the asked language come first, then English ones, then those of other languages,
    // each group by rising number. German gives 10 and 50, and also 20, whose German text falls
    // back to English; then 5 matches in English and 30 in French. A line found in one group is
    // not listed again. Case does not matter, but the whole text must match, so 40 is left out.
    EXPECT_EQ(texts.find_all("atoll", "de_DE"), (std::vector<std::int32_t>{10, 20, 50, 5, 30}));
    EXPECT_EQ(texts.find_all("Atoll", "en"), (std::vector<std::int32_t>{5, 20, 50, 10, 30}));
    EXPECT_EQ(texts.find_all("ATOLL", "fr"), (std::vector<std::int32_t>{5, 20, 30, 50, 10}));
    EXPECT_TRUE(texts.find_all("Atol", "en").empty());
}

TEST(KeepsakeTexts, ExpandFillsKnownReferencesOnly) {
    const ta::KeepsakeTexts texts = parsed(hw::texts_xml(
        kLanguages, {{1, {{1, "one"}, {2, "eins"}}}, {2, {{1, "two [[1]]"}}}, {-3, {{1, "minus three"}}}}));
    struct Case {
        const char* text;
        const char* language;
        const char* expanded;
    };
    // A reference is two brackets around a number and nothing else. One that is malformed, too
    // large for 32 bits or without a text stays as it stands. In [[[[1]] the inner pair of
    // brackets counts and the outer one is kept. As inserted text is not searched, texts that
    // refer to each other cannot cause an endless loop.
    const Case cases[] = {
        {"no references", "en", "no references"},
        {"[[1]]", "en", "one"},
        {"[[1]] and [[1]]", "de", "eins and eins"},
        {"[[2]]", "de", "two [[1]]"},  // an inserted text is not searched again
        {"[[-3]]!", "en", "minus three!"},
        {"[[4]] [[1]]", "en", "[[4]] one"},
        {"[[x1]] [[1a]] [[ 1]] [[]]", "en", "[[x1]] [[1a]] [[ 1]] [[]]"},
        {"[[[[1]]", "en", "[[one"},
        {"[[1]", "en", "[[1]"},
        {"[[1]]]]", "en", "one]]"},
        {"[[99999999999]]", "en", "[[99999999999]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(texts.expand(c.text, c.language), c.expanded);
    }
}

TEST(KeepsakeTexts, LoadReadsTheTextsFromTheArchive) {
    const tavro_test::TempFolder temp("keepsake");
    const auto& dir = temp.path;
    const auto good = dir / "good.rda";
    const auto packed = dir / "packed.rda";
    const auto without = dir / "without.rda";
    const std::string xml = hw::texts_xml(kLanguages, {{1001, {{1, "The Atoll"}}}});
    ASSERT_TRUE(hc::write_file(good, hw::keepsake_archive(xml)).ok());
    hw::RdaBlock block;
    // The XML is stored as it is, but the entry also gets a figure of four times its length, and
    // load must then refuse it without parsing. The name has a backslash, yet the entry is found
    // as data/texts.xml.
    block.files = {hw::RdaFile{"data\\texts.xml", hw::Bytes(xml.begin(), xml.end()), {}, 4 * xml.size(), {}}};
    ASSERT_TRUE(hc::write_file(packed, hw::write_rda_archive({block}).bytes).ok());
    // A valid archive whose one block has no files. The missing entry is reported as not found,
    // which keeps it apart from damage.
    ASSERT_TRUE(hc::write_file(without, hw::write_rda_archive({hw::RdaBlock{}}).bytes).ok());

    auto loaded = ta::KeepsakeTexts::load(good);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    // The archive holds only English for this line, so the lookup by de also shows that the
    // fallback works on loaded texts.
    EXPECT_EQ(loaded.value().text(1001, "de"), "The Atoll");

    struct Case {
        std::filesystem::path path;
        hc::ErrorKind kind;
        std::string message;
    };
    // Each message starts with the path of the archive. The last file was never written, and the
    // end of its message comes from the standard library, since the wording depends on the system.
    const Case cases[] = {
        {packed, hc::ErrorKind::damaged, packed.native() + ": data/texts.xml is compressed or encrypted"},
        {without, hc::ErrorKind::not_found, without.native() + ": data/texts.xml is not in the archive"},
        {dir / "missing.rda", hc::ErrorKind::not_found,
         (dir / "missing.rda").native() + ": " +
             std::make_error_code(std::errc::no_such_file_or_directory).message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = ta::KeepsakeTexts::load(c.path);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
    }
}
