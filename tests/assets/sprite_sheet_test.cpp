/*
 * Builds small chunk files in memory, indexes them as sprite sheets and compares the decoded
 * pixels or the exact error text with values worked out by hand. Helpers make a sprite record,
 * join records behind an offset table, wrap that payload in a named chunk and parse the result.
 * Indexing checks the offset table and the sprite headers, while faults inside run-length data
 * show up only when that sprite is decoded. Later tests turn decoded images into RGBA through a
 * palette, compare this with decoding straight into a caller's buffer, and load sheets and
 * palettes from disk.
 */
#include "assets/sprite_sheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sprite_writer.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
namespace hw = halvwrite;

using Bytes = std::vector<std::uint8_t>;

namespace {

// A sprite record exactly as given: header fields, then the data.
Bytes record_with_length(std::uint32_t width, std::uint32_t height, std::uint32_t type, std::uint32_t length,
                         const Bytes& data = {}) {
    // The length is written as given and may disagree with the data, which lets tests build
    // headers that lie about their size.
    hc::ByteWriter w;
    w.u32(width);
    w.u32(height);
    w.u32(type);
    w.u32(length);
    w.bytes.insert(w.bytes.end(), data.begin(), data.end());
    return std::move(w.bytes);
}

// The stored length counts the 16 header bytes as well as the data, so one byte of data gives 17.
Bytes record(std::uint32_t width, std::uint32_t height, std::uint32_t type, const Bytes& data) {
    return record_with_length(width, height, type, static_cast<std::uint32_t>(16 + data.size()), data);
}

// A payload of an offset table pointing at the records, one after another.
Bytes payload_of(const std::vector<Bytes>& records) {
    // Offsets count from the start of the payload, so the first record sits right behind the
    // table. Two records of 17 bytes each get the offsets 8 and 25.
    hc::ByteWriter w;
    std::uint32_t at = static_cast<std::uint32_t>(4 * records.size());
    for (const Bytes& r : records) {
        w.u32(at);
        at += static_cast<std::uint32_t>(r.size());
    }
    for (const Bytes& r : records) w.bytes.insert(w.bytes.end(), r.begin(), r.end());
    return std::move(w.bytes);
}

// Chunks are written in the order listed, which lets a test put one chunk ahead of another on
// purpose.
ta::ChunkFile chunk_file(std::initializer_list<std::pair<const char*, Bytes>> chunks) {
    halvwrite::ChunkFileWriter writer;
    for (const auto& [name, payload] : chunks) writer.add(name, payload);
    return ta::ChunkFile::from_bytes(std::move(writer.bytes)).value();
}

ta::SpriteSheet sheet_of(const Bytes& payload) {
    auto r = ta::SpriteSheet::from_chunk_file(chunk_file({{"BSH", payload}}));
    // The message is streamed only when the check fails, so error() is not called on a good
    // result.
    EXPECT_TRUE(r.ok()) << r.error().message;
    return std::move(r).value();
}

ta::IndexedImage decoded(const ta::SpriteSheet& sheet, std::size_t index, unsigned extra = 0) {
    auto r = sheet.decode(index, extra);
    EXPECT_TRUE(r.ok()) << r.error().message;
    // A failed decode is reported above and then yields an empty image, so value() is not called
    // on an error.
    return r.ok() ? std::move(r).value() : ta::IndexedImage{};
}

// Overwrites four bytes with the low byte first, the order the payloads use. The bytes come in by
// value, so the caller's copy stays intact; at + 3 must lie inside them.
Bytes with_u32(Bytes bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return bytes;
}

}  // namespace

