/*
 * Runs the command line parser, the parser of scripted input and the usage text against tables of
 * cases. A Row holds the arguments together with either a check of the parsed CommandLine or the
 * exact error message; run_rows sends each through parse and compares. The messages are built by
 * bad and unknown, so their wording stands in one place for all rows. The tests of parse_input
 * call it directly and also look at the events left behind by a failure. The usage test goes back
 * to parse to make sure that each option in its list is one the parser knows.
 */
#include "app/startup/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sim/generation/world_settings.h"

namespace tapp = tavro::app;
namespace ts = tavro::sim;
namespace hc = halvkit::core;
using Input = tapp::ViewerOptions::ScriptedInput;

namespace {

// Puts a program name in front, as a real argv has one, and passes the count including it. The
// pointers borrow the characters of the strings in arguments, so those must live until the call
// returns. No null pointer closes the list, so the parser has only the count to stop by.
hc::Result<tapp::CommandLine> parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv = {"tavrolan"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return tapp::parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// The brackets make empty arguments and blanks visible in a failure: {"--zoom", ""} is shown as
// [--zoom] [].
std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += "[" + argument + "] ";
    return text;
}

// Arguments and either what they give or the exact message they fail with.
struct Row {
    // Exactly one of check and error is in use: a row with an empty error expects success and must
    // have a check, because run_rows calls it without testing for null.
    std::vector<std::string> arguments;
    void (*check)(const tapp::CommandLine&);
    std::string error;
};

// The message must not be empty, or run_rows would take the row for one that succeeds and call its
// null check.
Row fails(std::vector<std::string> arguments, std::string message) {
    return Row{std::move(arguments), nullptr, std::move(message)};
}

// The check is a plain function pointer, so the lambdas in the rows cannot capture anything.
Row gives(std::vector<std::string> arguments, void (*check)(const tapp::CommandLine&)) {
    return Row{std::move(arguments), check, {}};
}

// An ASSERT that fails in this function returns from it, so the rows after that one are not run.
// An ASSERT inside a row's check only leaves the check, and the next row still runs.
void run_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(joined(row.arguments));
        const auto result = parse(row.arguments);
        if (!row.error.empty()) {
            ASSERT_FALSE(result.ok());
            // The parser reports a mistake on the command line with the same kind in all rows;
            // only the message tells them apart.
            EXPECT_EQ(result.error().kind, hc::ErrorKind::damaged);
            EXPECT_EQ(result.error().message, row.error);
        } else {
            // Stops before value() is taken from a result that holds an error, and prints the
            // parser's message.
            ASSERT_TRUE(result.ok()) << result.error().message;
            row.check(result.value());
        }
    }
}

// The value is repeated exactly as typed, with its blanks or empty, and follows the option's name.
std::string bad(std::string_view option, std::string_view value) {
    return "bad value for " + std::string(option) + ": " + std::string(value);
}

// One message serves an option that does not exist, an option at the end without its value, and a
// stray word.
std::string unknown(std::string_view argument) {
    return "unknown option or missing value: " + std::string(argument);
}

// Expected whenever an option describing an own world, such as --world, --players or
// --island-veins, is given without --new-game. Since the rows show both orders working, this can
// only be decided after all arguments are read.
const std::string kOwnWorldAlone = "an own world (--world ...) needs --new-game";
// Expected for --editor together with a scenario, savegame, file to load, new game, --no-panel,
// --host or --join, whichever of them comes first.
const std::string kEditorAlone = "--editor opens its own file: not with a game, --no-panel or multiplayer";

}  // namespace

