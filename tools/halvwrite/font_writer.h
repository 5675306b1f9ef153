#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"
#include "tools/halvwrite/sprite_writer.h"

namespace halvwrite {

// The palette indices of a glyph: the fonts draw the letter in 1 and its
// shading edge in 7, and the program recolours these two.
inline constexpr std::uint8_t kGlyphBody = 1;
inline constexpr std::uint8_t kGlyphEdge = 7;

// A glyph from rows of characters, top row first: '.' is transparent, '#' the
// letter (index 1), '+' the edge (index 7), a digit that palette index.
Picture glyph_from_rows(std::initializer_list<std::string_view> rows);

// An accented capital as Halvoria's font sheets keep it: the letter's whole
// cell with the accent in its last rows, below the letter and an empty row
// (the accent's top rows are left out where the cell has no room for them).
Picture accent_below(const Picture& letter_cell, const Picture& accent);

// A ZEI font sheet; glyph k is character code k + 32 and advances the pen by
// its width.
Bytes font_file(std::span<const Picture> glyphs);

// The fonts of the sample installation, each drawn at the height its name
// gives: digits, Latin-1 letters, Windows-1252's quotes and dashes, and the
// accented capitals stored with the accent below.
struct SampleFont {
    const char* path;  // on disk; the file names in mixed case
    std::uint32_t height;
    std::uint32_t glyph_count;  // from character 32 on
    bool bold;
};

inline constexpr SampleFont kSampleFonts[] = {
    {"TOOLGFX/Zei9A.zei", 9, 190, false},    // no glyphs past 'Ý'
    {"TOOLGFX/zei11a.ZEI", 11, 224, false},  //
    {"TOOLGFX/ZEI14a.Zei", 14, 224, false},  //
    {"TOOLGFX/Zei14V.ZEI", 14, 224, true},   //
    {"TOOLGFX/zei16v.zei", 16, 224, true},   //
    {"TOOLGFX/ZEI20V.zei", 20, 224, true},   //
    {"TOOLGFX/Zei24v.Zei", 24, 224, true},   //
    {"TOOLGFX/zei28V.ZEI", 28, 224, true},
};

// The glyphs of one sample font.
std::vector<Picture> sample_font_glyphs(const SampleFont& font);

// Writes every sample font below the installation folder `root`.
halvkit::core::Result<halvkit::core::Ok> write_sample_fonts(const std::filesystem::path& root);

}  // namespace halvwrite