TEST(SpriteSheetIndexing, EveryHeaderErrorInOrder) {
    const Bytes sprite = record(2, 2, 2, Bytes(4, 1));
    // 17 sprites of 4096 × 4096, each with just enough data for its pixels.
    std::vector<Bytes> huge(17, record(4096, 4096, 1, Bytes(1024, 0xFF)));
    struct Case {
        const char* label;
        ta::ChunkFile file;
        std::string message;
    };
    // The bad values sit close to their limits. Two 20-byte sprites behind an 8-byte table make 48
    // bytes, so a header at 33 would end at 49. A record with one data byte is 17 long, so 15 is
    // too short for the header and 18 runs past the payload. Type 0x302 has low byte 2, which
    // makes it raw: 4 × 4 needs 16 bytes and gets 15. A sprite wrong in both size and length must
    // report the size.
    const Case cases[] = {
        {"no graphics chunk", chunk_file({{"COL", Bytes(1024)}}), "no BSH or ZEI chunk"},
        {"payload of 3 bytes", chunk_file({{"BSH", Bytes{8, 0, 0}}}), "sprite chunk too small"},
        {"table beyond the payload", chunk_file({{"BSH", Bytes{16, 0, 0, 0, 4, 0}}}),
         "offset table exceeds chunk"},
        {"header beyond the payload", chunk_file({{"BSH", with_u32(payload_of({sprite, sprite}), 4, 33)}}),
         "sprite 1 outside of chunk"},
        {"width over 4096", chunk_file({{"BSH", payload_of({record(4097, 1, 1, Bytes(16, 0xFF))})}}),
         "sprite 0 has invalid size"},
        {"height over 4096", chunk_file({{"BSH", payload_of({sprite, record(1, 4097, 1, Bytes(16, 0xFF))})}}),
         "sprite 1 has invalid size"},
        {"size is checked before length",
         chunk_file({{"BSH", payload_of({record_with_length(5000, 1, 1, 3)})}}), "sprite 0 has invalid size"},
        {"length below 16", chunk_file({{"BSH", payload_of({record_with_length(1, 1, 1, 15, {0xFF})})}}),
         "sprite 0 has an invalid length"},
        {"length past the payload",
         chunk_file({{"BSH", payload_of({record_with_length(1, 1, 1, 18, {0xFF})})}}),
         "sprite 0 has an invalid length"},
        {"raw sprite short of its pixels",
         chunk_file({{"BSH", payload_of({sprite, record(4, 4, 0x302, Bytes(15))})}}),
         "sprite 1 is shorter than its pixels"},
        {"more pixels than the data can hold",
         chunk_file({{"BSH", payload_of({record(4096, 4096, 1, Bytes(1023))})}}),
         "sprite 0 claims more pixels than its data can hold"},
        {"more pixels than a sheet may have", chunk_file({{"BSH", payload_of(huge)}}),
         "the sprites claim more pixels than a sheet may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = ta::SpriteSheet::from_chunk_file(c.file);
        // The fatal form ends the test here, so error() below is read only from a failed result.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, c.message);
    }
    // Each of these sprites claims 2^24 pixels, so the 17 in the table above go over the limit and
    // the 16 left here meet it exactly.
    huge.pop_back();
    EXPECT_EQ(sheet_of(payload_of(huge)).sprites.size(), 16u);  // exactly 2^28 pixels is allowed
}

TEST(SpriteSheetIndexing, OffsetTableEndsAtTheLowestSprite) {
    // The first offset also bounds the table, and four bytes make one entry. An offset of 0 to 3
    // leaves room for none, which gives an empty sheet and not an error.
    for (std::uint8_t first = 0; first < 4; ++first) {
        SCOPED_TRACE(static_cast<int>(first));
        EXPECT_TRUE(sheet_of(Bytes{first, 0, 0, 0}).sprites.empty());
    }

    // Entries 32, 16, 48, 64: four sprites, not eight; each record's width is its position.
    hc::ByteWriter w;
    // Entry 0 alone would allow 32 / 4 = 8 entries, but entry 1 points at 16 and cuts the table to
    // 4. Without that cut, the header fields of the first record would be read as offsets.
    for (std::uint32_t at : {32u, 16u, 48u, 64u}) w.u32(at);
    for (std::uint32_t at : {16u, 32u, 48u, 64u}) {
        // With no data a record is just its 16-byte header, so the records land exactly at 16, 32,
        // 48 and 64. Height 0 means they claim no pixels.
        const Bytes r = record(at, 0, 3, Bytes{});
        w.bytes.insert(w.bytes.end(), r.begin(), r.end());
    }
    const ta::SpriteSheet sheet = sheet_of(w.bytes);
    ASSERT_EQ(sheet.sprites.size(), 4u);
    const std::uint32_t expected[] = {32, 16, 48, 64};
    for (std::size_t i = 0; i < 4; ++i) {
        // Sprites keep the order of the table, not their order in the payload. The width check
        // proves that each header was read at its own offset.
        EXPECT_EQ(sheet.sprites[i].offset, expected[i]);
        EXPECT_EQ(sheet.sprites[i].width, expected[i]);
    }
}

TEST(SpriteSheetIndexing, PrefersBshOverZeiAndRecordsTheHeaders) {
    const Bytes bsh = payload_of({record(3, 2, 0x1201, {0xFF}), record(1, 1, 2, {7})});
    const Bytes zei = payload_of({record(9, 9, 1, {0xFF})});
    // ZEI is listed first, so BSH cannot win merely by being found first.
    auto r = ta::SpriteSheet::from_chunk_file(chunk_file({{"ZEI", zei}, {"BSH", bsh}}));
    ASSERT_TRUE(r.ok());
    const ta::SpriteSheet& sheet = r.value();
    EXPECT_EQ(sheet.chunk.name, "BSH");
    ASSERT_EQ(sheet.sprites.size(), 2u);
    const ta::SpriteInfo& info = sheet.sprites[0];
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.type, 0x1201u);  // the high bits are kept
    EXPECT_EQ(info.length, 17u);
    EXPECT_EQ(info.offset, 8u);
    // The first record starts at 8 and is 17 bytes long, which puts the second at 25.
    EXPECT_EQ(sheet.sprites[1].offset, 25u);

    const ta::SpriteSheet fonts = ta::SpriteSheet::from_chunk_file(chunk_file({{"ZEI", zei}})).value();
    EXPECT_EQ(fonts.chunk.name, "ZEI");
    EXPECT_EQ(fonts.sprites.at(0).width, 9u);
}