// The main menu appears unless the arguments already say what to open. --menu brings it back for a
// scenario, but --no-panel wins over --menu. A word without an option is not taken as a scenario,
// and the form --zoom=1 is unknown: values are separate arguments.
TEST(CommandLine, TheStartAndTheMainMenu) {
    run_rows({
        gives({},
              [](const tapp::CommandLine& c) {
                  // With no arguments the menu opens, yet a scenario is already filled in, so a
                  // set scenario does not by itself mean that one was asked for.
                  EXPECT_TRUE(c.options.menu);
                  EXPECT_TRUE(c.dialogs);
                  EXPECT_EQ(c.scenario, "Szenes/Das Atoll.szs");
                  EXPECT_FALSE(c.new_game);
                  EXPECT_FALSE(c.options.multiplayer);
                  // Tests that no seed was given, not that it is 0: a further row shows that
                  // --seed 0 is a seed of its own. The same goes for the layout.
                  EXPECT_FALSE(c.seed);
                  EXPECT_FALSE(c.layout);
                  EXPECT_EQ(c.options.rules, ts::Rules());
              }),
        gives({"--scenario", "Szenes/Insel.szs"},
              [](const tapp::CommandLine& c) {
                  // Naming a scenario skips the menu.
                  EXPECT_FALSE(c.options.menu);
                  EXPECT_EQ(c.scenario, "Szenes/Insel.szs");
              }),
        gives({"--scenario", "a.szs", "--menu"},
              [](const tapp::CommandLine& c) { EXPECT_TRUE(c.options.menu); }),
        gives({"--scenario", "a.szs", "--no-panel"},
              [](const tapp::CommandLine& c) {
                  // Without the panel there is no menu either, and the row after this one gives
                  // --menu as well with the same outcome.
                  EXPECT_FALSE(c.options.menu);
                  EXPECT_FALSE(c.options.panel);
              }),
        gives({"--menu", "--scenario", "a.szs", "--no-panel"},
              [](const tapp::CommandLine& c) { EXPECT_FALSE(c.options.menu); }),
        gives({"--no-panel"}, [](const tapp::CommandLine& c) { EXPECT_FALSE(c.options.menu); }),
        gives({"--savegame", "spiel03"},
              [](const tapp::CommandLine& c) {
                  EXPECT_FALSE(c.options.menu);
                  EXPECT_EQ(c.savegame, "spiel03");
              }),
        gives({"--load", "x.tavro", "--game-dir", "/games/h", "--message", "m7"},
              [](const tapp::CommandLine& c) {
                  // A file to load skips the menu, like the scenario and the savegame above.
                  EXPECT_FALSE(c.options.menu);
                  EXPECT_EQ(c.load, "x.tavro");
                  EXPECT_EQ(c.game_dir, "/games/h");
                  EXPECT_EQ(c.options.message, "m7");
              }),
        gives({"--new-game", "2"},
              [](const tapp::CommandLine& c) {
                  EXPECT_FALSE(c.options.menu);
                  // Needed before new_game is used below, since the optional stays empty without
                  // the option.
                  ASSERT_TRUE(c.new_game);
                  EXPECT_EQ(c.new_game->level, 2);
                  // The own world is filled only by options that describe it, so a plain new game
                  // has none.
                  EXPECT_FALSE(c.new_game->own_world);
              }),
        gives({"--frames", "10"},
              [](const tapp::CommandLine& c) {
                  EXPECT_EQ(c.options.frames, 10);
                  // A run limited to a number of frames turns the dialogs off by itself. The row
                  // with 0 frames keeps them, so only a real limit has this effect.
                  EXPECT_FALSE(c.dialogs);
              }),
        gives({"--frames", "0"}, [](const tapp::CommandLine& c) { EXPECT_TRUE(c.dialogs); }),
        gives({"--no-dialogs"}, [](const tapp::CommandLine& c) { EXPECT_FALSE(c.dialogs); }),
        fails({"--frames", "-1"}, bad("--frames", "-1")),
        fails({"--help"}, unknown("--help")),
        fails({"-h"}, unknown("-h")),
        fails({"--zoom=1"}, unknown("--zoom=1")),
        fails({"Szenes/Insel.szs"}, unknown("Szenes/Insel.szs")),
    });
}

