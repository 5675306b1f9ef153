#pragma once

// The program run as a user runs it: the commands of the README's roads, on
// the sample installation, each in a user data folder of its own. A road
// judges only what the program writes (files, pictures, log lines, sound,
// exit codes).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/png.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tavro_test::road {

namespace fs = std::filesystem;

// What the README writes for the program and the sample installation; a road's
// command names them so, and the run puts the built ones in their place.
inline constexpr std::string_view kProgramWord = "build/play/app/tavrolan";
inline constexpr std::string_view kSampleWord = "build/play/sample-installation";

// The sample installation, written once per process.
const fs::path& sample();

// A command of the README: its variables (the words "NAME=value" before the
// program) and its arguments with the program's and the sample's place put in.
struct Command {
    std::vector<std::string> variables;
    std::vector<std::string> arguments;
};

// The README line (whole, as it stands after its indentation) read into a
// command; a line the README does not hold fails the running test, so the
// roads run exactly what the README tells the user to type.
Command documented(std::string_view line);

// A user: a home and a data folder of their own (XDG_DATA_HOME), and the
// folder the commands run in (relative file names of a command land there).
struct User {
    TempFolder temp;
    explicit User(const std::string& name);
    fs::path home() const { return temp.path; }
    fs::path data() const { return temp.path / "Tavrolan"; }  // the program's user data folder
    fs::path work() const { return temp.path / "work"; }
    // The headless drivers unless the command names its own, the sanitizers'
    // settings, HOME and XDG_DATA_HOME, then the command's variables.
    std::vector<std::string> environment(const Command& command) const;
};

// Runs the command to its end in the user's work folder.
ChildResult run(const User& user, const Command& command);

// A command started and left running (for the roads that need several
// programs at once); its standard output and error go to `log`.
struct Running {
    pid_t pid = -1;
    fs::path log;
    // Waits for the end: the exit code, or 128 + the signal.
    int wait();
    // The log as far as it is written.
    std::string text() const;
    // Sends a signal (SIGTERM asks the program to end in order).
    void signal(int number) const;
};
Running start(const User& user, const Command& command, const fs::path& log);

// The lines of a text; whether one of them holds `part`.
std::vector<std::string> lines(const std::string& text);
bool has_line_with(const std::string& text, std::string_view part);

// Prints the road's one line of what it checked ("road N: ...").
void report(std::string_view line);

// --- A copy of the program run from elsewhere, and waiting on a running one ---

// Whether the README holds the line whole (after its indentation); a line it
// does not hold fails the running test.
bool readme_holds(std::string_view line);

// As `documented`, for a line that starts a copy of the program which the
// README names `program_word` (e.g. "road8/tavrolan"): `program` takes its
// place.
Command documented_copy(std::string_view line, std::string_view program_word, const fs::path& program);

// Waits until the running program's log has a line holding `part`, or the
// limit has passed or the program ended; whether the line came.
bool wait_for_line(const Running& running, std::string_view part, std::chrono::seconds limit);

// --- reading what runs log and draw, to compare runs (roads 1, 3 and 9) ---

// The rest of the first line of the log that begins with `label` (such as
// "state hash at end: "); empty when no line does.
std::string logged(const std::string& log, std::string_view label);
// The lines of the log that begin with `label`, whole, in their order.
std::vector<std::string> lines_starting(const std::string& log, std::string_view label);
// A picture the program wrote; none where the file is missing or no PNG.
std::optional<halvkit::core::PngImage> picture(const fs::path& file);

}  // namespace tavro_test::road

// --- the user data folder in a command (road 7) ---

namespace tavro_test::road {

// What the README writes for the user data folder: its place when
// XDG_DATA_HOME is not set. A road's user has a data folder of their own.
inline constexpr std::string_view kDataWord = "~/.local/share/Tavrolan";

// The command with the user's data folder in the place of kDataWord (the
// word itself or a path below it).
Command in_data_folder(const User& user, Command command);

// --- what the disk audio driver wrote ---

// The 16-bit stereo frames at 44100 Hz the disk driver wrote, both sides
// averaged; none where the file is missing (no device was opened).
std::vector<double> captured_sound(const fs::path& file);
// The 50 ms windows, half a window apart, that hold the tone clearly: loud,
// and above its neighbours 25 Hz away (the sample's sounds are 25 Hz apart).
std::size_t tone_windows(const std::vector<double>& mono, double hz);

}  // namespace tavro_test::road
