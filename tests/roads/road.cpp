/*
 * Takes a command line as the README writes it, runs it as a child process and reads back what the
 * run left: log lines, pictures, sound. documented_copy checks the line against the README, splits
 * it and swaps in real paths; run or start then joins the Command with the User's environment and
 * work folder. run waits for the end, while start hands back a Running, whose log wait_for_line
 * polls and whose process stays unreaped until wait is called.
 */
#include "tests/roads/road.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <thread>

#include "halvkit/core/files.h"
#include "tests/app/sample_folders.h"
#include "tests/support/shell_words.h"

namespace tavro_test::road {

namespace {

// A file that cannot be opened reads as an empty string; Running::text and picture rely on this
// for a file not written yet.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Capitals, digits and underscores must fill the part before the first '=':
// "SDL_VIDEO_DRIVER=dummy" passes, "--size=3" and "=x" do not.
bool is_variable(const std::string& word) {
    const auto equals = word.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    for (std::size_t i = 0; i < equals; ++i) {
        const char c = word[i];
        if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// The sample's place in a word: the word itself or a path below it.
std::string with_sample(const std::string& word) {
    if (word.rfind(kSampleWord, 0) != 0) return word;
    const std::string rest = word.substr(kSampleWord.size());
    // A longer name that merely shares the prefix, such as the sample word followed by "-2", stays
    // as it is.
    if (!rest.empty() && rest.front() != '/') return word;
    return sample().string() + rest;
}

// The pointers lead into `words`, which must outlive them unchanged; execve needs the closing
// null.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> result;
    for (std::string& word : words) result.push_back(word.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

const fs::path& sample() {
    return tavro_test::viewer::Sample::get().root;
}

Command documented(std::string_view line) {
    return documented_copy(line, kProgramWord, TAVRO_PROGRAM);
}

User::User(const std::string& name) : temp(name) {
    // Creates the home as well, which is the parent of the work folder, but not the data folder.
    fs::create_directories(work());
}

std::vector<std::string> User::environment(const Command& command) const {
    std::vector<std::string> variables = sanitizer_environment();
    // The appended "=" keeps a longer variable name with the same beginning from counting as a
    // match.
    const auto named = [&command](std::string_view name) {
        for (const std::string& variable : command.variables)
            if (variable.rfind(std::string(name) + "=", 0) == 0) return true;
        return false;
    };
    if (!named("SDL_VIDEO_DRIVER")) variables.push_back("SDL_VIDEO_DRIVER=dummy");
    if (!named("SDL_AUDIO_DRIVER")) variables.push_back("SDL_AUDIO_DRIVER=dummy");
    variables.push_back("HOME=" + home().string());
    variables.push_back("XDG_DATA_HOME=" + home().string());
    if (const char* path = std::getenv("PATH")) variables.push_back(std::string("PATH=") + path);
    for (const std::string& variable : command.variables) variables.push_back(variable);
    return variables;
}

ChildResult run(const User& user, const Command& command) {
    // The work folder through a shell's cd: run_child starts the program
    // where the test runs.
    std::vector<std::string> arguments = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", user.work().string()};
    // The shell takes the work folder as $0 and these words as "$@", so spaces and semicolons in
    // an --input script survive. Through exec the exit code is the program's own.
    arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
    return run_child(arguments, user.environment(command));
}

Running start(const User& user, const Command& command, const fs::path& log) {
    Running running;
    running.log = log;
    std::vector<std::string> arguments = command.arguments;
    std::vector<std::string> environment = user.environment(command);
    // Built before the fork: in the child of a process with several threads, allocating memory
    // could hang on a lock another thread held.
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    const std::string work = user.work().string();
    const pid_t child = ::fork();
    if (child == 0) {
        // Opened before the chdir, so a relative log path is resolved from the test's own folder.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and output buffers copied from the test process.
        if (fd < 0 || ::chdir(work.c_str()) != 0) ::_exit(127);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::closefrom(3);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // After a failed fork this is -1, which wait and signal take as no process.
    running.pid = child;
    return running;
}

int Running::wait() {
    if (pid < 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A second wait returns -1, and signal can no longer hit a process that was given the same id
    // later.
    pid = -1;
    // An end by SIGTERM (15) gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string Running::text() const {
    return read_text(log);
}

void Running::signal(int number) const {
    // kill with -1 would reach every process the user may signal, and with 0 the test's own
    // process group.
    if (pid > 0) ::kill(pid, number);
}

// A closing newline adds no empty line: "a\nb" and "a\nb\n" both give two.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

bool has_line_with(const std::string& text, std::string_view part) {
    for (const std::string& line : lines(text))
        if (line.find(part) != std::string::npos) return true;
    return false;
}

void report(std::string_view line) {
    std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stdout);
}

// --- A copy of the program run from elsewhere, and waiting on a running one ---

bool readme_holds(std::string_view line) {
    const std::string readme = read_text(fs::path(TAVRO_SOURCE_DIR) / "README.md");
    bool found = false;
    for (std::string text_line : lines(readme)) {
        // On a line of spaces alone the search gives npos, and the erase then clears the whole
        // line.
        text_line.erase(0, text_line.find_first_not_of(' '));
        if (text_line == line) found = true;
    }
    EXPECT_TRUE(found) << "the README does not hold the line: " << line;
    return found;
}

Command documented_copy(std::string_view line, std::string_view program_word, const fs::path& program) {
    readme_holds(line);
    Command command;
    bool program_seen = false;
    for (const std::string& word : shell_words(line)) {
        // Once the program word has been seen, a word like "A=1" is an ordinary argument.
        if (!program_seen && is_variable(word)) {
            command.variables.push_back(word);
        } else if (!program_seen) {
            EXPECT_EQ(word, program_word) << line;
            command.arguments.push_back(program.string());
            program_seen = true;
        } else {
            command.arguments.push_back(with_sample(word));
        }
    }
    EXPECT_TRUE(program_seen) << line;
    return command;
}

bool wait_for_line(const Running& running, std::string_view part, std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
        if (has_line_with(running.text(), part)) return true;
        // A program that has ended writes no more; it is left to `wait`.
        siginfo_t ended{};
        // With WNOHANG, waitid also returns 0 when nothing has ended, so the zeroed si_pid tells
        // the cases apart. WNOWAIT leaves the exit status for Running::wait to collect.
        if (running.pid > 0 &&
            ::waitid(P_PID, static_cast<id_t>(running.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == running.pid) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last look catches a line written after the previous check, just before the end or the
    // limit.
    return has_line_with(running.text(), part);
}

// --- reading what runs log and draw, to compare runs (roads 1, 3 and 9) ---

std::string logged(const std::string& log, std::string_view label) {
    for (const std::string& line : lines(log))
        if (line.rfind(label, 0) == 0) return line.substr(label.size());
    return {};
}

std::vector<std::string> lines_starting(const std::string& log, std::string_view label) {
    std::vector<std::string> found;
    for (const std::string& line : lines(log))
        if (line.rfind(label, 0) == 0) found.push_back(line);
    return found;
}

std::optional<halvkit::core::PngImage> picture(const fs::path& file) {
    const std::string bytes = read_text(file);
    if (bytes.empty()) return std::nullopt;
    auto decoded = halvkit::core::decode_png(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!decoded.ok()) return std::nullopt;
    return std::move(decoded).value();
}

}  // namespace tavro_test::road

// --- the user data folder in a command (road 7) ---

namespace tavro_test::road {

Command in_data_folder(const User& user, Command command) {
    // Neither run nor start has a shell expand "~" in an argument, so the folder is put in here.
    for (std::string& word : command.arguments) {
        if (word.rfind(kDataWord, 0) != 0) continue;
        const std::string rest = word.substr(kDataWord.size());
        if (rest.empty() || rest.front() == '/') word = user.data().string() + rest;
    }
    return command;
}

// --- what the disk audio driver wrote ---

std::vector<double> captured_sound(const fs::path& file) {
    std::vector<double> mono;
    if (!fs::exists(file)) return mono;
    const auto bytes = halvkit::core::read_file(file);
    EXPECT_TRUE(bytes.ok()) << file;
    if (!bytes.ok()) return mono;
    const std::vector<std::uint8_t>& b = bytes.value();
    const auto sample = [&b](std::size_t at) {
        // Low byte first: the bytes 00 80 make 0x8000, which is -32768.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | b[at + 1] << 8));
    };
    // Four bytes make a frame, left at i and right at i + 2; an incomplete last frame is dropped.
    for (std::size_t i = 0; i + 3 < b.size(); i += 4) mono.push_back((sample(i) + sample(i + 2)) / 2.0);
    return mono;
}

namespace {

// The power of a tone in `frames` of the capture (Goertzel); a sine of
// amplitude A gives about A².
double tone_power(const std::vector<double>& mono, std::size_t first, std::size_t frames, double hz) {
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / 44100.0);
    double s1 = 0.0;
    double s2 = 0.0;
    // The caller keeps first + frames within mono.size(); nothing here checks it.
    for (std::size_t i = first; i < first + frames; ++i) {
        const double s0 = mono[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // A sine of amplitude A sums to about A * frames / 2, so dividing twice by frames / 2 leaves
    // A².
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (frames / 2.0) / (frames / 2.0);
}

}  // namespace

std::size_t tone_windows(const std::vector<double>& mono, double hz) {
    // 2205 / 44100 s is 50 ms, which resolves tones about 20 Hz apart, just finer than the 25 Hz
    // to the neighbours.
    constexpr std::size_t kWindow = 2205;
    std::size_t windows = 0;
    // Windows overlap, so a steady tone counts more than once: 4410 frames give starts 0, 1102 and
    // 2204, three windows. Fewer than 2205 frames give none.
    for (std::size_t first = 0; first + kWindow <= mono.size(); first += kWindow / 2) {
        const double power = tone_power(mono, first, kWindow, hz);
        // Loud means an amplitude of about 1000 out of 32767; four times the power is twice the
        // neighbour's amplitude.
        if (power >= 1000.0 * 1000.0 && power > 4 * tone_power(mono, first, kWindow, hz - 25) &&
            power > 4 * tone_power(mono, first, kWindow, hz + 25))
            ++windows;
    }
    return windows;
}

}  // namespace tavro_test::road