TEST(SpriteSheetDecoding, WrittenPicturesComeBackInEveryCoding) {
    // Wide enough for skips over 253 and runs over 255, with index 0 drawn.
    hw::Picture picture(600, 3);
    // Row 0 is one skip of 300 and one run of 300, and row 1 repeats a gap of one and a run of
    // two. The stored index is cut to a byte, so x = 512 draws index 0 in both rows. Skip bytes
    // stop at 253 because 254 ends a row and 255 ends the sprite.
    for (std::uint32_t x = 0; x < 600; ++x) {
        if (x >= 300) picture.set(x, 0, static_cast<std::uint8_t>(x));
        if (x % 3 != 0) picture.set(x, 1, static_cast<std::uint8_t>(x * 7));
    }
    // The last row holds a single drawn pixel at its far end, behind a skip of 599 that takes
    // several pieces.
    picture.set(599, 2, 0);
    hw::TrueColourPicture colours{300, 2, std::vector<std::uint32_t>(600), std::vector<std::uint8_t>(600)};
    for (std::size_t i = 0; i < 600; ++i) {
        // From i = 255 on, the product no longer fits 24 bits, so the top byte of the word is set
        // and must be ignored when decoding.
        colours.colours[i] = static_cast<std::uint32_t>(i * 0x010203u);
        // Besides every fifth pixel, 299 is transparent, so the first row ends in a gap.
        colours.opaque[i] = i % 5 != 0 && i != 299 ? 1 : 0;
    }
    // The checks below rely on this order: 0 and 1 are run-length, 2 is raw and 3 is true colour.
    const std::vector<hw::SpriteRecord> records = {hw::encode_rle8(picture), hw::encode_rle8(picture, 6),
                                                   hw::encode_raw(picture), hw::encode_rle32(colours)};
    const ta::SpriteSheet sheet =
        ta::SpriteSheet::from_chunk_file(ta::ChunkFile::from_bytes(hw::sprite_sheet_file(records)).value())
            .value();
    ASSERT_EQ(sheet.sprites.size(), 4u);

    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ta::IndexedImage image = decoded(sheet, i);
        EXPECT_EQ(image.width, 600u);
        EXPECT_EQ(image.height, 3u);
        EXPECT_EQ(image.pixels, picture.pixels);
        EXPECT_EQ(image.opaque, picture.opaque);  // index 0 is drawn in run-length sprites
        EXPECT_TRUE(image.rgba.empty());
        EXPECT_EQ(image.clipped, 0u);
    }

    // Raw: index 0 is transparent, every other index drawn.
    const ta::IndexedImage raw = decoded(sheet, 2);
    EXPECT_EQ(raw.pixels, picture.pixels);
    for (std::size_t i = 0; i < raw.opaque.size(); ++i) {
        // Raw data has no separate mark for drawn pixels, so the pixels drawn with index 0, such
        // as x = 512 in row 0, come back transparent.
        ASSERT_EQ(raw.opaque[i], picture.opaque[i] != 0 && picture.pixels[i] != 0 ? 1 : 0) << i;
    }

    const ta::IndexedImage true_colour = decoded(sheet, 3);
    ASSERT_EQ(true_colour.rgba.size(), 600u * 4);
    EXPECT_EQ(true_colour.opaque, colours.opaque);
    // True colour sprites carry their colours in rgba, and the index plane stays zero at full
    // size.
    EXPECT_EQ(true_colour.pixels, Bytes(600, 0));
    for (std::size_t i = 0; i < 600; ++i) {
        // The word holds red in bits 16 to 23, then green, then blue: pixel 1 is 0x010203 and
        // gives 1, 2, 3, 255. Transparent pixels must be zero in all four bytes.
        const std::uint32_t c = colours.opaque[i] != 0 ? colours.colours[i] & 0xFFFFFF : 0;
        const Bytes expected{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c),
                             static_cast<std::uint8_t>(colours.opaque[i] ? 255 : 0)};
        ASSERT_EQ(Bytes(true_colour.rgba.begin() + 4 * i, true_colour.rgba.begin() + 4 * i + 4), expected)
            << i;
    }
}