// A number must be the whole argument in plain decimal: a plus sign, a blank, a trailing letter,
// an empty text and a number too large for its type are all refused, not clamped as in the
// settings file. When an option is repeated, the last one counts, so --zoom 1 --zoom 0 gives 0. A
// language code is turned into small letters here, while the settings file keeps it as written.
TEST(CommandLine, ValuesAndTheirMessages) {
    // The rows in the middle fix which argument a message names. A plain word after a switch is
    // reported as a bad value of that switch, as in --owners word. Options that take free text,
    // --password and --message, accept the next argument even when it starts with dashes, so a
    // stray word after them is named by itself. --zoom followed by --owners names --owners
    // instead.
    run_rows({
        gives({"--zoom", "2"}, [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.zoom, 2); }),
        gives({"--zoom", "1", "--zoom", "0"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.zoom, 0); }),
        fails({"--zoom", "3"}, bad("--zoom", "3")),
        fails({"--zoom", "-1"}, bad("--zoom", "-1")),
        fails({"--zoom", "1x"}, bad("--zoom", "1x")),
        fails({"--zoom", "+1"}, bad("--zoom", "+1")),
        fails({"--zoom", " 1"}, bad("--zoom", " 1")),
        fails({"--zoom", ""}, bad("--zoom", "")),
        fails({"--zoom", "99999999999"}, bad("--zoom", "99999999999")),
        fails({"--zoom"}, unknown("--zoom")),
        fails({"--owners", "--zoom"}, unknown("--zoom")),
        fails({"--zoom", "--owners"}, unknown("--owners")),
        fails({"--owners", "word"}, bad("--owners", "word")),
        fails({"--owners", "--owners", "word"}, bad("--owners", "word")),
        // A value before the stray argument may be a password: never named.
        fails({"--password", "--x", "stray"}, unknown("stray")),
        fails({"--password", "secret", "stray"}, unknown("stray")),
        fails({"--message", "--x", "stray"}, unknown("stray")),
        fails({"--password", "secret", "--zoom", "9"}, bad("--zoom", "9")),
        fails({"--password"}, unknown("--password")),
        gives({"--password", "--zoom"},
              [](const tapp::CommandLine& c) {
                  // --zoom was taken as the password, so it has no effect as an option and the
                  // zoom keeps its default. A password alone starts no multiplayer game either.
                  EXPECT_FALSE(c.options.multiplayer);
                  EXPECT_EQ(c.options.zoom, 0);
              }),
        gives({"--size", "1024x768"},
              [](const tapp::CommandLine& c) {
                  // The two numbers are separated by a small x and each may be at most 16384; a
                  // capital X or a third number is refused.
                  EXPECT_EQ(c.options.window_width, 1024);
                  EXPECT_EQ(c.options.window_height, 768);
              }),
        gives({"--size", "-5x0"},
              [](const tapp::CommandLine& c) {
                  // The limit on the size works only upwards, so numbers below it are passed on as
                  // they were typed.
                  EXPECT_EQ(c.options.window_width, -5);
                  EXPECT_EQ(c.options.window_height, 0);
              }),
        gives({"--size", "16384x16384"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.window_width, 16384); }),
        fails({"--size", "16385x600"}, bad("--size", "16385x600")),
        fails({"--size", "800x16385"}, bad("--size", "800x16385")),
        fails({"--size", "800X600"}, bad("--size", "800X600")),
        fails({"--size", "800"}, bad("--size", "800")),
        fails({"--size", "x"}, bad("--size", "x")),
        fails({"--size", ""}, bad("--size", "")),
        fails({"--size", "8x6x4"}, bad("--size", "8x6x4")),
        gives({"--video", "65535"}, [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.video, 65535); }),
        fails({"--video", "65536"}, bad("--video", "65536")),
        gives({"--screenshot", "out.png", "--save", "end.gam", "--keys", "k.cfg"},
              [](const tapp::CommandLine& c) {
                  // File names are handed on as typed.
                  EXPECT_EQ(c.options.screenshot, "out.png");
                  EXPECT_EQ(c.options.save_file, "end.gam");
                  EXPECT_EQ(c.options.keys_file, "k.cfg");
              }),
        gives({"--language", "de"}, [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.language, "de"); }),
        gives({"--language", "PT-BR"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.language, "pt-br"); }),
        fails({"--language", "../x"}, bad("--language", "../x")),
        fails({"--language", "a b"}, bad("--language", "a b")),
        fails({"--language", ""}, bad("--language", "")),
        gives({"--seed", "0"}, [](const tapp::CommandLine& c) { EXPECT_EQ(c.seed, 0u); }),
        gives({"--seed", "18446744073709551615"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.seed, 18446744073709551615ull); }),
        fails({"--seed", "18446744073709551616"}, bad("--seed", "18446744073709551616")),
        fails({"--seed", "-1"}, bad("--seed", "-1")),
        fails({"--seed", "+1"}, bad("--seed", "+1")),
        gives({"--select", "ship:3"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.select_ship, 3); }),
        gives({"--select", "unit:0"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.select_unit, 0); }),
        gives({"--select", "2,40,17"},
              [](const tapp::CommandLine& c) {
                  // Three numbers select a building as island, x and y, while the prefixes ship:
                  // and unit: select by a single number. Two or four numbers are refused, and so
                  // are a negative one and 65536.
                  ASSERT_TRUE(c.options.select_building);
                  EXPECT_EQ(c.options.select_building->island, 2);
                  EXPECT_EQ(c.options.select_building->x, 40);
                  EXPECT_EQ(c.options.select_building->y, 17);
              }),
        fails({"--select", "ship:-1"}, bad("--select", "ship:-1")),
        fails({"--select", "ship:"}, bad("--select", "ship:")),
        fails({"--select", "2,40"}, bad("--select", "2,40")),
        fails({"--select", "2,40,17,5"}, bad("--select", "2,40,17,5")),
        fails({"--select", "2,40,65536"}, bad("--select", "2,40,65536")),
        fails({"--select", "2,-1,4"}, bad("--select", "2,-1,4")),
    });
}

