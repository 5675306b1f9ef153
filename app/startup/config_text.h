#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The lexical pieces that settings.cfg, its display and setup lines and
// slots.cfg share.
namespace tavro::app::config_text {

// Space, tab and carriage return.
inline constexpr std::string_view kBlanks = " \t\r";

std::string_view trim_blanks(std::string_view text);

// The next line of `rest` (without its line feed); `rest` moves past it.
// Gives false when nothing is left.
bool next_line(std::string_view& rest, std::string_view& line);

// A decimal integer with an optional leading "-" filling the whole text and
// fitting 32 signed bits.
std::optional<std::int32_t> whole_integer(std::string_view text);

// "1", "on", "true" set the switch, "0", "off", "false" clear it; anything
// else leaves it and gives false.
bool read_switch(std::string_view text, bool& value);

inline std::string_view switch_word(bool value) {
    return value ? "on" : "off";
}

}  // namespace tavro::app::config_text
