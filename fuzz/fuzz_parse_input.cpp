#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/startup/command_line.h"

namespace tapp = tavro::app;

// Events are only ever appended, each of a known kind at a frame of at least 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<tapp::ViewerOptions::ScriptedInput> events(1);
    const bool whole = tapp::parse_input(text, events);
    std::size_t separators = 0;
    for (const char c : text) separators += c == ';' ? 1 : 0;
    if (events.size() - 1 > separators + 1) std::abort();
    for (std::size_t i = 1; i < events.size(); ++i) {
        if (events[i].kind > 5 || events[i].frame < 0) std::abort();
    }
    if (whole && !text.empty() && events.size() == 1) std::abort();
    return 0;
}
