#pragma once

// ASCII rules the formats and file names share, whatever the user's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvkit::core {

// 'A' to 'Z' become 'a' to 'z'; every other byte stays.
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with 'A' to 'Z' made small.
inline std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Equal when they differ only in the case of ASCII letters.
constexpr bool equal_ascii_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// Space, tab and carriage return: the blanks around the lines, keys and
// values of text files, so that files with CR LF line ends read alike.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The text without blanks at either end. Each byte is tested on its own
// rather than searched for in a set, which would cost a search per byte.
constexpr std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The pieces between the separators, empty ones kept: two separators in a
// row give an empty piece, an empty text one empty piece, a trailing
// separator an empty last piece. The pieces view the text.
inline std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find(separator);
        if (at == std::string_view::npos) break;
        pieces.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    pieces.push_back(text);
    return pieces;
}

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1.
constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of a text made only of decimal digits (no sign, no spaces),
// when it is at most `most`; nothing for an empty text or any other byte.
constexpr std::optional<std::uint64_t> decimal_number(std::string_view text, std::uint64_t most) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (digit > most || value > (most - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace halvkit::core
