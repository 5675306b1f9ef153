// The start-up's pieces run in a process of their own, started by the app
// tests with the environment and standard error each case needs: SDL reads
// the environment once per process, and signals, crash handlers and the log
// file change the whole process.
#include <SDL3/SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "app/startup/data_folder.h"
#include "app/startup/diagnostics.h"
#include "app/startup/game_folder.h"
#include "app/startup/restart_after_update.h"
#include "app/startup/system_dialogs.h"
#include "halvkit/core/files.h"

namespace tapp = tavro::app;
namespace hc = halvkit::core;

namespace {

int signal_named(std::string_view name) {
    if (name == "SIGINT") return SIGINT;
    if (name == "SIGTERM") return SIGTERM;
    if (name == "SIGHUP") return SIGHUP;
    return 0;
}

// A real invalid access, not a raised signal: a write to a page that may not
// be written, or a read past the end of a mapped empty file.
void crash(std::string_view kind) {
    if (kind == "SIGSEGV") {
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(page) = 1;
    } else if (kind == "SIGBUS") {
        std::string name = hc::path_to_utf8(std::filesystem::temp_directory_path() / "tavrolan-bus-XXXXXX");
        const int file = ::mkstemp(name.data());
        ::unlink(name.c_str());
        void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0);
        std::printf("%d\n", *static_cast<volatile char*>(page));
    }
}

// Prints the search's result, one fact to a line.
void print_search(const tapp::GameFolderSearch& search) {
    if (search.directory) {
        std::printf("directory %s\n", hc::path_to_utf8(search.directory->root).c_str());
    } else {
        std::printf("problem %d %s\n", static_cast<int>(search.problem.kind), search.problem.message.c_str());
    }
    std::printf("ask %d\nremembered %s\n", search.ask ? 1 : 0, hc::path_to_utf8(search.remembered).c_str());
}

// The question is told to end while the folder dialog is open; the dialog
// answers only after the question gave up.
int question_ended_by_termination(const std::filesystem::path& settings, const char* late_folder) {
    tapp::setup_diagnostics();
    SDL_DialogFileCallback callback = nullptr;
    void* userdata = nullptr;
    const tapp::SystemDialogs dialogs{
        [](const SDL_MessageBoxData&, int& button) {
            button = 1;
            return true;
        },
        [&](SDL_DialogFileCallback c, void* u, SDL_PropertiesID) {
            callback = c;
            userdata = u;
            std::raise(SIGTERM);
        },
    };
    tapp::set_system_dialogs(&dialogs);
    tapp::GameFolderSearch search;
    search.ask = true;
    const auto chosen = tapp::ask_for_game_folder(search, settings);
    std::printf("chosen %d\n", chosen ? 1 : 0);
    const char* const files[] = {late_folder, nullptr};
    std::thread late([&] { callback(userdata, files, 0); });
    late.join();
    std::printf("late answer taken\n");
    tapp::set_system_dialogs(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string_view scenario = argv[1];
    const auto arg = [&](int i) -> const char* { return i < argc ? argv[i] : ""; };

    if (scenario == "data-folder") {
        for (int i = 0; i < 2; ++i) std::printf("%s\n", hc::path_to_utf8(tapp::data_folder()).c_str());
        return 0;
    }
    if (scenario == "diagnostics") {
        tapp::setup_diagnostics();
        std::fputs("a line of the run\n", stderr);
        const int code = std::atoi(arg(2));
        tapp::report_exit(code);
        return code;
    }
    if (scenario == "signal") {
        tapp::setup_diagnostics();
        std::printf("before %d\n", tapp::termination_requested() ? 1 : 0);
        std::raise(signal_named(arg(2)));
        std::printf("after %d\n", tapp::termination_requested() ? 1 : 0);
        return 0;
    }
    if (scenario == "crash") {
        tapp::setup_diagnostics();
        crash(arg(2));
        return 0;
    }
    if (scenario == "thread-exception") {
        tapp::setup_diagnostics();
        std::thread worker([] { throw std::runtime_error("lost"); });
        worker.join();
        return 0;
    }
    if (scenario == "fatal") {
        tapp::setup_diagnostics();
        tapp::set_dialogs(std::string_view(arg(2)) == "dialogs");
        const tapp::SystemDialogs dialogs{
            [](const SDL_MessageBoxData& data, int& button) {
                std::printf("box %s: %s\n", data.title, data.message);
                button = 0;
                return true;
            },
            [](SDL_DialogFileCallback, void*, SDL_PropertiesID) {},
        };
        tapp::set_system_dialogs(&dialogs);
        tapp::report_fatal("the sky fell");
        tapp::set_system_dialogs(nullptr);
        return 0;
    }
    if (scenario == "startup-language") {
        std::printf("%s\n", tapp::startup_language(arg(2), arg(3)).c_str());
        return 0;
    }
    if (scenario == "search") {
        const std::string_view environment = arg(4);
        print_search(tapp::find_game_folder(
            arg(2), arg(3), environment == "-" ? std::nullopt : std::optional<std::string>(environment)));
        return 0;
    }
    if (scenario == "headless-question") {
        const tapp::GameFolderSearch search = tapp::find_game_folder("", "", std::nullopt);
        print_search(search);
        const auto chosen = tapp::ask_for_game_folder(search, hc::path_from_utf8(arg(2)));
        std::printf("chosen %d\n", chosen ? 1 : 0);
        return 0;
    }
    if (scenario == "record-arguments") {
        // The program a restart starts: it writes its arguments, one to a
        // line, into the file its first argument names.
        std::FILE* file = std::fopen(arg(2), "w");
        if (file == nullptr) return 1;
        for (int i = 3; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
        std::fclose(file);
        return 0;
    }
    if (scenario == "restart-after-update") {
        tapp::setup_diagnostics();
        tapp::set_dialogs(false);
        tapp::UpdateRestart restart;
        restart.program = hc::path_from_utf8(arg(2));
        for (int i = 3; i < argc; ++i) restart.arguments.emplace_back(argv[i]);
        return tapp::restart_after_update(restart) ? 0 : 1;
    }
    if (scenario == "question-termination") {
        return question_ended_by_termination(hc::path_from_utf8(arg(2)), arg(3));
    }
    return 2;
}
