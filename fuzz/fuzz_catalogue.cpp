#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ui/catalogue.h"

// Any bytes parse to keys that are trimmed, free of line breaks and not
// empty, and the translators' check reports without failing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tavro::ui::Catalogue catalogue = tavro::ui::Catalogue::parse(text);
    for (const auto& [key, value] : catalogue.texts) {
        if (key.empty() || key.find('\n') != std::string::npos || key.front() == ' ' || key.back() == ' ') {
            std::abort();
        }
        if (value.size() > size) std::abort();
    }
    std::vector<std::string> problems;
    tavro::ui::check_catalogue(text, "fuzz.lang", problems);
    for (const std::string& line : problems) {
        if (line.rfind("fuzz.lang line ", 0) != 0) std::abort();
    }
    return 0;
}
