/*
 * Draws the sample fonts from letter designs kept as text and writes them as sprite sheets. For
 * each font, layout_for turns the height into a cell scale and a top margin, and glyph_for then
 * makes one picture per character code, from 32 upwards. A code's design is parsed into a grid and
 * rendered in a body and an edge colour; accented letters are put together from a plain letter and
 * a mark, on the grid for small letters and in finished pixels for most capitals. font_file
 * encodes the pictures in their order, so a glyph's place in the sheet stands for its code.
 */
#include "tools/halvwrite/font_writer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <tuple>

namespace halvwrite {

namespace {

// A character drawn on a grid of 9 rows: rows 0 to 6 stand on the bottom
// line, rows 7 and 8 hang below it. Rows are split by '|'; rows left out are
// empty. Every row of a design is as wide as its first.
struct Design {
    // The character's byte value: ASCII as literals, above that the numbers of the Windows-1252
    // code page, such as 128 for the euro sign. design_of takes the first entry that matches, so a
    // second one for the same code would have no effect.
    unsigned code;
    // The first row sets the width for the whole design; parse cuts longer rows to it and fills
    // shorter ones with empty cells.
    const char* rows;
};

// clang-format off
constexpr Design kDesigns[] = {
    {' ', "..."},
    {'!', "#|#|#|#|#|.|#"},
    {'"', "#.#|#.#|..."},
    {'#', ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#."},
    {'$', "..#..|.####|#.#..|.###.|..#.#|####.|..#.."},
    {'%', "##...|##..#|...#.|..#..|.#...|#..##|...##"},
    {'&', ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#"},
    {'\'', "#|#|."},
    {'(', "..#|.#.|#..|#..|#..|.#.|..#"},
    {')', "#..|.#.|..#|..#|..#|.#.|#.."},
    {'*', ".....|..#..|#.#.#|.###.|#.#.#|..#..|....."},
    {'+', ".....|..#..|..#..|#####|..#..|..#..|....."},
    {',', "..|..|..|..|..|.#|.#|#."},
    {'-', "....|....|....|####"},
    {'.', ".|.|.|.|.|.|#"},
    {'/', "....#|...#.|...#.|..#..|.#...|.#...|#...."},
    {'0', ".###.|#...#|#..##|#.#.#|##..#|#...#|.###."},
    {'1', ".#.|##.|.#.|.#.|.#.|.#.|###"},
    {'2', ".###.|#...#|....#|...#.|..#..|.#...|#####"},
    {'3', "####.|....#|....#|.###.|....#|....#|####."},
    {'4', "...#.|..##.|.#.#.|#..#.|#####|...#.|...#."},
    {'5', "#####|#....|####.|....#|....#|#...#|.###."},
    {'6', "..##.|.#...|#....|####.|#...#|#...#|.###."},
    {'7', "#####|....#|...#.|..#..|.#...|.#...|.#..."},
    {'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###."},
    {'9', ".###.|#...#|#...#|.####|....#|...#.|.##.."},
    {':', ".|.|#|.|.|#|."},
    {';', "..|..|.#|..|..|.#|.#|#."},
    {'<', "...#|..#.|.#..|#...|.#..|..#.|...#"},
    {'=', "....|....|####|....|####|....|...."},
    {'>', "#...|.#..|..#.|...#|..#.|.#..|#..."},
    {'?', ".###.|#...#|....#|...#.|..#..|.....|..#.."},
    {'@', ".###.|#...#|#.###|#.#.#|#.###|#....|.###."},
    {'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#"},
    {'B', "####.|#...#|#...#|####.|#...#|#...#|####."},
    {'C', ".###.|#...#|#....|#....|#....|#...#|.###."},
    {'D', "###..|#..#.|#...#|#...#|#...#|#..#.|###.."},
    {'E', "#####|#....|#....|####.|#....|#....|#####"},
    {'F', "#####|#....|#....|####.|#....|#....|#...."},
    {'G', ".###.|#...#|#....|#.###|#...#|#...#|.####"},
    {'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#"},
    {'I', "###|.#.|.#.|.#.|.#.|.#.|###"},
    {'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"},
    {'L', "#....|#....|#....|#....|#....|#....|#####"},
    {'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"},
    {'N', "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#"},
    {'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###."},
    {'P', "####.|#...#|#...#|####.|#....|#....|#...."},
    {'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"},
    {'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
    {'S', ".####|#....|#....|.###.|....#|....#|####."},
    {'T', "#####|..#..|..#..|..#..|..#..|..#..|..#.."},
    {'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###."},
    {'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#.."},
    {'W', "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#."},
    {'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
    {'Y', "#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."},
    {'Z', "#####|....#|...#.|..#..|.#...|#....|#####"},
    {'[', "###|#..|#..|#..|#..|#..|###"},
    {'\\', "#....|.#...|.#...|..#..|...#.|...#.|....#"},
    {']', "###|..#|..#|..#|..#|..#|###"},
    {'^', "..#..|.#.#.|#...#"},
    {'_', ".....|.....|.....|.....|.....|.....|.....|#####"},
    {'`', "#.|.#"},
    {'a', ".....|.....|.###.|....#|.####|#...#|.####"},
    {'b', "#....|#....|#.##.|##..#|#...#|#...#|####."},
    {'c', ".....|.....|.###.|#....|#....|#...#|.###."},
    {'d', "....#|....#|.##.#|#..##|#...#|#...#|.####"},
    {'e', ".....|.....|.###.|#...#|#####|#....|.###."},
    {'f', "..##|.#..|###.|.#..|.#..|.#..|.#.."},
    {'g', ".....|.....|.####|#...#|#...#|#...#|.####|....#|.###."},
    {'h', "#....|#....|#.##.|##..#|#...#|#...#|#...#"},
    {'i', "#|.|#|#|#|#|#"},
    {'j', "..#|...|..#|..#|..#|..#|..#|..#|##."},
    {'k', "#...|#...|#..#|#.#.|##..|#.#.|#..#"},
    {'l', "#.|#.|#.|#.|#.|#.|.#"},
    {'m', ".....|.....|##.#.|#.#.#|#.#.#|#.#.#|#.#.#"},
    {'n', ".....|.....|#.##.|##..#|#...#|#...#|#...#"},
    {'o', ".....|.....|.###.|#...#|#...#|#...#|.###."},
    {'p', ".....|.....|####.|#...#|#...#|#...#|####.|#....|#...."},
    {'q', ".....|.....|.####|#...#|#...#|#...#|.####|....#|....#"},
    {'r', ".....|.....|#.##.|##..#|#....|#....|#...."},
    {'s', ".....|.....|.####|#....|.###.|....#|####."},
    {'t', ".#..|.#..|###.|.#..|.#..|.#.#|..#."},
    {'u', ".....|.....|#...#|#...#|#...#|#..##|.##.#"},
    {'v', ".....|.....|#...#|#...#|#...#|.#.#.|..#.."},
    {'w', ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#."},
    {'x', ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#"},
    {'y', ".....|.....|#...#|#...#|#...#|#...#|.####|....#|.###."},
    {'z', ".....|.....|#####|...#.|..#..|.#...|#####"},
    {'{', "..#|.#.|.#.|#..|.#.|.#.|..#"},
    {'|', "#|#|#|#|#|#|#"},
    {'}', "#..|.#.|.#.|..#|.#.|.#.|#.."},
    {'~', ".....|.....|.#...|#.#.#|...#.|.....|....."},
    {128, "..###|.#...|####.|.#...|####.|.#...|..###"},  // euro
    {130, "..|..|..|..|..|.#|.#|#."},
    {132, "....|....|....|....|....|.#.#|.#.#|#.#."},
    {133, ".....|.....|.....|.....|.....|.....|#.#.#"},
    {139, "...|...|..#|.#.|#..|.#.|..#"},
    {145, ".#|#.|##"},
    {146, "##|.#|#."},
    {147, ".#.#|#.#.|##.##"},
    {148, "##.##|.#..#|#..#."},
    {149, "...|...|.#.|###|.#."},
    {150, "....|....|....|####"},
    {151, "......|......|......|######"},
    {155, "...|...|#..|.#.|..#|.#.|#.."},
    {161, "#|.|#|#|#|#|#"},
    {163, "..##.|.#..#|.#...|###..|.#...|.#...|#####"},
    {167, ".###|#...|.##.|#..#|.##.|...#|###."},
    {171, ".....|.....|..#.#|.#.#.|#.#..|.#.#.|..#.#"},
    {173, "....|....|....|####"},
    {176, ".#.|#.#|.#."},
    {183, ".|.|.|#"},
    {187, ".....|.....|#.#..|.#.#.|..#.#|.#.#.|#.#.."},
    {191, "..#..|.....|..#..|.#...|#....|#...#|.###."},
    {198, ".####|#.#..|#.#..|####.|#.#..|#.#..|#.###"},
    {208, ".###.|.#..#|.#..#|###.#|.#..#|.#..#|.###."},
    {215, ".....|#...#|.#.#.|..#..|.#.#.|#...#|....."},
    {216, ".###.|#..##|#.#.#|#.#.#|#.#.#|##..#|.###."},
    {222, "#....|####.|#...#|#...#|####.|#....|#...."},
    {223, ".##..|#..#.|#..#.|#.##.|#...#|#...#|#.##."},
    {230, ".....|.....|##.#.|..#.#|.####|#.#..|.#.##"},
    {240, ".#.#.|..#..|.#.#.|....#|.####|#...#|.###."},
    {247, ".....|..#..|.....|#####|.....|..#..|....."},
    {248, ".....|.....|.###.|#..##|#.#.#|##..#|.###."},
    {254, ".....|#....|####.|#...#|#...#|#...#|####.|#....|#...."},
};

// Accents, two rows of five; lower-case letters wear them in rows 0 and 1.
enum Accent { kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kNoAccent };
// Indexed by Accent, so the strings must keep the order of the enumerators. kNoAccent has no
// string and must not be used as an index.
constexpr const char* kAccents[] = {
    ".#...|..#..", "...#.|..#..", "..#..|.#.#.", ".##.#|#..#.", ".#.#.|.....", "..#..|.#.#.", "..#..|.#...",
};

// The Latin-1 letters made of a plain letter and an accent, from 192 on.
struct Composed {
    unsigned code;
    // Must have a design of its own in kDesigns, since glyph_for hands the result of design_of to
    // parse without testing it for null.
    char base;
    Accent accent;
};

// Together with the entries of kDesigns from 198 on, this covers every code from 192 to 255; a
// code found in both tables would be drawn from kDesigns.
constexpr Composed kComposed[] = {
    {192, 'A', kGrave}, {193, 'A', kAcute}, {194, 'A', kCircumflex}, {195, 'A', kTilde},
    {196, 'A', kDiaeresis}, {197, 'A', kRing}, {199, 'C', kCedilla}, {200, 'E', kGrave},
    {201, 'E', kAcute}, {202, 'E', kCircumflex}, {203, 'E', kDiaeresis}, {204, 'I', kGrave},
    {205, 'I', kAcute}, {206, 'I', kCircumflex}, {207, 'I', kDiaeresis}, {209, 'N', kTilde},
    {210, 'O', kGrave}, {211, 'O', kAcute}, {212, 'O', kCircumflex}, {213, 'O', kTilde},
    {214, 'O', kDiaeresis}, {217, 'U', kGrave}, {218, 'U', kAcute}, {219, 'U', kCircumflex},
    {220, 'U', kDiaeresis}, {221, 'Y', kAcute},
    {224, 'a', kGrave}, {225, 'a', kAcute}, {226, 'a', kCircumflex}, {227, 'a', kTilde},
    {228, 'a', kDiaeresis}, {229, 'a', kRing}, {231, 'c', kCedilla}, {232, 'e', kGrave},
    {233, 'e', kAcute}, {234, 'e', kCircumflex}, {235, 'e', kDiaeresis}, {236, 'i', kGrave},
    {237, 'i', kAcute}, {238, 'i', kCircumflex}, {239, 'i', kDiaeresis}, {241, 'n', kTilde},
    {242, 'o', kGrave}, {243, 'o', kAcute}, {244, 'o', kCircumflex}, {245, 'o', kTilde},
    {246, 'o', kDiaeresis}, {249, 'u', kGrave}, {250, 'u', kAcute}, {251, 'u', kCircumflex},
    {252, 'u', kDiaeresis}, {253, 'y', kAcute}, {255, 'y', kDiaeresis},
};
// clang-format on

constexpr const char* kMissing = ".....|#####|#...#|#...#|#...#|#...#|#####";
constexpr std::uint32_t kGridRows = 9;
// The rows a plain capital stands on, 0 to 6; the two rows below are left out when its accent is
// to be placed there.
constexpr std::uint32_t kCapRows = 7;

// A design on its grid: one byte per cell, 1 where the letter is.
struct Grid {
    std::uint32_t width = 0;
    std::array<std::string, kGridRows> rows;
    // A column past the row's end counts as empty, but y is not tested and must stay below
    // kGridRows.
    bool ink(std::uint32_t x, std::uint32_t y) const { return x < rows[y].size() && rows[y][x] == '#'; }
};

// Splits the text into rows and squares them up: "#.|.#" gives width 2, the rows "#." and ".#",
// and seven rows of "..". Text after a ninth row is ignored.
Grid parse(std::string_view text) {
    Grid grid;
    std::uint32_t row = 0;
    while (row < kGridRows) {
        const std::size_t bar = text.find('|');
        grid.rows[row++] = std::string(text.substr(0, bar));
        // Must come before the prefix is removed: without a bar, bar + 1 wraps to 0, nothing would
        // be cut off, and the last row would be repeated down to the bottom of the grid.
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    grid.width = static_cast<std::uint32_t>(grid.rows[0].size());
    for (std::string& r : grid.rows) r.resize(grid.width, '.');
    return grid;
}

const char* design_of(unsigned code) {
    for (const Design& d : kDesigns) {
        if (d.code == code) return d.rows;
    }
    // Null tells glyph_for to look among the composed letters next.
    return nullptr;
}

std::optional<Composed> composed_of(unsigned code) {
    for (const Composed& c : kComposed) {
        if (c.code == code) return c;
    }
    return std::nullopt;
}

// Puts `accent` (two rows) over or under `base`, both centred on the wider.
Grid with_accent(Grid base, Accent accent, bool below) {
    // The mark parses to a full grid of which only rows 0 and 1 can hold ink.
    const Grid mark = parse(kAccents[accent]);
    const std::uint32_t width = std::max(base.width, mark.width);
    Grid out;
    out.width = width;
    for (std::uint32_t y = 0; y < kGridRows; ++y) out.rows[y] = std::string(width, '.');
    // Half the difference in width goes to the left. For an i of width 1 under a mark of width 5
    // this is (5 - 1) / 2 = 2, which puts the stem in the middle column; the mark itself starts at
    // 0.
    const std::uint32_t base_left = (width - base.width) / 2;
    const std::uint32_t mark_left = (width - mark.width) / 2;
    // With the mark on top, rows 0 and 1 of the base are dropped to make room. The small letters
    // listed in kComposed have nothing there except the dot of the i. With the mark below, the
    // base is copied whole.
    for (std::uint32_t y = 0; y < kGridRows; ++y) {
        for (std::uint32_t x = 0; x < base.width; ++x) {
            // A dotless stem under the accent of an i.
            if (base.ink(x, y) && !(y < 2 && !below)) out.rows[y][base_left + x] = '#';
        }
    }
    // A mark below takes rows 7 and 8, the ones that hang under the bottom line, which are empty
    // in both C and c.
    const std::uint32_t first = below ? 7 : 0;
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < mark.width; ++x) {
            if (mark.ink(x, y)) out.rows[first + y][mark_left + x] = '#';
        }
    }
    return out;
}

// The layout of one height: grid cells of `scale` pixels, `top` empty rows.
struct Layout {
    // Height of the whole glyph cell in pixels, including the margin above and any rows left over
    // below.
    std::uint32_t height;
    std::uint32_t scale;
    std::uint32_t top;
    // Widens each drawn cell by one pixel to the right.
    bool bold;
};

// Fits the nine grid rows into the font's height. A height of 24 gives scale 24 / 9 = 2, 24 - 18 =
// 6 spare rows and a top margin of 3. The height must be at least 9, because the spare rows are an
// unsigned difference.
Layout layout_for(const SampleFont& font) {
    const std::uint32_t scale = std::max<std::uint32_t>(1, font.height / kGridRows);
    const std::uint32_t spare = font.height - kGridRows * scale;
    // Half the spare rows, rounded down, go on top, so an odd one falls to the bottom: a height of
    // 10 leaves one spare row and a margin of 0.
    const std::uint32_t top = spare == 0 ? 0 : std::min(spare / 2, spare - 1);
    return Layout{font.height, scale, top, font.bold};
}

// The grid drawn at the layout's size: the letter in the body index, a shading
// column right of it in the edge index, one empty column for spacing.
Picture render(const Grid& grid, const Layout& layout, std::uint32_t rows = kGridRows) {
    const std::uint32_t s = layout.scale;
    const std::uint32_t stroke = layout.bold ? 1 : 0;
    // The 2 is the edge column plus the empty one. Five cells at scale 2 in bold give 13 columns:
    // ink reaches at most column 10, the edge 11, and column 12 stays free.
    Picture picture(grid.width * s + stroke + 2, layout.height);
    for (std::uint32_t gy = 0; gy < rows; ++gy) {
        for (std::uint32_t gx = 0; gx < grid.width; ++gx) {
            if (!grid.ink(gx, gy)) continue;
            for (std::uint32_t dy = 0; dy < s; ++dy) {
                const std::uint32_t y = layout.top + gy * s + dy;
                if (y >= picture.height) continue;
                // In bold the extra pixel runs into the next cell, so gaps inside a letter become
                // one pixel narrower; at scale 1 a gap of one cell closes.
                for (std::uint32_t dx = 0; dx < s + stroke; ++dx) picture.set(gx * s + dx, y, kGlyphBody);
            }
        }
    }
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        // Going from right to left, the left neighbour is still as the letter was drawn, so the
        // edge stays one pixel wide. Stopping before x = 0 keeps `at - 1` within the row. Gaps
        // inside a letter get an edge as well, not just its outer side.
        for (std::uint32_t x = picture.width - 1; x > 0; --x) {
            const std::size_t at = std::size_t{y} * picture.width + x;
            if (picture.opaque[at] == 0 && picture.opaque[at - 1] != 0 &&
                picture.pixels[at - 1] == kGlyphBody) {
                picture.set(x, y, kGlyphEdge);
            }
        }
    }
    return picture;
}

// Looks at the opaque flags and not at colours, so a row holding just edge pixels counts as inked.
bool row_empty(const Picture& picture, std::uint32_t y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
        if (picture.opaque[std::size_t{y} * picture.width + x] != 0) return false;
    }
    return true;
}

// The accent alone, drawn at the layout's size and cut to its inked rows.
Picture accent_picture(Accent accent, const Layout& layout) {
    // The margin is dropped because accent_below chooses the row; the scale and bold stroke stay,
    // so that the mark matches its letter.
    Layout bare = layout;
    bare.top = 0;
    const Picture full = render(parse(kAccents[accent]), bare, 2);
    std::uint32_t first = 0;
    // No ink can lie below the two grid rows. Trimming then matters for a mark with an empty row:
    // the diaeresis at scale 2 covers pixel rows 0 to 3, but only 0 and 1 are kept.
    std::uint32_t end = std::min(full.height, 2 * layout.scale);
    while (first < end && row_empty(full, first)) ++first;
    while (end > first && row_empty(full, end - 1)) --end;
    // Only the height is cut. The full width keeps the same spare columns on the right as the
    // letter has, which the centring in accent_below relies on.
    Picture cut(full.width, end - first);
    for (std::uint32_t y = first; y < end; ++y) {
        for (std::uint32_t x = 0; x < full.width; ++x) {
            const std::size_t at = std::size_t{y} * full.width + x;
            if (full.opaque[at] != 0) cut.set(x, y - first, full.pixels[at]);
        }
    }
    return cut;
}

// Looks for a design first, then for a composed letter, then treats the no-break space 160 as a
// space. Codes found nowhere, such as 127 or 129, get the box of kMissing, so every code yields a
// picture.
Picture glyph_for(unsigned code, const Layout& layout) {
    if (const char* rows = design_of(code)) return render(parse(rows), layout);
    if (const auto composed = composed_of(code)) {
        const Grid base = parse(design_of(static_cast<unsigned char>(composed->base)));
        const bool capital = composed->base >= 'A' && composed->base <= 'Z';
        // A capital fills rows 0 to 6 and leaves no room on top, so its accent goes under it in
        // pixels. The cedilla hangs below anyway and takes the grid path used for small letters.
        if (capital && composed->accent != kCedilla) {
            return accent_below(render(base, layout, kCapRows), accent_picture(composed->accent, layout));
        }
        return render(with_accent(base, composed->accent, composed->accent == kCedilla), layout);
    }
    if (code == 160) return render(parse(design_of(' ')), layout);
    return render(parse(kMissing), layout);
}

}  // namespace

// Draws one pixel per character, as wide as the longest row. A digit sets that colour index, so
// '0' is a drawn pixel of index 0, while any character other than '#', '+' or a digit leaves its
// pixel unset.
Picture glyph_from_rows(std::initializer_list<std::string_view> rows) {
    std::uint32_t width = 0;
    for (const std::string_view row : rows) width = std::max(width, static_cast<std::uint32_t>(row.size()));
    Picture picture(width, static_cast<std::uint32_t>(rows.size()));
    std::uint32_t y = 0;
    for (const std::string_view row : rows) {
        for (std::uint32_t x = 0; x < row.size(); ++x) {
            const char c = row[x];
            if (c == '#') picture.set(x, y, kGlyphBody);
            if (c == '+') picture.set(x, y, kGlyphEdge);
            if (c >= '0' && c <= '9') picture.set(x, y, static_cast<std::uint8_t>(c - '0'));
        }
        ++y;
    }
    return picture;
}

// Copies the letter into a cell of the same height, widened if the accent is wider, and sets the
// accent against the bottom edge. When room is short the accent loses its upper rows; the letter
// is never moved up or cut.
Picture accent_below(const Picture& letter_cell, const Picture& accent) {
    Picture out(std::max(letter_cell.width, accent.width), letter_cell.height);
    const std::uint32_t letter_left = (out.width - letter_cell.width) / 2;
    std::uint32_t last_ink = 0;
    // Tells a letter without ink from one whose only ink is in row 0, as last_ink is 0 in both
    // cases.
    bool any = false;
    for (std::uint32_t y = 0; y < letter_cell.height; ++y) {
        for (std::uint32_t x = 0; x < letter_cell.width; ++x) {
            const std::size_t at = std::size_t{y} * letter_cell.width + x;
            if (letter_cell.opaque[at] == 0) continue;
            out.set(letter_left + x, y, letter_cell.pixels[at]);
            last_ink = y;
            any = true;
        }
    }
    // Below the letter: one empty row, then as many of the accent's bottom
    // rows as the cell still holds.
    const std::uint32_t free_from = any ? last_ink + 2 : 0;
    // Compared before subtracting, since ink in the bottom row puts free_from past the cell and
    // the unsigned difference would wrap. In a 9-row cell a capital ends in row 6, free_from is 8
    // and one row is left, so a two-row accent shows its lower row alone.
    const std::uint32_t room = letter_cell.height > free_from ? letter_cell.height - free_from : 0;
    const std::uint32_t rows = std::min(room, accent.height);
    const std::uint32_t left = (out.width - accent.width) / 2;
    for (std::uint32_t r = 0; r < rows; ++r) {
        // Source and target rows are both counted from the bottom. With a cell of 24 rows and an
        // accent of 4 that fits, rows 0 to 3 land in rows 20 to 23.
        const std::uint32_t from_y = accent.height - rows + r;
        const std::uint32_t to_y = letter_cell.height - rows + r;
        for (std::uint32_t x = 0; x < accent.width; ++x) {
            const std::size_t at = std::size_t{from_y} * accent.width + x;
            if (accent.opaque[at] != 0) out.set(left + x, to_y, accent.pixels[at]);
        }
    }
    return out;
}

// Makes one record per picture in the order given and drops none, because a gap would shift the
// glyphs after it to other codes.
Bytes font_file(std::span<const Picture> glyphs) {
    std::vector<SpriteRecord> records;
    records.reserve(glyphs.size());
    for (const Picture& glyph : glyphs) records.push_back(encode_rle8(glyph));
    return sprite_sheet_file(records, "ZEI");
}

std::vector<Picture> sample_font_glyphs(const SampleFont& font) {
    const Layout layout = layout_for(font);
    std::vector<Picture> glyphs;
    glyphs.reserve(font.glyph_count);
    // Index k stands for code 32 + k: 0 is the space and 33 is 'A'. A count of 224 reaches code
    // 255; any glyphs beyond that would be the box for a missing character.
    for (std::uint32_t k = 0; k < font.glyph_count; ++k) glyphs.push_back(glyph_for(32 + k, layout));
    return glyphs;
}

halvkit::core::Result<halvkit::core::Ok> write_sample_fonts(const std::filesystem::path& root) {
    for (const SampleFont& font : kSampleFonts) {
        // All fonts share the same designs, so they differ only in what the layout takes from the
        // font, height and boldness, and in the number of glyphs.
        const std::vector<Picture> glyphs = sample_font_glyphs(font);
        HALVKIT_TRY(std::ignore, write_tree_file(root, font.path, font_file(glyphs)));
    }
    return halvkit::core::Ok{};
}

}  // namespace halvwrite
