/*
 * Indexes the sprites of a sheet chunk and decodes single ones, either to palette indices with an
 * opacity mask or straight to RGBA rows. Reading the sheet checks each header once, and the
 * decoders lean on those checks instead of repeating them. They choose by the low byte of the
 * sprite's type: two run-length codings, one plain block of indices, and a blank result for other
 * types. The run-length walkers do the parsing and clipping and hand visible pixels to a lambda,
 * so the two decoders differ only in what they store.
 */
#include "assets/sprite_sheet.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "assets/read_error.h"
#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"
#include "halvkit/core/untraced.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::uint32_t kMaxSide = 4096;
// Limits the sum over a sheet, not one sprite: sixteen sprites of 4096 × 4096 reach it exactly and
// still pass.
constexpr std::uint64_t kMaxSheetPixels = 0x10000000;
constexpr std::uint64_t kMaxPixelsPerDataByte = 16384;
constexpr std::uint64_t kMaxTrueColourColumn = 8192;

// `what` brings its own leading space or colon, as in "sprite 3" followed by " has invalid size".
hc::Error sprite_error(std::size_t index, const char* what) {
    return damaged("sprite " + std::to_string(index) + what);
}

}  // namespace

hc::Result<SpriteSheet> SpriteSheet::from_chunk_file(ChunkFile file) {
    const Chunk* found = file.find("BSH");
    // ZEI counts only when there is no BSH chunk, so a file with both is read as BSH.
    if (found == nullptr) found = file.find("ZEI");
    if (found == nullptr) return damaged("no BSH or ZEI chunk");

    const std::span<const std::uint8_t> payload = file.payload(*found);
    const std::uint64_t size = payload.size();
    hc::ByteReader in(payload);
    const auto first = in.u32_at(0);
    if (!first) return damaged("sprite chunk too small");

    // The table has no count: it ends where the lowest-placed sprite begins.
    std::vector<std::uint32_t> positions;
    // The first entry gives a provisional count and later ones can only lower it. With entries 12
    // and 8, the count starts at 3, drops to 2 at the second entry, and the loop ends with two
    // positions. A first entry below 4 gives an empty sheet.
    std::uint64_t count = *first / 4;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto entry = in.u32();
        if (!entry) return damaged("offset table exceeds chunk");
        count = std::min<std::uint64_t>(count, *entry / 4);
        positions.push_back(*entry);
    }
    // A low entry can push the count below what was already collected: 12 then 4 leaves two
    // positions but a count of 1. The loop ends only once the count is reached, so this resize
    // never adds entries.
    positions.resize(static_cast<std::size_t>(count));

    std::vector<SpriteInfo> sprites;
    sprites.reserve(positions.size());
    std::uint64_t total_pixels = 0;
    for (std::size_t j = 0; j < positions.size(); ++j) {
        const std::uint64_t p = positions[j];
        const auto header = in.record_at<16>(p);
        if (!header) return sprite_error(j, " outside of chunk");
        SpriteInfo info{header->u32(0), header->u32(4), header->u32(8), header->u32(12), positions[j]};
        if (info.width > kMaxSide || info.height > kMaxSide) return sprite_error(j, " has invalid size");
        // The 16-byte header was read at p, so `size - p` cannot wrap. `data_of` depends on both
        // halves of this check: it subtracts 16 from the length and cuts the chunk without testing
        // again.
        if (info.length < 16 || info.length > size - p) return sprite_error(j, " has an invalid length");
        const std::uint64_t pixels = static_cast<std::uint64_t>(info.width) * info.height;
        const std::uint64_t data_bytes = info.length - 16u;
        // Type 2 stores one byte for each pixel, and its decoding loops index the data without a
        // bounds check of their own.
        if ((info.type & 0xFF) == 2 && pixels > data_bytes)
            return sprite_error(j, " is shorter than its pixels");
        // Run-length data can skip whole rows with a single byte, so fewer bytes than pixels is
        // normal and only the ratio is limited. A 4096 × 4096 sprite needs at least 1024 data
        // bytes; one with no data passes only if its area is zero.
        if (pixels > data_bytes * kMaxPixelsPerDataByte) {
            return sprite_error(j, " claims more pixels than its data can hold");
        }
        total_pixels += pixels;
        if (total_pixels > kMaxSheetPixels)
            return damaged("the sprites claim more pixels than a sheet may have");
        sprites.push_back(info);
    }

    SpriteSheet sheet;
    // `found` was obtained from `file`, so the chunk is copied before the file is moved into the
    // sheet.
    sheet.chunk = *found;
    sheet.file = std::move(file);
    sheet.sprites = std::move(sprites);
    return sheet;
}

