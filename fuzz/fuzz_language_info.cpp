#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "ui/language_detection.h"

// The head of a store edition's information file from the installation
// folder: whatever it holds, the answer is a lowered code without the
// characters that end one, and no longer than the bytes it came from.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string code = tavro::ui::info_file_language(std::span(data, size));
    if (code.size() > size) std::abort();
    for (const char c : code) {
        if ((c >= 'A' && c <= 'Z') || c == '"' || c == '-' || c == '_') std::abort();
    }
    return 0;
}
