#pragma once

// Runs a piece of a test in a child process inside a network namespace of
// its own, with only the loopback interface up: whatever it looks up or
// sends there cannot leave this computer.

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace tavro_test {

// The child's exit code (the body's result), or nothing with the reason in
// `why_not` when no such namespace can be made here.
inline std::optional<int> in_own_network(const std::function<int()>& body, std::string& why_not) {
    constexpr int kNoNamespace = 77;
    const pid_t child = fork();
    if (child < 0) {
        why_not = "cannot start a child process";
        return std::nullopt;
    }
    if (child == 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) _exit(kNoNamespace);
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &request) != 0) _exit(kNoNamespace);
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) _exit(kNoNamespace);
        close(fd);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        why_not = "the child process did not end normally";
        return WIFSIGNALED(status) ? std::optional<int>(128 + WTERMSIG(status)) : std::nullopt;
    }
    if (WEXITSTATUS(status) == kNoNamespace) {
        why_not = "no network namespace of its own can be made here (user namespaces not allowed)";
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

}  // namespace tavro_test
