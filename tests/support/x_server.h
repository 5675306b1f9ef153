/*
 * Starts a virtual X server as a child process and ends it together with the object. The
 * constructor walks through display numbers until one try stores a child's process id. That id
 * alone then decides what running() reports and whether the destructor has a server to stop and
 * reap.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

extern char** environ;

namespace tavro_test {

// An X server of this test process on a free display, for SDL's x11 driver;
// `running()` is false where Xvfb is not installed.
class XServer {
public:
    XServer() {
        // The process id spreads test programs that run side by side over the numbers: process
        // 1234 starts at 100 + 34 and tries 134 to 173 at most.
        const int first = 100 + static_cast<int>(getpid() % 400);
        for (int display = first; display < first + 40 && pid_ < 0; ++display) {
            try_start(display);
        }
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

private:
    void try_start(int number) {
        const std::string name = ":" + std::to_string(number);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string program = "Xvfb";
        std::string nolisten = "-nolisten";
        std::string tcp = "tcp";
        std::string screen = "-screen";
        std::string zero = "0";
        std::string geometry = "1024x768x24";
        // posix_spawnp takes pointers to writable characters, so the arguments live in local
        // strings that outlast the call.
        char* argv[] = {program.data(),  const_cast<char*>(name.c_str()),
                        nolisten.data(), tcp.data(),
                        screen.data(),   zero.data(),
                        geometry.data(), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            return;
        }
        // Ready when its socket appears; gone when another server won the number.
        for (int waited = 0; waited < 10000; waited += 20) {
            // The child's end is checked before the socket, which may belong to the server that
            // won the number. The call also reaps the ended child, so nothing is left to stop.
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                return;
            }
            if (std::filesystem::exists(socket)) {
                pid_ = pid;
                display_ = name;
                return;
            }
            usleep(20000);
        }
        // After 10 seconds without a socket the child is stopped and reaped; pid_ stays -1, so the
        // constructor goes on to the next number.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tavro_test