hc::Result<SpriteSheet> SpriteSheet::load(const std::filesystem::path& path) {
    HALVKIT_TRY(auto file, ChunkFile::load(path));
    auto sheet = from_chunk_file(std::move(file));
    if (!sheet.ok()) return hc::with_context(std::move(sheet).error(), hc::path_to_utf8(path));
    return sheet;
}

namespace {

// The three codings of a sprite's data, each walked once for whoever draws
// the pixels: `draw(x, y, bytes, n)` gets n pixels of one row that lie inside
// the width × height area (palette indices, or for true colour 4-byte words);
// pixels outside are counted in `clipped`. An error names what was wrong.
template <class Draw>
std::optional<hc::Error> walk_rle8(std::span<const std::uint8_t> data, std::size_t index, std::uint64_t width,
                                   std::uint64_t height, std::uint32_t& clipped, Draw&& draw) {
    const std::uint64_t data_size = data.size();
    std::uint64_t at = 0;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    while (true) {
        if (at >= data_size) return sprite_error(index, ": unterminated RLE data");
        const std::uint8_t byte = data[at++];
        // 0xFE starts the next row and 0xFF ends the sprite; another byte is a number of columns
        // to skip, followed by a run length and that many indices. The bytes 2, 3, a, b, c, 0xFE,
        // 0xFF put three pixels at columns 2 to 4 of row 0. A skip holds at most 253, so a wider
        // gap takes several, with empty runs between them.
        if (byte == 0xFE) {
            ++y;
            x = 0;
            continue;
        }
        if (byte == 0xFF) return std::nullopt;
        if (at >= data_size) return sprite_error(index, ": truncated run");
        const std::uint8_t run = data[at++];
        // `at` is no greater than the data's size here, so the subtraction cannot wrap, and later
        // reads of the run stay inside the data.
        if (data_size - at < run) return sprite_error(index, ": truncated pixels");
        x += byte;
        if (run > 0 && y < height && x + run <= width) {
            // The common case: the whole run lies inside its row.
            draw(x, y, data.data() + at, std::uint64_t{run});
        } else {
            // A run over the edge is split pixel by pixel: with width 5, a run of 3 at column 4
            // draws one pixel and counts two as clipped. Clipping is no error, and the walk goes
            // on to the end mark.
            for (std::uint32_t k = 0; k < run; ++k) {
                if (x + k < width && y < height) {
                    draw(x + k, y, data.data() + at + k, std::uint64_t{1});
                } else {
                    ++clipped;
                }
            }
        }
        at += run;
        x += run;
    }
}

// The same scheme in 32-bit words: the marks, the skip and the run length each take a whole word,
// as does each pixel. Marks are compared as full words, so a single skip may be 256 or more, which
// the byte coding cannot express.
template <class Draw>
std::optional<hc::Error> walk_true_colour(std::span<const std::uint8_t> data, std::size_t index,
                                          std::uint64_t width, std::uint64_t height, std::uint32_t& clipped,
                                          Draw&& draw) {
    hc::ByteReader in(data);
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    while (true) {
        const auto word = in.u32();
        if (!word) return sprite_error(index, ": unterminated RLE data");
        if (*word == 254) {
            ++y;
            x = 0;
            continue;
        }
        if (*word == 255) return std::nullopt;
        const auto run = in.u32();
        if (!run) return sprite_error(index, ": truncated run");
        // The product is formed in 64 bits, since four times a 32-bit run length could wrap in 32.
        const auto pixels = in.bytes(std::uint64_t{4} * *run);
        if (!pixels) return sprite_error(index, ": truncated pixels");
        x += *word;
        if (*run > 0 && y < height && x + *run <= width) {
            draw(x, y, pixels->data(), std::uint64_t{*run});
            x += *run;
        } else {
            for (std::uint64_t k = 0; k < *run; ++k, ++x) {
                if (x < width && y < height) {
                    draw(x, y, pixels->data() + 4 * k, std::uint64_t{1});
                } else {
                    ++clipped;
                }
            }
        }
        // Keeps the column small however long the skips and runs are. The limit is no less than
        // the widest image, so a column cut back to it is still outside and its pixels still count
        // as clipped.
        x = std::min(x, kMaxTrueColourColumn);
    }
}

}  // namespace

