/*
 * Checks the way from the command line to a running game. The smaller tests take single decisions:
 * which file a savegame name or path means, which layout a new endless game gets, and which clock
 * step applies. The last one runs the whole program on a copy of the sample installation and
 * records the steps it reports. The copies let a test rewrite or remove Game.dat without touching
 * the samples.
 */
#include "app/startup/startup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/startup/command_line.h"
#include "tests/app/sample_folders.h"
#include "tools/halvwrite/game_dat_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace tavro::app;
using tavro_test::viewer::SampleCopy;

// Puts the program's name in front, as in a real argument list. A parse error is recorded as a
// failure, and the test goes on with an empty command line.
CommandLine parsed(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tavrolan");
    auto line = parse_command_line(static_cast<int>(arguments.size()), arguments.data());
    EXPECT_TRUE(line.ok()) << (line.ok() ? "" : line.error().message);
    return line.ok() ? std::move(line).value() : CommandLine{};
}

void write_game_dat(const fs::path& root, const std::vector<halvwrite::GameDatSlot>& slots) {
    // The unnamed stream closes at the end of this statement, so the file is complete before a
    // test reads it.
    std::ofstream(root / "Game.dat", std::ios::binary) << halvwrite::game_dat_text(slots);
}

TEST(Startup, SavegameNamesBecomeFiles) {
    SampleCopy copy;
    write_game_dat(copy.root, {{2, "Harbour"}, {5, "Twins"}, {7, "TWINS"}, {9, "Spiel"}});
    struct Case {
        const char* name;
        std::string file;
    };
    // Slot names match as a whole and without regard to case: SPIEL finds slot 9, spiel03 finds
    // none. Only .gam and .GAM count as an ending, so foo.Gam gets a second one.
    const Case cases[] = {
        {"spiel03", "Savegame/spiel03.gam"},
        {"foo.GAM", "Savegame/foo.GAM"},
        {"foo.gam", "Savegame/foo.gam"},
        {"foo.Gam", "Savegame/foo.Gam.gam"},
        {"gam", "Savegame/gam.gam"},
        {"harbour", halvwrite::savegame_path(2)},
        // Both slots match; the later one wins.
        {"twins", "Savegame/game07.gam"},
        {"SPIEL", "Savegame/game09.gam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(savegame_file_name(c.name, copy.directory), c.file);
    }
}

TEST(Startup, AMissingGameDatFallsBackToTheName) {
    SampleCopy copy;
    fs::remove(copy.root / "Game.dat");
    EXPECT_EQ(savegame_file_name("Sample game", copy.directory), "Savegame/Sample game.gam");
}

TEST(Startup, ALoadPathIsNeverLookedUpInTheInstallation) {
    SampleCopy copy;
    const CommandLine line = parsed({"--load", "Szenes/Sample.szs"});
    // Both options leave their path in scenario, so the command line passed beside it decides:
    // --load is taken as typed, while --scenario is matched to the installation without regard to
    // case.
    EXPECT_EQ(game_file_to_open(line, line.scenario, copy.directory), fs::path("Szenes/Sample.szs"));
    const CommandLine by_name = parsed({"--scenario", "szenes/sample.SZS"});
    EXPECT_EQ(game_file_to_open(by_name, by_name.scenario, copy.directory),
              copy.directory.resolve("Szenes/Sample.szs"));
    const CommandLine missing = parsed({"--scenario", "Szenes/None.szs"});
    EXPECT_EQ(game_file_to_open(missing, missing.scenario, copy.directory), fs::path("Szenes/None.szs"));
}

TEST(Startup, AnEndlessGameTakesItsLayoutFromTheSeed) {
    const CommandLine line = parsed({"--new-game", "1", "--seed", "7"});
    tavro::sim::WorldStart start;
    start.seed = 7;
    testing::internal::CaptureStderr();
    const tavro::sim::NewGameOptions game = endless_game(line, start, 1234);
    const std::string log = testing::internal::GetCapturedStderr();
    // Without --layout the seed picks the layout: 7 % 3 is 1.
    EXPECT_EQ(game.variant, 7 % 3);
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.game_id, 1234u);
    EXPECT_EQ(game.start.seed, 7u);
    EXPECT_EQ(log, "new endless game: Szenes/Endlosspiel11.szs, islands from seed 7\n");

    // 9 % 3 would give 0, so layout 2 can come only from the option.
    const CommandLine chosen = parsed({"--new-game", "2", "--layout", "2", "--seed", "9"});
    start.seed = 9;
    testing::internal::CaptureStderr();
    EXPECT_EQ(endless_game(chosen, start, 1).variant, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "new endless game: Szenes/Endlosspiel22.szs, islands from seed 9\n");
}

// A step of 0 means that no fixed step is used; --host brings it back to 0 even with a frame
// count.
TEST(Startup, AFrameCountRunsOnTheFixedClockUnlessHosting) {
    EXPECT_EQ(clock_step(parsed({"--scenario", "x.szs", "--frames", "5"}).options), 16u);
    EXPECT_EQ(clock_step(parsed({"--scenario", "x.szs"}).options), 0u);
    EXPECT_EQ(clock_step(parsed({"--scenario", "x.szs", "--frames", "5", "--host"}).options), 0u);
}

}  // namespace

namespace {

// What a measurement of the start-up relies on: every step is told once, in
// the order the start-up takes them, the screen with each after the tables,
// and the first frame shown after the level on screen is installed.
TEST(Startup, MilestonesFollowTheStartUpInOrder) {
    SampleCopy copy;
    const tavro_test::viewer::DataFolder data;
    // Must outlive the run, because argv points into this string.
    const std::string root = copy.root.string();
    const char* argv[] = {"tavrolan",   "--game-dir", root.c_str(),  "--scenario", "Szenes/Sample.szs",
                          "--no-panel", "--no-sound", "--no-videos", "--frames",   "1"};
    std::vector<std::string> steps;
    bool screen_given = true;
    testing::internal::CaptureStderr();
    const int code = run_program(
        static_cast<int>(std::size(argv)), argv, [] { return 7u; },
        [&](MapViewer* viewer, std::string_view step) {
            if (step != "tables" && viewer == nullptr) screen_given = false;
            // Repeats in a row are folded into one entry, but a step that returns after another
            // one is recorded again.
            if (steps.empty() || steps.back() != step) steps.emplace_back(step);
        });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(code, 0) << log;
    EXPECT_TRUE(screen_given);
    const std::vector<std::string> first = {"tables",     "world",          "window",
                                            "preloading", "installing GFX", "installed GFX"};
    // Six steps plus at least one more: this keeps begin() + 6 within the list and leaves a later
    // step for the last check.
    ASSERT_GE(steps.size(), first.size() + 1);
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + first.size()), first);
    // The other levels may come in before the first frame is shown.
    EXPECT_EQ(steps.back(), "presented");
}

}  // namespace
