#include "ui/language_detection.h"

#include <gtest/gtest.h>

#include <fstream>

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
    EXPECT_EQ(detect_language(playcol({"Blue player", "  red player \t\r"})), "en");
    EXPECT_EQ(detect_language(playcol({"ROTER SPIELER"})), "de");
    EXPECT_EQ(detect_language(playcol({"Joueur rouge"})), "");
    EXPECT_EQ(detect_language(assets::TextTable{}), "");
}

TEST(LanguageDetection, AStoreEditionsInformationFileGivesItsFirstLanguage) {
    const tavro_test::TempFolder temp("gog_language");
    assets::GameDirectory directory;
    directory.root = temp.path;
    EXPECT_EQ(gog_language(directory), "");

    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(temp.path / name) << text;
    };
    write("goggame-1.info", R"({"name": "x", "languages": [""]})");
    write("goggame-2.INFO", R"({"languages" : ["DE-de", "en-US"], "more": 1})");
    write("notes.info", R"({"languages": ["fr-FR"], "padding": "........"})");
    EXPECT_EQ(gog_language(directory), "de") << "the file with an empty first code is passed over";

    const tavro_test::TempFolder without("gog_without");
    directory.root = without.path;
    std::ofstream(without.path / "goggame-3.info") << R"({"language": "de"})";
    EXPECT_EQ(gog_language(directory), "");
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
    directory.language_path = temp.path / "Loca" /
                              "Fran\xc3\xa7"
                              "ais";
    EXPECT_EQ(installation_language(directory, nullptr), "en") << "no language code counts as no answer";

    std::ofstream(temp.path / "goggame-9.info") << R"({"languages": ["pt_BR"], "padding": "........"})";
    EXPECT_EQ(installation_language(directory, &french), "pt");
    EXPECT_EQ(installation_language(directory, &german), "de");
}

}  // namespace
}  // namespace tavro::ui
