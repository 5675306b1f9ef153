// The program started without a game shows its main menu, and scripted
// clicks on the sample's menu layouts start a new endless game, the sample
// scenario, the tutorial and a saved game, as the play script runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/menus/game_settings_menu.h"
#include "app/menus/scenario_lists.h"
#include "app/startup/endless_setup.h"
#include "app/startup/save_slots.h"
#include "halvkit/core/files.h"
#include "tests/app/sample_folders.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_menus.h"

namespace menu_program_cases {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace sm = halvwrite::sample_menu;
using tavro::app::MenuScenario;
using tavro_test::viewer::Sample;

// The window of every run; the menu's 1024 × 768 frame is fitted into it
// and centred, as the interface lays it out.
constexpr std::int32_t kWidth = 1280;
constexpr std::int32_t kHeight = 800;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A point of the menu's frame in the window's pixels.
Point on_screen(Point menu) {
    // The smaller ratio wins: 800 / 768 is about 1.042 against 1280 / 1024 = 1.25. The frame is
    // then 1066 pixels wide, which leaves (1280 - 1066) / 2 = 107 at the left and nothing at the
    // top. Menu point (100, 100) lands on (107 + 104, 104) = (211, 104).
    const double scale = std::min(kHeight / 768.0, kWidth / 1024.0);
    const auto floor_of = [&](std::int32_t v) { return static_cast<std::int64_t>(v * scale); };
    const std::int64_t x = std::max<std::int64_t>(0, (kWidth - floor_of(1024)) / 2);
    const std::int64_t y = std::max<std::int64_t>(0, (kHeight - floor_of(768)) / 2);
    return {static_cast<std::int32_t>(x + floor_of(menu.x)), static_cast<std::int32_t>(y + floor_of(menu.y))};
}

// Halves are rounded down: a width of 5 at x 10 gives 12. Aiming at the middle keeps a click
// inside its target when the scaling drops a fraction.
Point centre(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return {x + w / 2, y + h / 2};
}

// The sample's games page as a new player sees it: the installation's list
// with the numbered scenarios after the second not yet open.
std::vector<MenuScenario> games_rows() {
    std::array<std::string, 4> headings;
    for (std::size_t k = 0; k < headings.size(); ++k) headings[k] = halvwrite::kSampleMenuHeadings[k];
    const auto folder = Sample::get().directory.resolve("Szenes");
    EXPECT_TRUE(folder.has_value());
    if (!folder) return {};
    std::vector<MenuScenario> rows = tavro::app::scenario_list(*folder, headings, &Sample::get().directory);
    // Heading rows stay, because they take up a line on the page too. The index of a row in this
    // list has to equal its line on the screen, or row_of() would aim at a neighbour.
    std::erase_if(rows,
                  [](const MenuScenario& e) { return !e.heading && e.mission >= 3 && e.mission <= 17; });
    return rows;
}

// Takes a plain function pointer, which a lambda without captures converts to. The first matching
// row counts, and its index times the row step gives its place on the page.
Point row_of(bool (*wanted)(const MenuScenario&)) {
    const std::vector<MenuScenario> rows = games_rows();
    const auto found = std::find_if(rows.begin(), rows.end(), wanted);
    EXPECT_NE(found, rows.end());
    const auto r = static_cast<std::int32_t>(found - rows.begin());
    EXPECT_LT(r, 14) << "the entry is on the first page";
    return centre(sm::kRowX, sm::kRowY + sm::kRowStep * r, sm::kRowW, sm::kRowH);
}

// The settings page's start button, where its form lays it.
Point settings_start() {
    // Lays out a menu of its own with the default setup and asks it for the button, so the script
    // follows the form when the layout changes.
    tavro::app::GameSettingsMenu settings;
    settings.open(tavro::app::EndlessSetup::defaults(tavro::app::SetupScope::endless),
                  tavro::app::SetupScope::endless, tavro::app::GameSettingsMenu::Mode::start);
    settings.layout();
    for (const auto& w : settings.form.widgets) {
        if (w.id == tavro::app::GameSettingsMenu::kStart)
            return centre(w.rect.x, w.rect.y, w.rect.w, w.rect.h);
    }
    ADD_FAILURE() << "no start button";
    return {};
}

// Scripted input, one step every few frames.
struct Script {
    std::string input;
    // The first frame not yet used by a step. Each step moves it on, and the test derives the
    // length of the run from it.
    std::int32_t frame = 5;

