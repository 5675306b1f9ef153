#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/result.h"
#include "ui/draw_item.h"

namespace tavro::ui {

// A text colour: the letter's body (glyph palette index 1) and its edge
// (glyph palette index 7).
struct TextColour {
    assets::Rgba body;
    assets::Rgba edge;
};

// clang-format off
inline constexpr std::array<TextColour, 16> kColours = {{
    {{255, 255, 255, 255}, {0, 0, 0, 255}},
    {{221, 218, 181, 255}, {0, 0, 0, 255}},
    {{255, 255, 255, 255}, {221, 218, 181, 255}},
    {{255, 255, 0, 255},   {0, 0, 0, 255}},
    {{240, 240, 240, 255}, {0, 0, 0, 255}},
    {{105, 35, 9, 255},    {119, 126, 60, 255}},
    {{210, 195, 15, 255},  {25, 15, 9, 255}},
    {{240, 230, 190, 255}, {25, 15, 9, 255}},
    {{115, 51, 12, 255},   {129, 131, 64, 255}},
    {{235, 0, 0, 255},     {88, 35, 9, 255}},
    {{48, 30, 12, 255},    {222, 206, 166, 255}},
    {{110, 85, 55, 255},   {214, 194, 150, 255}},
    {{0, 120, 30, 255},    {222, 206, 166, 255}},
    {{170, 20, 10, 255},   {222, 206, 166, 255}},
    {{100, 240, 70, 255},  {0, 0, 0, 255}},
    {{255, 90, 60, 255},   {0, 0, 0, 255}},
}};
// clang-format on

// Palette index to palette index, applied to every glyph pixel.
using RecolourTable = std::array<std::uint8_t, 256>;

// Entry n of kColours; 16 and above give entry 0.
const TextColour& text_colour(std::uint32_t n);

// The palette index nearest to the colour by squared RGB distance; the lower
// index wins a tie.
std::uint8_t nearest_colour(const assets::Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The WCAG 2 contrast ratio of two colours, 1 to 21.
double contrast(assets::Rgba a, assets::Rgba b);

struct Legible {
    assets::Rgba colour;
    double contrast = 1.0;
};

// The text colour lightened toward white in twentieths until it reaches the
// contrast `minimum` on the background; white when no step does.
Legible legible_on(assets::Rgba text, assets::Rgba background, double minimum);

// The identity table with the glyph body (1) and edge (7) set to the palette
// entries nearest to text colour n.
RecolourTable text_recolour(const assets::Palette& palette, std::uint32_t n);
// The same with the body drawn in the given palette entry.
RecolourTable text_recolour(const assets::Palette& palette, std::uint32_t n, std::uint8_t body_index);

// One of Halvoria's bitmap fonts: a ZEI sheet with one sprite per character,
// character code c being glyph c − 32.
struct Font {
    struct Glyph {
        assets::IndexedImage image;  // the sprite with two transparent columns more
        std::uint32_t advance = 0;   // the sprite's own width
    };

    // Byte values 32 to 255.
    static constexpr std::size_t kMaxGlyphs = 224;

    std::vector<Glyph> glyphs;
    std::uint32_t cell_height = 0;   // of the tallest glyph
    std::uint32_t extra_height = 0;  // rows above the cell that repaired accents need
    double ink_centre = 0.0;         // from the digits' bottom to the middle of their ink
    double scale = 1.0;              // art pixels per UI unit of its art set

    // The font of an installation file; a missing file is an error of kind
    // not_found.
    static halvkit::core::Result<Font> load(const assets::GameDirectory& installation,
                                            std::string_view relative_path);
    // The glyphs of the sheet's first 224 sprites; the sprites beyond can
    // never be drawn and are not looked at.
    static halvkit::core::Result<Font> from_sheet(const assets::SpriteSheet& sheet);

    // Moves the accents that the sheets keep below some capitals above them;
    // returns how many glyphs changed.
    unsigned fix_accents();

    // The pen's advance over the text up to its first byte below 32; byte 160
    // counts as a space, a byte without a glyph as nothing. Saturates at
    // 2^32 − 1.
    std::uint32_t width(std::string_view text) const;

    // Draws the text with the pen starting at x and the glyphs' last rows on
    // row bottom − 1, through the table; pixels outside the image are
    // skipped. Returns the advance, as `width`.
    std::uint32_t draw(assets::IndexedImage& image, std::string_view text, std::int32_t x,
                       std::int32_t bottom, const RecolourTable& table) const;
};

// The four fonts of one art set by font number, null where one is missing.
using Fonts = std::array<const Font*, 4>;

// Font::draw with the pen placed for the alignment at x.
std::uint32_t draw_text(assets::IndexedImage& image, const Font& font, std::string_view text, std::int32_t x,
                        std::int32_t bottom, const RecolourTable& table, Align align);

}  // namespace tavro::ui
