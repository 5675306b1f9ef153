/*
 * Turns pictures held in memory into sprite records, and packs records or a palette into chunk
 * files. Both run-length encoders use one row scanner and differ in what their callbacks write:
 * bytes in one, 32-bit words in the other. An encoder fills only the fields and data of a record;
 * the binary header is written later, when the sheet is laid out and the offsets can be worked
 * out.
 */
#include "tools/halvwrite/sprite_writer.h"

#include <algorithm>

#include "halvkit/core/byte_io.h"
#include "tools/halvwrite/chunk_file_writer.h"

namespace halvwrite {

namespace {

// Skips above 253 would read as the row and end markers.
constexpr std::uint32_t kMaxSkip = 253;

// Calls run(skip, first, count) for each stretch of drawn pixels of a row,
// with skips and counts no larger than the format allows.
template <typename Run>
void runs_of_row(const std::vector<std::uint8_t>& opaque, std::uint32_t width, std::uint32_t y,
                 std::uint32_t max_count, Run run) {
    // `column` is where the last emitted run ended, so x - column is the gap still to skip. With
    // max_count 255, a row of 300 drawn pixels gives run(0, 0, 255) and then run(0, 255, 45).
    std::uint32_t x = 0;
    std::uint32_t column = 0;  // where the decoder stands
    const std::size_t row = std::size_t{y} * width;
    while (true) {
        while (x < width && opaque[row + x] == 0) ++x;
        // A wholly transparent row gets here without a single run, so nothing but the caller's row
        // marker stands for it.
        if (x == width) return;
        std::uint32_t end = x;
        while (end < width && opaque[row + end] != 0 && end - x < max_count) ++end;
        // A gap of 600 becomes two skips of 253 with count 0, then a skip of 94 that carries the
        // pixels. A gap of exactly 253 needs no filler.
        while (x - column > kMaxSkip) {
            run(kMaxSkip, x, 0u);
            column += kMaxSkip;
        }
        run(x - column, x, end - x);
        column = end;
        x = end;
    }
}

}  // namespace

Bytes palette_file(const std::array<tavro::assets::Rgba, 256>& colours) {
    Bytes payload;
    payload.reserve(1024);
    for (const auto& colour : colours) {
        payload.insert(payload.end(), {colour.r, colour.g, colour.b, 0});
    }
    ChunkFileWriter writer;
    writer.add("COL", payload);
    // A member of a local is not moved by a plain return; without std::move the buffer would be
    // copied.
    return std::move(writer.bytes);
}

SpriteRecord encode_rle8(const Picture& picture, std::uint32_t type) {
    SpriteRecord record{picture.width, picture.height, type, {}};
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        // Written between rows, not after the last: three empty rows encode as FE FE FF.
        if (y > 0) record.data.push_back(0xFE);
        runs_of_row(picture.opaque, picture.width, y, 255,
                    [&](std::uint32_t skip, std::uint32_t first, std::uint32_t count) {
                        record.data.push_back(static_cast<std::uint8_t>(skip));
                        record.data.push_back(static_cast<std::uint8_t>(count));
                        const auto from = picture.pixels.begin() +
                                          static_cast<std::ptrdiff_t>(std::size_t{y} * picture.width + first);
                        record.data.insert(record.data.end(), from, from + count);
                    });
    }
    record.data.push_back(0xFF);
    return record;
}

SpriteRecord encode_raw(const Picture& picture) {
    SpriteRecord record{picture.width, picture.height, 2, {}};
    record.data.resize(picture.pixels.size());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        record.data[i] = picture.opaque[i] != 0 ? picture.pixels[i] : 0;
    }
    return record;
}

SpriteRecord encode_rle32(const TrueColourPicture& picture) {
    halvkit::core::ByteWriter out;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        if (y > 0) out.u32(254);
        // The row width as limit means no run is split here, yet skips stay within 253, since 254
        // and 255 are markers in words too.
        runs_of_row(picture.opaque, picture.width, y, picture.width,
                    [&](std::uint32_t skip, std::uint32_t first, std::uint32_t count) {
                        out.u32(skip);
                        out.u32(count);
                        for (std::uint32_t k = 0; k < count; ++k) {
                            out.u32(picture.colours[std::size_t{y} * picture.width + first + k] & 0xFFFFFFu);
                        }
                    });
    }
    out.u32(255);
    return SpriteRecord{picture.width, picture.height, 13, std::move(out.bytes)};
}

Bytes sprite_sheet_payload(std::span<const SpriteRecord> sprites) {
    halvkit::core::ByteWriter table;
    halvkit::core::ByteWriter records;
    const std::size_t table_size = 4 * sprites.size();
    for (const SpriteRecord& sprite : sprites) {
        // Offsets count from the start of the payload, table included. With two sprites the table
        // takes 8 bytes; if the first has 10 data bytes its record takes 26, so the offsets are 8
        // and 34.
        table.u32(static_cast<std::uint32_t>(table_size + records.bytes.size()));
        records.u32(sprite.width);
        records.u32(sprite.height);
        records.u32(sprite.type);
        records.u32(static_cast<std::uint32_t>(16 + sprite.data.size()));
        records.bytes.insert(records.bytes.end(), sprite.data.begin(), sprite.data.end());
    }
    table.bytes.insert(table.bytes.end(), records.bytes.begin(), records.bytes.end());
    return std::move(table.bytes);
}

Bytes sprite_sheet_file(std::span<const SpriteRecord> sprites, std::string_view chunk_name) {
    ChunkFileWriter writer;
    writer.add(chunk_name, sprite_sheet_payload(sprites));
    return std::move(writer.bytes);
}

}  // namespace halvwrite
