/*
 * Checks that the settings and slots savers put complete files on disk, make missing parent
 * folders, and change one setting without touching the lines around it. When a save fails, the
 * call must return false, leave what was on disk as it was, and write a line to standard error.
 * Each test works in its own temporary folder and reads files back in binary, so comparisons are
 * byte for byte.
 */
#include "app/startup/config_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace tavro::app {
namespace {

// A file that cannot be opened gives an empty string, so comparing it with expected text fails
// without a separate check that it exists.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const std::filesystem::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST(ConfigFiles, WritesTheWholeFileIntoAFolderMadeForIt) {
    tavro_test::TempFolder folder("config_files");
    const auto settings_file = folder.path / "data" / "settings.cfg";
    AppSettings settings;
    settings.player_id = 255;
    EXPECT_TRUE(save_settings_file(settings_file, settings));
    EXPECT_EQ(contents(settings_file), write_settings(settings));

    SaveSlots slots;
    slots.set(2, "two", 1);
    const auto slots_file = folder.path / "data" / "saves" / "slots.cfg";
    EXPECT_TRUE(save_slots_file(slots_file, slots));
    EXPECT_EQ(contents(slots_file), write_slots(slots));
    EXPECT_FALSE(std::filesystem::exists(slots_file.string() + ".tmp"));
}

TEST(ConfigFiles, OneLineOfAFileOrOfNone) {
    tavro_test::TempFolder folder("config_line");
    const auto file = folder.path / "new" / "settings.cfg";
    EXPECT_TRUE(save_setting_line(file, "game_folder", "/games/halvoria"));
    EXPECT_EQ(contents(file), "game_folder = /games/halvoria\n");

    // The setting to change stands last, after a comment and another setting, so the result shows
    // that both survive in order and that the old value is replaced, not joined by a second
    // player_id line.
    put(file, "# mine\nmusic = off\nplayer_id = 1\n");
    EXPECT_TRUE(save_setting_line(file, "player_id", "00000000000000ff"));
    EXPECT_EQ(contents(file), "# mine\nmusic = off\nplayer_id = 00000000000000ff\n");

    // Written as it stands, this value would end its line early and add "music = on" as a setting
    // of its own, so the call must refuse it.
    EXPECT_FALSE(save_setting_line(file, "game_folder", "a\nmusic = on"));
    EXPECT_EQ(contents(file), "# mine\nmusic = off\nplayer_id = 00000000000000ff\n");
}

TEST(ConfigFiles, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    tavro_test::TempFolder folder("config_fail");
    const auto settings_file = folder.path / "settings.cfg";
    const auto slots_file = folder.path / "slots.cfg";
    put(settings_file, "music = off\n");
    put(slots_file, "3 1 kept\n");
    // The temporary file cannot be made where a folder of its name stands.
    for (const char* name : {"settings.cfg.tmp", "slots.cfg.tmp"}) {
        std::filesystem::create_directory(folder.path / name);
        // A folder with something in it cannot be cleared away by a plain remove, so the obstacle
        // stays for all three saves.
        put(folder.path / name / "in the way", "x");
    }

    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_settings_file(settings_file, AppSettings()));
    EXPECT_FALSE(save_setting_line(settings_file, "music", "on"));
    EXPECT_FALSE(save_slots_file(slots_file, SaveSlots()));
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(contents(settings_file), "music = off\n");
    EXPECT_EQ(contents(slots_file), "3 1 kept\n");
    EXPECT_TRUE(log.starts_with("settings: ")) << log;
    // The leading line break keeps this from matching the first message, which starts the log, so
    // it proves that the second failed save also reported.
    EXPECT_NE(log.find("\nsettings: "), std::string::npos) << log;
    EXPECT_NE(log.find("\nslots: "), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("\n"));
}

TEST(ConfigFiles, ASettingsFileThatCannotBeReadIsLeftAlone) {
    tavro_test::TempFolder folder("config_unreadable");
    const auto file = folder.path / "settings.cfg";
    std::filesystem::create_directory(file);  // there, but no file to read
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_setting_line(file, "game_folder", "/g"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("settings: ")) << log;
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

}  // namespace
}  // namespace tavro::app
