/*
 * Builds bitmap fonts from sprite sheets, measures and draws text with them, and works out the
 * colours the text is drawn in. A font is made from a sheet and may then have its accents
 * repaired, which changes its glyphs in place, so that step comes before drawing. Drawing walks
 * the bytes, finds a glyph for each and copies its opaque pixels through a recolour table, which
 * text_recolour makes from a palette and a colour number. Measuring walks the bytes by the same
 * rules, so a width and the advance returned by drawing agree.
 */
#include "ui/font.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace tavro::ui {

namespace hc = halvkit::core;

namespace {

constexpr std::uint64_t kMaxWidth = std::numeric_limits<std::uint32_t>::max();

// The glyph a byte draws with, or null.
const Font::Glyph* glyph_of(const Font& font, unsigned char c) {
    if (c == 160) c = 32;
    // A byte below 32 wraps round to a huge index here and fails the size test, so it gives null
    // as well.
    const std::size_t k = static_cast<std::size_t>(c) - 32;
    return k < font.glyphs.size() ? &font.glyphs[k] : nullptr;
}

// The sRGB transfer curve undone: the result runs from 0 to 1, with a straight segment for the
// darkest values. Channel 10 (0.0392) is the last on that segment, 11 (0.0431) the first on the
// power curve.
double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(assets::Rgba colour) {
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

bool row_has_ink(const assets::IndexedImage& image, std::uint32_t row) {
    const auto begin = image.opaque.begin() + static_cast<std::ptrdiff_t>(std::size_t{row} * image.width);
    return std::any_of(begin, begin + image.width, [](std::uint8_t o) { return o != 0; });
}

// Windows-1252 capitals with a mark above the letter. The gaps leave out 198 to 199, 208 and 215
// to 216 (Æ, Ç, Ð, × and Ø), which carry nothing above.
bool is_accented_capital(unsigned c) {
    return (c >= 192 && c <= 197) || (c >= 200 && c <= 207) || (c >= 209 && c <= 214) ||
           (c >= 217 && c <= 221);
}

void draw_glyph(assets::IndexedImage& image, const assets::IndexedImage& glyph, std::int64_t pen,
                std::int64_t bottom, const RecolourTable& table) {
    // bottom is exclusive, so a glyph 10 rows high with bottom 4 has its top at −6; rows 6 to 9 of
    // it land on image rows 0 to 3 and the rest is clipped.
    const std::int64_t top = bottom - glyph.height;
    const std::int64_t row_begin = std::max<std::int64_t>(0, top);
    const std::int64_t row_end = std::min<std::int64_t>(image.height, bottom);
    const std::int64_t column_begin = std::max<std::int64_t>(0, pen);
    const std::int64_t column_end = std::min<std::int64_t>(image.width, pen + glyph.width);
    for (std::int64_t row = row_begin; row < row_end; ++row) {
        const std::size_t from_row = static_cast<std::size_t>(row - top) * glyph.width;
        const std::size_t to_row = static_cast<std::size_t>(row) * image.width;
        for (std::int64_t column = column_begin; column < column_end; ++column) {
            const std::size_t from = from_row + static_cast<std::size_t>(column - pen);
            // Transparent pixels leave the image alone, so the empty columns of one glyph cannot
            // wipe out its neighbour.
            if (glyph.opaque[from] == 0) continue;
            const std::size_t to = to_row + static_cast<std::size_t>(column);
            image.pixels[to] = table[glyph.pixels[from]];
            image.opaque[to] = 1;
        }
    }
}

bool well_formed(const assets::IndexedImage& image) {
    const std::uint64_t size = std::uint64_t{image.width} * image.height;
    return image.pixels.size() >= size && image.opaque.size() >= size;
}

// The pen runs in 64 bits: a text that starts far left of the image still
// draws the glyphs that reach into it.
std::uint32_t draw_from(const Font& font, assets::IndexedImage& image, std::string_view text,
                        std::int64_t pen, std::int64_t bottom, const RecolourTable& table) {
    const bool drawable = well_formed(image);
    std::uint64_t advance = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32) break;
        const Font::Glyph* glyph = glyph_of(font, c);
        if (glyph == nullptr) continue;
        if (drawable && well_formed(glyph->image)) draw_glyph(image, glyph->image, pen, bottom, table);
        pen += glyph->advance;
        advance += glyph->advance;
    }
    return static_cast<std::uint32_t>(std::min(advance, kMaxWidth));
}

}  // namespace

const TextColour& text_colour(std::uint32_t n) {
    return kColours[n < kColours.size() ? n : 0];
}

