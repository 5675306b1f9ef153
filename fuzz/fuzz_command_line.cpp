/*
 * Splits the input into arguments behind a fixed program name and aborts unless parsing succeeds
 * or fails with the expected kind and wording.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup/command_line.h"

namespace tapp = tavro::app;

// The input is the argument list, split at NUL bytes. Every failure is one
// of the four messages, of kind 2.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    // `<=` keeps empty arguments at the end: "a" and a NUL give "a" and "", and an empty input
    // gives one empty argument.
    while (start <= text.size()) {
        const auto end = text.find('\0', start);
        arguments.emplace_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // The pointers borrow from `arguments`, which must be complete by now, as a later growth could
    // move its strings.
    std::vector<const char*> argv = {"tavrolan"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const auto line = tapp::parse_command_line(static_cast<int>(argv.size()), argv.data());
    if (line.ok()) return 0;
    if (line.error().kind != halvkit::core::ErrorKind::damaged) std::abort();
    const std::string& message = line.error().message;
    for (const std::string_view form :
         {"unknown option or missing value: ", "bad value for ",
          "an own world (--world ...) needs --new-game",
          "--editor opens its own file: not with a game, --no-panel or multiplayer"}) {
        // A match at position 0 is needed, since the rest of the message may vary.
        if (message.rfind(form, 0) == 0) return 0;
    }
    std::abort();
}
