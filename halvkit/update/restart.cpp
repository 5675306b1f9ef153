/*
 * Finds the running program's own file and starts a program as a detached child. The path comes
 * from the system in a platform-specific way and is then made canonical, which needs the file to
 * exist. Starting goes through posix_spawn, and failures come back as platform errors.
 */
#include "halvkit/update/restart.h"

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <system_error>
#include <utility>

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#endif

extern char** environ;

namespace halvkit::update {

namespace hc = halvkit::core;

namespace {

hc::Error own_file_error(const std::string& detail) {
    std::string message = "cannot find the program's own file";
    if (!detail.empty()) message += ": " + detail;
    return hc::Error{hc::ErrorKind::platform, std::move(message)};
}

// executable_path, step 1: what the system says the running file is.
hc::Result<std::filesystem::path> system_executable_path() {
#if defined(__APPLE__)
    std::uint32_t length = 0;
    // Called with no room, it fails but stores the needed size, terminating zero included; the
    // second call then fills a buffer of that size.
    _NSGetExecutablePath(nullptr, &length);
    std::string buffer(length, '\0');
    if (length == 0 || _NSGetExecutablePath(buffer.data(), &length) != 0) return own_file_error("");
    return std::filesystem::path(buffer.c_str());  // cut at the first zero byte
#else
    std::error_code error;
    // Once the running file has been unlinked, Linux adds " (deleted)" to this link's target, and
    // resolving that path normally fails.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return own_file_error("");
    return path;
#endif
}

}  // namespace

hc::Result<std::filesystem::path> executable_path() {
    HALVKIT_TRY(const std::filesystem::path path, system_executable_path());
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    if (error) return own_file_error(error.message());
    return canonical;
}

hc::Result<hc::Ok> start_program(const std::filesystem::path& path,
                                 const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    // Kept in a local because argv holds bare pointers into it and into `arguments`; both must
    // stay unchanged until the spawn returns.
    const std::string program = path.string();
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // The list must end in a null pointer; with the program's name this is the second extra slot
    // reserved above.
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    int result = ::posix_spawnattr_init(&attributes);
    if (result == 0) {
        // A session of its own: the child outlives this process and its
        // terminal.
        result = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        pid_t child = 0;
        if (result == 0)
            result = ::posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
        ::posix_spawnattr_destroy(&attributes);
    }
    // The posix_spawn functions return the error number itself and need not set errno, so the
    // message is made from `result`.
    if (result != 0) {
        return hc::Error{hc::ErrorKind::platform,
                         "cannot start " + program + ": " + std::generic_category().message(result)};
    }
    return hc::Ok{};
}

}  // namespace halvkit::update