TEST(SpriteSheetDecoding, ClipsRunsOutsideTheImageAndCountsThem) {
    // A 2 × 2 sprite: row 0 skips 1 and draws 3; row 1 draws 1; a third row draws 2.
    const Bytes rle{1, 3, 10, 11, 12, 0xFE, 0, 1, 13, 0xFE, 0, 2, 14, 15, 0xFF};
    // The same in 32-bit words, with a skip so large it would wrap a 32-bit column.
    hc::ByteWriter words;
    // Row 0 skips 1 and draws three words, then makes a huge skip and draws two more. Word 254
    // ends the row, one pixel follows in row 1 and 255 ends the sprite.
    for (std::uint32_t w :
         {1u, 3u, 0x10u, 0x20u, 0x30u, 0xFFFFFFF0u, 2u, 0x40u, 0x50u, 254u, 0u, 1u, 0x60u, 255u}) {
        words.u32(w);
    }
    const ta::SpriteSheet sheet = sheet_of(
        payload_of({record(2, 2, 1, rle), record(2, 2, 13, words.bytes), record(2, 2, 2, {0, 5, 6, 0})}));

    const ta::IndexedImage plain = decoded(sheet, 0);
    EXPECT_EQ(plain.width, 2u);
    EXPECT_EQ(plain.pixels, (Bytes{0, 10, 13, 0}));
    EXPECT_EQ(plain.opaque, (Bytes{0, 1, 1, 0}));
    // 11 and 12 fall past the right edge and 14 and 15 lie below the last row, which makes four.
    EXPECT_EQ(plain.clipped, 4u);

    // Two extra columns take the pixels that reach into them; the rest stays transparent.
    const ta::IndexedImage wide = decoded(sheet, 0, 2);
    EXPECT_EQ(wide.width, 4u);
    EXPECT_EQ(wide.height, 2u);
    EXPECT_EQ(wide.pixels, (Bytes{0, 10, 11, 12, 13, 0, 0, 0}));
    EXPECT_EQ(wide.opaque, (Bytes{0, 1, 1, 1, 1, 0, 0, 0}));
    // 11 and 12 now fit, so only the two pixels of the third row are still counted.
    EXPECT_EQ(wide.clipped, 2u);

    const ta::IndexedImage true_colour = decoded(sheet, 1);
    EXPECT_EQ(true_colour.opaque, (Bytes{0, 1, 1, 0}));
    // Here the four are 0x20, 0x30 and the two pixels behind the huge skip.
    EXPECT_EQ(true_colour.clipped, 4u);
    // Offset 2 in a pixel is blue, the low byte of the word. Pixel 1 ends row 0 and pixel 2 starts
    // row 1.
    EXPECT_EQ(true_colour.rgba[4 * 1 + 2], 0x10);
    EXPECT_EQ(true_colour.rgba[4 * 2 + 2], 0x60);

    // An empty image takes empty runs and counts every pixel.
    const ta::SpriteSheet empty = sheet_of(payload_of({record(0, 2, 1, {0, 0, 0xFE, 5, 1, 9, 0xFF})}));
    // Row 0 holds a run of no pixels; row 1 skips 5 and draws one, which has no column to land in.
    EXPECT_EQ(decoded(empty, 0).clipped, 1u);
    EXPECT_TRUE(decoded(empty, 0).pixels.empty());

    // Raw rows are still read two bytes at a time and placed four apart. Reading at the widened
    // width would pull 6 up into row 0.
    const ta::IndexedImage raw = decoded(sheet, 2, 2);
    EXPECT_EQ(raw.pixels, (Bytes{0, 5, 0, 0, 6, 0, 0, 0}));
    EXPECT_EQ(raw.opaque, (Bytes{0, 1, 0, 0, 1, 0, 0, 0}));
}