// `info` must be one of this sheet's own sprites, as `subspan` does not check its range.
std::span<const std::uint8_t> SpriteSheet::data_of(const SpriteInfo& info) const {
    // The sheet checked when it was read that every sprite's data lies in the chunk.
    return file.payload(chunk).subspan(info.offset + 16, info.length - 16u);
}

hc::Result<IndexedImage> SpriteSheet::decode(std::size_t index, unsigned extra_columns) const {
    if (index >= sprites.size()) return hc::Error{hc::ErrorKind::invalid, "sprite index out of range"};
    const SpriteInfo& info = sprites[index];

    // The caller's extra columns are not trusted: the width is bounded before
    // anything is allocated, so every pixel written below lies inside it.
    const std::uint64_t width = static_cast<std::uint64_t>(info.width) + extra_columns;
    if (width > kMaxImageWidth) {
        return hc::Error{hc::ErrorKind::invalid,
                         "sprite " + std::to_string(index) + ": too many extra columns"};
    }
    IndexedImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = info.height;
    // With the width at most 8192 and the height at most 4096, this stays within 33554432 pixels.
    const std::size_t pixel_count = static_cast<std::size_t>(width * info.height);
    image.pixels.assign(pixel_count, 0);
    image.opaque.assign(pixel_count, 0);

    switch (info.type & 0xFF) {
        case 1:
        case 6: {
            // The walker is given the widened image, so a run that passes the sprite's own width
            // lands in the extra columns and is clipped only beyond them.
            const auto failed = walk_rle8(
                data_of(info), index, image.width, image.height, image.clipped,
                [&image](std::uint64_t x, std::uint64_t y, const std::uint8_t* from, std::uint64_t n) {
                    const std::size_t to = static_cast<std::size_t>(y * image.width + x);
                    std::memcpy(image.pixels.data() + to, from, n);
                    std::memset(image.opaque.data() + to, 1, n);
                });
            if (failed) return *failed;
            return image;
        }
        case 2: {
            const std::span<const std::uint8_t> data = data_of(info);
            for (std::uint32_t y = 0; y < info.height; ++y) {
                for (std::uint32_t x = 0; x < info.width; ++x) {
                    // Source rows are `info.width` apart but target rows `image.width`, so the two
                    // offsets differ once there are extra columns. Index 0 means transparent in
                    // this type, whereas a run-length sprite draws every index it lists.
                    const std::uint8_t value = data[static_cast<std::size_t>(y) * info.width + x];
                    const std::size_t to = static_cast<std::size_t>(y) * image.width + x;
                    image.pixels[to] = value;
                    image.opaque[to] = value != 0 ? 1 : 0;
                }
            }
            return image;
        }
        case 13:
            return decode_true_colour(index, info, std::move(image));
        default:
            // An unknown type is no error: the caller gets a fully transparent image of the right
            // size.
            return image;
    }
}

hc::Result<IndexedImage> SpriteSheet::decode_true_colour(std::size_t index, const SpriteInfo& info,
                                                         IndexedImage image) const {
    image.rgba.assign(image.pixels.size() * 4, 0);
    const auto failed = walk_true_colour(
        data_of(info), index, image.width, image.height, image.clipped,
        [&image](std::uint64_t x, std::uint64_t y, const std::uint8_t* words, std::uint64_t n) {
            for (std::uint64_t k = 0; k < n; ++k) {
                const std::size_t to = static_cast<std::size_t>(y * image.width + x + k);
                image.opaque[to] = 1;
                // The stored words have blue first and red third, so the two swap places. The
                // fourth byte is ignored and alpha is set to 255. `pixels` stays zero, as the
                // colours live in `rgba` alone.
                image.rgba[4 * to] = words[4 * k + 2];
                image.rgba[4 * to + 1] = words[4 * k + 1];
                image.rgba[4 * to + 2] = words[4 * k];
                image.rgba[4 * to + 3] = 255;
            }
        });
    if (failed) return *failed;
    return image;
}

