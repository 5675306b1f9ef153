// A program for the restart tests: writes what it was started with to the
// file its first argument names (without arguments, to its own name plus
// ".report"): one line each for its process id, its session id and
// executable_path(), then the number of its arguments, the program name
// included, and each of them on a line of its own. Given "--after FILE", it
// first waits until that file exists, so a test can show that its starter
// did not wait for it.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "halvkit/update/restart.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) != "--after") continue;
        for (int tries = 0; tries < 6000 && !fs::exists(argv[i + 1]); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const fs::path report = argc > 1 ? fs::path(argv[1]) : fs::path(std::string(argv[0]) + ".report");
    const auto own = halvkit::update::executable_path();
    {
        std::ofstream out(report.string() + ".tmp", std::ios::binary);
        out << ::getpid() << '\n' << ::getsid(0) << '\n';
        out << (own.ok() ? own.value().string() : "error: " + own.error().message) << '\n';
        out << argc << '\n';
        for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
        if (!out) return 1;
    }
    // Renamed whole into place: the test reads the file once it exists.
    std::error_code error;
    fs::rename(report.string() + ".tmp", report, error);
    return error ? 1 : 0;
}
