/*
 * Checks the table of game messages: what the 112 built-in ones contain, how an id is found, how a
 * text is chosen and filled, and how packages add or change messages through TOML. A new
 * MessageTable already holds the built-in messages, so what a package adds starts at index 112.
 * The package tests work on a PackageFolder on disk, hand the TOML over as a string and then look
 * at the definitions and the complaints. A complaint costs a field or a section, while a file that
 * fails as a whole leaves the table as it was.
 */
#include "app/windows/message_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/package_icon.h"
#include "audio/message_playback.h"
#include "halvkit/core/files.h"
#include "tests/support/package_builder.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/wave_writer.h"
#include "ui/interface_sprites.h"

namespace {

using tavro::app::fill_placeholders;
using tavro::app::MessageDefinition;
using tavro::app::MessageTable;
using tavro::app::Placeholders;
namespace fs = std::filesystem;

// Halvoria's 112 messages: their ids, icons, texts and what plays.
TEST(MessageTable, HalvoriasMessages) {
    const MessageTable table;
    ASSERT_EQ(table.definitions.size(), 112u);
    using Icon = MessageDefinition::Icon;
    // The expected icons start as notice and the lines below overlay the exceptions, so a special
    // icon on an unlisted message fails the comparison.
    std::vector<std::uint8_t> icons(112, Icon::notice);
    icons[1] = Icon::plague;
    icons[2] = Icon::fire;
    icons[3] = Icon::drought;
    for (const int n : {5, 8, 15}) icons[n] = Icon::combat;
    for (int n = 73; n <= 75; ++n) icons[n] = Icon::player;
    for (int n = 77; n <= 82; ++n) icons[n] = Icon::scroll;
    icons[94] = Icon::volcano;
    for (std::uint16_t n = 0; n < 112; ++n) {
        SCOPED_TRACE(n);
        const MessageDefinition& d = table.definitions[n];
        EXPECT_EQ(d.id, "halvoria:" + std::to_string(n));
        EXPECT_EQ(d.icon, icons[n]);
        EXPECT_TRUE(d.package_icon.empty());
        EXPECT_EQ(d.game_message, n);
        EXPECT_TRUE(d.has_game_message);
        EXPECT_TRUE(d.texts.empty());
        // The result is dereferenced unchecked, so message_audio has to have an entry for each
        // number from 0 to 111.
        EXPECT_EQ(d.playback, *tavro::audio::message_audio(n));
        // ids must lead back to the index in definitions, since the tests below use what find
        // returns as that index.
        EXPECT_EQ(table.ids.at(d.id), n);
    }
    // Literal numbers for one message, because the loop compares the playback only with
    // message_audio and would not notice an error in both.
    EXPECT_EQ(table.definitions[5].playback.speech, 784u);
    EXPECT_EQ(table.definitions[5].playback.video, 784u);
}

// The shared table is made once, also when two threads ask for it first.
TEST(MessageTable, TheOriginalIsMadeOnce) {
    // Each thread writes a slot of its own, and the slots may be read only after both joins.
    const MessageTable* seen[2] = {nullptr, nullptr};
    std::thread first([&] { seen[0] = &MessageTable::original(); });
    std::thread second([&] { seen[1] = &MessageTable::original(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &MessageTable::original());
    EXPECT_EQ(seen[0]->definitions.size(), 112u);
}

// Halvoria's numbers in decimal or hexadecimal, read whole and below 112;
// nothing wraps or is trimmed.
TEST(MessageTable, FindReadsHalvoriasNumbers) {
    const MessageTable table;
    const struct {
        std::string id;
        // nullopt keeps a miss apart from index 0. Both ids that stand for 2^32 + 5 would come out
        // as 5 if cut to 32 bits.
        std::optional<std::uint32_t> found;
    } cases[] = {
        {"halvoria:5", 5},
        {"halvoria:05", 5},
        {"halvoria:0x5", 5},
        {"halvoria:0X05", 5},
        {"halvoria:007", 7},
        {"halvoria:0x1f", 31},
        {"halvoria:111", 111},
        {"halvoria:112", std::nullopt},
        {"halvoria:", std::nullopt},
        {"halvoria:0x", std::nullopt},
        {"halvoria:+5", std::nullopt},
        {"halvoria: 5", std::nullopt},
        {"halvoria:5a", std::nullopt},
        {"halvoria:5 ", std::nullopt},
        {"Halvoria:5", std::nullopt},
        {"halvoria:4294967301", std::nullopt},  // 2^32 + 5
        {"halvoria:0x100000005", std::nullopt},
        {"halvoria:99999999999999999999999", std::nullopt},
        {"other:5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(table.find(c.id), c.found);
    }
}

// The language asked for, else the text for all, else English; a built-in
// message has none of its own but keeps its MELDUNG line.
TEST(MessageTable, TextFallsBackToAllLanguagesThenEnglish) {
    MessageTable table;
    EXPECT_EQ(table.text(5, "en", {}), "");
    EXPECT_TRUE(table.definitions[5].has_game_message);
    // An index past the end of definitions must give an empty text, not a failure.
    EXPECT_EQ(table.text(5000, "en", {}), "");
    const struct {
        std::string name;
        std::map<std::string, std::string> texts;
        std::string asked;
        std::string expected;
    } cases[] = {
        {"its language", {{"de", "Hallo {who}"}, {"", "all"}, {"en", "Hello"}}, "de", "Hallo Anna"},
        {"the empty key before English", {{"", "all {who}"}, {"en", "Hello"}}, "de", "all Anna"},
        {"English last", {{"en", "Hello {who}"}}, "de", "Hello Anna"},
        {"none", {{"fr", "Bonjour"}}, "de", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole map is replaced, so no language of the case before stays behind. The last case
        // leaves only French, which is no fallback for German.
        table.definitions[0].texts = c.texts;
        EXPECT_EQ(table.text(0, c.asked, {{"who", "Anna"}}), c.expected);
    }
}

TEST(MessageTable, FillPlaceholders) {
    // The name a is listed twice and the first entry wins, so {a} becomes 1 and not second.
    const Placeholders values = {{"a", "1"}, {"city", "{a}"}, {"", "E"}, {"a", "second"}};
    const struct {
        std::string text;
        // A name without a value stays as it is, braces included. In "{{a}" the first brace is
        // plain text and the match starts at the second, which gives "{1".
        std::string expected;
    } cases[] = {
        {"{a} and {b}", "1 and {b}"},
        {"lone {", "lone {"},
        {"{a", "{a"},
        {"{{a}", "{1"},
        {"x{city}y", "x{a}y"},  // a value is not searched again
        {"{}", "E"},
        {"}{a}{", "}1{"},
        {"{b}{a}", "{b}1"},
        {"", ""},
        {"{{{{", "{{{{"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fill_placeholders(c.text, values), c.expected);
    }
}

// A package folder with a sound, a video and an empty file of each kind.
struct PackageFolder {
    // temp has to stay declared before mymod: members are initialised in this order, and mymod's
    // folder is built from temp.path.
    tavro_test::TempFolder temp{"message_table"};
    tavro_test::PackageBuilder mymod{"mymod", temp.path / "mods" / "mymod"};

    PackageFolder() {
        std::vector<std::int16_t> samples(300);
        // A ramp up to 299 * 50 = 14950, which fits in 16 signed bits, so the cast changes no
        // sample.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 50);
        // A complete WAV from the writer, because a sound file that can't be read as one is
        // refused while loading.
        const halvwrite::Bytes wave = halvwrite::wave_pcm16(22050, 1, samples);
        mymod.bytes("sounds/harbour.wav",
                    std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
        // The length counts four signature bytes and the four letters of "more", 8 in all. Nothing
        // after the signature is real video, yet the file is accepted.
        mymod.bytes("clips/intro.webm", std::string_view("\x1A\x45\xDF\xA3more", 8));
        mymod.bytes("clips/other.webm", std::string_view("\x1A\x45\xDF\xA3", 4));
        // A Smacker signature under a .webm name: ending and content have to agree, so the
        // complaint test expects a refusal.
        mymod.bytes("clips/fake.webm", "SMK2rest");
        mymod.bytes("clips/real.smk", "SMK4rest");
        // One byte short of a signature such as SMK4, so it is refused although its ending is
        // right.
        mymod.bytes("clips/short.smk", "SMK");
        mymod.bytes("clips/b.bk2", "KB2xrest");
        // It exists but is neither sound nor video, so its refusal comes from the content and not
        // from a missing file.
        mymod.text("notes.txt", "no sound at all");
    }
    fs::path folder() const { return mymod.folder; }
};

// What one load leaves behind. The complaints stand beside the table because load_package appends
// them to a list its caller owns.
struct Loaded {
    MessageTable table;
    std::vector<std::string> problems;
};

// Loads text into a new table as the messages.toml of package id. The text is not written to disk;
// the folder serves to find the sounds and videos it names. It suits only files that load as a
// whole, because a failed result counts as a test failure here.
Loaded load(const PackageFolder& package, std::string_view text, std::string_view id = "mymod") {
    Loaded loaded;
    const auto result = loaded.table.load_package(id, text, package.folder(), loaded.problems);
    // ok() is asked again so that error() is read only from a failed result.
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
    return loaded;
}

// Every bad table or field adds one line: the file, its line and the
// complaint; the rest of the file still applies.
TEST(MessageTable, EachComplaintNamesFileAndLine) {
    const PackageFolder package;
    const std::string p = "mymod/messages.toml line ";
    const struct {
        std::string file;
        std::string problem;
    } cases[] = {
        {"lost = 1\n[a]\ntext = \"x\"\n",
         "1: fields before the first [message] belong to none and are passed over"},
        {"[\"other:thing\"]\ntext = \"x\"\n", "1: there is no message other:thing to change"},
        {"[a]\ntext = \"x\"\n[\"mymod:a\"]\n[\"halvoria:5\"]\n[b]\nkind = \"trade\"\n",
         "5: mymod:b has no text and no 'like' to take one from"},
        {"[a]\n\nlike = \"nothing:here\"\ntext = \"x\"\n",
         "3: 'like' names no message (an original number or an id)"},
        {"[a]\nlike = 112\ntext = \"x\"\n", "2: 'like' names no message (an original number or an id)"},
        {"[a]\nlike = -1\ntext = \"x\"\n", "2: 'like' names no message (an original number or an id)"},
        {"[a]\nlike = true\ntext = \"x\"\n", "2: 'like' names no message (an original number or an id)"},
        {"[a]\ntext = 5\ntext.en = \"x\"\n", "2: 'text' must be a string"},
        {"[a]\ntext = \"x\"\ntext.de = false\n", "3: 'text.de' must be a string"},
        {"[a]\ntext = \"x\"\nicon = \"lighthouse\"\n",
         "3: 'icon' must be one of notice, scroll, combat, player, plague, fire, drought, volcano, or an "
         "icon of a "
         "package (icons.toml, <package>:<name>)"},
        {"[a]\ntext = \"x\"\nicon = 3\n",
         "3: 'icon' must be one of notice, scroll, combat, player, plague, fire, drought, volcano, or an "
         "icon of a "
         "package (icons.toml, <package>:<name>)"},
        {"[a]\ntext = \"x\"\nkind = \"war\"\n",
         "3: 'kind' must be one of general, events, island, players, trade, combat, orders, diplomacy"},
        {"[a]\ntext = \"x\"\nsound = \"../x.wav\"\n", "3: 'sound' must be a file in the package's folder"},
        {"[a]\ntext = \"x\"\nsound = \"/tmp/x.wav\"\n", "3: 'sound' must be a file in the package's folder"},
        {"[a]\ntext = \"x\"\nsound = \"\"\n", "3: 'sound' must be a file in the package's folder"},
        {"[a]\ntext = \"x\"\nsound = \"missing.wav\"\n", "3: missing.wav: "},
        {"[a]\ntext = \"x\"\nsound = \"notes.txt\"\n", "3: notes.txt: "},
        {"[a]\ntext = \"x\"\nsound = 0\n",
         "3: 'sound' must be a sound file of the package (WAV, Ogg Vorbis, FLAC), a Speech8 number or false"},
        {"[a]\ntext = \"x\"\nsound = 70000\n",
         "3: 'sound' must be a sound file of the package (WAV, Ogg Vorbis, FLAC), a Speech8 number or false"},
        {"[a]\ntext = \"x\"\nsound = true\n",
         "3: 'sound' must be a sound file of the package (WAV, Ogg Vorbis, FLAC), a Speech8 number or false"},
        {"[a]\ntext = \"x\"\nvideo = true\n",
         "3: 'video' must be a number of VideoSmk, a video file in the package's folder (.smk, .bk2, .webm) "
         "or "
         "false"},
        {"[a]\ntext = \"x\"\nvideo = 65536\n",
         "3: 'video' must be a number of VideoSmk, a video file in the package's folder (.smk, .bk2, .webm) "
         "or "
         "false"},
        {"[a]\ntext = \"x\"\nvideo = -1\n",
         "3: 'video' must be a number of VideoSmk, a video file in the package's folder (.smk, .bk2, .webm) "
         "or "
         "false"},
        {"[a]\ntext = \"x\"\nvideo = \"../clips/intro.webm\"\n",
         "3: 'video' must be a number of VideoSmk, a video file in the package's folder (.smk, .bk2, .webm) "
         "or "
         "false"},
        {"[a]\ntext = \"x\"\nvideo = \"/clips/intro.webm\"\n",
         "3: 'video' must be a number of VideoSmk, a video file in the package's folder (.smk, .bk2, .webm) "
         "or "
         "false"},
        {"[a]\ntext = \"x\"\nvideo = \"clips/fake.webm\"\n",
         "3: clips/fake.webm: missing or no Smacker (.smk), Bink 2 (.bk2) or WebM (.webm) video"},
        {"[a]\ntext = \"x\"\nvideo = \"clips/short.smk\"\n",
         "3: clips/short.smk: missing or no Smacker (.smk), Bink 2 (.bk2) or WebM (.webm) video"},
        {"[a]\ntext = \"x\"\nvideo = \"clips/none.webm\"\n",
         "3: clips/none.webm: missing or no Smacker (.smk), Bink 2 (.bk2) or WebM (.webm) video"},
        {"[a]\ntext = \"x\"\nvideo = \"notes.txt\"\n",
         "3: notes.txt: missing or no Smacker (.smk), Bink 2 (.bk2) or WebM (.webm) video"},
        {"[a]\ntext = \"x\"\nvideo_always = 1\n", "3: 'video_always' must be true or false"},
        {"[a]\ntext = \"x\"\nnormal_speed = \"yes\"\n", "3: 'normal_speed' must be true or false"},
        {"[a]\ntext = \"x\"\ncolour = \"red\"\n", "3: unknown field 'colour'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Loaded loaded = load(package, c.file);
        // Ends the test when the count is wrong, because problems[0] is read next.
        ASSERT_EQ(loaded.problems.size(), 1u) << (loaded.problems.empty() ? "" : loaded.problems.back());
        // Only the beginning is compared, since for unreadable sound files the cases leave out the
        // reason that follows the file's name.
        EXPECT_EQ(loaded.problems[0].substr(0, p.size() + c.problem.size()), p + c.problem);
        // The message is there all the same, with what was good.
        if (c.file.find("[a]") != std::string::npos) {
            const auto a = loaded.table.find("mymod:a");
            ASSERT_TRUE(a);
            // Asked in English, so text.en alone is enough in the case where text itself is
            // refused.
            EXPECT_EQ(loaded.table.text(*a, "en", {}), "x");
        }
    }
}

// A message is defined once; a second definition in the same file is the
// parser's complaint, and loading the package again changes what it changes.
TEST(MessageTable, DefinedOnceChangedAnyNumberOfTimes) {
    const PackageFolder package;
    // A bare heading defines a new message of the package, a quoted full id changes one that
    // exists. So [harbour] makes mymod:harbour, the next section changes its kind, and
    // halvoria:0x10 changes built-in message 16.
    const std::string file =
        "[harbour]\nlike = 14\nicon = \"volcano\"\ntext.de = \"Hafen {city}\"\ntext = \"Harbour {city}\"\n"
        "[\"mymod:harbour\"]\nkind = \"trade\"\n[\"halvoria:0x10\"]\ntext = \"Sixteen\"\nnormal_speed = "
        "true\n";
    Loaded loaded = load(package, file);
    EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front();
    // 112 built-in messages and harbour make 113; the two sections that change messages add none.
    ASSERT_EQ(loaded.table.definitions.size(), 113u);
    const MessageDefinition& harbour = loaded.table.definitions[112];
    EXPECT_EQ(harbour.id, "mymod:harbour");
    EXPECT_EQ(loaded.table.find("mymod:harbour"), 112u);
    EXPECT_EQ(harbour.icon, MessageDefinition::volcano);
    // like = 14 brings the game message and the speech, while icon, kind and texts are the
    // package's own.
    EXPECT_TRUE(harbour.has_game_message);
    EXPECT_EQ(harbour.game_message, 14u);
    // Kinds are numbered from 0 in the order the complaint about 'kind' lists them: general,
    // events, island, players, trade, so trade is 4.
    EXPECT_EQ(harbour.playback.category, 4u);
    EXPECT_EQ(harbour.playback.speech, MessageTable::original().definitions[14].playback.speech);
    EXPECT_EQ(loaded.table.text(112, "de", {{"city", "Kiel"}}), "Hafen Kiel");
    EXPECT_EQ(loaded.table.text(112, "fr", {{"city", "Brest"}}), "Harbour Brest");
    EXPECT_EQ(loaded.table.text(16, "en", {}), "Sixteen");
    // normal_speed sets the bit of value 2; the mask keeps the other flags out of the check.
    EXPECT_EQ(loaded.table.definitions[16].playback.flags & 2, 2);

    // The same package again: its new message is there already, its changes apply.
    loaded.table.definitions[16].texts.clear();
    ASSERT_TRUE(loaded.table.load_package("mymod", file, package.folder(), loaded.problems).ok());
    // Defining harbour again costs a complaint but not the load: the result is ok and the later
    // sections still apply.
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0], "mymod/messages.toml line 1: mymod:harbour is defined already");
    EXPECT_EQ(loaded.table.definitions.size(), 113u);
    EXPECT_EQ(loaded.table.text(16, "en", {}), "Sixteen");

    Loaded twice;
    const auto failed = twice.table.load_package(
        "mymod", "[harbour]\ntext = \"a\"\n[harbour]\ntext = \"b\"\n", package.folder(), twice.problems);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message.rfind("mymod/messages.toml line ", 0), 0u) << failed.error().message;
    // The failure covers the whole file, so not even the first [harbour] reaches the table.
    EXPECT_EQ(twice.table.definitions.size(), 112u);
}

// `like` comes first whatever its place; the fields after it in file order.
TEST(MessageTable, LikeComesFirst) {
    const PackageFolder package;
    // The first two differ only in the order of like and kind; the third names the same message by
    // its id in hexadecimal.
    for (const std::string file : {"[a]\nlike = 3\nkind = \"trade\"\n", "[a]\nkind = \"trade\"\nlike = 3\n",
                                   "[a]\nkind = \"trade\"\nlike = \"halvoria:0x3\"\n"}) {
        SCOPED_TRACE(file);
        const Loaded loaded = load(package, file);
        // No text is given and still nothing is complained about: like is enough, even though
        // message 3 has no text of its own.
        EXPECT_TRUE(loaded.problems.empty());
        const MessageDefinition& a = loaded.table.definitions.back();
        const MessageDefinition& three = MessageTable::original().definitions[3];
        EXPECT_EQ(a.id, "mymod:a");
        EXPECT_EQ(a.icon, three.icon);
        EXPECT_EQ(a.game_message, 3u);
        EXPECT_EQ(a.playback.speech, three.playback.speech);
        EXPECT_EQ(a.playback.video, three.playback.video);
        // 4 is trade, so the package's kind must hold even where like stands below it.
        EXPECT_EQ(a.playback.category, 4u);
    }
}

// A package's icon replaces the built-in one; a built-in name drops it again.
TEST(MessageTable, PackageIcons) {
    const PackageFolder package;
    tavro::assets::PackageIcon anchor;
    anchor.id = "mymod:anchor";
    anchor.number = 100000;
    // These icons are shared state outside the table, and the load checks icon names against them,
    // so they must be set before it.
    tavro::ui::set_package_icons({anchor});
    const Loaded loaded = load(package,
                               "[a]\ntext = \"a\"\nlike = 2\nicon = \"mymod:anchor\"\n"
                               "[b]\ntext = \"b\"\nlike = \"mymod:a\"\nicon = \"volcano\"\n"
                               "[c]\ntext = \"c\"\nicon = \"mymod:bell\"\n");
    // Emptied before the first ASSERT, which leaves the test on failure and would otherwise let
    // the anchor reach later tests.
    tavro::ui::set_package_icons({});
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0].rfind("mymod/messages.toml line 11: 'icon' must be one of", 0), 0u);
    const auto& d = loaded.table.definitions;
    EXPECT_EQ(d[112].package_icon, "mymod:anchor");
    // The fire icon copied from message 2 stays in place underneath the package's icon.
    EXPECT_EQ(d[112].icon, MessageDefinition::fire);
    // [b] first copies the anchor through like, which may name a message defined earlier in the
    // same file; its own icon then has to clear it.
    EXPECT_EQ(d[113].package_icon, "");
    EXPECT_EQ(d[113].icon, MessageDefinition::volcano);
}

// Packages load in order: a package changes the earlier ones' messages,
// never a later one's; a package without the file adds nothing.
TEST(MessageTable, LoadModsInOrder) {
    const PackageFolder package;
    const tavro_test::PackageBuilder first("first", package.temp.path / "mods" / "first");
    // first and second each try to change a message of the other. Only second can: first:early
    // exists by then, while second:late does not yet exist when first loads.
    first.text("messages.toml", "[early]\ntext = \"early\"\n[\"second:late\"]\ntext = \"changed\"\n");
    const tavro_test::PackageBuilder second("second", package.temp.path / "mods" / "second");
    second.text("messages.toml", "[late]\ntext = \"late\"\n[\"first:early\"]\ntext = \"changed\"\n");
    const tavro_test::PackageBuilder empty("empty", package.temp.path / "mods" / "empty");
    const tavro_test::PackageBuilder broken("broken", package.temp.path / "mods" / "broken");
    // An unclosed heading fails the whole file. load_mods reports that as a line in problems,
    // where load_package returns an error.
    broken.text("messages.toml", "[a\n");
    MessageTable table;
    std::vector<std::string> problems;
    // The checks below rest on this order, which is the order of loading.
    const std::vector<tavro::assets::ModPackage> packages = {empty.package(), first.package(),
                                                             second.package(), broken.package()};
    table.load_mods(packages, problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "first/messages.toml line 3: there is no message second:late to change");
    EXPECT_EQ(problems[1].rfind("broken/messages.toml line 1", 0), 0u) << problems[1];
    EXPECT_EQ(table.text(*table.find("first:early"), "en", {}), "changed");
    EXPECT_EQ(table.text(*table.find("second:late"), "en", {}), "late");
}

// A bad package id fails the whole file and adds nothing.
TEST(MessageTable, PackageIdsAreFolderNames) {
    const PackageFolder package;
    // A space, capitals, no name at all, and the prefix that belongs to the built-in messages.
    for (const std::string id : {"my mod", "MyMod", "", "halvoria"}) {
        SCOPED_TRACE(id);
        MessageTable table;
        std::vector<std::string> problems;
        const auto result = table.load_package(id, "[a]\ntext = \"x\"\n", package.folder(), problems);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, halvkit::core::ErrorKind::damaged);
        EXPECT_EQ(
            result.error().message,
            id + "/messages.toml: a package's id is its folder's name, of a-z, 0-9, '_' and '-', and not "
                 "halvoria");
        // The error comes back in the result alone; problems gets no second copy of it.
        EXPECT_TRUE(problems.empty());
        EXPECT_EQ(table.definitions.size(), 112u);
    }
    // The id may differ from the folder handed over, which is still mymod here: load_package
    // checks the form of the id, not whether the two match.
    Loaded fine = load(package, "[a]\ntext = \"x\"\n", "my_mod-2");
    EXPECT_TRUE(fine.table.find("my_mod-2:a"));
}

// Speech numbers, no sound, or a sound file of the package.
TEST(MessageTable, Sounds) {
    const PackageFolder package;
    const Loaded loaded =
        load(package,
             "[n]\nsound = 17\n[f]\ntext = \"f\"\nlike = 5\nsound = false\n[w]\ntext = \"w\"\nlike = 5\n"
             "sound = \"sounds/../sounds/harbour.wav\"\n[wn]\ntext = \"wn\"\nlike = \"mymod:w\"\n"
             "sound = 20\n");
    // n is complained about but still added, so the messages n, f, w and wn have the indexes 112
    // to 115.
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0],
              "mymod/messages.toml line 1: mymod:n has no text and no 'like' to take one from");
    const auto& d = loaded.table.definitions;
    const MessageDefinition& five = MessageTable::original().definitions[5];
    EXPECT_EQ(d[112].playback.speech, 17u);
    EXPECT_EQ(d[112].playback.speech_count, 1u);
    EXPECT_FALSE(d[112].playback.sound);
    // false leaves no speech to play: the count copied from message 5 becomes 0.
    EXPECT_EQ(d[113].playback.speech_count, 0u);
    // The sound file is set beside the speech copied from message 5, whose number and count stay.
    // Its path steps out of sounds and back, which is accepted because it ends inside the package.
    ASSERT_TRUE(d[114].playback.sound);
    EXPECT_EQ(d[114].playback.speech, five.playback.speech);
    EXPECT_EQ(d[114].playback.speech_count, five.playback.speech_count);
    // wn copies the sound file of w through like; the number 20 has to remove it again, or both
    // would be set.
    EXPECT_FALSE(d[115].playback.sound);
    EXPECT_EQ(d[115].playback.speech, 20u);
}