// Covers the switches and the options that change the rules. For --ore-veins the words original
// and finite both give 1, and endless gives 2. With --islands the last one counts, so original
// after seed clears the flag again.
TEST(CommandLine, SwitchesAndRules) {
    run_rows({
        gives({"--owners", "--original-sheets", "--original-flags", "--original-data", "--no-sound",
               "--no-music", "--no-videos", "--intro", "--original-mouse", "--no-confirm"},
              [](const tapp::CommandLine& c) {
                  const tapp::ViewerOptions& o = c.options;
                  EXPECT_TRUE(o.show_owners);
                  // The switches do not all set a flag of their own name: those beginning with
                  // --no- clear one, and --original-sheets is the switch behind this flag, which
                  // must be off.
                  EXPECT_FALSE(o.small_zoom_figures);
                  EXPECT_TRUE(o.original_flags);
                  EXPECT_TRUE(o.original_data);
                  EXPECT_FALSE(o.sound);
                  EXPECT_FALSE(o.music);
                  EXPECT_FALSE(o.videos);
                  EXPECT_TRUE(o.intro);
                  EXPECT_TRUE(o.original_mouse);
                  EXPECT_FALSE(o.confirm);
                  // Not named by any switch in the row, so it must still have its default. It
                  // shows that a long list of switches does not spill over into other options.
                  EXPECT_TRUE(o.panel);
              }),
        gives({"--refund", "none"}, [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.rules.refund, 0); }),
        gives({"--refund", "full"}, [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.rules.refund, 2); }),
        gives({"--refund", "partial"},
              [](const tapp::CommandLine& c) {
                  // Without a number the percentage stays at its default of 50.
                  EXPECT_EQ(c.options.rules.refund, 1);
                  EXPECT_EQ(c.options.rules.refund_percent, 50);
              }),
        gives({"--refund", "partial:25"},
              [](const tapp::CommandLine& c) {
                  // The number after the colon must lie between 1 and 100. A later plain "partial"
                  // sets only the mode and keeps an earlier percentage, so partial:25 followed by
                  // partial still gives 25; "partial:" with nothing behind it changes no
                  // percentage either.
                  EXPECT_EQ(c.options.rules.refund, 1);
                  EXPECT_EQ(c.options.rules.refund_percent, 25);
              }),
        gives({"--refund", "partial:"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.rules.refund_percent, 50); }),
        gives({"--refund", "partially"},
              [](const tapp::CommandLine& c) {
                  // A word that merely begins with "partial" selects the same mode and leaves the
                  // percentage alone, while "Full" is refused because of its capital.
                  EXPECT_EQ(c.options.rules.refund, 1);
                  EXPECT_EQ(c.options.rules.refund_percent, 50);
              }),
        gives({"--refund", "partial:25", "--refund", "partial"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.rules.refund_percent, 25); }),
        fails({"--refund", "partial:0"}, bad("--refund", "partial:0")),
        fails({"--refund", "partial:101"}, bad("--refund", "partial:101")),
        fails({"--refund", "Full"}, bad("--refund", "Full")),
        gives({"--droughts",
               "frequent",
               "--volcanoes",
               "rare",
               "--plagues",
               "off",
               "--fires",
               "rare",
               "--pirates",
               "on",
               "--pirate-nests",
               "one",
               "--reveal",
               "all",
               "--reveal-resources",
               "all",
               "--bread",
               "original",
               "--computers",
               "off",
               "--ai",
               "classic"},
              [](const tapp::CommandLine& c) {
                  // Each rule has its own numbering, so the same word need not give the same
                  // value: rare is 3 for volcanoes and 1 for fires. Do not carry a number over
                  // from one rule to another.
                  const ts::Rules& r = c.options.rules;
                  EXPECT_EQ(r.droughts, 4);
                  EXPECT_EQ(r.volcanoes, 3);
                  EXPECT_EQ(r.plagues, 2);
                  EXPECT_EQ(r.fires, 1);
                  EXPECT_EQ(r.pirates, 2);
                  // Here the words become a bool: "one" gives false and "per4", in the next row,
                  // gives true.
                  EXPECT_FALSE(r.pirate_nests);
                  EXPECT_EQ(r.reveal, ts::Reveal::all);
                  EXPECT_TRUE(r.reveal_resources);
                  // "original" turns this flag off, so true stands for the changed behaviour.
                  EXPECT_FALSE(r.bread);
                  EXPECT_EQ(r.computers, 1);
                  EXPECT_TRUE(r.bugs.classic_ai);
              }),
        gives({"--reveal", "none", "--pirate-nests", "per4", "--ai", "tavrolan"},
              [](const tapp::CommandLine& c) {
                  // The other word of each of these three options, to show that both directions
                  // are understood and not only the one that differs from the default.
                  EXPECT_EQ(c.options.rules.reveal, ts::Reveal::none);
                  EXPECT_TRUE(c.options.rules.pirate_nests);
                  EXPECT_FALSE(c.options.rules.bugs.classic_ai);
              }),
        gives({"--ore-veins", "original"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.rules.ore_veins, 1); }),
        gives({"--ore-veins", "finite"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.rules.ore_veins, 1); }),
        gives({"--ore-veins", "endless"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.rules.ore_veins, 2); }),
        fails({"--droughts", "sometimes"}, bad("--droughts", "sometimes")),
        fails({"--ai", "smart"}, bad("--ai", "smart")),
        gives({"--islands", "seed"},
              [](const tapp::CommandLine& c) { EXPECT_TRUE(c.options.world_start.ignore_random_table); }),
        gives({"--islands", "seed", "--islands", "original"},
              [](const tapp::CommandLine& c) { EXPECT_FALSE(c.options.world_start.ignore_random_table); }),
        fails({"--islands", "random"}, bad("--islands", "random")),
    });
}

