#include "assets/sprite_sheet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "assets/read_error.h"
#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::uint32_t kMaxSide = 4096;
constexpr std::uint64_t kMaxSheetPixels = 0x10000000;
constexpr std::uint64_t kMaxPixelsPerDataByte = 16384;
constexpr std::uint64_t kMaxTrueColourColumn = 8192;

hc::Error sprite_error(std::size_t index, const char* what) {
    return damaged("sprite " + std::to_string(index) + what);
}

}  // namespace

hc::Result<SpriteSheet> SpriteSheet::from_chunk_file(ChunkFile file) {
    const Chunk* found = file.find("BSH");
    if (found == nullptr) found = file.find("ZEI");
    if (found == nullptr) return damaged("no BSH or ZEI chunk");

    const std::span<const std::uint8_t> payload = file.payload(*found);
    const std::uint64_t size = payload.size();
    hc::ByteReader in(payload);
    const auto first = in.u32_at(0);
    if (!first) return damaged("sprite chunk too small");

    // The table has no count: it ends where the lowest-placed sprite begins.
    std::vector<std::uint32_t> positions;
    std::uint64_t count = *first / 4;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto entry = in.u32();
        if (!entry) return damaged("offset table exceeds chunk");
        count = std::min<std::uint64_t>(count, *entry / 4);
        positions.push_back(*entry);
    }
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
        if (info.length < 16 || info.length > size - p) return sprite_error(j, " has an invalid length");
        const std::uint64_t pixels = static_cast<std::uint64_t>(info.width) * info.height;
        const std::uint64_t data_bytes = info.length - 16u;
        if ((info.type & 0xFF) == 2 && pixels > data_bytes)
            return sprite_error(j, " is shorter than its pixels");
        if (pixels > data_bytes * kMaxPixelsPerDataByte) {
            return sprite_error(j, " claims more pixels than its data can hold");
        }
        total_pixels += pixels;
        if (total_pixels > kMaxSheetPixels)
            return damaged("the sprites claim more pixels than a sheet may have");
        sprites.push_back(info);
    }

    SpriteSheet sheet;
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
    const std::size_t pixel_count = static_cast<std::size_t>(width * info.height);
    image.pixels.assign(pixel_count, 0);
    image.opaque.assign(pixel_count, 0);

    // The sheet checked when it was read that every sprite's data lies in the chunk.
    const std::span<const std::uint8_t> data =
        file.payload(chunk).subspan(info.offset + 16, info.length - 16u);
    const std::uint64_t data_size = data.size();

    switch (info.type & 0xFF) {
        case 1:
        case 6: {
            std::uint64_t at = 0;
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            while (true) {
                if (at >= data_size) return sprite_error(index, ": unterminated RLE data");
                const std::uint8_t byte = data[at++];
                if (byte == 0xFE) {
                    ++y;
                    x = 0;
                    continue;
                }
                if (byte == 0xFF) return image;
                if (at >= data_size) return sprite_error(index, ": truncated run");
                const std::uint8_t run = data[at++];
                if (data_size - at < run) return sprite_error(index, ": truncated pixels");
                x += byte;
                if (run > 0 && y < image.height && x + run <= image.width) {
                    // The common case: the whole run lies inside its row.
                    const std::size_t to = static_cast<std::size_t>(y * image.width + x);
                    std::memcpy(image.pixels.data() + to, data.data() + at, run);
                    std::memset(image.opaque.data() + to, 1, run);
                    at += run;
                    x += run;
                    continue;
                }
                for (std::uint32_t k = 0; k < run; ++k) {
                    if (x + k < image.width && y < image.height) {
                        const std::size_t to = static_cast<std::size_t>(y * image.width + x + k);
                        image.pixels[to] = data[at + k];
                        image.opaque[to] = 1;
                    } else {
                        ++image.clipped;
                    }
                }
                at += run;
                x += run;
            }
        }
        case 2:
            for (std::uint32_t y = 0; y < info.height; ++y) {
                for (std::uint32_t x = 0; x < info.width; ++x) {
                    const std::uint8_t value = data[static_cast<std::size_t>(y) * info.width + x];
                    const std::size_t to = static_cast<std::size_t>(y) * image.width + x;
                    image.pixels[to] = value;
                    image.opaque[to] = value != 0 ? 1 : 0;
                }
            }
            return image;
        case 13:
            return decode_true_colour(index, info, std::move(image));
        default:
            return image;
    }
}

hc::Result<IndexedImage> SpriteSheet::decode_true_colour(std::size_t index, const SpriteInfo& info,
                                                         IndexedImage image) const {
    image.rgba.assign(image.pixels.size() * 4, 0);
    hc::ByteReader in(file.payload(chunk).subspan(info.offset + 16, info.length - 16u));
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
        if (*word == 255) return image;
        const auto run = in.u32();
        if (!run) return sprite_error(index, ": truncated run");
        const auto pixels = in.bytes(std::uint64_t{4} * *run);
        if (!pixels) return sprite_error(index, ": truncated pixels");
        x += *word;
        for (std::uint64_t k = 0; k < *run; ++k, ++x) {
            if (x < image.width && y < image.height) {
                const std::size_t to = static_cast<std::size_t>(y * image.width + x);
                const hc::ByteRecord<4> pixel = hc::ByteRecord<4>(pixels->subspan(4 * k).first<4>());
                image.opaque[to] = 1;
                image.rgba[4 * to] = pixel.u8(2);
                image.rgba[4 * to + 1] = pixel.u8(1);
                image.rgba[4 * to + 2] = pixel.u8(0);
                image.rgba[4 * to + 3] = 255;
            } else {
                ++image.clipped;
            }
        }
        x = std::min(x, kMaxTrueColourColumn);
    }
}

std::vector<std::uint8_t> IndexedImage::to_rgba(const Palette& palette) const {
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
