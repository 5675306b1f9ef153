#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/text_table.h"

namespace ta = tavro::assets;

// Every line of a section is one trimmed line of the text, and there are no
// more of them than the text has lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ta::TextTable table = ta::TextTable::parse(text);
    std::size_t lines = 0;
    for (const auto& [name, section] : table.sections) {
        if (&table.section(name) != &section) std::abort();
        lines += section.size() + 1;
        for (const std::string& line : section) {
            if (line.find('\n') != std::string::npos) std::abort();
            if (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
                std::abort();
        }
    }
    std::size_t breaks = 0;
    for (const char c : text) breaks += c == '\n';
    if (lines > breaks + 1) std::abort();
    // No header can name a section with a line feed.
    if (!table.section("\n").empty()) std::abort();
    return 0;
}