// Any option that describes a world creates own_world within the new game, and what is not named
// keeps the default of WorldSettings. A new game takes levels 0 to 3 and colours 0 to 3, and the
// layout 0 to 2. The rows for --gold-islands show that "auto" is stored as 0, while a typed 0 is
// refused and 250 is the most allowed.
TEST(CommandLine, NewGamesAndOwnWorlds) {
    // Static, so that the rows' checks use them without capturing them.
    static const ts::WorldSettings defaults;
    // Picked by its position in the table of presets, so the name is asserted right after it. If
    // the presets are reordered, the test stops there instead of failing later with puzzling
    // landscape values.
    static const auto& continents = ts::landscape_presets()[2].landscape;
    ASSERT_EQ(ts::landscape_presets()[2].name, "continents");
    run_rows({
        gives({"--new-game", "3", "--layout", "2", "--colour", "3", "--seed", "7"},
              [](const tapp::CommandLine& c) {
                  ASSERT_TRUE(c.new_game);
                  EXPECT_EQ(c.new_game->level, 3);
                  EXPECT_EQ(c.new_game->colour, 3);
                  EXPECT_EQ(c.layout, 2);
                  EXPECT_EQ(c.seed, 7u);
              }),
        fails({"--new-game", "4"}, bad("--new-game", "4")),
        fails({"--layout", "3"}, bad("--layout", "3")),
        fails({"--colour", "4"}, bad("--colour", "4")),
        gives({"--layout", "1"},
              [](const tapp::CommandLine& c) {
                  // Unlike the options of an own world, a layout is accepted without --new-game;
                  // it is kept beside new_game and does not create one.
                  EXPECT_EQ(c.layout, 1);
                  EXPECT_FALSE(c.new_game);
              }),
        gives({"--world", "200x4000", "--new-game", "1"},
              [](const tapp::CommandLine& c) {
                  // --world stands before --new-game here and after it in the next row, and both
                  // work. Both optionals are tested in one condition, in this order, because
                  // own_world lives inside new_game.
                  ASSERT_TRUE(c.new_game && c.new_game->own_world);
                  // The smallest width and the largest height allowed; the failing rows use 199
                  // and 4001, one step beyond each.
                  EXPECT_EQ(c.new_game->own_world->width, 200u);
                  EXPECT_EQ(c.new_game->own_world->height, 4000u);
                  EXPECT_EQ(c.new_game->own_world->players, defaults.players);
              }),
        gives({"--new-game", "0", "--world", "300x300"},
              [](const tapp::CommandLine& c) { EXPECT_TRUE(c.new_game->own_world); }),
        fails({"--world", "300x300"}, kOwnWorldAlone),
        fails({"--players", "5"}, kOwnWorldAlone),
        fails({"--island-veins", "50"}, kOwnWorldAlone),
        fails({"--new-game", "0", "--world", "199x300"}, bad("--world", "199x300")),
        fails({"--new-game", "0", "--world", "300X300"}, bad("--world", "300X300")),
        fails({"--new-game", "0", "--world", "300"}, bad("--world", "300")),
        fails({"--new-game", "0", "--world", "300x4001"}, bad("--world", "300x4001")),
        fails({"--new-game", "0", "--players", "0"}, bad("--players", "0")),
        fails({"--new-game", "0", "--players", "13"}, bad("--players", "13")),
        gives({"--new-game", "0", "--gold-islands", "auto"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.new_game->own_world->gold_islands, 0); }),
        gives({"--new-game", "0", "--gold-islands", "250"},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.new_game->own_world->gold_islands, 250); }),
        fails({"--new-game", "0", "--gold-islands", "251"}, bad("--gold-islands", "251")),
        fails({"--new-game", "0", "--gold-islands", "0"}, bad("--gold-islands", "0")),
        gives({"--new-game", "0", "--players", "12", "--island-count", "many", "--villages", "none",
               "--volcano-islands", "few", "--island-sizes", "large", "--starts", "together",
               "--island-shapes", "mixed"},
              [](const tapp::CommandLine& c) {
                  const ts::WorldSettings& w = *c.new_game->own_world;
                  // 12 is the largest number of players; 0 and 13 are refused above.
                  EXPECT_EQ(w.players, 12);
                  // The three amounts each get a different word, so a value that lands in the
                  // wrong member is noticed.
                  EXPECT_EQ(w.islands, ts::WorldSettings::Amount::many);
                  EXPECT_EQ(w.villages, ts::WorldSettings::Amount::none);
                  EXPECT_EQ(w.volcano_islands, ts::WorldSettings::Amount::few);
                  EXPECT_EQ(w.island_sizes, ts::IslandSizes::large);
                  EXPECT_TRUE(w.starts_together);
                  EXPECT_EQ(w.island_shapes, ts::IslandShapes::mixed);
              }),
        gives({"--new-game", "0", "--island-preset", "continents", "--island-land", "40"},
              [](const tapp::CommandLine& c) {
                  const ts::WorldSettings& w = *c.new_game->own_world;
                  // A preset describes a landscape, so choosing one also switches the shapes to
                  // own.
                  EXPECT_EQ(w.island_shapes, ts::IslandShapes::own);
                  // The options are applied in the order given: the preset fills the whole
                  // landscape first, then --island-land replaces the land alone with 40.
                  // Everything else must still equal the preset.
                  ts::WorldSettings::Landscape expected = continents;
                  expected.land = 40;
                  EXPECT_TRUE(ts::same_islands(w.landscape, expected));
              }),
        gives({"--new-game", "0", "--island-land", "40", "--island-preset", "continents"},
              [](const tapp::CommandLine& c) {
                  // The reverse order of the row before: the preset comes last and overwrites the
                  // 40 typed earlier.
                  EXPECT_EQ(c.new_game->own_world->landscape.land, continents.land);
                  EXPECT_TRUE(ts::same_islands(c.new_game->own_world->landscape, continents));
              }),
        gives({"--new-game", "0", "--island-coast", "rugged", "--island-mountains", "300", "--island-outline",
               "branched"},
              [](const tapp::CommandLine& c) {
                  // Single properties can be set without a preset.
                  const auto& l = c.new_game->own_world->landscape;
                  EXPECT_EQ(l.coast, ts::shapes::Roughness::rugged);
                  // 300 is the upper limit; 301 is refused below. The last rows show that an
                  // option beginning with --island- and an unknown rest is reported as unknown,
                  // not as a bad value, and so is a known one that lacks its value.
                  EXPECT_EQ(l.mountains, 300);
                  EXPECT_EQ(l.outline, ts::WorldSettings::Landscape::Outline::branched);
              }),
        fails({"--new-game", "0", "--island-preset", "lagoon"}, bad("--island-preset", "lagoon")),
        fails({"--new-game", "0", "--island-land", "46"}, bad("--island-land", "46")),
        fails({"--new-game", "0", "--island-mountains", "301"}, bad("--island-mountains", "301")),
        fails({"--new-game", "0", "--island-weather", "fair"}, unknown("--island-weather")),
        fails({"--new-game", "0", "--island-"}, unknown("--island-")),
        fails({"--new-game", "0", "--island-land"}, unknown("--island-land")),
    });
}

