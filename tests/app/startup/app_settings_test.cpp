/*
 * Pins how the text of the settings file becomes an AppSettings record and how the record becomes
 * text again. parse_settings reads "key = value" lines over a record of defaults handed to it, so
 * a key that is absent or refused leaves the default standing, and write_settings produces text
 * that must read back as the same record. The fixed rows cover the edges of single keys,
 * random_settings feeds 150 round trips, and expect_same is the comparison the tests share for
 * whole records. Separate tests cover set_setting_line, which changes one key in an existing text,
 * and the hexadecimal form of player ids.
 */
#include "app/startup/app_settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/startup/config_text.h"
#include "app/startup/typed_names.h"
#include "halvkit/core/text_encoding.h"
#include "tests/app/random_values.h"

namespace tavro::app {
namespace {

// Compares member by member, so a failure names the member that differs. A member added to
// AppSettings has to be added here too, or the round trips below will not notice when it gets
// lost. The three setups go through operator== inside EXPECT_TRUE, so a mismatch there reports
// only that they differ and not where.
void expect_same(const AppSettings& a, const AppSettings& b) {
    EXPECT_EQ(a.audio, b.audio);
    EXPECT_EQ(a.update_check, b.update_check);
    EXPECT_EQ(a.skipped_update, b.skipped_update);
    EXPECT_EQ(a.mission_window, b.mission_window);
    EXPECT_EQ(a.tutorial_chapter, b.tutorial_chapter);
    EXPECT_EQ(a.player_name, b.player_name);
    EXPECT_EQ(a.player_id, b.player_id);
    EXPECT_EQ(a.game_folder, b.game_folder);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.sea_creatures_every, b.sea_creatures_every);
    EXPECT_EQ(a.data_fixes, b.data_fixes);
    EXPECT_EQ(a.remembered_hosts, b.remembered_hosts);
    EXPECT_EQ(a.disabled_mods, b.disabled_mods);
    EXPECT_TRUE(a.endless_setup == b.endless_setup);
    EXPECT_TRUE(a.scenario_setup == b.scenario_setup);
    EXPECT_TRUE(a.multiplayer_setup == b.multiplayer_setup);
    EXPECT_EQ(a.display, b.display);
}

// Reads over a default-constructed record, so a key missing from the text shows up as the built-in
// default.
AppSettings parsed(std::string_view text) {
    return parse_settings(text, AppSettings());
}

// Defaults whose scenario setup carries goals, which reading always drops.
AppSettings with_scenario_goals() {
    // The goals are set in two setups: the one in the scenario setup has to vanish on reading, the
    // one in the endless setup has to stay, which shows that the dropping is limited to the
    // scenario scope.
    AppSettings settings;
    settings.scenario_setup.rules.victory.money = 5000;
    settings.scenario_setup.rules.victory.all = false;
    settings.endless_setup.rules.victory.money = 5000;
    return settings;
}

// Each row is read over with_scenario_goals() and then judged either by its own check or, without
// one, as a text that changed nothing.
TEST(SettingsFile, Edges) {
    struct Case {
        const char* name;
        std::string text;
        // A null check means that the text must leave the defaults as they were, apart from the
        // dropped scenario goals. The whole record is then compared, so a refused line that
        // touched some other member fails as well.
        bool (*check)(const AppSettings&);
    };
    // Numbers follow two rules. One that can be read but lies out of range is moved to the nearest
    // limit: a volume of 500 becomes 0, -20000 becomes -10000, chapter 9 becomes 4 and 99999 for
    // the sea creatures becomes 3600. One that is malformed or does not fit 32 bits, such as
    // -500x, +0 or -99999999999, leaves the default alone. Keys and the words of switches are
    // compared with their case, so Music and Off do nothing.
    const Case cases[] = {
        {"empty", "", nullptr},
        {"comments only", "# one\n  # two\n\n", nullptr},
        {"a byte-order mark only", "\xef\xbb\xbf", nullptr},
        {"music off", "music=off", [](const AppSettings& s) { return !s.audio.music; }},
        {"music off with blanks", " \t music \t=\t  off \t",
         [](const AppSettings& s) { return !s.audio.music; }},
        {"music off with a carriage return", "music = off\r\n",
         [](const AppSettings& s) { return !s.audio.music; }},
        {"after a byte-order mark", "\xef\xbb\xbfmusic = off",
         [](const AppSettings& s) { return !s.audio.music; }},
        {"a capital key is unknown", "Music = off", nullptr},
        {"a capital word leaves the switch", "music = Off", nullptr},
        {"a comment after the value is no comment", "game_folder = /x # y",
         [](const AppSettings& s) { return s.game_folder == "/x # y"; }},
        {"a line without =", "music off", nullptr},
        {"an empty key", " = off", nullptr},
        {"the last line wins", "music = off\nmusic = on\neffects = false",
         [](const AppSettings& s) { return s.audio.music && !s.audio.effects; }},
        {"volume 500", "music_volume = 500", [](const AppSettings& s) { return s.audio.music_volume == 0; }},
        {"volume -20000", "effect_volume = -20000",
         [](const AppSettings& s) { return s.audio.effect_volume == -10000; }},
        {"volume with a letter", "music_volume = -500x", nullptr},
        {"volume with a plus", "music_volume = +0", nullptr},
        {"volume beyond 32 bits", "music_volume = -99999999999", nullptr},
        {"chapter 9", "tutorial_chapter = 9", [](const AppSettings& s) { return s.tutorial_chapter == 4; }},
        {"chapter -1", "tutorial_chapter = -1", [](const AppSettings& s) { return s.tutorial_chapter == 0; }},
        {"sea creatures -1", "sea_creatures_every = -1",
         [](const AppSettings& s) { return s.sea_creatures_every == 0; }},
        {"sea creatures 99999", "sea_creatures_every = 99999",
         [](const AppSettings& s) { return s.sea_creatures_every == 3600; }},
        {"a single speech 0", "speech = 0",
         [](const AppSettings& s) {
             // One digit sets only the first flag. The flags the value does not reach keep their
             // default, which is on, so a short list never switches off the rest.
             return !s.audio.speech[0] &&
                    std::all_of(s.audio.speech.begin() + 1, s.audio.speech.end(), [](bool on) { return on; });
         }},
        {"eleven zeros", "video = 0 0 0 0 0 0 0 0 0 0 0",
         [](const AppSettings& s) {
             // Holds only if the zeros reach every flag; digits beyond the last flag must do no
             // harm.
             return std::none_of(s.audio.video.begin(), s.audio.video.end(), [](bool on) { return on; });
         }},
        {"zeros among other characters", "video = x0,0;0a0 00-0 0 0 1",
         [](const AppSettings& s) {
             // Counted digit by digit, the value has nine zeros before the 1. The letters, commas
             // and dashes between them must neither end the list nor use up a flag, and the
             // closing 1 must switch no flag on.
             return std::none_of(s.audio.video.begin(), s.audio.video.end(), [](bool on) { return on; });
         }},
        {"an empty speech value", "speech =", nullptr},
        {"an empty game folder", "game_folder = ", nullptr},
        {"an empty language", "language = de\nlanguage =", nullptr},
        {"a language code", "language = de", [](const AppSettings& s) { return s.language == "de"; }},
        {"capitals kept as written", "language = DE",
         [](const AppSettings& s) { return s.language == "DE"; }},
        {"auto in capitals", "language = AUTO", [](const AppSettings& s) { return s.language == "AUTO"; }},
        {"a longer code", "language = pt-br_x", [](const AppSettings& s) { return s.language == "pt-br_x"; }},
        {"a path is no code", "language = ../x", nullptr},
        {"a blank is no code", "language = a b", nullptr},
        {"seventeen letters are no code", "language = abcdefghijklmnopq", nullptr},
        {"update check no word", "update_check = maybe",
         [](const AppSettings& s) { return s.update_check == 2; }},
        {"update check on", "update_check = true", [](const AppSettings& s) { return s.update_check == 1; }},
        {"update check empty", "update_check =", nullptr},
        {"player id 0", "player_id = 0000", nullptr},
        {"player id of 17 digits", "player_id = 12345678901234567", nullptr},
        {"player id FF", "player_id = FF", [](const AppSettings& s) { return s.player_id == 255; }},
        {"player id with a blank inside", "player_id = 12 34", nullptr},
        {"ten hosts",
         "remembered_host = h1\nremembered_host = h2\nremembered_host = h3\nremembered_host = h4\n"
         "remembered_host = h5\nremembered_host = h6\nremembered_host = h7\nremembered_host = h8\n"
         "remembered_host = h9\nremembered_host = h10\n",
         [](const AppSettings& s) {
             // The list stops at eight hosts. The first eight lines win, so h9 and h10 are ignored
             // rather than pushing out h1 and h2.
             return s.remembered_hosts.size() == 8 && s.remembered_hosts.back() == "h8";
         }},
        {"an empty host", "remembered_host = ", nullptr},
        {"two equal mods", "disabled_mod = a\ndisabled_mod = a\ndisabled_mod =",
         [](const AppSettings& s) { return s.disabled_mods == std::vector<std::string>{"a"}; }},
        {"a name in UTF-8", "player_name = J\xc3\xbcrgen",
         [](const AppSettings& s) { return s.player_name == "J\xfcrgen"; }},
        {"a display line", "display.vsync = off", [](const AppSettings& s) { return !s.display.vsync; }},
        {"an endless line", "endless.ships = 33",
         [](const AppSettings& s) { return s.endless_setup.rules.ships == 33; }},
        {"a multiplayer line", "multiplayer.players = 7",
         [](const AppSettings& s) { return s.multiplayer_setup.world.players == 7; }},
        {"scenario goals are dropped", "scenario.victory.money = 100000\nscenario.ships = 33",
         [](const AppSettings& s) { return s.scenario_setup.rules.ships == 33; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The goals are in the defaults and not in the text, so even the empty row proves that
        // reading removes them.
        const AppSettings read = parse_settings(c.text, with_scenario_goals());
        AppSettings expected = with_scenario_goals();
        // The expected record is the defaults with only the scenario goals reset, the one change
        // reading makes whatever the text says.
        expected.scenario_setup.rules.victory = sim::VictoryConditions();
        if (c.check == nullptr) {
            expect_same(read, expected);
        } else {
            EXPECT_TRUE(c.check(read));
        }
        // Also covers the row whose text sets scenario.victory.money itself: a goal is dropped no
        // matter whether it came from the defaults or from the file.
        EXPECT_TRUE(read.scenario_setup.rules.victory == sim::VictoryConditions());
        EXPECT_EQ(read.endless_setup.rules.victory.money, 5000);
    }
}

// A refused code falls back to the defaults passed in, here "de", and not to the built-in "auto".
// The values hold a path, a blank, a slash, a letter outside ASCII and a dot, none of which may
// appear in a code.
TEST(SettingsFile, ABadLanguageKeepsTheOldOne) {
    AppSettings defaults;
    defaults.language = "de";
    for (const char* value : {"../x", "a b", "x/y", "\xc3\xa4", "en.lang"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(parse_settings(std::string("language = ") + value, defaults).language, "de");
    }
}

// A list in the file replaces the default list as a whole: the songs one, two and three must be
// gone once the text names a song. The music line between the two songs shows that the lines need
// not be adjacent, and that the second song is added to the first instead of replacing it again.
TEST(SettingsFile, SongsOfTheFileReplaceThoseOfTheDefaults) {
    AppSettings defaults;
    defaults.audio.disabled_songs = {"one", "two", "three"};
    const AppSettings read =
        parse_settings("disabled_song = four\nmusic = on\ndisabled_song = five\n", defaults);
    EXPECT_EQ(read.audio.disabled_songs, (std::vector<std::string>{"four", "five"}));
    // Without a disabled_song line the list of the defaults stays, so the replacing depends on
    // such a line being there.
    EXPECT_EQ(parse_settings("", defaults).audio.disabled_songs, defaults.audio.disabled_songs);
}

// In memory a name takes one byte per character, in the file it is UTF-8: the two bytes C3 BC
// become the single byte FC on reading and two bytes again on writing.
TEST(SettingsFile, NamesAreHeldInWindows1252AndWrittenInUtf8) {
    AppSettings settings = parsed("player_name = J\xc3\xbcrgen\nremembered_host = h\xc3\xb6st\n");
    EXPECT_EQ(settings.player_name, "J\xfcrgen");
    EXPECT_EQ(settings.remembered_hosts, std::vector<std::string>{"h\xf6st"});
    const std::string text = write_settings(settings);
    // The line feeds on both sides make the search match a whole line and not a part of one.
    EXPECT_NE(text.find("\nplayer_name = J\xc3\xbcrgen\n"), std::string::npos);
    EXPECT_NE(text.find("\nremembered_host = h\xc3\xb6st\n"), std::string::npos);

    // Names made of nothing but control characters are empty once cleaned, and an empty name must
    // write no line at all. The host "ok" beside the bad one has to survive.
    settings.player_name = "\x01\x02\x1f";
    settings.remembered_hosts = {"\x7f", "ok"};
    const std::string cleaned = write_settings(settings);
    EXPECT_EQ(cleaned.find("player_name"), std::string::npos);
    EXPECT_EQ(cleaned.find("remembered_host = \n"), std::string::npos);
    EXPECT_NE(cleaned.find("remembered_host = ok\n"), std::string::npos);
}

// The id is written with leading zeros and in small letters whatever form it was read in, so FF
// comes out as 00000000000000ff.
TEST(SettingsFile, PlayerIdWrittenInSixteenDigits) {
    const AppSettings settings = parsed("player_id = FF");
    const std::string text = write_settings(settings);
    EXPECT_NE(text.find("\nplayer_id = 00000000000000ff\n"), std::string::npos);
    // The explaining comment goes with the id line; the test of the defaults below checks that it
    // is absent when there is no id.
    EXPECT_NE(text.find("# Knows this player again"), std::string::npos);
}

// A fresh record writes neither the optional keys nor the comments that belong to them, and what
// it does write must read back as the defaults.
TEST(SettingsFile, DefaultsWriteNoOptionalLines) {
    const std::string text = write_settings(AppSettings());
    for (const char* absent :
         {"game_folder", "skipped_update", "player_name", "player_id", "remembered_host", "disabled_mod",
          "disabled_song", "installation chosen", "Knows this player", "turned off in the menu"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(text.find(absent), std::string::npos);
    }
    EXPECT_TRUE(text.starts_with("# Tavrolan: settings (written by the game, UTF-8)\nmusic = on\n"));
    EXPECT_NE(text.find("\nspeech = 1 1 1 1 1 1 1 1 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nlanguage = auto\n"), std::string::npos);
    EXPECT_NE(text.find("\nupdate_check = ask\n"), std::string::npos);
    // Two line feeds in a row would be a blank line.
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    // The sections must come in the order display, endless, scenario, multiplayer. A missing
    // endless or scenario section gives npos, the largest size_t, and fails the comparison that
    // follows it. A missing multiplayer section would pass these comparisons, but the search for
    // its comment and first line below catches it.
    const std::size_t display = text.find("\ndisplay.fullscreen");
    const std::size_t endless = text.find("\nendless.refund");
    const std::size_t scenario = text.find("\nscenario.refund");
    const std::size_t multiplayer = text.find("\nmultiplayer.refund");
    ASSERT_NE(display, std::string::npos);
    EXPECT_LT(display, endless);
    EXPECT_LT(endless, scenario);
    EXPECT_LT(scenario, multiplayer);
    EXPECT_NE(text.find("# The last settings a host chose for a multiplayer game\nmultiplayer.refund = 0\n"),
              std::string::npos);
    expect_same(parsed(text), AppSettings());
}

// Draws only records that can survive a round trip: whatever the reader would clamp, trim, drop or
// merge is kept out here. When a rule of the reader changes, the matching range or filter has to
// change with it, or WrittenRecordsReadBack fails on good code.
AppSettings random_settings(halvkit::core::Random& random) {
    using tavro_test::random_text;
    const auto coin = [&] { return random.below(2) == 1; };
    // Holds '#' and '=', so the values also prove that a line is split at its first '=' and that a
    // '#' inside a value starts no comment.
    constexpr std::string_view kWord = "abcXYZ019-_.:/\\#=";
    // A blank, control characters and bytes above 7F, all taken as Windows-1252. The pair C3 BC
    // would be one letter if it were mistaken for UTF-8; here it is two characters and has to come
    // back as two.
    constexpr std::string_view kTyped = "ab Z09\x01\x1f\x7f\x80\x81\x9d\xa0\xe4\xfc\xff\xc3\xbc";
    // The reader strips the blanks around a value, so a word with blanks at its ends could not
    // compare equal afterwards.
    const auto word = [&](std::uint32_t longest) {
        return std::string(config_text::trim_blanks(random_text(random, kWord, longest)));
    };
    AppSettings settings;
    auto& audio = settings.audio;
    audio.music = coin();
    audio.effects = coin();
    audio.random_music = coin();
    // below(10001) gives 0 to 10000, so the volume lies between -10000 and 0, the limits the
    // reader clamps to.
    audio.music_volume = -static_cast<std::int32_t>(random.below(10001));
    audio.effect_volume = -static_cast<std::int32_t>(random.below(10001));
    for (bool& on : audio.speech) on = coin();
    for (bool& on : audio.video) on = coin();
    for (std::uint32_t i = random.below(4); i > 0; --i) audio.disabled_songs.push_back(word(12));
    // 0 to 2, where 1 is what "true" reads as and 2 is the value written as "ask".
    settings.update_check = static_cast<std::uint8_t>(random.below(3));
    settings.skipped_update = word(8);
    settings.mission_window = coin();
    settings.tutorial_chapter = static_cast<std::uint8_t>(random.below(5));
    // Cleaned beforehand, because the writer cleans names as well and a raw one would come back
    // changed.
    settings.player_name = clean_name(random_text(random, kTyped, 12));
    // One draw fills the upper 32 bits and another the lower ones, so ids use the whole width of
    // 64 bits.
    settings.player_id = (std::uint64_t{random.next()} << 32) | random.next();
    // 0 means that there is no id and writes no line, a case random bits would practically never
    // give.
    if (coin()) settings.player_id = 0;
    settings.game_folder = word(20);
    constexpr std::string_view kLanguages[] = {"auto", "en", "de", "DE", "pt-br"};
    settings.language = kLanguages[random.below(5)];
    settings.sea_creatures_every = static_cast<std::int32_t>(random.below(3601));
    settings.data_fixes = coin();
    // At most eight hosts, the number the reader keeps. Names that are empty after cleaning are
    // left out, since they write no line to read back.
    for (std::uint32_t i = random.below(9); i > 0; --i) {
        std::string host = clean_name(random_text(random, kTyped, 10));
        if (!host.empty()) settings.remembered_hosts.push_back(host);
    }
    // The reader keeps equal mods once and skips empty ones, so the set lets each name in only the
    // first time.
    std::set<std::string> mods;
    for (std::uint32_t i = random.below(5); i > 0; --i) {
        std::string mod = word(6);
        if (!mod.empty() && mods.insert(mod).second) settings.disabled_mods.push_back(mod);
    }
    settings.endless_setup = tavro_test::random_setup(random, SetupScope::endless);
    settings.scenario_setup = tavro_test::random_setup(random, SetupScope::scenario);
    // Reading drops the goals of the scenario setup, so a random one here would never match.
    settings.scenario_setup.rules.victory = sim::VictoryConditions();
    settings.multiplayer_setup = tavro_test::random_setup(random, SetupScope::multiplayer);
    settings.display = tavro_test::random_display(random);
    return settings;
}

TEST(SettingsFile, WrittenRecordsReadBack) {
    halvkit::core::Random random;
    // The seed is fixed, so a round that fails does so again on the next run.
    random.seed(107, 2);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const AppSettings settings = random_settings(random);
        const std::string text = write_settings(settings);
        // The names carry bytes above 7F; written without conversion, they would make the text
        // invalid UTF-8.
        ASSERT_TRUE(halvkit::core::is_utf8(text));
        expect_same(parsed(text), settings);
    }
}

// A value with line feeds, if written raw, would become further lines and so set other keys. Each
// row puts the same hostile value into one member and checks that the member is left out while the
// rest of the record stays.
TEST(SettingsFile, LineFeedsInValuesAddNoLines) {
    struct Case {
        const char* name;
        void (*set)(AppSettings&, const std::string&);
    };
    const Case cases[] = {
        {"game_folder", [](AppSettings& s, const std::string& v) { s.game_folder = v; }},
        {"skipped_update", [](AppSettings& s, const std::string& v) { s.skipped_update = v; }},
        {"language", [](AppSettings& s, const std::string& v) { s.language = v; }},
        {"disabled_song",
         [](AppSettings& s, const std::string& v) {
             // The neighbours a and b must both come back, so only the one entry is dropped and
             // not the list.
             s.audio.disabled_songs = {"a", v, "b"};
         }},
        {"disabled_mod",
         [](AppSettings& s, const std::string& v) {
             s.disabled_mods = {"a", v, "b"};
         }},
    };
    // Written as it stands, this would give the player an id, switch the music off and switch to
    // full screen.
    const std::string injected = "x\nplayer_id = 1234\nmusic = off\ndisplay.fullscreen = on\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings settings;
        // A harmless value beside the tested one, to show that other lines are still written.
        settings.game_folder = "/games/halvoria";
        c.set(settings, injected);
        const std::string text = write_settings(settings);
        // The record has no id, so the key can only come from the injected value. Turning the line
        // feeds into blanks would fail here too: the value has to be dropped, not flattened.
        EXPECT_EQ(text.find("player_id"), std::string::npos);
        EXPECT_EQ(text.find(injected), std::string::npos);
        const AppSettings read = parsed(text);
        AppSettings expected;
        expected.game_folder = "/games/halvoria";
        // Starts from the member being empty; the lines below correct the members for which the
        // outcome is something else, such as the language, which falls back to auto.
        c.set(expected, "");
        if (std::string(c.name) == "game_folder") expected.game_folder.clear();
        if (std::string(c.name) == "language") expected.language = "auto";
        if (std::string(c.name) == "disabled_song") expected.audio.disabled_songs = {"a", "b"};
        if (std::string(c.name) == "disabled_mod") expected.disabled_mods = {"a", "b"};
        expect_same(read, expected);
    }
}

// set_setting_line edits the text itself, so comments and keys it does not know are kept, which
// parsing and writing the whole record would not do.
TEST(SetSettingLine, OneKeyChangedEverythingElseKept) {
    struct Case {
        const char* name;
        std::string text;
        std::string key;
        std::string value;
        std::string result;
    };
    // In the row with two lines the first game_folder line is replaced where it stands, losing its
    // indentation and carriage return, and the second is removed. The commented-out line does not
    // count as the key, and the missing final line feed is added. A key that is not found goes to
    // the end. A key or value holding a line feed leaves the text unchanged.
    const Case cases[] = {
        {"empty text", "", "game_folder", "/g", "game_folder = /g\n"},
        {"two lines and a comment",
         "# game_folder = old\n  game_folder=/a \r\nmusic = on\n\ngame_folder = /b\n# end", "game_folder",
         "/c", "# game_folder = old\ngame_folder = /c\nmusic = on\n\n# end\n"},
        {"no key and no final line feed", "music = on", "player_id", "00000000000000ff",
         "music = on\nplayer_id = 00000000000000ff\n"},
        {"a key inside another", "game_folder_old = x\n", "game_folder", "/g",
         "game_folder_old = x\ngame_folder = /g\n"},
        {"a line without =", "game_folder\n", "game_folder", "/g", "game_folder\ngame_folder = /g\n"},
        {"a value holding a line feed", "music = on\n", "game_folder", "/g\nmusic = off", "music = on\n"},
        {"a key holding a line feed", "music = on\n", "music\nx", "off", "music = on\n"},
        {"an empty value", "language = de\n", "language", "", "language = \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(set_setting_line(c.text, c.key, c.value), c.result);
    }
}

// An id is one to sixteen hexadecimal digits in either case and nothing else: no sign, blank or
// 0x. Zero is refused in every length, because it stands for having no id.
TEST(PlayerId, Forms) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> id;
    };
    const Case cases[] = {
        {"ff", 255},
        {"FF", 255},
        {"00000000000000ff", 255},
        {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},
        {"1", 1},
        {"0", std::nullopt},
        {"0000000000000000", std::nullopt},
        {"", std::nullopt},
        {"10000000000000000", std::nullopt},
        {"fg", std::nullopt},
        {" 1", std::nullopt},
        {"-1", std::nullopt},
        {"0x1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_player_id(c.text), c.id);
    }
    // The text form is always sixteen small digits, the longest form the parser takes.
    EXPECT_EQ(player_id_text(255), "00000000000000ff");
    EXPECT_EQ(player_id_text(0x0123456789ABCDEFull), "0123456789abcdef");
    // An id with its highest bit set must pass through both directions without being treated as a
    // negative number.
    EXPECT_EQ(parse_player_id(player_id_text(0x8000000000000001ull)), 0x8000000000000001ull);
}

// A new id must not be 0, since the parser refuses that and the player would be unknown at the
// next start.
TEST(PlayerId, NewIdsAreNeverZero) {
    std::set<std::uint64_t> ids;
    for (int i = 0; i < 200; ++i) {
        const std::uint64_t id = new_player_id();
        EXPECT_NE(id, 0u);
        ids.insert(id);
    }
    // The set keeps equal ids once. Random 64-bit numbers practically never repeat in 200 draws,
    // so the limit is loose and still fails a generator that is constant or has only a few values.
    EXPECT_GT(ids.size(), 190u);
}

}  // namespace
}  // namespace tavro::app
