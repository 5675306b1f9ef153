/*
 * Checks how text ids, end and refusal reasons and byte counts become the sentences the player
 * sees. An id leads through a table to a catalogue key, and the active language supplies the
 * pattern that the arguments fill. That language is shared state set by ui::set_language, so tests
 * that compare sentences choose it first.
 */
#include "app/menus/multiplayer_texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ui/catalogue.h"

namespace tavro::app {
namespace {

// The table is read by position, so row i must describe value i; a misplaced row would give every
// text after it a wrong key.
TEST(MultiplayerTexts, EveryValueHasItsRowAndAKeyInBothCatalogues) {
    const ui::Catalogue english = ui::builtin_catalogue("en");
    const ui::Catalogue german = ui::builtin_catalogue("de");
    for (std::size_t i = 0; i < kMpTextCount; ++i) {
        const auto value = static_cast<MpText>(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(kTexts[i].text, value);
        const std::string_view key = mp_key(value);
        EXPECT_TRUE(key.starts_with("net.")) << key;
        EXPECT_NE(english.find(key), nullptr) << key;
        EXPECT_NE(german.find(key), nullptr) << key;
    }
    EXPECT_EQ(mp_key(MpText::multiplayer), "net.multiplayer");
    // Ties the number 115 to its key, which catches a shift even when the enum and the table move
    // together.
    EXPECT_EQ(mp_key(MpText{115}), "net.start_now");
    EXPECT_EQ(mp_key(MpText::col_ping), "net.col_ping");
    for (const char* key : {"net.size_kb", "net.size_mb", "net.fetch_question"}) {
        EXPECT_NE(english.find(key), nullptr) << key;
        EXPECT_NE(german.find(key), nullptr) << key;
    }
}

TEST(MultiplayerTexts, ArgumentsFillTheirPlaceholdersOnceAndShowAsTyped) {
    ASSERT_TRUE(ui::set_language("en", {}, {}));
    struct Case {
        std::string got;
        std::string want;
    };
    // The texts are built while this list is filled, so the language must already be set. Filling
    // in one pass matters: "{2}" with "4" gives "{2} of 4", where repeated replacement would give
    // "4 of 4".
    const std::vector<Case> cases = {
        {mp_text(MpText::start_now), "Stop waiting"},
        {mp_text(MpText::default_title, "Anna"), "Anna's game"},
        // A name holding a placeholder never pulls in another argument.
        {mp_text(MpText::default_title, "{2}"), "{2}'s game"},
        {mp_text(MpText::starting_count, "{2}", "4"), "{2} of 4 players ready"},
        {mp_text(MpText::game_bytes, "1.5", "{1}"), "1.5 of {1} MB"},
        // A missing second argument leaves its place empty.
        {mp_text(MpText::game_bytes, "3"), "3 of  MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// The log form uses the key rather than a sentence, so no language is set here. The byte 0xF6
// becomes the UTF-8 pair C3 B6, and an empty argument leaves no trailing space.
TEST(MultiplayerTexts, TheLogFormIsTheKeyAndTheArgumentAsUtf8) {
    EXPECT_EQ(mp_log(MpText::player_joined, "Anna"), "net.player_joined Anna");
    EXPECT_EQ(mp_log(MpText::player_joined, ""), "net.player_joined");
    EXPECT_EQ(mp_log(MpText::player_left, "J\xF6rg"), "net.player_left J\xC3\xB6rg");
}

// Below 1048576 bytes, sizes round up to whole kilobytes, with 1 KB as the least, even for 0. From
// there on they round to the nearest tenth: 1.05 MB is 1101004.8 bytes, so 1101004 gives 1.0 and
// 1101005 gives 1.1. The cases near ULLONG_MAX would wrap if the byte count were multiplied or
// rounded up in 64 bits first.
TEST(MultiplayerTexts, SizesInKilobytesRoundUpAndMegabytesToTheNearestTenth) {
    ASSERT_TRUE(ui::set_language("en", {}, {}));
    struct Case {
        unsigned long long bytes;
        const char* want;
    };
    const Case cases[] = {
        {0, "1 KB"},
        {1, "1 KB"},
        {1023, "1 KB"},
        {1024, "1 KB"},
        {1025, "2 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {1101004, "1.0 MB"},  // just below 1.05 MiB
        {1101005, "1.1 MB"},
        {10433331, "9.9 MB"},  // just below 9.95 MiB
        {10433332, "10.0 MB"},
        {ULLONG_MAX, "17592186044416.0 MB"},
        {ULLONG_MAX - 1048576 / 2, "17592186044415.5 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(mp_size(c.bytes), c.want) << c.bytes;
}

TEST(MultiplayerTexts, EndAndRefusalReasonsGiveTheirSentencesAndNothingOutsideTheTables) {
    ASSERT_TRUE(ui::set_language("en", {}, {}));
    // Package names arrive as UTF-8, here C3 BC, but must appear as the single byte FC. The second
    // package has no version, so its label must not end in a space.
    const std::vector<assets::ContentPackage> packages = {{"roads", "1.2", 7}, {"M\xC3\xBChle", "", 8}};
    struct Case {
        std::string got;
        std::string want;
    };
    // Reasons outside the tables, here 0, 7 and 10, give an empty text. A package list passed with
    // a reason that does not name packages is ignored.
    const std::vector<Case> cases = {
        {mp_text(net::EndReason{0}), ""},
        {mp_text(net::EndReason::Unreachable), "The host cannot be reached."},
        {mp_text(net::EndReason::Diverged), "This computer keeps diverging from the host."},
        {mp_text(net::EndReason{7}), ""},
        {mp_text(net::RefuseReason::OtherVersion, {}),
         "The host has another version of Tavrolan. Both need the same one: \x93Updates\x94 in the "
         "main menu brings yours up to date."},
        {mp_text(net::RefuseReason::NoFreeSeat, packages), "No free slot."},
        {mp_text(net::RefuseReason::SeatElsewhere, packages),
         "Your slot is still being played from another computer."},
        // Labels in the order given, the name alone without a version, and
        // each label in the fonts' encoding.
        {mp_text(net::RefuseReason::MissingPackages, packages),
         "The game needs mods this computer does not have, or has in another version: roads 1.2, M\xFChle."},
        {mp_text(net::RefuseReason::MissingPackages, std::span(packages).first(1)),
         "The game needs mods this computer does not have, or has in another version: roads 1.2."},
        {mp_text(net::RefuseReason{10}, packages), ""},
        {mp_package_offer(packages, 2048),
         "This game needs mods this computer does not have: roads 1.2, M\xFChle (2 KB). Download them from "
         "the host?"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

// The decimal mark follows the language too: 1048576 bytes read "1,0 MB" here and "1.0 MB" in
// English.
TEST(MultiplayerTexts, GermanSentencesComeFromTheGermanCatalogue) {
    ASSERT_TRUE(ui::set_language("de", {}, {}));
    const std::string end = mp_text(net::EndReason::Refused);
    const std::string size = mp_size(1048576);
    const std::string title = mp_text(MpText::default_title, "Anna");
    // English is restored before the comparisons, so a mismatch cannot leave German active for
    // later tests in the same process.
    ASSERT_TRUE(ui::set_language("en", {}, {}));
    EXPECT_EQ(end, "Der Gastgeber hat abgelehnt.");
    EXPECT_EQ(size, "1,0 MB");
    EXPECT_EQ(title, "Spiel von Anna");
}

}  // namespace
}  // namespace tavro::app
