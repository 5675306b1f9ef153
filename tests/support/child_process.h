#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace tavro_test {

// What a child's standard error is connected to.
enum class ChildError {
    pipe,         // read back into `error`
    socket,       // one end of a socket pair, read back into `error`
    null_device,  // /dev/null
    file,         // a file the test names
    closed,       // descriptor 2 closed
};

struct ChildResult {
    int exit_code = -1;  // -1 when the child ended by a signal
    int signal = 0;      // the signal that ended it, else 0
    std::string output;  // its standard output
    std::string error;   // its standard error, for a pipe or a socket
};

// The variables a child keeps from the test's environment: the sanitizers'
// settings, so that children fail like the test would.
inline std::vector<std::string> sanitizer_environment() {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        for (const char* prefix : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="}) {
            if (variable.rfind(prefix, 0) == 0) kept.push_back(variable);
        }
    }
    return kept;
}

// Runs the program with exactly these arguments (the first is its path) and
// this environment, in a fresh process: nothing the test process cached (SDL
// keeps its own copy of the environment) reaches it.
inline ChildResult run_child(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment,
                             ChildError error_kind = ChildError::pipe,
                             const std::filesystem::path& error_file = {}) {
    ChildResult result;
    int output_pipe[2];
    int error_pair[2] = {-1, -1};
    if (::pipe(output_pipe) != 0) return result;
    if (error_kind == ChildError::pipe && ::pipe(error_pair) != 0) return result;
    if (error_kind == ChildError::socket && ::socketpair(AF_UNIX, SOCK_STREAM, 0, error_pair) != 0)
        return result;

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output_pipe[1], 1);
        switch (error_kind) {
            case ChildError::pipe:
            case ChildError::socket:
                ::dup2(error_pair[1], 2);
                break;
            case ChildError::null_device:
                ::dup2(::open("/dev/null", O_WRONLY), 2);
                break;
            case ChildError::file:
                ::dup2(::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
                break;
            case ChildError::closed:
                ::close(2);
                break;
        }
        ::closefrom(3);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(output_pipe[1]);
    if (error_pair[1] >= 0) ::close(error_pair[1]);

    pollfd watched[2] = {{output_pipe[0], POLLIN, 0}, {error_pair[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.error};
    int open_count = error_pair[0] >= 0 ? 2 : 1;
    while (open_count > 0) {
        if (::poll(watched, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(watched[i].fd);
                watched[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace tavro_test
