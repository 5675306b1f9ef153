/*
 * Parsing helpers for configuration text, working on views that point into the caller's buffer,
 * which must outlive them. The parsers report malformed input apart from the value, and
 * read_switch leaves its target untouched when it fails.
 */
#include "app/config_text.h"

namespace tavro::app::config_text {

std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// A newline ends a line rather than separating two: "a\n" gives one line, "\n" one empty line. A
// carriage return stays in the line.
bool next_line(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) {
        line = rest;
        rest = {};
    } else {
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
    return true;
}

std::optional<std::int32_t> whole_integer(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Tested at each digit, so value cannot overflow however long the text. 2147483648 passes
        // here for the sake of -2147483648 and is refused below when positive.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool read_switch(std::string_view text, bool& value) {
    if (text == "1" || text == "on" || text == "true") {
        value = true;
        return true;
    }
    if (text == "0" || text == "off" || text == "false") {
        value = false;
        return true;
    }
    return false;
}

}  // namespace tavro::app::config_text
