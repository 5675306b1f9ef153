/*
 * Tests the text catalogue from its line parser up to the language that is in force for the whole
 * program. The first tests work on catalogue values alone: parsing, merging, built-in languages
 * and the rule for codes. Those on the Language fixture write .lang files into a temporary folder,
 * call set_language, then read the result through tr, has_text and error_text. That language is
 * shared state, so the fixture puts English back after each test. The last test compares the
 * embedded catalogues with each other and with the keys found in the source tree.
 */
#include "ui/catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"

namespace tu = tavro::ui;
namespace hc = halvkit::core;
namespace fs = std::filesystem;

namespace {

// An ofstream does not create folders, so the parents are made first. Binary mode keeps line feeds
// as single bytes on each platform, which the size test relies on.
void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // test calls set_language.
    std::ofstream(path, std::ios::binary) << text;
}

// Gives the raw file text instead of a parsed catalogue, because check_catalogue needs the lines
// as written. The length comes from the row and not from a terminator.
std::string builtin_text(std::string_view code) {
    for (const tu::EmbeddedFile& row : tu::locales::kEmbeddedFiles) {
        if (code == row.name) return std::string(reinterpret_cast<const char*>(row.data), row.size);
    }
    // An unknown code gives an empty text, which parses to a catalogue without keys.
    return {};
}

// The keys of every tr("...") and tr_utf8("...") call written with a literal key.
std::vector<std::string> literal_keys(const std::string& source) {
    std::vector<std::string> keys;
    // The cast matters: isalnum on a negative char, such as a byte above 127 in a comment, is
    // undefined.
    const auto is_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // The two searches cannot find the same call twice, since "tr_utf8(" does not contain "tr(".
    // Keys come grouped by spelling, and a key used twice is listed twice.
    for (const std::string call : {"tr(", "tr_utf8("}) {
        for (std::size_t at = source.find(call); at != std::string::npos;
             at = source.find(call, at + call.size())) {
            // Drops names that merely end in tr, such as "str(", while "tu::tr(" passes because a
            // colon is no name character. The continue still runs the loop's step, so the search
            // moves on.
            if (at > 0 && is_name(source[at - 1])) continue;
            std::size_t quote = at + call.size();
            while (quote < source.size() && std::isspace(static_cast<unsigned char>(source[quote]))) ++quote;
            // A call whose argument does not begin with a quote builds its key at run time and
            // cannot be checked here.
            if (quote >= source.size() || source[quote] != '"') continue;
            // For tr( "a.b" the match is at 0, the quote at 4 and the end at 8, so three
            // characters from 5 on give a.b.
            const std::size_t end = source.find('"', quote + 1);
            if (end != std::string::npos) keys.push_back(source.substr(quote + 1, end - quote - 1));
        }
    }
    return keys;
}

// Every test leaves English in force, as a fresh program has it.
class Language : public ::testing::Test {
protected:
    // Without a user folder and packages only the built-in English is left, so texts a test loaded
    // from its own files cannot leak into the next test.
    void TearDown() override { EXPECT_TRUE(tu::set_language("en", {}, {})); }
    tavro_test::TempFolder folder{"ui_language"};
};

}  // namespace