TEST(SpriteSheetDecoding, UnknownTypesAreTransparentAndBadIndicesRefused) {
    const ta::SpriteSheet sheet =
        sheet_of(payload_of({record(5, 3, 3, {1, 2, 3}), record(1, 1, 0x0200, {9})}));
    const ta::IndexedImage image = decoded(sheet, 0, 2);
    EXPECT_EQ(image.width, 7u);
    EXPECT_EQ(image.height, 3u);
    // An unknown coding is not an error: the image has its full size, (5 + 2) × 3 = 21 pixels,
    // with none drawn.
    EXPECT_EQ(image.opaque, Bytes(21, 0));
    EXPECT_EQ(decoded(sheet, 1).opaque, Bytes{0});  // type byte 0, not 2

    // 2 is the first index past the end. SIZE_MAX would slip through a check that adds one to the
    // index, because the sum wraps to 0.
    for (const std::size_t index : {std::size_t{2}, std::size_t{SIZE_MAX}}) {
        auto r = sheet.decode(index, 0);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::invalid);
        EXPECT_EQ(r.error().message, "sprite index out of range");
    }
}

TEST(SpriteSheetDecoding, ExtraColumnsFromTheCallerAreBounded) {
    const ta::SpriteSheet sheet = sheet_of(payload_of({record(4096, 1, 1, {0, 1, 9, 0xFF})}));
    // 4096 extra columns are still allowed, even on the widest sprite a sheet accepts.
    EXPECT_EQ(decoded(sheet, 0, 4096).width, 8192u);
    // UINT_MAX added to 4096 in 32 bits would wrap to a width of 4095, so the bound has to be
    // checked before the sum is used.
    for (const unsigned extra : {4097u, UINT_MAX}) {
        SCOPED_TRACE(extra);
        auto r = sheet.decode(0, extra);
        ASSERT_FALSE(r.ok());
        // The kind is invalid and not damaged, because the fault lies in the caller's argument and
        // the file is sound.
        EXPECT_EQ(r.error().kind, hc::ErrorKind::invalid);
        EXPECT_EQ(r.error().message, "sprite 0: too many extra columns");
    }
}