    // Move, press and release fall on three successive frames, and the next step starts six frames
    // after the move. At frame 5 a click on window point (211, 104) adds "move 211,104@5;down
    // 211,104@6;up 211,104@7;" and leaves frame at 11.
    Script& click(Point menu) {
        const Point p = on_screen(menu);
        const std::string at = std::to_string(p.x) + "," + std::to_string(p.y);
        input += "move " + at + "@" + std::to_string(frame) + ";down " + at + "@" +
                 std::to_string(frame + 1) + ";up " + at + "@" + std::to_string(frame + 2) + ";";
        frame += 6;
        return *this;
    }
    Script& key(int code) {
        input += "key " + std::to_string(code) + "@" + std::to_string(frame) + ";";
        frame += 4;
        return *this;
    }
    Script& text(const std::string& typed) {
        input += "text " + typed + "@" + std::to_string(frame) + ";";
        frame += 4;
        return *this;
    }
};

// The to_ helpers build on one another, each adding the steps from the page before. They return by
// value, which copies the script out before the temporary it was built in is gone.
Script to_games() {
    return Script{}.click(centre(sm::kButtonX, sm::kButtonY, sm::kButtonW, sm::kButtonH));
}

Script to_endless_mission() {
    return to_games().click(row_of([](const MenuScenario& e) { return !e.heading && e.mission == 1; }));
}

// Both points are in the menu's 1024 × 768 frame; click() turns them into window pixels.
constexpr Point kMissionStart{840, 700};
constexpr Point kSavegameList{144, 190};

Script to_colour() {
    return to_endless_mission().click(kMissionStart);
}

Script to_endless_settings() {
    // The name typed, then the third of the menu's own banners.
    const std::int32_t top = sm::kNameY + (sm::kNameH - 52) / 2;
    // Banners are 46 apart and 40 × 52 in size, starting 190 left of the name field, so the third
    // is at an offset of 2 * 46 = 92. The value top centres their height on the field.
    return to_colour().text("Ann").key(13).click(centre(sm::kNameX - 190 + 2 * 46, top, 40, 52));
}

// Has to list the names in the order of runs(). The suite needs its size and names when the tests
// are registered, while runs() needs the sample game; the test compares the two.
constexpr std::array<const char*, 9> kRuns = {"main_page",       "games_page",       "endless_mission",
                                              "colour_page",     "endless_settings", "new_endless_game",
                                              "sample_scenario", "tutorial",         "savegame"};

struct MenuRun {
    const char* name;
    Script script;
    std::string started;  // what the log names as the game started; empty: none
};

std::vector<MenuRun> runs() {
    const Point sample = row_of([](const MenuScenario& e) { return e.stem == "Sample"; });
    // The sample's rival game is of mission 0 too; the tutorial is known by its files.
    const Point tutorial = row_of([](const MenuScenario& e) { return !e.heading && e.stem == "Tutorial"; });
    // A scenario goes through the settings page before it starts, whereas the tutorial starts
    // straight from its mission page. The saved game is the second row of the list, one row step
    // down, where slot 1 stands.
    return {
        {"main_page", Script{}, ""},
        {"games_page", to_games(), ""},
        {"endless_mission", to_endless_mission(), ""},
        {"colour_page", to_colour(), ""},
        {"endless_settings", to_endless_settings(), ""},
        {"new_endless_game", to_endless_settings().click(settings_start()), "a new endless game of level 0"},
        {"sample_scenario", to_games().click(sample).click(kMissionStart).click(settings_start()),
         "Sample.szs"},
        {"tutorial", to_games().click(tutorial).click(kMissionStart), "Tutorial0.szs"},
        {"savegame",
         to_games()
             .click(kSavegameList)
             .click(centre(sm::kRowX, sm::kRowY + sm::kRowStep, sm::kRowW, sm::kRowH)),
         "spiel01.tavro"},
    };
}

// The parameter is an index into kRuns and runs(). Googletest builds a new fixture for each test,
// so no run sees the saves of another.
struct MenuProgram : testing::TestWithParam<std::size_t> {
    tavro_test::TempFolder temp{"menu_program"};