// Covers the player's name, hosting and joining, and the editor. The options for multiplayer are
// gathered first and put together at the end, so their order does not matter.
TEST(CommandLine, NamesMultiplayerAndTheEditor) {
    run_rows({
        gives({"--name", "J\xC3\xBCrgen", "--new-game", "1", "--host"},
              [](const tapp::CommandLine& c) {
                  // The argument arrives as UTF-8 and is kept in Windows-1252, one byte FC for the
                  // two bytes C3 BC, like the name in the settings file.
                  EXPECT_EQ(c.options.player_name, "J\xFCrgen");
                  // --name comes first in the row, before --new-game and --host, so the name must
                  // be copied into both after they exist.
                  EXPECT_EQ(c.new_game->player_name, "J\xFCrgen");
                  ASSERT_TRUE(c.options.multiplayer);
                  EXPECT_EQ(c.options.multiplayer->name, "J\xFCrgen");
              }),
        gives({"--name", " An\tna\x01 "},
              [](const tapp::CommandLine& c) { EXPECT_EQ(c.options.player_name, "Anna"); }),
        gives({"--host"},
              [](const tapp::CommandLine& c) {
                  // Hosting sets up a multiplayer record without an address: join is false and
                  // host is empty. The port is the default that the usage text names as well.
                  ASSERT_TRUE(c.options.multiplayer);
                  EXPECT_FALSE(c.options.multiplayer->join);
                  EXPECT_EQ(c.options.multiplayer->host, "");
                  EXPECT_EQ(c.options.multiplayer->port, 17190);
                  EXPECT_EQ(c.options.multiplayer->name, "");
                  // A multiplayer game skips the main menu, and the next row shows that even
                  // --menu does not bring it back.
                  EXPECT_FALSE(c.options.menu);
              }),
        gives({"--port", "2000", "--password", "pw", "--menu", "--host"},
              [](const tapp::CommandLine& c) {
                  // The port and the password come before --host and must still reach the record.
                  // A port by itself creates none, as a later row shows.
                  EXPECT_EQ(c.options.multiplayer->port, 2000);
                  EXPECT_EQ(c.options.multiplayer->password, "pw");
                  EXPECT_FALSE(c.options.menu);
              }),
        gives({"--join", "example.org"},
              [](const tapp::CommandLine& c) {
                  ASSERT_TRUE(c.options.multiplayer);
                  EXPECT_TRUE(c.options.multiplayer->join);
                  // Without a colon the whole text is the host, and the port is the default.
                  EXPECT_EQ(c.options.multiplayer->host, "example.org");
                  EXPECT_EQ(c.options.multiplayer->port, 17190);
              }),
        gives({"--join", "a:b:17191"},
              [](const tapp::CommandLine& c) {
                  // The port follows the last colon, so a:b:17191 gives the host a:b. It must lie
                  // between 1 and 65535, and neither the host nor the port may be empty once there
                  // is a colon.
                  EXPECT_EQ(c.options.multiplayer->host, "a:b");
                  EXPECT_EQ(c.options.multiplayer->port, 17191);
              }),
        fails({"--join", "h:0"}, bad("--join", "h:0")),
        fails({"--join", "h:65536"}, bad("--join", "h:65536")),
        fails({"--join", ":17191"}, bad("--join", ":17191")),
        fails({"--join", "h:"}, bad("--join", "h:")),
        fails({"--join", ""}, bad("--join", "")),
        fails({"--port", "0"}, bad("--port", "0")),
        gives({"--port", "2000"}, [](const tapp::CommandLine& c) { EXPECT_FALSE(c.options.multiplayer); }),
        gives({"--editor", "--owners"},
              [](const tapp::CommandLine& c) {
                  // The file of --editor is optional. An argument that starts with two dashes is
                  // not taken for it, so --owners is read as a switch, while a single "-" is a
                  // file name. A second plain word is a stray one and is reported by itself.
                  EXPECT_TRUE(c.options.editor);
                  EXPECT_EQ(c.editor_file, "");
                  EXPECT_TRUE(c.options.show_owners);
                  // The editor leaves the menu flag as it was, so the flag alone does not tell
                  // whether the menu will be shown.
                  EXPECT_TRUE(c.options.menu);
              }),
        gives({"--editor", "m"}, [](const tapp::CommandLine& c) { EXPECT_EQ(c.editor_file, "m"); }),
        gives({"--editor", "-"}, [](const tapp::CommandLine& c) { EXPECT_EQ(c.editor_file, "-"); }),
        gives({"--editor", "maps/north.szs", "--zoom", "1"},
              [](const tapp::CommandLine& c) {
                  EXPECT_EQ(c.editor_file, "maps/north.szs");
                  EXPECT_EQ(c.options.zoom, 1);
              }),
        gives({"--editor"}, [](const tapp::CommandLine& c) { EXPECT_TRUE(c.options.editor); }),
        fails({"--editor", "a", "b"}, unknown("b")),
        fails({"--editor", "--scenario", "a.szs"}, kEditorAlone),
        fails({"--savegame", "s", "--editor"}, kEditorAlone),
        fails({"--editor", "--load", "x"}, kEditorAlone),
        fails({"--editor", "--new-game", "0"}, kEditorAlone),
        fails({"--editor", "--no-panel"}, kEditorAlone),
        fails({"--editor", "--host"}, kEditorAlone),
        fails({"--editor", "--join", "h"}, kEditorAlone),
    });
}

