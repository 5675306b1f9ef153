/*
 * Decodes each sprite of a sheet in two ways and aborts if they disagree: once into an image that
 * is then converted with the palette, once straight into a caller's RGBA buffer. A sprite may fail
 * to decode, but then both ways have to fail.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/sprite_sheet.h"

// Indexing accepts only sheets whose sprites all decode inside their images,
// whatever their data hold; decoding straight to RGBA, into rows wider than
// the sprite, gives what decoding and converting give, and leaves the rest
// of the rows alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto file = tavro::assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!file.ok()) return 0;
    auto palette = tavro::assets::Palette::from_chunk_file(file.value());
    const tavro::assets::Palette colours = palette.ok() ? palette.value() : tavro::assets::Palette{};
    auto sheet = tavro::assets::SpriteSheet::from_chunk_file(std::move(file).value());
    if (!sheet.ok()) return 0;
    const auto& sprites = sheet.value();
    for (std::size_t i = 0; i < sprites.sprites.size(); ++i) {
        // The extra columns widen the result: a sprite 10 wide must come out 10 and then 12 wide,
        // with the pixel and opacity arrays grown to match.
        for (const unsigned extra : {0u, 2u}) {
            auto image = sprites.decode(i, extra);
            if (!image.ok()) continue;
            const auto& decoded = image.value();
            const std::size_t pixels = std::size_t{decoded.width} * decoded.height;
            if (decoded.width != sprites.sprites[i].width + extra || decoded.pixels.size() != pixels ||
                decoded.opaque.size() != pixels ||
                (!decoded.rgba.empty() && decoded.rgba.size() != 4 * pixels)) {
                std::abort();
            }
            if (decoded.to_rgba(colours).size() != 4 * pixels) std::abort();
        }
        const tavro::assets::SpriteInfo& info = sprites.sprites[i];
        const std::size_t row = std::size_t{info.width} * 4;
        // Eight spare bytes end each row: a sprite 10 wide has 40 bytes of pixels in a stride of
        // 48, and bytes 40 to 47 must keep the filler 0xA5.
        const std::size_t stride = row + 8;
        std::vector<std::uint8_t> area(stride * info.height, 0xA5);
        const auto direct = sprites.decode_rgba(i, colours, area, stride);
        // No extra columns here, so the converted rows are packed without gaps and can be indexed
        // by `row` below.
        const auto image = sprites.decode(i, 0);
        if (direct.ok() != image.ok()) std::abort();
        if (!direct.ok()) continue;
        const std::vector<std::uint8_t> rgba = image.value().to_rgba(colours);
        for (std::size_t y = 0; y < info.height; ++y) {
            for (std::size_t x = 0; x < stride; ++x) {
                const std::uint8_t got = area[y * stride + x];
                // Bytes inside the sprite are compared with the converted image, those past it
                // with the filler.
                if (x < row ? got != rgba[y * row + x] : got != 0xA5) std::abort();
            }
        }
    }
    (void)sprites.decode(sprites.sprites.size(), 0);
    return 0;
}
