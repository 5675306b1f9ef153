#pragma once

#include <string>
#include <string_view>

namespace halvkit::core {

// Windows-1252 to UTF-8; the five unassigned bytes become U+FFFD.
std::string cp1252_to_utf8(std::string_view text);

// UTF-8 to Windows-1252, forgiving: malformed sequences and characters the
// code page cannot show are dropped.
std::string utf8_to_cp1252(std::string_view text);

// Appends one code point in UTF-8 (1 to 4 bytes); the caller keeps it at or
// below U+10FFFF.
void append_utf8(std::string& out, char32_t code_point);

// Whether the whole text is well-formed UTF-8 (RFC 3629).
bool is_utf8(std::string_view text);

// The text without one leading UTF-8 byte-order mark.
std::string_view skip_utf8_bom(std::string_view text);

}  // namespace halvkit::core