// Checks only the way from the option to the events; the forms of the events themselves are
// covered by the ParseInput tests.
TEST(CommandLine, ScriptedInputThroughTheOption) {
    run_rows({
        gives({"--input", "move 1,2@0;", "--input", "key 27@3"},
              [](const tapp::CommandLine& c) {
                  // Repeated --input options add to one list in the order given. The first value
                  // ends with a semicolon, which is allowed and makes no event.
                  ASSERT_EQ(c.options.input.size(), 2u);
                  EXPECT_EQ(c.options.input[0].kind, 0);
                  EXPECT_EQ(c.options.input[1].kind, 3);
                  EXPECT_EQ(c.options.input[1].frame, 3);
              }),
        fails({"--input", "move 1,2"}, bad("--input", "move 1,2")),
    });
}

// One script with every verb, numbered by frame from 0 to 9, so that a wrong event is easy to find
// in the output.
TEST(ParseInput, EventsOfEveryKind) {
    std::vector<Input> events;
    ASSERT_TRUE(tapp::parse_input(
        "move 10,20@0;down+shift 11,-21@1;up 12,22@2;key 27+ctrl@3;wheel 5,6,-2@4;text a b@5;"
        "rdown 1,1@6;rup+alt+ctrl 2,2@7;key -5+shift junk+alt@8;text @9",
        events));
    // Fills the members of the event in the order they are declared, so a member added or moved
    // there has to be followed here.
    const auto event = [](std::uint8_t kind, std::int32_t frame, float x, float y, std::int32_t value,
                          std::uint16_t modifiers, bool right, std::string text) {
        return Input{kind, frame, x, y, value, modifiers, right, std::move(text)};
    };
    // The kinds are 0 for move, 1 for down, 2 for up, 3 for key, 4 for wheel and 5 for text. rdown
    // and rup share the kinds of down and up and differ only in the right flag. The modifiers are
    // bits that add up: shift is 0x0001, ctrl 0x0040 and alt 0x0100, so rup+alt+ctrl gives 0x0140.
    // For a mouse button they stand on the verb, for a key behind its code; "key -5+shift
    // junk+alt" skips the word between and gives 0x0101. A text may be empty.
    const std::vector<Input> expected = {
        event(0, 0, 10, 20, 0, 0, false, ""),     event(1, 1, 11, -21, 0, 0x0001, false, ""),
        event(2, 2, 12, 22, 0, 0, false, ""),     event(3, 3, 0, 0, 27, 0x0040, false, ""),
        event(4, 4, 5, 6, -2, 0, false, ""),      event(5, 5, 0, 0, 0, 0, false, "a b"),
        event(1, 6, 1, 1, 0, 0, true, ""),        event(2, 7, 2, 2, 0, 0x0140, true, ""),
        event(3, 8, 0, 0, -5, 0x0101, false, ""), event(5, 9, 0, 0, 0, 0, false, ""),
    };
    EXPECT_EQ(events, expected);

    // An empty script is valid and has no events, whereas a single semicolon, in the next test, is
    // an error.
    std::vector<Input> none;
    EXPECT_TRUE(tapp::parse_input("", none));
    EXPECT_TRUE(none.empty());
}

// parse_input writes into the caller's list as it goes, so after a failure the events before the
// bad entry are still in it. A caller must look at the returned value and not at whether the list
// is empty.
TEST(ParseInput, ABadEntryStopsAfterTheGoodOnesBeforeIt) {
    // The text and the number of events left in the list. One semicolon may close the script, but
    // two leave an empty entry between them, so "move 1,1@0;;" fails with its one good event kept.
    // Modifiers belong on the verb of a mouse button only; key, text and wheel refuse them there.
    const std::pair<const char*, std::size_t> cases[] = {
        {";move 1,1@0", 0},          // leading separator
        {"move 1,1@0;;", 1},         // an empty entry before the last separator
        {";", 0},                    // nothing but a separator
        {"move 1,1@0;move 2,2", 1},  // no '@'
        {"move1,1@0", 0},            // no blank
        {"move 1,1@-1", 0},          // negative frame
        {"move 1,1@", 0},            // no frame
        {"move 1,1@2x", 0},          // text after the frame
        {"key+ctrl 27@0", 0},        // modifier on the verb of a key
        {"text+shift hi@0", 0},      // modifier on the verb of a text
        {"wheel+alt 1,2,3@0", 0},    // modifier on the verb of a wheel
        {"jump 1,1@0", 0},           // unknown verb
        {"move 1,1,1@0", 0},         // three numbers for a move
        {"move 1@0", 0},             // one number
        {"move 1, 1@0", 0},          // a blank inside a number
        {"wheel 1,2@0", 0},          // two numbers for a wheel
        {"key @0", 0},               // no key code
        {"key 27 +ctrl@0", 0},       // text left over before the modifier
        {"move 1,1@0;down 1,x@1", 1},
    };
    for (const auto& [text, good] : cases) {
        SCOPED_TRACE(text);
        // New for each row, so that the count covers this text alone.
        std::vector<Input> events;
        EXPECT_FALSE(tapp::parse_input(text, events));
        EXPECT_EQ(events.size(), good);
    }
}

