/*
 * Draws a specimen sheet of the interface's fonts. The fonts that load become blocks, the blocks
 * are measured to size one indexed image, and a second pass in the same order draws into it. Both
 * passes work out `line` and `cell` alike, so a change to one belongs in the other too, or the
 * text no longer fits the picture. The palette gives the background and the text colours, and at
 * the end turns the indices into RGBA for the PNG.
 */
#include "tools/stage/text_sample.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "halvkit/core/png.h"
#include "halvkit/core/text_encoding.h"
#include "ui/font.h"

namespace {

namespace hc = halvkit::core;
namespace ta = tavro::assets;
namespace tu = tavro::ui;

// The fonts the interface loads, as it names them.
constexpr const char* kFontFiles[] = {"TOOLGFX/ZEI9A.ZEI",  "TOOLGFX/ZEI11A.ZEI", "TOOLGFX/ZEI14A.ZEI",
                                      "TOOLGFX/ZEI14V.ZEI", "TOOLGFX/ZEI16V.ZEI", "TOOLGFX/ZEI20V.ZEI",
                                      "TOOLGFX/ZEI24V.ZEI", "TOOLGFX/ZEI28V.ZEI"};
constexpr int kMargin = 8;
constexpr int kColumns = 4;

struct Block {
    std::string name;
    tu::Font font;
};

}  // namespace

hc::Result<hc::Ok> write_text_sample(const ta::GameDirectory& directory, const std::filesystem::path& png) {
    const auto palette_path = directory.resolve("TOOLGFX/STADTFLD.COL");
    if (!palette_path) return hc::Error{hc::ErrorKind::not_found, "TOOLGFX/STADTFLD.COL not found"};
    HALVKIT_TRY(const ta::Palette palette, ta::Palette::load(*palette_path));

    // Like the interface, a font that does not load is left out.
    std::vector<Block> blocks;
    for (const char* file : kFontFiles) {
        auto font = tu::Font::load(directory, file);
        if (!font.ok()) {
            std::fprintf(stderr, "tavrolan-stage: text sample: %s\n", font.error().message.c_str());
            continue;
        }
        // Repaired before the font is moved into its block, so that measuring and drawing see the
        // same letters.
        font.value().fix_accents();
        blocks.push_back(Block{file, std::move(font).value()});
    }
    // One loaded font is enough for a picture; only none at all is an error.
    if (blocks.empty()) return hc::Error{hc::ErrorKind::not_found, "no font of the installation loads"};

    const std::string heading = hc::utf8_to_cp1252("ÀÁÂÃÄÅ ÈÉÊË ÌÍÎÏ ÑÒÓÔÕÖ ÙÚÛÜÝ àéîõü ßç 0123456789");
    const std::string word = hc::utf8_to_cp1252("Äpfel, Öl & Übermut");
    const std::uint8_t background = tu::nearest_colour(palette, 150, 140, 120);

    // Each font: its name and the accented letters in colour 0, then the
    // sixteen colours in rows of four.
    int width = 0;
    int height = kMargin;
    for (const Block& block : blocks) {
        const int line = static_cast<int>(block.font.cell_height + block.font.extra_height) + 4;
        // Measured with a two-digit number, with 3 × 8 = 24 pixels added to keep neighbouring
        // columns apart.
        const int cell = static_cast<int>(block.font.width("15 " + word)) + 3 * kMargin;
        width = std::max(
            {width, static_cast<int>(block.font.width(block.name + "  " + heading)), kColumns * cell});
        // One heading line and 16 / 4 = 4 rows of colours: with a line of 18 pixels a font takes 5
        // × 18 + 8 = 98.
        height += line * (1 + 16 / kColumns) + kMargin;
    }
    width += 2 * kMargin;

    ta::IndexedImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.assign(image.width * std::size_t{image.height}, background);
    image.opaque.assign(image.pixels.size(), 1);

    int bottom = kMargin;
    for (const Block& block : blocks) {
        const int line = static_cast<int>(block.font.cell_height + block.font.extra_height) + 4;
        const int cell = static_cast<int>(block.font.width("15 " + word)) + 3 * kMargin;
        bottom += line;
        tu::draw_text(image, block.font, block.name + "  " + heading, kMargin, bottom,
                      tu::text_recolour(palette, 0), tu::Align::left);
        for (std::uint32_t n = 0; n < 16; ++n) {
            // A new row starts at n = 0, 4, 8 and 12; n = 6 lands in the second row at x = 8 + 2 ×
            // cell.
            if (n % kColumns == 0) bottom += line;
            const int x = kMargin + static_cast<int>(n % kColumns) * cell;
            tu::draw_text(image, block.font, std::to_string(n) + " " + word, x, bottom,
                          tu::text_recolour(palette, n), tu::Align::left);
        }
        bottom += kMargin;
    }
    return hc::write_png_rgba(png, image.width, image.height, image.to_rgba(palette));
}