hc::Result<hc::Ok> SpriteSheet::decode_rgba(std::size_t index, const Palette& palette,
                                            std::span<std::uint8_t> out, std::size_t stride) const {
    if (index >= sprites.size()) return hc::Error{hc::ErrorKind::invalid, "sprite index out of range"};
    const SpriteInfo& info = sprites[index];
    const std::size_t row_bytes = std::size_t{info.width} * 4;
    // The last row needs only its pixels, not a full stride: width 10, height 3 and stride 50 take
    // 2 * 50 + 40 = 140 bytes. Height 0 is let through first, because `height - 1` would wrap.
    if (info.height > 0 && (stride < row_bytes || out.size() < (info.height - 1) * stride + row_bytes)) {
        return hc::Error{hc::ErrorKind::invalid,
                         "sprite " + std::to_string(index) + ": the area is too small"};
    }
    // The decoders below write only drawn pixels, so the rest must be cleared beforehand. Bytes
    // between the end of a row and the next stride are left alone.
    for (std::uint32_t y = 0; y < info.height; ++y) std::memset(out.data() + y * stride, 0, row_bytes);
    // Each palette colour as the four bytes it is written as.
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint8_t bytes[4] = {palette.colours[i].r, palette.colours[i].g, palette.colours[i].b, 255};
        // Copying the bytes keeps them in R, G, B, A order in memory on any byte order, and lets
        // each pixel be written with one 4-byte copy.
        std::memcpy(&colours[i], bytes, 4);
    }
    // The walkers need a counter, but this path does not report clipped pixels.
    std::uint32_t clipped = 0;
    std::optional<hc::Error> failed;
    switch (info.type & 0xFF) {
        case 1:
        case 6:
            failed =
                walk_rle8(data_of(info), index, info.width, info.height, clipped,
                          [&](std::uint64_t x, std::uint64_t y, const std::uint8_t* from, std::uint64_t n) {
                              std::uint8_t* to = out.data() + y * stride + 4 * x;
                              for (std::uint64_t k = 0; k < n; ++k)
                                  std::memcpy(to + 4 * k, &colours[from[k]], 4);
                          });
            break;
        case 2: {
            const std::span<const std::uint8_t> data = data_of(info);
            for (std::uint32_t y = 0; y < info.height; ++y) {
                std::uint8_t* to = out.data() + y * stride;
                for (std::uint32_t x = 0; x < info.width; ++x) {
                    const std::uint8_t value = data[static_cast<std::size_t>(y) * info.width + x];
                    if (value != 0) std::memcpy(to + 4 * x, &colours[value], 4);
                }
            }
            break;
        }
        case 13:
            failed = walk_true_colour(
                data_of(info), index, info.width, info.height, clipped,
                [&](std::uint64_t x, std::uint64_t y, const std::uint8_t* words, std::uint64_t n) {
                    std::uint8_t* to = out.data() + y * stride + 4 * x;
                    for (std::uint64_t k = 0; k < n; ++k) {
                        to[4 * k] = words[4 * k + 2];
                        to[4 * k + 1] = words[4 * k + 1];
                        to[4 * k + 2] = words[4 * k];
                        to[4 * k + 3] = 255;
                    }
                });
            break;
        default:
            break;
    }
    // Damage is found only during the walk, so on failure `out` may already hold part of the
    // sprite.
    if (failed) return *failed;
    return hc::Ok{};
}

// A walk over every pixel whose one branch, a pixel's opacity, tells a
// fuzzer nothing: untraced, as a menu's drawing converts dozens of sprites.
HALVKIT_UNTRACED std::vector<std::uint8_t> IndexedImage::to_rgba(const Palette& palette) const {
    // A true-colour sprite already has its final bytes, so the palette plays no part.
    if (!rgba.empty()) return rgba;
    std::vector<std::uint8_t> out(pixels.size() * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (opaque[i] == 0) continue;
        const Rgba& colour = palette.colours[pixels[i]];
        out[4 * i] = colour.r;
        out[4 * i + 1] = colour.g;
        out[4 * i + 2] = colour.b;
        out[4 * i + 3] = 255;
    }
    return out;
}

hc::Result<Palette> Palette::from_chunk_file(const ChunkFile& file) {
    const Chunk* found = file.find("COL");
    if (found == nullptr) return damaged("no COL chunk");
    const std::span<const std::uint8_t> payload = file.payload(*found);
    // 256 entries of 4 bytes make 1024; anything after them is ignored. The fourth byte of an
    // entry is not used either, and each colour gets alpha 255.
    if (payload.size() < 1024) return damaged("COL chunk too small");
    Palette palette;
    for (std::size_t i = 0; i < 256; ++i) {
        palette.colours[i] = Rgba{payload[4 * i], payload[4 * i + 1], payload[4 * i + 2], 255};
    }
    return palette;
}

hc::Result<Palette> Palette::load(const std::filesystem::path& path) {
    HALVKIT_TRY(auto file, ChunkFile::load(path));
    return from_chunk_file(file);
}

}  // namespace tavro::assets