TEST(SpriteSheetDecoding, DamagedRunsFailAloneAndLeaveTheSheetUsable) {
    auto words = [](std::initializer_list<std::uint32_t> list) {
        hc::ByteWriter w;
        for (std::uint32_t v : list) w.u32(v);
        return std::move(w.bytes);
    };
    struct Case {
        const char* label;
        Bytes sprite;
        std::string message;
    };
    // The end marker is required even when all rows are complete or the sprite has no pixels.
    // Three bytes starting with 255 do not form a 32-bit word, so they do not count as one. The
    // count 0x40000001 times 4 wraps to 4 in 32 bits, which would seem to fit the 8 bytes left, so
    // the check must not multiply in that width.
    const Case cases[] = {
        {"rows complete but no end", record(1, 2, 1, {0, 1, 4, 0xFE, 0, 1, 5, 0xFE}),
         "unterminated RLE data"},
        {"empty data", record(0, 0, 6, Bytes{}), "unterminated RLE data"},
        {"skip without count", record(4, 1, 1, {0, 1, 4, 2}), "truncated run"},
        {"count beyond the data", record(4, 1, 1, {0, 3, 4, 5}), "truncated pixels"},
        {"true colour without end", record(1, 1, 13, words({0, 1, 7, 254})), "unterminated RLE data"},
        {"true colour word cut short", record(1, 1, 13, Bytes{255, 0, 0}), "unterminated RLE data"},
        {"true colour skip without count", record(1, 1, 13, words({0})), "truncated run"},
        {"true colour count beyond the data", record(1, 1, 13, words({0, 0x40000001, 7, 255})),
         "truncated pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The damaged sprite sits between two good ones and the sheet is still indexed, since
        // indexing does not walk the runs.
        const ta::SpriteSheet sheet =
            sheet_of(payload_of({record(1, 1, 1, {0, 1, 3, 0xFF}), c.sprite, record(1, 1, 2, {4})}));
        auto r = sheet.decode(1, 0);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, "sprite 1: " + c.message);
        // The neighbours are decoded after the failure, which shows that it left nothing behind in
        // the sheet.
        EXPECT_EQ(decoded(sheet, 0).pixels, Bytes{3});
        EXPECT_EQ(decoded(sheet, 2).pixels, Bytes{4});
    }
}

TEST(SpriteSheetConversion, ToRgbaUsesThePaletteOnlyForDrawnPixels) {
    ta::Palette palette;
    // Colour 0 is given a visible value, so a transparent pixel wrongly looked up in the palette
    // would show as 1, 2, 3 and not as zeros.
    palette.colours[0] = {1, 2, 3, 255};
    palette.colours[7] = {200, 100, 50, 255};
    const ta::SpriteSheet sheet =
        sheet_of(payload_of({record(3, 1, 1, {0, 1, 0, 1, 1, 7, 0xFF}), record(3, 1, 2, {0, 7, 0})}));
    // The runs draw index 0, skip a pixel and draw index 7. The same index 0 is drawn here but
    // transparent in the raw sprite below.
    EXPECT_EQ(decoded(sheet, 0).to_rgba(palette), (Bytes{1, 2, 3, 255, 0, 0, 0, 0, 200, 100, 50, 255}));
    EXPECT_EQ(decoded(sheet, 1).to_rgba(palette), (Bytes{0, 0, 0, 0, 200, 100, 50, 255, 0, 0, 0, 0}));

    hc::ByteWriter w;
    for (std::uint32_t v : {0u, 1u, 0x00A0B0C0u, 255u}) w.u32(v);
    const ta::SpriteSheet colours = sheet_of(payload_of({record(1, 1, 13, w.bytes)}));
    const ta::IndexedImage image = decoded(colours, 0);
    EXPECT_EQ(image.to_rgba(palette), (Bytes{0xA0, 0xB0, 0xC0, 255}));
    // A blank palette gives the same bytes, so true colour images do not depend on it.
    EXPECT_EQ(image.to_rgba(ta::Palette{}), image.rgba);
}

