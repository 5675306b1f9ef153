/*
 * Starts the program in a child process for each case and checks what the run leaves behind: its
 * exit code or ending signal, the captured output and errors, and the log files. The fixture
 * places the child's data folder inside a temporary one, so a test knows the log paths and can
 * clear or block them before a run. How the child's standard error is connected decides where a
 * test looks: with a pipe it reads the captured text, while the null device, a socket or a closed
 * descriptor normally send it to the log on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/app/startup_child.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tavro_test::ChildError;
using tavro_test::run_startup;

namespace {

// A file that cannot be opened gives an empty string, just like an empty file, so a missing log
// shows up as a failed text comparison and not as an exception.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A run whose data folder lies in a temporary folder.
class Diagnostics : public ::testing::Test {
protected:
    tavro_test::ChildResult run(std::vector<std::string> arguments, ChildError error_kind,
                                const fs::path& error_file = {}) {
        return run_startup(std::move(arguments), {"XDG_DATA_HOME=" + (temp.path / "xdg").string()},
                           error_kind, error_file);
    }
    fs::path data() const { return temp.path / "xdg" / "Tavrolan"; }
    fs::path log() const { return data() / "tavrolan.log"; }
    fs::path previous_log() const { return data() / "tavrolan.previous.log"; }

    tavro_test::TempFolder temp{"diagnostics"};
};

// "#" stands for a digit.
bool matches(std::string_view text, std::string_view pattern) {
    // Equal lengths keep pattern[i] in range in the loop and refuse text that goes on after the
    // pattern.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '#' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// The log of a run that ended with exit code 3: the version, the start time,
// the run's own line and the exit line.
bool is_log_of_exit_code_3(const std::string& text) {
    const std::string_view tail = "a line of the run\nTavrolan ended, exit code 3\n";
    const auto first_end = text.find('\n');
    if (first_end == std::string::npos || text.substr(first_end + 1) != tail) return false;
    const std::string_view first = std::string_view(text).substr(0, first_end);
    const auto started = first.find(", started ");
    // "Tavrolan " has 9 characters, so started <= 9 refuses an empty version. In "Tavrolan X,
    // started ..." started is 10, the version is the single character at 9, and the time begins at
    // 20, after the 10 characters of ", started ".
    if (first.rfind("Tavrolan ", 0) != 0 || started == std::string_view::npos || started <= 9) return false;
    if (first.substr(9, started - 9).find(' ') != std::string_view::npos) return false;
    return matches(first.substr(started + 10), "####-##-## ##:##:##");
}

}  // namespace

TEST_F(Diagnostics, UnreadStandardErrorGoesToAPrivateLog) {
    for (const auto& [name, kind] :
         {std::pair{"null device", ChildError::null_device}, std::pair{"socket", ChildError::socket},
          std::pair{"closed descriptor", ChildError::closed}}) {
        SCOPED_TRACE(name);
        // Each round has to start without a data folder, or the log left by the round before could
        // satisfy the checks.
        fs::remove_all(temp.path / "xdg");
        const auto result = run({"diagnostics", "3"}, kind);
        EXPECT_EQ(result.exit_code, 3);
        EXPECT_EQ(result.error, "");
        const std::string text = file_text(log());
        EXPECT_TRUE(is_log_of_exit_code_3(text)) << text;
        struct stat status {};
        ASSERT_EQ(::stat(log().c_str(), &status), 0);
        // The mask drops the file type bits; 0600 lets only the owner read and write.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
}

TEST_F(Diagnostics, PipesAndFilesKeepStandardErrorAndGetNoExitLine) {
    const auto piped = run({"diagnostics", "3"}, ChildError::pipe);
    EXPECT_EQ(piped.exit_code, 3);
    EXPECT_EQ(piped.error, "a line of the run\n");

    const fs::path file = temp.path / "errors.txt";
    const auto filed = run({"diagnostics", "3"}, ChildError::file, file);
    EXPECT_EQ(filed.exit_code, 3);
    EXPECT_EQ(file_text(file), "a line of the run\n");
    // This covers both runs above, since they share one data folder.
    EXPECT_FALSE(fs::exists(log()));
}

TEST_F(Diagnostics, ASecondRunKeepsTheFirstLogAsThePreviousOne) {
    // The exit codes tell the two logs apart: after the second run, code 1 has to be in the
    // previous log and code 2 in the current one.
    ASSERT_EQ(run({"diagnostics", "1"}, ChildError::null_device).exit_code, 1);
    ASSERT_EQ(run({"diagnostics", "2"}, ChildError::null_device).exit_code, 2);
    const std::string first = file_text(previous_log());
    const std::string second = file_text(log());
    EXPECT_NE(first.find("a line of the run\nTavrolan ended, exit code 1\n"), std::string::npos) << first;
    EXPECT_NE(second.find("a line of the run\nTavrolan ended, exit code 2\n"), std::string::npos) << second;
}

TEST_F(Diagnostics, ALogThatCannotBeOpenedLeavesStandardErrorWhereItWas) {
    // A folder in the log's place that cannot be moved aside either.
    fs::create_directories(log());
    // A rename cannot replace a folder that has something in it, so the entry "full" is what
    // blocks the move.
    fs::create_directories(previous_log() / "full");
    // A socket would normally send the line to the log, so finding it in result.error proves the
    // fallback.
    const auto result = run({"diagnostics", "3"}, ChildError::socket);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.error, "a line of the run\n");
}

TEST_F(Diagnostics, TerminationSignalsLeaveALineAndAskToQuit) {
    const std::pair<const char*, const char*> cases[] = {
        {"SIGINT", "quit: SIGINT (Ctrl+C in the terminal)\n"},
        {"SIGTERM", "quit: SIGTERM (the system or another program ended the game)\n"},
        {"SIGHUP", "quit: SIGHUP (the terminal or session went away)\n"},
    };
    for (const auto& [signal, line] : cases) {
        SCOPED_TRACE(signal);
        const auto result = run({"signal", signal}, ChildError::pipe);
        // Exit code 0 shows that the signal did not kill the run; the printed number goes from 0
        // before the signal to 1 after it.
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.output, "before 0\nafter 1\n");
        EXPECT_EQ(result.error, line);
    }
}

TEST_F(Diagnostics, CrashesLeaveTheirSignalAndABacktraceAndEndByThatSignal) {
    const std::pair<int, const char*> cases[] = {
        {SIGSEGV, "SIGSEGV"},
        {SIGBUS, "SIGBUS"},
    };
    for (const auto& [signal, name] : cases) {
        SCOPED_TRACE(name);
        const auto result = run({"crash", name}, ChildError::pipe);
        EXPECT_EQ(result.signal, signal);
        const std::string head = "fatal: " + std::string(name) + " (invalid memory access)\nbacktrace:\n";
        // Just the head is compared, as the frames after it vary. Stopping here on a mismatch
        // keeps the size check below meaningful.
        ASSERT_EQ(result.error.substr(0, head.size()), head) << result.error;
        EXPECT_GT(result.error.size(), head.size()) << "no frames";
    }
}

TEST_F(Diagnostics, AnExceptionEscapingAThreadTerminatesThenAborts) {
    const auto result = run({"thread-exception"}, ChildError::pipe);
    EXPECT_EQ(result.signal, SIGABRT);
    const std::string head =
        "fatal: std::terminate (an exception was not caught)\n"
        "fatal: SIGABRT (abort)\n"
        "backtrace:\n";
    EXPECT_EQ(result.error.substr(0, head.size()), head) << result.error;
}

TEST_F(Diagnostics, FatalReportsShowABoxOnlyWhenDialogsAreAllowed) {
    const auto quiet = run({"fatal", "no-dialogs"}, ChildError::pipe);
    EXPECT_EQ(quiet.error, "error: the sky fell\n");
    EXPECT_EQ(quiet.output, "");

    const auto shown = run({"fatal", "dialogs"}, ChildError::pipe);
    EXPECT_EQ(shown.error, "error: the sky fell\n");
    EXPECT_EQ(shown.output, "box Tavrolan: the sky fell\n");
}
