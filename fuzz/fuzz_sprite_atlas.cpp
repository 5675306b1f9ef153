/*
 * Packs three views of one sprite sheet (full size, half size and dithered) into a single atlas,
 * checks where each sprite was placed and draws them all into a small image. Inputs that don't
 * load, or whose sprites are too large in total, end early.
 */
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/sprite_sheet.h"
#include "render/sprite_atlas.h"
#include "render/sprite_source.h"

namespace ta = tavro::assets;
namespace tr = tavro::render;

// A sheet's sprites, halved and dithered, packed onto small pages and drawn:
// every placed rectangle lies on its page, and drawing stays inside the image.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto file = ta::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!file.ok()) return 0;
    auto palette = ta::Palette::from_chunk_file(file.value());
    // A missing or unreadable palette doesn't end the input; a default one takes its place.
    const ta::Palette colours = palette.ok() ? palette.value() : ta::Palette{};
    auto loaded = ta::SpriteSheet::from_chunk_file(std::move(file).value());
    if (!loaded.ok()) return 0;
    const ta::SpriteSheet& sheet = loaded.value();
    // Pages for every pixel a sheet may claim would only measure the fuzzer's memory.
    std::uint64_t pixels = 0;
    for (const ta::SpriteInfo& info : sheet.sprites) pixels += std::uint64_t{info.width} * info.height;
    if (pixels > 4000000) return 0;

    const tr::SheetSource plain(sheet, colours);
    const tr::HalfSizeSource half(sheet, colours);
    const tr::DitheredSource dithered(plain);
    const std::vector<const tr::SpriteSource*> sources = {&plain, &half, &dithered};
    tr::AtlasThreads threads;
    threads.workers = 2;
    const auto built = tr::SpriteAtlas::build(sources, 256, nullptr, threads);
    if (!built.ok()) return 0;
    const tr::SpriteAtlas& atlas = built.value();
    const std::uint64_t total = std::uint64_t{plain.count()} + half.count() + dithered.count();
    // Each sprite of each source has a rectangle, even an empty one, so the index below can serve
    // as the sprite number.
    if (atlas.rects.size() != total) std::abort();
    std::vector<tr::DrawCommand> commands;
    for (std::size_t i = 0; i < atlas.rects.size(); ++i) {
        const tr::AtlasRect& r = atlas.rects[i];
        if (r.width == 0) continue;
        // The extra 1 demands a free pixel past the right and bottom edges: at x 200 a sprite may
        // be at most 55 wide on a 256 page.
        if (r.page >= atlas.pages.size() || r.x + r.width + 1u > 256 || r.y + r.height + 1u > 256)
            std::abort();
        tr::DrawCommand c;
        c.sprite = static_cast<std::uint32_t>(i);
        // The cast comes before the subtraction, so x runs from -20 to 29 instead of wrapping;
        // with y up to 69, some positions lie outside the 48 by 40 image.
        c.x = static_cast<std::int32_t>(i % 50) - 20;
        c.y = static_cast<std::int32_t>(i % 70);
        c.mode = static_cast<std::uint8_t>(i % 7);
        c.clip = static_cast<std::uint16_t>(i % 5);
        c.a = 128;
        commands.push_back(c);
    }
    tr::RgbaImage image{48, 40, std::vector<std::uint8_t>(48 * 40 * 4, 17)};
    tr::blit_draw_list(commands, atlas, image, -3, 5);
    return 0;
}
