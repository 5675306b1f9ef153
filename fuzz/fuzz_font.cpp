#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/sprite_sheet.h"
#include "ui/font.h"

// Sheet bytes to a font, its accents repaired, then measured and drawn: every
// glyph stays a whole image and drawing never leaves the target image.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ta = tavro::assets;
    namespace tu = tavro::ui;
    auto file = ta::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!file.ok()) return 0;
    auto sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value());
    if (!sheet.ok()) return 0;
    // Sheets may claim many millions of pixels from a few bytes; those only
    // make the fuzzer slow, not the code less safe.
    std::uint64_t pixels = 0;
    for (std::size_t i = 0; i < sheet.value().sprites.size() && i < tu::Font::kMaxGlyphs; ++i) {
        pixels += std::uint64_t{sheet.value().sprites[i].width + 2} * sheet.value().sprites[i].height;
    }
    if (pixels > (1u << 22)) return 0;

    auto loaded = tu::Font::from_sheet(sheet.value());
    if (!loaded.ok()) return 0;
    tu::Font font = std::move(loaded).value();
    const unsigned changed = font.fix_accents();
    if (changed > 25) std::abort();
    for (const tu::Font::Glyph& glyph : font.glyphs) {
        const std::size_t area = std::size_t{glyph.image.width} * glyph.image.height;
        if (glyph.image.pixels.size() != area || glyph.image.opaque.size() != area) std::abort();
        if (glyph.image.height > font.cell_height + font.extra_height) std::abort();
    }

    std::string every;
    for (int c = 255; c >= 0; --c) every.push_back(static_cast<char>(c));
    const std::string texts[] = {every, every.substr(0, 224), "0123456789 \xC0\xC4\xDD",
                                 std::string(300, 'W')};
    ta::IndexedImage image;
    image.width = 40;
    image.height = font.cell_height + font.extra_height;
    image.pixels.assign(std::size_t{image.width} * image.height, 0);
    image.opaque.assign(image.pixels.size(), 0);
    const tu::RecolourTable table{};
    for (const std::string& text : texts) {
        const std::uint32_t width = font.width(text);
        for (const tu::Align align : {tu::Align::left, tu::Align::centre, tu::Align::right}) {
            if (tu::draw_text(image, font, text, 20, static_cast<std::int32_t>(image.height), table, align) !=
                width) {
                std::abort();
            }
        }
        if (font.draw(image, text, -7, 3, table) != width) std::abort();
    }
    return 0;
}
