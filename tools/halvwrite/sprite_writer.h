#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "assets/sprite_sheet.h"
#include "tools/halvwrite/output.h"

namespace halvwrite {

// A palette file: one "COL" chunk of 256 entries (red, green, blue, 0).
Bytes palette_file(const std::array<tavro::assets::Rgba, 256>& colours);

// An 8-bit picture to encode: palette indices and which of them are drawn,
// row by row, top row first.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> opaque;

    Picture() = default;
    Picture(std::uint32_t w, std::uint32_t h)
        : width(w), height(h), pixels(std::size_t{w} * h), opaque(std::size_t{w} * h) {}
    void set(std::uint32_t x, std::uint32_t y, std::uint8_t index) {
        pixels[std::size_t{y} * width + x] = index;
        opaque[std::size_t{y} * width + x] = 1;
    }
};

// A true-colour picture: 0x00RRGGBB per pixel and which pixels are drawn.
struct TrueColourPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> colours;
    std::vector<std::uint8_t> opaque;
};

// One sprite record before it is placed in a sheet: the header fields and the
// data that follows the 16-byte header.
struct SpriteRecord {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t type = 0;
    Bytes data;
};

// Run-length 8-bit (type 1 or 6): runs of drawn pixels after skips, 0xFE
// between rows, 0xFF at the end; transparent pixels at a row's end are left out.
SpriteRecord encode_rle8(const Picture& picture, std::uint32_t type = 1);
// Raw 8-bit (type 2): every pixel; transparent pixels become index 0.
SpriteRecord encode_raw(const Picture& picture);
// Run-length true colour (type 13), in 32-bit words.
SpriteRecord encode_rle32(const TrueColourPicture& picture);

// The payload of a sheet chunk: the offset table, then the records in order.
Bytes sprite_sheet_payload(std::span<const SpriteRecord> sprites);
// A whole sheet file with one chunk ("BSH", or "ZEI" for fonts).
Bytes sprite_sheet_file(std::span<const SpriteRecord> sprites, std::string_view chunk_name = "BSH");

}  // namespace halvwrite