// Keeps the help in step with the parser: a change to the synopsis, to an option's name or to the
// form of its value has to be made here too.
TEST(Usage, BeginsWithTheSynopsisAndNamesEveryOptionWithItsValue) {
    const std::string usage(tapp::kUsage);
    // rfind with position 0 can match only at the very beginning, so this tests the start of the
    // text without searching the rest.
    EXPECT_EQ(
        usage.rfind("usage: tavrolan [--game-dir DIR] [--scenario FILE | --savegame NAME | --load FILE] "
                    "[--size WxH]\n                [--zoom 0|1|2] [--frames N]\n",
                    0),
        0u);
    EXPECT_NE(usage.find("\n\nKeys (docs/architecture/0010-controls-and-interface.md):\n"),
              std::string::npos);

    // Every option of the command line with the form of its value, each at the
    // head of its description.
    const std::pair<const char*, const char*> options[] = {
        {"--game-dir", "DIR"},
        {"--scenario", "FILE"},
        {"--savegame", "NAME"},
        {"--load", "FILE"},
        {"--menu", ""},
        {"--size", "WxH"},
        {"--zoom", "0|1|2"},
        {"--frames", "N"},
        {"--screenshot", "FILE"},
        {"--save", "FILE"},
        {"--owners", ""},
        {"--original-sheets", ""},
        {"--original-flags", ""},
        {"--original-data", ""},
        {"--no-panel", ""},
        {"--no-sound", ""},
        {"--no-music", ""},
        {"--no-videos", ""},
        {"--intro", ""},
        {"--video", "N"},
        {"--message", "ID"},
        {"--original-mouse", ""},
        {"--no-confirm", ""},
        {"--no-dialogs", ""},
        {"--keys", "FILE"},
        {"--language", "CODE"},
        {"--input", "EVENTS"},
        {"--select", "ISLAND,X,Y|ship:N|unit:N"},
        {"--editor", "[FILE]"},
        {"--refund", "MODE"},
        {"--droughts", "MODE"},
        {"--volcanoes", "MODE"},
        {"--plagues", "MODE"},
        {"--fires", "MODE"},
        {"--pirates", "MODE"},
        {"--pirate-nests", "MODE"},
        {"--reveal", "MODE"},
        {"--reveal-resources", "MODE"},
        {"--ore-veins", "MODE"},
        {"--bread", "MODE"},
        {"--computers", "MODE"},
        {"--ai", "MODE"},
        {"--new-game", "DIFFICULTY"},
        {"--layout", "0-2"},
        {"--colour", "0-3"},
        {"--name", "NAME"},
        {"--seed", "N"},
        {"--islands", "original|seed"},
        {"--world", "WxH"},
        {"--players", "1-12"},
        {"--island-count", "C"},
        {"--villages", "C"},
        {"--volcano-islands", "C"},
        {"--island-sizes", "S"},
        {"--gold-islands", "auto|N"},
        {"--starts", "spread|together"},
        {"--island-shapes", "templates|mixed|own"},
        {"--island-preset", "P"},
        {"--island-land", "PERCENT"},
        {"--island-min", "N"},
        {"--island-max", "N"},
        {"--island-spread", "S"},
        {"--island-gap", "G"},
        {"--island-coast", "C"},
        {"--island-outline", "O"},
        {"--island-forest", "F"},
        {"--island-mountains", "M"},
        {"--island-lakes", "L"},
        {"--island-veins", "V"},
        {"--host", ""},
        {"--join", "HOST[:PORT]"},
        {"--port", "N"},
        {"--password", "TEXT"},
    };
    for (const auto& [option, value] : options) {
        SCOPED_TRACE(option);
        // The line feed and the two blanks require the option at the head of a line of its own, so
        // a mention in the synopsis or within another description does not count. For --zoom the
        // text looked for is "  --zoom 0|1|2" after a line feed.
        const std::string head =
            "\n  " + std::string(option) + (*value != '\0' ? " " + std::string(value) : "");
        const auto at = usage.find(head);
        // Also guards the index below, which would be meaningless with npos. A failure here ends
        // the test, so later options are not looked at.
        ASSERT_NE(at, std::string::npos);
        // The character behind the match must end the word. Otherwise the form N would also be
        // found where the help says NAME. If the match ended the text, operator[] would give a
        // null character and the check would fail cleanly.
        const char after = usage[at + head.size()];
        EXPECT_TRUE(after == ' ' || after == '\n');
        // The option really is one the parser knows: alone at the end it lacks
        // its value or is a stray word, never something else.
        const auto result = parse({option});
        // Switches succeed by themselves, and so does --editor, whose file is optional. For the
        // others the missing value must be what is reported: --players alone has to fail for that
        // reason and not with the message about own worlds.
        if (!result.ok()) {
            EXPECT_EQ(result.error().message, unknown(option));
        }
    }
    // Phrases whose exact wording matters: the forms of the scripted events and three complete
    // help lines. The one for --host repeats the default port, so it has to change together with
    // the port expected in NamesMultiplayerAndTheEditor.
    for (const char* phrase :
         {"move X,Y@F;down X,Y@F;up X,Y@F;key K@F", "wheel X,Y,N@F", "down+shift X,Y@F", "text T@F",
          "\n  --host             host a multiplayer game of the game named (UDP port 17190, --port N); "
          "others join\n",
          "\n  --load FILE        open a savegame of Tavrolan (.tavro) or a file of the original by its "
          "path\n",
          "\n  --ai MODE          tavrolan (computer players without the original's bugs), classic (the "
          "original's)\n"}) {
        EXPECT_NE(usage.find(phrase), std::string::npos) << phrase;
    }
}