    // The dummy drivers let the program run without a display or a sound device. Both home
    // variables point into the temporary folder, which keeps the player's own saves out of the
    // list.
    std::vector<std::string> environment() const {
        std::vector<std::string> variables = tavro_test::sanitizer_environment();
        variables.push_back("SDL_VIDEO_DRIVER=dummy");
        variables.push_back("SDL_AUDIO_DRIVER=dummy");
        variables.push_back("XDG_DATA_HOME=" + temp.path.string());
        variables.push_back("HOME=" + temp.path.string());
        return variables;
    }
    // The window size must be the one on_screen() computes with, otherwise the scripted clicks
    // miss.
    std::vector<std::string> arguments(std::vector<std::string> more) const {
        std::vector<std::string> list = {TAVRO_PROGRAM,
                                         "--game-dir",
                                         Sample::get().root.string(),
                                         "--no-sound",
                                         "--no-videos",
                                         "--size",
                                         std::to_string(kWidth) + "x" + std::to_string(kHeight)};
        list.insert(list.end(), more.begin(), more.end());
        return list;
    }
    // A game the program saved, in slot 1 under the name Harbour.
    void save_slot() const {
        // Where the program looks for its saves once XDG_DATA_HOME is the temporary folder. A
        // first run of the program writes the game there; the slot table that names it is written
        // afterwards.
        const fs::path saves = temp.path / "Tavrolan" / "saves";
        const auto saved =
            tavro_test::run_child(arguments({"--scenario", "Szenes/Sample.szs", "--frames", "3", "--save",
                                             tavro::app::slot_file(saves, 1).string()}),
                                  environment());
        ASSERT_EQ(saved.exit_code, 0) << saved.error;
        tavro::app::SaveSlots slots;
        slots.set(1, "Harbour", 1);
        const std::string table = tavro::app::write_slots(slots);
        ASSERT_TRUE(
            hc::write_file(saves / "slots.cfg", std::vector<std::uint8_t>(table.begin(), table.end())).ok());
    }
};

TEST_P(MenuProgram, StartsFromTheMainMenu) {
    const MenuRun run = runs()[GetParam()];
    ASSERT_STREQ(run.name, kRuns[GetParam()]);
    if (std::string(run.name) == "savegame") save_slot();
    const fs::path shot = temp.path / (std::string(run.name) + ".png");
    // The run has to outlast its script. The main page alone takes 5 + 4 = 9 frames and one click
    // more 11 + 4 = 15; a run that starts a game gets 20 extra frames instead of 4.
    const std::int32_t frames = run.script.frame + (run.started.empty() ? 4 : 20);
    std::vector<std::string> more = {"--frames", std::to_string(frames), "--screenshot", shot.string()};
    if (!run.script.input.empty()) {
        more.push_back("--input");
        more.push_back(run.script.input);
    }
    const auto result = tavro_test::run_child(arguments(more), environment());
    EXPECT_EQ(result.exit_code, 0) << result.error;
    EXPECT_TRUE(fs::exists(shot));
    // The program reports a started game in its error output. Runs that end on a menu page must
    // not have that line at all, which shows that no click started something too early.
    const std::size_t named = result.error.find("menu: started ");
    if (run.started.empty()) {
        EXPECT_EQ(named, std::string::npos) << result.error;
    } else {
        ASSERT_NE(named, std::string::npos) << result.error;
        // Cuts out that one line, so that a file name elsewhere in the log cannot satisfy the
        // check. Without a line end substr() simply takes the rest.
        const std::string line = result.error.substr(named, result.error.find('\n', named) - named);
        EXPECT_NE(line.find(run.started), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, MenuProgram, testing::Range<std::size_t>(0, kRuns.size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(kRuns[info.param]);
                         });

}  // namespace menu_program_cases