std::uint8_t nearest_colour(const assets::Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (int i = 0; i < 256; ++i) {
        const assets::Rgba& entry = palette.colours[static_cast<std::size_t>(i)];
        const int dr = entry.r - r;
        const int dg = entry.g - g;
        const int db = entry.b - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

// The 0.05 keeps black from dividing by zero; black against white gives 1.05 / 0.05 = 21, in
// either order.
double contrast(assets::Rgba a, assets::Rgba b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Legible legible_on(assets::Rgba text, assets::Rgba background, double minimum) {
    double last = 1.0;
    // Step 0 is the colour unchanged and step 20 is white; a channel of 55 becomes 155 at step 10.
    // When no step is enough, last therefore already holds white's contrast for the result below.
    for (int i = 0; i <= 20; ++i) {
        const auto lighten = [i](std::uint8_t c) {
            return static_cast<std::uint8_t>(std::lround((255.0 - c) * i / 20.0 + c));
        };
        const assets::Rgba candidate{lighten(text.r), lighten(text.g), lighten(text.b), text.a};
        last = contrast(candidate, background);
        if (last >= minimum) return Legible{candidate, last};
    }
    return Legible{assets::Rgba{255, 255, 255, text.a}, last};
}

RecolourTable text_recolour(const assets::Palette& palette, std::uint32_t n) {
    const TextColour& colour = text_colour(n);
    return text_recolour(palette, n, nearest_colour(palette, colour.body.r, colour.body.g, colour.body.b));
}

RecolourTable text_recolour(const assets::Palette& palette, std::uint32_t n, std::uint8_t body_index) {
    RecolourTable table;
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
    const TextColour& colour = text_colour(n);
    table[1] = body_index;
    table[7] = nearest_colour(palette, colour.edge.r, colour.edge.g, colour.edge.b);
    return table;
}

hc::Result<Font> Font::load(const assets::GameDirectory& installation, std::string_view relative_path) {
    const auto path = installation.resolve(relative_path);
    if (!path) return hc::Error{hc::ErrorKind::not_found, std::string(relative_path) + " not found"};
    HALVKIT_TRY(const assets::SpriteSheet sheet, assets::SpriteSheet::load(*path));
    return from_sheet(sheet);
}

hc::Result<Font> Font::from_sheet(const assets::SpriteSheet& sheet) {
    if (sheet.sprites.empty()) return hc::Error{hc::ErrorKind::damaged, "font without glyphs"};
    Font font;
    const std::size_t count = std::min(sheet.sprites.size(), kMaxGlyphs);
    font.glyphs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        HALVKIT_TRY(assets::IndexedImage image, sheet.decode(i, 2));
        font.cell_height = std::max(font.cell_height, image.height);
        font.glyphs.push_back(Glyph{std::move(image), sheet.sprites[i].width});
    }

    double sum = 0;
    int counted = 0;
    // Averages, over the digits with ink, the height of the ink's middle above the glyph's bottom.
    // The variable bottom is one past the last inked row: a digit 12 rows high with ink in rows 2
    // to 11 has top 2 and bottom 12, which gives 12 − 7 = 5.
    for (std::size_t k = '0' - 32; k <= '9' - 32 && k < font.glyphs.size(); ++k) {
        const Glyph& digit = font.glyphs[k];
        if (digit.advance == 0 || digit.image.height == 0) continue;
        std::uint32_t top = 0;
        while (top < digit.image.height && !row_has_ink(digit.image, top)) ++top;
        std::uint32_t bottom = digit.image.height;
        while (bottom > top && !row_has_ink(digit.image, bottom - 1)) --bottom;
        if (top < bottom) {
            sum += digit.image.height - (top + bottom) / 2.0;
            ++counted;
        }
    }
    font.ink_centre = counted > 0 ? sum / counted : font.cell_height * 0.5;
    return font;
}

unsigned Font::fix_accents() {
    unsigned changed = 0;
    for (unsigned c = 192; c <= 221; ++c) {
        if (!is_accented_capital(c) || c - 32 >= glyphs.size()) continue;
        assets::IndexedImage& image = glyphs[c - 32].image;
        const std::uint32_t height = image.height;
        // A repaired glyph is taller than cell_height, which stays as it was, so a second call
        // passes it over instead of moving rows again.
        if (height == 0 || height != cell_height || !well_formed(image)) continue;
        // Counts the inked rows up from the bottom to the first empty one; these are the accent.
        // Zero means nothing lies at the bottom, the full height means no gap parts accent from
        // letter, and either way the glyph stays as it is.
        std::uint32_t j = 0;
        while (j < height && row_has_ink(image, height - 1 - j)) ++j;
        if (j == 0 || j == height) continue;

        // The accent's rows go first, the letter's follow in place, and j empty
        // rows below keep the letter on the same bottom line.
        const std::size_t row = image.width;
        const std::size_t moved = std::size_t{j} * row;
        const std::size_t kept = std::size_t{height - j} * row;
        for (std::vector<std::uint8_t>* plane : {&image.pixels, &image.opaque}) {
            // With height 20 and j 4, the last four rows rotate to the front, the letter's 16
            // follow and four empty rows are added, making 24. The first resize drops any surplus
            // beyond the image, which would otherwise be rotated in as well.
            plane->resize(kept + moved);
            std::rotate(plane->begin(), plane->begin() + static_cast<std::ptrdiff_t>(kept), plane->end());
            plane->resize(kept + 2 * moved, 0);
        }
        if (!image.rgba.empty()) {
            image.rgba.resize((kept + moved) * 4);
            std::rotate(image.rgba.begin(), image.rgba.begin() + static_cast<std::ptrdiff_t>(kept * 4),
                        image.rgba.end());
            image.rgba.resize((kept + 2 * moved) * 4, 0);
        }
        image.height = height + j;
        extra_height = std::max(extra_height, j);
        ++changed;
    }
    return changed;
}

std::uint32_t Font::width(std::string_view text) const {
    std::uint64_t sum = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32) break;
        if (const Glyph* glyph = glyph_of(*this, c)) sum += glyph->advance;
    }
    return static_cast<std::uint32_t>(std::min(sum, kMaxWidth));
}

std::uint32_t Font::draw(assets::IndexedImage& image, std::string_view text, std::int32_t x,
                         std::int32_t bottom, const RecolourTable& table) const {
    return draw_from(*this, image, text, x, bottom, table);
}

std::uint32_t draw_text(assets::IndexedImage& image, const Font& font, std::string_view text, std::int32_t x,
                        std::int32_t bottom, const RecolourTable& table, Align align) {
    std::int64_t pen = x;
    // A width of 7 moves the pen left by 3, the half being rounded down.
    if (align == Align::centre) pen -= font.width(text) / 2;
    if (align == Align::right) pen -= font.width(text);
    return draw_from(font, image, text, pen, bottom, table);
}

}  // namespace tavro::ui