TEST(SpriteSheetConversion, StraightToRgbaGivesWhatDecodingAndConvertingGive) {
    ta::Palette palette;
    for (std::size_t i = 0; i < 256; ++i) {
        // Red equals the index, so no two entries match and a wrong index shows up. Entry 0 is 0,
        // 255, 0, 255, which differs from a transparent pixel.
        palette.colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                              static_cast<std::uint8_t>(i * 7), 255};
    }
    hc::ByteWriter words;
    for (std::uint32_t w :
         {1u, 3u, 0x10u, 0x20u, 0x30u, 0xFFFFFFF0u, 2u, 0x40u, 0x50u, 254u, 0u, 1u, 0x60u, 255u})
        words.u32(w);
    struct Case {
        const char* label;
        Bytes sprite;
    };
    // Runs inside and across the row's end, index 0 drawn, skips; raw with
    // index 0; true colour with a skip past the row; an unknown coding; and
    // damaged data, which fails the same way.
    const Case cases[] = {
        {"run-length", record(4, 3, 1, {0, 2, 0, 9, 0xFE, 1, 5, 1, 2, 3, 4, 5, 0xFE, 3, 1, 200, 0xFF})},
        {"run-length of type 6", record(2, 1, 6, {1, 1, 77, 0xFF})},
        {"raw", record(3, 2, 2, {0, 5, 6, 7, 0, 8})},
        {"true colour", record(2, 2, 13, words.bytes)},
        {"unknown coding", record(3, 2, 3, {1, 2})},
        {"damaged", record(4, 1, 1, {0, 3, 4, 5})},
    };
    // Each sprite is decoded both ways, and the two-step result serves as the reference. In the
    // first case, row 1 skips 1 and draws five pixels into four columns, so the last two must
    // reach neither the gap beside the row nor the next row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ta::SpriteSheet sheet = sheet_of(payload_of({c.sprite}));
        const ta::SpriteInfo& info = sheet.sprites.at(0);
        // Rows wider than the sprite: what lies beside it stays as it was.
        const std::size_t row = std::size_t{info.width} * 4;
        // The 12 extra bytes leave a gap of three pixels behind each row.
        const std::size_t stride = row + 12;
        // The fill value reveals untouched bytes. Transparent pixels have to be written as zeros,
        // because any left at 0xA5 would fail the comparison.
        Bytes area(stride * info.height, 0xA5);
        const auto direct = sheet.decode_rgba(0, palette, area, stride);
        const auto image = sheet.decode(0, 0);
        ASSERT_EQ(direct.ok(), image.ok());
        if (!image.ok()) {
            EXPECT_EQ(direct.error().message, image.error().message);
            // A failed decode has no image to compare; for the damaged case the matching message
            // is the whole check.
            continue;
        }
        const Bytes rgba = image.value().to_rgba(palette);
        for (std::size_t y = 0; y < info.height; ++y) {
            EXPECT_EQ(Bytes(area.begin() + y * stride, area.begin() + y * stride + row),
                      Bytes(rgba.begin() + y * row, rgba.begin() + (y + 1) * row))
                << "row " << y;
            EXPECT_EQ(Bytes(area.begin() + y * stride + row, area.begin() + (y + 1) * stride),
                      Bytes(12, 0xA5));
        }
    }

    // An area too small for the sprite is refused before anything is written.
    const ta::SpriteSheet sheet = sheet_of(payload_of({record(2, 2, 2, {1, 2, 3, 4})}));
    // Two rows of 8 bytes need 16, so this area is one byte short.
    Bytes small(15, 0xA5);
    EXPECT_FALSE(sheet.decode_rgba(0, palette, small, 8).ok());
    // A stride of 4 is less than the 8 bytes of one row, so rows would overlap.
    EXPECT_FALSE(sheet.decode_rgba(0, palette, small, 4).ok());
    EXPECT_EQ(small, Bytes(15, 0xA5));
    EXPECT_FALSE(sheet.decode_rgba(1, palette, small, 8).ok());
}

