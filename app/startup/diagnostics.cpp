#include "app/startup/diagnostics.h"

#include <SDL3/SDL.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "app/startup/data_folder.h"
#include "app/startup/system_dialogs.h"

namespace tavro::app {

namespace {

// Written by signal handlers on any thread and read by the frame loop.
std::atomic<int> g_termination{0};
static_assert(std::atomic<int>::is_always_lock_free);

bool g_log_file = false;
bool g_dialogs = true;

// Only write(2) from here on: these run inside signal handlers.
void write_text(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void on_termination(int signal) {
    g_termination.store(1);
    switch (signal) {
        case SIGTERM:
            write_text("quit: SIGTERM (the system or another program ended the game)\n");
            break;
        case SIGINT:
            write_text("quit: SIGINT (Ctrl+C in the terminal)\n");
            break;
        default:
            write_text("quit: SIGHUP (the terminal or session went away)\n");
            break;
    }
}

std::string_view crash_text(int signal) {
    switch (signal) {
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGABRT:
            return "SIGABRT (abort)";
        case SIGFPE:
            return "SIGFPE (arithmetic error)";
        case SIGBUS:
            return "SIGBUS (invalid memory access)";
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        default:
            return "unknown signal";
    }
}

void on_crash(int signal) {
    write_text("fatal: ");
    write_text(crash_text(signal));
    write_text("\n");
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    write_text("backtrace:\n");
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // The handler was reset on entry, so the signal now ends the process.
    ::raise(signal);
}

void on_terminate() {
    write_text("fatal: std::terminate (an exception was not caught)\n");
    std::abort();
}

// Nobody reads a null device or a socket (a session's journal at best), so
// the log file is the better place; terminals, pipes and files are left as
// they are.
bool standard_error_unread() {
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0) return true;
    if (S_ISCHR(status.st_mode) && ::isatty(STDERR_FILENO) == 0) return true;
    return S_ISSOCK(status.st_mode);
}

void redirect_to_log() {
    const auto folder = preference_folder();
    if (!folder) return;
    const std::filesystem::path log = *folder / "tavrolan.log";
    struct stat status {};
    if (::lstat(log.c_str(), &status) == 0) {
        const std::filesystem::path previous = *folder / "tavrolan.previous.log";
        ::rename(log.c_str(), previous.c_str());
    }
    // Opened on its own first: only a log that opened replaces standard
    // error, which otherwise stays where it was.
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return;
    std::fflush(stderr);
    if (file == STDERR_FILENO) {
        // Descriptor 2 was closed and the log took its place.
        ::fcntl(STDERR_FILENO, F_SETFD, 0);
    } else {
        const bool moved = ::dup2(file, STDERR_FILENO) == STDERR_FILENO;
        ::close(file);
        if (!moved) return;
    }
    std::clearerr(stderr);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    g_log_file = true;

    char started[32] = "?";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr ||
        std::strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S", &local) == 0) {
        started[0] = '?';
        started[1] = '\0';
    }
    std::fprintf(stderr, "Tavrolan %s, started %s\n", TAVRO_VERSION, started);
}

void install_signal(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

void install_crash_handler() {
    // backtrace() loads its unwinder on first use, which must not happen
    // inside a crash.
    void* warm_up[1];
    ::backtrace(warm_up, 1);

    static char alt_stack[65536];
    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = sizeof alt_stack;
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        install_signal(signal, on_crash, SA_ONSTACK | SA_RESETHAND);
    }
}

}  // namespace

void setup_diagnostics() {
    if (standard_error_unread()) redirect_to_log();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) install_signal(signal, on_termination, 0);
    std::set_terminate(on_terminate);
    install_crash_handler();
}

void set_dialogs(bool allowed) {
    g_dialogs = allowed;
}

void report_fatal(std::string_view text) {
    const std::string message(text);
    std::fprintf(stderr, "error: %s\n", message.c_str());
    if (!g_dialogs || ::isatty(::fileno(stderr)) != 0) return;
    // SDL_ShowSimpleMessageBox's box: one button for Return and Escape.
    SDL_MessageBoxButtonData button{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    const SDL_MessageBoxData data{
        SDL_MESSAGEBOX_ERROR, nullptr, "Tavrolan", message.c_str(), 1, &button, nullptr};
    int pressed = -1;
    system_dialogs().message_box(data, pressed);
}

void report_exit(int code) {
    if (g_log_file) std::fprintf(stderr, "Tavrolan ended, exit code %d\n", code);
}

bool termination_requested() {
    return g_termination.load() != 0;
}

}  // namespace tavro::app