TEST(Catalogue, ParsesLinesOfKeyAndText) {
    using Texts = decltype(tu::Catalogue::texts);
    // A line is split at its first equals sign, so "a = b = c" gives the text "b = c" and "a==b"
    // gives "=b". Escapes are read from left to right: two backslashes before an n become one
    // backslash and an n, not a line feed. UTF-8 turns into one byte a character: C3 84 becomes C4
    // and E2 82 AC becomes 80, while the arrow and a cut-off C3 vanish.
    const struct {
        const char* label;
        std::string file;
        Texts texts;
    } cases[] = {
        {"empty", "", {}},
        {"only a byte-order mark", "\xEF\xBB\xBF", {}},
        {"byte-order mark then a line",
         "\xEF\xBB\xBF"
         "a = b",
         {{"a", "b"}}},
        {"blanks and tabs trimmed", "  \ta b\t =  c d \t\n", {{"a b", "c d"}}},
        {"second equals sign kept", "a = b = c", {{"a", "b = c"}}},
        {"no blanks", "a==b", {{"a", "=b"}}},
        {"empty text", "a =\nb=", {{"a", ""}, {"b", ""}}},
        {"line starting with equals", "= b\n  = c", {}},
        {"line without equals", "abc\nd = e", {{"d", "e"}}},
        {"indented comment", "   # a = b\n#c=d", {}},
        {"key of blanks", " \t = x", {}},
        {"line feed escape", "a = x\\ny", {{"a", "x\ny"}}},
        {"backslash escape", "a = x\\\\ny", {{"a", "x\\ny"}}},
        {"other escapes stay", "a = x\\ty\\", {{"a", "x\\ty\\"}}},
        {"carriage returns", "a = b\r\nc = d\r\n\r\n", {{"a", "b"}, {"c", "d"}}},
        {"umlaut as one byte", "a = \xC3\x84pfel \xE2\x82\xAC", {{"a", "\xC4pfel \x80"}}},
        {"characters the code page lacks dropped", "a = x\xE2\x86\x92y\xC3", {{"a", "xy"}}},
        {"repeated key: the later wins", "a = 1\nb = 2\na = 3", {{"a", "3"}, {"b", "2"}}},
        {"key taken as written", "A.b = 1\na.b = 2", {{"A.b", "1"}, {"a.b", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole map is compared, so a key the parser should have passed over fails the row
        // too.
        EXPECT_EQ(tu::Catalogue::parse(c.file).texts, c.texts);
    }
}

TEST(Catalogue, FindKeysAndMerge) {
    tu::Catalogue a = tu::Catalogue::parse("b = 1\na = 2\nZ = 3");
    // Keys come in byte order and not in file order: 'Z' is 5A and stands before 'a', which is 61.
    EXPECT_EQ(a.keys(), (std::vector<std::string>{"Z", "a", "b"}));
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(a.find("a"), nullptr);
    EXPECT_EQ(*a.find("a"), "2");
    EXPECT_EQ(a.find("c"), nullptr);
    // Merging replaces the text of a key both sides have, adds new keys and leaves the rest: a
    // changes, c arrives, b stays 1.
    a.merge(tu::Catalogue::parse("a = new\nc = 4"));
    EXPECT_EQ(*a.find("a"), "new");
    EXPECT_EQ(*a.find("b"), "1");
    EXPECT_EQ(*a.find("c"), "4");
}

TEST(Catalogue, BuiltInLanguages) {
    EXPECT_EQ(tu::builtin_languages(), (std::vector<std::string>{"de", "en"}));
    // Codes are matched without regard to case.
    EXPECT_EQ(*tu::builtin_catalogue("EN").find("language.name"), "English");
    EXPECT_EQ(*tu::builtin_catalogue("De").find("language.name"), "Deutsch");
    EXPECT_EQ(*tu::builtin_catalogue("de").find("language.detect"), "Roter Spieler");
    EXPECT_EQ(*tu::builtin_catalogue("en").find("language.detect"), "Red Player|Red player");
    // A code must match in full: a prefix, an empty code and a longer code each give an empty
    // catalogue and not the nearest language.
    EXPECT_TRUE(tu::builtin_catalogue("e").texts.empty());
    EXPECT_TRUE(tu::builtin_catalogue("").texts.empty());
    EXPECT_TRUE(tu::builtin_catalogue("eng").texts.empty());
}

TEST(Catalogue, LanguageCodes) {
    // Letters, digits, '-' and '_' pass, up to 16 characters; the last entry has exactly 16.
    for (const char* good : {"en", "de", "DE", "pt-br", "zh_hans", "x", "a234567890123456"}) {
        EXPECT_TRUE(tu::is_language_code(good)) << good;
    }
    // The code becomes part of a file name, as in "de.lang", so separators, dots and colons are
    // refused along with blanks and bytes beyond ASCII. The entry of digits is 17 characters long,
    // one too many.
    for (const char* bad :
         {"", "../x", "a/b", "a\\b", "a.b", "..", "de ", "a2345678901234567", "d\xE9", "a:b"}) {
        EXPECT_FALSE(tu::is_language_code(bad)) << bad;
    }
}

// The layers, from weakest to strongest, are built-in English, the built-in catalogue of the
// language, the packages in list order and the user's folder. Packages keep their files under
// "locale"; the user's file lies directly in the folder.
TEST_F(Language, LaterSourcesWin) {
    const fs::path first = folder.path / "first";
    const fs::path second = folder.path / "second";
    const fs::path user = folder.path / "user";
    // Each key is given by one more source than the one before: io by the first package, damaged
    // by both, limit by the user as well. The text tr returns thus names the layer that won.
    write_text(first / "locale" / "de.lang",
               "error.io = first\nerror.damaged = first\nerror.limit = first\n");
    write_text(second / "locale" / "de.lang", "error.damaged = second\nerror.limit = second\n");
    write_text(user / "de.lang", "error.limit = user \xC3\xBC\n");
    // A package folder that does not exist is passed over and does not make the call fail.
    const std::vector<fs::path> packages = {first, second, folder.path / "no-such-package"};

    ASSERT_TRUE(tu::set_language("de", user, packages));
    EXPECT_EQ(tu::current_language(), "de");
    EXPECT_EQ(tu::tr("error.io"), "first");
    EXPECT_EQ(tu::tr("error.damaged"), "second");
    EXPECT_EQ(tu::tr("error.limit"), "user \xFC");
    // None of the written files has this key, so the built-in German shows through from below.
    EXPECT_EQ(tu::tr("error.not_found"), "die Datei existiert nicht");

    // Each call starts again from English: the packages' texts are gone.
    ASSERT_TRUE(tu::set_language("de", {}, {}));
    EXPECT_EQ(tu::tr("error.io"), "die Datei konnte nicht gelesen oder geschrieben werden");
    // A code without a catalogue anywhere gives English, under its own code.
    ASSERT_TRUE(tu::set_language("fr", user, packages));
    EXPECT_EQ(tu::current_language(), "fr");
    EXPECT_EQ(tu::tr("language.name"), "English");
}

// The code is lowered before the file name is built from it, and current_language reports the
// lowered form.
TEST_F(Language, CapitalsAreLowered) {
    write_text(folder.path / "pt-br.lang", "language.name = Portugu\xC3\xAAs\n");
    write_text(folder.path / "PT-BR.lang", "language.name = wrong\n");
    ASSERT_TRUE(tu::set_language("PT-Br", folder.path, {}));
    EXPECT_EQ(tu::current_language(), "pt-br");
    EXPECT_EQ(tu::tr("language.name"), "Portugu\xEAs");
    ASSERT_TRUE(tu::set_language("DE", {}, {}));
    EXPECT_EQ(tu::tr("language.name"), "Deutsch");
}

TEST_F(Language, RefusedCodesChangeNothingAndReadNothing) {
    const fs::path user = folder.path / "locale";
    // This file lies where "../x" would lead from the user folder, and the next one where "a/b"
    // would. Were either read, its text would show up below.
    write_text(folder.path / "x.lang", "language.name = escaped\n");
    write_text(user / "a" / "b.lang", "language.name = below\n");
    write_text(user / "de.lang", "language.name = Deutsch (user)\n");
    // The user's text differs from the built-in "Deutsch", so a refused call that reloaded or
    // reset the language would be noticed, and not only one that switched it.
    ASSERT_TRUE(tu::set_language("de", user, {}));
    // The run of letters is 17 long, one over the limit. "de" with a line feed shows that a code
    // is not trimmed into a valid one.
    for (const std::string code : {"../x", "a/b", "", "abcdefghijklmnopq", "de\n", ".."}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(tu::set_language(code, user, {}));
        EXPECT_EQ(tu::current_language(), "de");
        EXPECT_EQ(tu::tr("language.name"), "Deutsch (user)");
    }
}

TEST_F(Language, OversizedFilesArePassedOver) {
    std::string big = "language.name = big\n";
    // The filler forms a single comment line after the first line, so the content stays valid and
    // size alone decides.
    big.resize(tu::kMaxCatalogueFileSize + 1, '#');
    write_text(folder.path / "big" / "en.lang", big);
    // One byte less is exactly the limit, which is still read.
    big.resize(tu::kMaxCatalogueFileSize);
    write_text(folder.path / "fits" / "en.lang", big);
    // An oversized file does not make the call fail; the built-in text stays.
    ASSERT_TRUE(tu::set_language("en", folder.path / "big", {}));
    EXPECT_EQ(tu::tr("language.name"), "English");
    ASSERT_TRUE(tu::set_language("en", folder.path / "fits", {}));
    EXPECT_EQ(tu::tr("language.name"), "big");
    // A folder of that name is no file.
    fs::create_directories(folder.path / "dir" / "en.lang");
    ASSERT_TRUE(tu::set_language("en", folder.path / "dir", {}));
    EXPECT_EQ(tu::tr("language.name"), "English");
}

TEST_F(Language, MissingKeysShowAsThemselvesAndStay) {
    const std::string& first = tu::tr("no.such.key");
    EXPECT_EQ(first, "no.such.key");
    // Addresses are compared, not texts: a missing key is stored once and tr returns a reference
    // to that copy.
    EXPECT_EQ(&tu::tr("no.such.key"), &first);
    ASSERT_TRUE(tu::set_language("de", {}, {}));
    // The stored copy outlives a change of language, so a reference to it stays valid.
    EXPECT_EQ(&tu::tr("no.such.key"), &first);
}

TEST_F(Language, OnlyCatalogueTextsCountAsTexts) {
    write_text(folder.path / "de.lang", "own.key = eigen\n");
    ASSERT_TRUE(tu::set_language("de", folder.path, {}));
    EXPECT_TRUE(tu::has_text("own.key"));
    // The user's file adds to the built-in texts and does not replace them as a whole.
    EXPECT_TRUE(tu::has_text("net.colour.number"));
    // A key tr gave back as itself is no text.
    EXPECT_EQ(tu::tr("no.text.here"), "no.text.here");
    EXPECT_FALSE(tu::has_text("no.text.here"));
    ASSERT_TRUE(tu::set_language("en", {}, {}));
    // Switching drops texts that only the German user file had.
    EXPECT_FALSE(tu::has_text("own.key"));
}

TEST_F(Language, PlaceholdersAreFilledOnce) {
    write_text(folder.path / "en.lang",
               "test.fill = a{1}b{2}c{3}|{0}|{10}|{x|{\n"
               "test.twice = {1}{1}\n");
    ASSERT_TRUE(tu::set_language("en", folder.path, {}));
    // {1} and {2} take the arguments, counted from one. {3} has no argument and vanishes, while
    // {0}, {10} and unclosed braces are no placeholders and stay.
    EXPECT_EQ(tu::tr("test.fill", {"X", "Y"}), "aXbYc|{0}|{10}|{x|{");
    // Inserted text is not scanned again, so an argument that looks like a placeholder comes out
    // as it is.
    EXPECT_EQ(tu::tr("test.twice", {"{1}"}), "{1}{1}");
    // With no arguments the placeholder at the end vanishes too, leaving the blank before it.
    EXPECT_EQ(tu::tr("error.limit", {}), "more than the game holds: ");
    // A missing key is filled like a text.
    EXPECT_EQ(tu::tr("no.such.{1}", {"x"}), "no.such.x");
}

TEST_F(Language, ErrorTextsByKindWithTheirLogLines) {
    // Limit and script carry the error's own message; the others have a fixed text. Damaged and
    // invalid share one, and cancelled and numbers outside the enumeration fall back to the
    // platform text.
    const struct {
        hc::ErrorKind kind;
        std::string text;
    } cases[] = {
        {hc::ErrorKind::io, "the file could not be read or written"},
        {hc::ErrorKind::not_found, "the file does not exist"},
        {hc::ErrorKind::damaged, "the file is damaged or no savegame"},
        {hc::ErrorKind::invalid, "the file is damaged or no savegame"},
        {hc::ErrorKind::limit, "more than the game holds: 5 \xFC ships"},
        {hc::ErrorKind::unsupported, "the file needs a newer Tavrolan or other game data"},
        {hc::ErrorKind::platform, "the system refused"},
        {hc::ErrorKind::script, "a mod script failed: 5 \xFC ships"},
        {hc::ErrorKind::cancelled, "the system refused"},
        {static_cast<hc::ErrorKind>(99), "the system refused"},
        {static_cast<hc::ErrorKind>(-1), "the system refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ::testing::internal::CaptureStderr();
        // The context goes to the log line only, never into the returned text.
        const std::string text = tu::error_text(hc::Error{c.kind, "5 \xC3\xBC ships"}, "loading game00.gam");
        // The log keeps the message in UTF-8, C3 BC, while the returned text has the single byte
        // FC.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "loading game00.gam: 5 \xC3\xBC ships\n");
        EXPECT_EQ(text, c.text);
    }
    ASSERT_TRUE(tu::set_language("de", {}, {}));
    ::testing::internal::CaptureStderr();
    // The log line keeps its form in German; only the returned text is translated.
    EXPECT_EQ(tu::error_text(hc::Error{hc::ErrorKind::limit, "x"}, std::string_view("ctx\0more", 3)),
              "mehr, als das Spiel fasst: x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ctx: x\n");
}

TEST(CheckCatalogue, ReportsProblemLinesByNumber) {
    // Comments and empty lines count though they are not reported, so the numbers match the lines
    // of the file. Which placeholders are allowed depends on the key: error.limit may use {1},
    // error.io none.
    const std::string file =
        "\xEF\xBB\xBF"
        "no equals here\n"
        "# a comment\n"
        "\n"
        "error.limit = mehr: {2}\n"
        "error.limit = mehr: {1} {0} {10}\n"
        "error.io = {1}\n"
        "unknown.key = x\n"
        "  = nothing\n"
        "error.script = {1}{9}\r\n"
        "error.damaged = kaputt";
    // The first entry shows that problems are appended and the list is not cleared.
    std::vector<std::string> problems = {"kept"};
    tu::check_catalogue(file, "de.lang", problems);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "kept",
                            "de.lang line 1: is no \"key = text\" line and is passed over",
                            "de.lang line 4: 'error.limit' uses {2}, which the game does not fill in there",
                            "de.lang line 6: 'error.io' uses {1}, which the game does not fill in there",
                            "de.lang line 7: 'unknown.key' is no text of Tavrolan; nothing shows it",
                            "de.lang line 8: is no \"key = text\" line and is passed over",
                            "de.lang line 9: 'error.script' uses {9}, which the game does not fill in there",
                        }));
}

// The shipped catalogues: German has every English key but the seven that
// fall back on purpose, both pass the check, and every key the sources look up
// has an English text.
TEST(BuiltInCatalogues, AreCompleteAndClean) {
    // Both are parsed on their own, because tr would show English for a missing German key and
    // hide the gap.
    const tu::Catalogue english = tu::Catalogue::parse(builtin_text("en"));
    const tu::Catalogue german = tu::Catalogue::parse(builtin_text("de"));
    const std::set<std::string> fallbacks = {
        "keys.group_digits",      "keys.modifier.alt", "keys.name.escape", "keys.name.keypad_plus",
        "keys.name.keypad_minus", "keys.name.tab",     "keys.name.pause"};
    for (const std::string& key : english.keys()) {
        // These keys are only excused: a German text for one of them would not fail the test.
        if (fallbacks.count(key) == 0) {
            EXPECT_NE(german.find(key), nullptr) << key;
        }
    }
    for (const std::string& key : german.keys()) EXPECT_NE(english.find(key), nullptr) << key;
    for (const char* code : {"de", "en"}) {
        std::vector<std::string> problems;
        tu::check_catalogue(builtin_text(code), code, problems);
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
    }

    std::size_t found = 0;
    for (const char* folder :
         {"halvkit", "assets", "sim", "render", "ui", "audio", "net", "editor", "script", "app"}) {
        const fs::path root = fs::path(TAVRO_SOURCE_DIR) / folder;
        // The directory iterator throws on a folder that does not exist.
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            auto bytes = hc::read_file(entry.path());
            ASSERT_TRUE(bytes.ok());
            const std::string source(bytes.value().begin(), bytes.value().end());
            for (const std::string& key : literal_keys(source)) {
                ++found;
                EXPECT_NE(english.find(key), nullptr) << key << " in " << entry.path();
            }
        }
    }
    // With a wrong source folder each root would be skipped and nothing checked; the lower bound
    // keeps the test from passing that way.
    EXPECT_GE(found, 7u);
}
