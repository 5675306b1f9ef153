/*
 * Splits configuration text into lines and turns single values into numbers and switches, refusing
 * what does not match in full. The lines are views into the caller's text, which must outlive
 * them.
 */
#include "app/startup/config_text.h"

#include <cstdint>

#include "halvkit/core/ascii.h"

namespace tavro::app::config_text {

std::string_view trim_blanks(std::string_view text) {
    return halvkit::core::trim_blanks(text);
}

// A final line feed adds no empty line: "a\n" gives "a", then false, while "a\n\nb" gives an empty
// line in between.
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
    // One more below zero than above: -2147483648 is a 32-bit number.
    const auto magnitude = halvkit::core::decimal_number(text, negative ? 2147483648u : 2147483647u);
    if (!magnitude) return std::nullopt;
    // 64 bits hold 2147483648 until the minus sign makes it the smallest 32-bit value.
    const auto value = static_cast<std::int64_t>(*magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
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
