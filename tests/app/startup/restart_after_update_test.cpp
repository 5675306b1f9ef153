/*
 * Runs the startup program's restart-after-update command as a child process and checks what comes
 * of it. In the good case the restarted program writes its arguments to a file in a temporary
 * folder, which the test polls because the command returns without waiting for that program. In
 * the bad case the program to start does not exist, and the exit code and error text must say so.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/app/startup_child.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A file that does not exist yet gives an empty string, so the caller can poll with it from the
// start.
std::string recorded_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The restart starts the recorded program with the recorded arguments; the
// program is never waited for, so its file is awaited.
TEST(RestartAfterUpdate, StartsTheRecordedProgramWithItsArguments) {
    const tavro_test::TempFolder temp{"restart_after_update"};
    const fs::path record = temp.path / "arguments.txt";
    // The argument with a space must arrive as one, on a single line of the record.
    const auto result = tavro_test::run_startup({"restart-after-update", TAVRO_STARTUP_CHILD,
                                                 "record-arguments", record.string(), "--menu", "two words"},
                                                {"XDG_DATA_HOME=" + (temp.path / "xdg").string()});
    EXPECT_EQ(result.exit_code, 0) << result.error;
    EXPECT_EQ(result.error.find("error: "), std::string::npos) << result.error;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    // The end of the last argument's line shows that the record is complete; a file caught half
    // written is read again. After 30 seconds the comparison below fails with whatever was there.
    while (text.find("two words\n") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        text = recorded_text(record);
    }
    EXPECT_EQ(text, "--menu\ntwo words\n");
}

TEST(RestartAfterUpdate, AProgramThatCannotStartIsReportedAndFailsTheRun) {
    const tavro_test::TempFolder temp{"restart_after_update"};
    const auto result = tavro_test::run_startup({"restart-after-update", (temp.path / "gone").string()},
                                                {"XDG_DATA_HOME=" + (temp.path / "xdg").string()});
    EXPECT_EQ(result.exit_code, 1);
    const std::string start = "error: The update is installed, but Tavrolan could not be started again: ";
    const std::size_t at = result.error.find(start);
    ASSERT_NE(at, std::string::npos) << result.error;
    const std::size_t end = result.error.find("\nStart it yourself.\n", at);
    ASSERT_NE(end, std::string::npos) << result.error;
    // The second text must start later than the first one ends, which leaves at least one
    // character for the reason.
    EXPECT_GT(end, at + start.size()) << "with the reason";
}

}  // namespace
