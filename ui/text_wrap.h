#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/font.h"

namespace tavro::ui {

// Widths at or above this turn `wrap_text`'s width checks off: only the text's
// own line breaks apply.
inline constexpr std::uint32_t kUnlimitedWidth = 10000;

// The text's width in UI units; without a font every byte is 9 units wide.
double text_units(const Font* font, std::string_view text);

// The lines of the text for a width in font pixels. A run of bytes below 32
// breaks the line once; a pair of hyphens marks where a word may break, and
// shows as one hyphen there and as nothing elsewhere; a word too wide for a
// line of its own is cut.
std::vector<std::string> wrap_text(const Font& font, std::string_view text, std::uint32_t width);

// The lines of the text split at spaces for a width in UI units; without a
// font every byte is 9 units wide.
std::vector<std::string> wrap_lines(const Font* font, std::string_view text, double width);

// The text shortened to a width in UI units: its end cut and "..." added, or
// with `keep_end` its front cut.
std::string fit_text(const Font* font, std::string_view text, double width, bool keep_end);

// The bottom row that centres a line of text in a box of that top and height.
std::int32_t text_bottom(const Font* font, std::int32_t top, std::int32_t height);

}  // namespace tavro::ui
