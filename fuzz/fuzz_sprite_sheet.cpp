#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/sprite_sheet.h"

// Indexing accepts only sheets whose sprites all decode inside their images,
// whatever their data hold.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto file = tavro::assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!file.ok()) return 0;
    auto palette = tavro::assets::Palette::from_chunk_file(file.value());
    const tavro::assets::Palette colours = palette.ok() ? palette.value() : tavro::assets::Palette{};
    auto sheet = tavro::assets::SpriteSheet::from_chunk_file(std::move(file).value());
    if (!sheet.ok()) return 0;
    const auto& sprites = sheet.value();
    for (std::size_t i = 0; i < sprites.sprites.size(); ++i) {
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
    }
    (void)sprites.decode(sprites.sprites.size(), 0);
    return 0;
}
