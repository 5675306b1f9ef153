/*
 * These tests check how a language code is worked out for an installation: from the red player's
 * name in the game's texts, from the name of the language folder, or from a goggame information
 * file. detect_language, gog_language and info_file_language are tested singly, where an empty
 * string means no answer. The last test puts the sources together in installation_language, which
 * falls back to "en". Files are written to temporary folders that GameDirectory::root points at.
 */
#include "ui/language_detection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>

#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "tests/support/temp_folder.h"

namespace tavro::ui {
namespace {

assets::TextTable playcol(std::vector<std::string> lines) {
    assets::TextTable texts;
    texts.sections["PLAYCOL"] = std::move(lines);
    return texts;
}

TEST(LanguageDetection, TheRedPlayersNameTellsTheLanguage) {
    // The name stands in the second line here and in the first line below; case and surrounding
    // white space do not count.
    EXPECT_EQ(detect_language(playcol({"Blue player", "  red player \t\r"})), "en");
    EXPECT_EQ(detect_language(playcol({"ROTER SPIELER"})), "de");
    // An unknown name gives no answer rather than a guess. The last test relies on this to get
    // past the texts.
    EXPECT_EQ(detect_language(playcol({"Joueur rouge"})), "");
    EXPECT_EQ(detect_language(assets::TextTable{}), "");
}

TEST(LanguageDetection, AStoreEditionsInformationFileGivesItsFirstLanguage) {
    const tavro_test::TempFolder temp("gog_language");
    assets::GameDirectory directory;
    directory.root = temp.path;
    EXPECT_EQ(gog_language(directory), "");

    const auto write = [&](const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the text is written
        // out before gog_language reads the file.
        std::ofstream(temp.path / name) << text;
    };
    write("goggame-1.info", R"({"name": "x", "languages": [""]})");
    // The extension matches in upper case as well, and "DE-de" is cut at the hyphen and lowered to
    // "de".
    write("goggame-2.INFO", R"({"languages" : ["DE-de", "en-US"], "more": 1})");
    // The name does not start with goggame-, so an answer of "fr" would show that this file had
    // been taken.
    write("notes.info", R"({"languages": ["fr-FR"], "padding": "........"})");
    EXPECT_EQ(gog_language(directory), "de") << "the file with an empty first code is passed over";

    const tavro_test::TempFolder without("gog_without");
    directory.root = without.path;
    std::ofstream(without.path / "goggame-3.info") << R"({"language": "de"})";
    EXPECT_EQ(gog_language(directory), "");
}

// An information file is read only as far as its first MiB: its list stands
// at the start, and a huge file costs no more than that.
TEST(LanguageDetection, OnlyTheStartOfAnInformationFileIsRead) {
    const tavro_test::TempFolder temp("gog_language_head");
    assets::GameDirectory directory;
    directory.root = temp.path;
    const std::string list = R"({"languages": ["nl-NL"], "more": 1,)";
    // One byte more than is read, so the file passes the limit while its list lies well inside.
    std::string padding(kInfoFileHead + 1 - list.size(), ' ');
    std::ofstream(temp.path / "goggame-1.info", std::ios::binary) << list << padding;
    ASSERT_EQ(std::filesystem::file_size(temp.path / "goggame-1.info"), kInfoFileHead + 1);
    EXPECT_EQ(gog_language(directory), "nl");

    std::filesystem::remove(temp.path / "goggame-1.info");
    padding.assign(kInfoFileHead, ' ');
    // The list now starts at offset kInfoFileHead, the first byte past the part that is read.
    std::ofstream(temp.path / "goggame-2.info", std::ios::binary) << padding << list;
    EXPECT_EQ(gog_language(directory), "") << "a list after the first MiB is not seen";
    std::ofstream(temp.path / "goggame-3.info", std::ios::binary)
        << R"({"languages": ["fr-FR"], "padding": 1})";
    EXPECT_EQ(gog_language(directory), "fr") << "the next file is read";
}

// The rows that yield a code have more bytes after the list; the fourth row ends with its list and
// yields none. Of two lists the first counts, and a hyphen or an underscore ends the code.
TEST(LanguageDetection, TheScanOfAnInformationFile) {
    const struct {
        const char* bytes;
        const char* code;
    } rows[] = {
        {R"({"languages": ["De-de"], "x": 1})", "de"},
        {R"({"languages":["en_US"]          })", "en"},
        {R"({"languages": [""], "x": 12345})", ""},
        {R"({"languages": ["en"])", ""},
        {R"("languages" [)", ""},
        {R"({"language": ["de"], "x": 12345})", ""},
        {R"({"languages": ["PT"], "x": 1} "languages": ["de"])", "pt"},
        {R"({"languages": ["ptabcdefghijkl)", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        // The length is measured up to the terminating null, so the last row becomes an empty
        // span.
        const std::string_view bytes = row.bytes;
        EXPECT_EQ(
            info_file_language(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
            row.code);
    }
}

TEST(LanguageDetection, TheSourcesAreAskedInTurn) {
    const tavro_test::TempFolder temp("installation_language");
    assets::GameDirectory directory;
    directory.root = temp.path;
    const assets::TextTable german = playcol({"Roter Spieler"});
    const assets::TextTable french = playcol({"Joueur rouge"});

    EXPECT_EQ(installation_language(directory, nullptr), "en") << "nothing at all";
    directory.language_path = temp.path / "Loca" / "en_GB";
    EXPECT_EQ(installation_language(directory, &french), "en");
    directory.language_path = temp.path / "Loca" / "Deutsch";
    EXPECT_EQ(installation_language(directory, nullptr), "deutsch") << "a code without a catalogue is kept";
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "a" of "ais" would become part of \xa7.
    directory.language_path = temp.path / "Loca" /
                              "Fran\xc3\xa7"
                              "ais";
    EXPECT_EQ(installation_language(directory, nullptr), "en") << "no language code counts as no answer";

    std::ofstream(temp.path / "goggame-9.info") << R"({"languages": ["pt_BR"], "padding": "........"})";
    // Neither the French texts nor the folder name gives a code, so the information file decides.
    EXPECT_EQ(installation_language(directory, &french), "pt");
    // The folder and the file are unchanged, so "de" shows that a known player name outranks the
    // information file.
    EXPECT_EQ(installation_language(directory, &german), "de");
}

}  // namespace
}  // namespace tavro::ui
