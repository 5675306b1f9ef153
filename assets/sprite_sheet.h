#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "assets/chunk_file.h"
#include "halvkit/core/result.h"

namespace tavro::assets {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The 256 colours of the 8-bit sprites, by palette index.
struct Palette {
    std::array<Rgba, 256> colours{};

    static halvkit::core::Result<Palette> from_chunk_file(const ChunkFile& file);
    static halvkit::core::Result<Palette> load(const std::filesystem::path& path);
};

// One sprite header as stored; `offset` counts from the start of the sheet
// chunk's payload and `length` includes the 16-byte header.
struct SpriteInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t type = 0;
    std::uint32_t length = 0;
    std::uint32_t offset = 0;
};

// One decoded sprite. `pixels` holds palette indices and `opaque` says which of
// them are drawn; a true-colour sprite also fills `rgba`.
struct IndexedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> opaque;
    std::vector<std::uint8_t> rgba;
    std::uint32_t clipped = 0;

    // R, G, B, A per pixel; transparent pixels are all zero.
    std::vector<std::uint8_t> to_rgba(const Palette& palette) const;
};

// A BSH or ZEI sheet: indexed once, then only read, so any number of threads
// may decode from one sheet at once.
struct SpriteSheet {
    // An image never grows wider than this, however many extra columns a
    // caller asks for.
    static constexpr std::uint64_t kMaxImageWidth = 8192;

    static halvkit::core::Result<SpriteSheet> from_chunk_file(ChunkFile file);
    static halvkit::core::Result<SpriteSheet> load(const std::filesystem::path& path);

    // Sprite `index`, with `extra_columns` transparent columns added on the right.
    halvkit::core::Result<IndexedImage> decode(std::size_t index, unsigned extra_columns) const;
    // The true-colour step of `decode`, given the prepared empty image.
    halvkit::core::Result<IndexedImage> decode_true_colour(std::size_t index, const SpriteInfo& info,
                                                           IndexedImage image) const;
    // Sprite `index` through the palette straight into RGBA rows, `stride`
    // bytes apart from the start of `out`: the pixels decode(index, 0) and
    // to_rgba give, every pixel of the sprite's area written. Fails as
    // `decode` does, and when `out` is too small for the area.
    halvkit::core::Result<halvkit::core::Ok> decode_rgba(std::size_t index, const Palette& palette,
                                                         std::span<std::uint8_t> out,
                                                         std::size_t stride) const;
    // The bytes after a sprite's 16-byte header.
    std::span<const std::uint8_t> data_of(const SpriteInfo& info) const;

    ChunkFile file;
    Chunk chunk;
    std::vector<SpriteInfo> sprites;
};

}  // namespace tavro::assets