// Video numbers, none, or a video file of the package under a number of its own.
TEST(MessageTable, Videos) {
    const PackageFolder package;
    const Loaded loaded = load(
        package,
        "[a]\ntext = \"a\"\nvideo = 0\n[b]\ntext = \"b\"\nlike = 5\nvideo = false\n"
        "[c]\ntext = \"c\"\nvideo = \"clips/../clips/intro.webm\"\n"
        "[d]\ntext = \"d\"\nvideo = \"clips/intro.webm\"\n[e]\ntext = \"e\"\nvideo = \"clips/real.smk\"\n"
        "[f]\ntext = \"f\"\nvideo = \"clips/b.bk2\"\n[g]\ntext = \"g\"\nvideo = 65535\n");
    EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front();
    const auto& d = loaded.table.definitions;
    // 0 is a valid video number, though it is refused for sound. 65535 in [g] is the highest, as
    // 65536 gets a complaint.
    EXPECT_EQ(d[112].playback.video, 0u);
    EXPECT_EQ(d[112].playback.video_count, 1u);
    EXPECT_EQ(d[113].playback.video_count, 0u);
    // Video files are numbered from 60000 in the order of their first use. The path in [c]
    // normalises to the one in [d], so both share 60000; real.smk follows with 60001 and b.bk2
    // with 60002.
    EXPECT_EQ(d[114].playback.video, 60000u);
    EXPECT_EQ(d[115].playback.video, 60000u);
    EXPECT_EQ(d[116].playback.video, 60001u);
    EXPECT_EQ(d[117].playback.video, 60002u);
    EXPECT_EQ(d[118].playback.video, 65535u);
    // A file's place in package_videos is its number minus 60000, so the list must hold each
    // normalised path once and in this order.
    const std::vector<fs::path> videos = {(package.folder() / "clips/intro.webm").lexically_normal(),
                                          (package.folder() / "clips/real.smk").lexically_normal(),
                                          (package.folder() / "clips/b.bk2").lexically_normal()};
    EXPECT_EQ(loaded.table.package_videos, videos);
}

// The packages have at most 1024 video files; the earlier keep their numbers.
TEST(MessageTable, AtMost1024Videos) {
    const PackageFolder package;
    MessageTable table;
    std::vector<std::string> problems;
    // Fills the list directly. These files don't exist, yet v3 gets its number 60000 + 3, because
    // a path already listed needs no look at the file.
    for (int i = 0; i < 1024; ++i)
        table.package_videos.push_back(package.folder() / ("v" + std::to_string(i)));
    EXPECT_EQ(table.package_video(package.folder() / "v3", "p: ", problems), 60003u);
    // The Videos test accepts intro.webm, so only the full list can be the reason it gets no
    // number here.
    EXPECT_FALSE(table.package_video(package.folder() / "clips/intro.webm", "p: ", problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "p: the packages have at most 1024 videos");
    EXPECT_EQ(table.package_videos.size(), 1024u);
    // The limit holds back new files only: the last listed path still gives 60000 + 1023 = 61023
    // after the refusal.
    EXPECT_EQ(table.package_video(package.folder() / "v1023", "p: ", problems), 61023u);
}

}  // namespace