TEST(Palette, ReadsTheFirst1024BytesOfTheColChunk) {
    Bytes colours(1024);
    for (std::size_t i = 0; i < 1024; ++i) colours[i] = static_cast<std::uint8_t>(i * 3);
    for (const std::size_t size : {std::size_t{1024}, std::size_t{1030}}) {
        SCOPED_TRACE(size);
        Bytes payload = colours;
        // The longer payload gets six bytes of 0xEE at its end, which must not affect any colour.
        payload.resize(size, 0xEE);
        auto r = ta::Palette::from_chunk_file(chunk_file({{"BSH", Bytes{0, 0, 0, 0}}, {"COL", payload}}));
        ASSERT_TRUE(r.ok());
        const ta::Palette& palette = r.value();
        for (std::size_t i = 0; i < 256; ++i) {
            // The fourth byte of each entry is ignored and alpha is always 255: entry 0 is stored
            // as 0, 3, 6, 9 and reads as 0, 3, 6, 255.
            ASSERT_EQ(palette.colours[i],
                      (ta::Rgba{colours[4 * i], colours[4 * i + 1], colours[4 * i + 2], 255}));
        }
    }

    struct Case {
        ta::ChunkFile file;
        std::string message;
    };
    // 1023 is one byte short of 256 entries of 4. COLOURS shows that the whole chunk name must
    // match, not just its start.
    const Case cases[] = {
        {chunk_file({{"COL", Bytes(1023)}}), "COL chunk too small"},
        {chunk_file({{"COLOURS", Bytes(1024)}}), "no COL chunk"},
    };
    for (const Case& c : cases) {
        auto r = ta::Palette::from_chunk_file(c.file);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, c.message);
    }

    std::array<ta::Rgba, 256> written{};
    // Alpha 0 is given to the writer on purpose; reading the file back must still give 255.
    written[9] = {9, 8, 7, 0};
    const auto file = ta::ChunkFile::from_bytes(hw::palette_file(written)).value();
    EXPECT_EQ(ta::Palette::from_chunk_file(file).value().colours[9], (ta::Rgba{9, 8, 7, 255}));
}

TEST(SpriteSheetLoading, PathsNameTheSheetButNotThePalette) {
    const tavro_test::TempFolder temp("sprites_load");
    const auto& folder = temp.path;
    const auto empty = folder / "Leer.bsh";
    halvwrite::ChunkFileWriter writer;
    // This is a well-formed chunk file with neither graphics nor colours, so parsing succeeds and
    // the failure comes from the sheet or palette step.
    writer.add("WIFF", Bytes{0, 0, 0, 0});
    ASSERT_TRUE(hc::write_file(empty, writer.bytes).ok());

    auto sheet = ta::SpriteSheet::load(empty);
    ASSERT_FALSE(sheet.ok());
    EXPECT_EQ(sheet.error().kind, hc::ErrorKind::damaged);
    EXPECT_EQ(sheet.error().message, hc::path_to_utf8(empty) + ": no BSH or ZEI chunk");
    auto palette = ta::Palette::load(empty);
    ASSERT_FALSE(palette.ok());
    // The palette error comes back without the path, unlike the sheet error above, so a caller
    // that wants the file named has to add it.
    EXPECT_EQ(palette.error().message, "no COL chunk");

    // The chunk file's own errors already name the path and come back unchanged.
    const auto broken = folder / "kaputt.bsh";
    // Seven bytes are too few for a chunk header, so this fails while the chunk file is parsed,
    // before any sheet or palette is looked for.
    ASSERT_TRUE(hc::write_file(broken, Bytes(7, 1)).ok());
    const std::string expected = hc::path_to_utf8(broken) + ": truncated chunk header at offset 0";
    sheet = ta::SpriteSheet::load(broken);
    ASSERT_FALSE(sheet.ok());
    // The path must appear once, so the sheet loader may not add it again to an error that already
    // has it.
    EXPECT_EQ(sheet.error().message, expected);
    palette = ta::Palette::load(broken);
    ASSERT_FALSE(palette.ok());
    EXPECT_EQ(palette.error().message, expected);

    const auto good = folder / "gut.bsh";
    ASSERT_TRUE(
        hc::write_file(good, hw::sprite_sheet_file(std::vector{hw::encode_raw(hw::Picture(2, 2))})).ok());
    sheet = ta::SpriteSheet::load(good);
    ASSERT_TRUE(sheet.ok());
    EXPECT_EQ(sheet.value().sprites.size(), 1u);
    std::filesystem::remove_all(folder);
}
